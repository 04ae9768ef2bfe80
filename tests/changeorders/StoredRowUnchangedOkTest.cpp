// Every dialog that edits a stored row, opened on it and closed with OK (or its store button)
// without a change, leaves every row of every table as it was, apart from the columns it stamps
// (modification times, logs). One case per dialog, each in both dialects on a fresh database.
//
// The forms that edit one row, with another client writing that row while the form is open: a
// field the user left alone keeps the other client's value beside the user's change, and the
// other client storing the very value the user stores is no conflict; when the other client
// changed the field the user changed to another value, or deleted the row (also when it made a
// row again under the same key), nothing is written and one box says so.
#include "changeorders/ChangeLableItemDlg.h"
#include "changeorders/ECOChangeItemDlg.h"
#include "changeorders/ECOModifyItemDlg.h"
#include "changeorders/ECONextAuditTaskDlg.h"
#include "changeorders/ECONextAuditTaskItemDlg.h"
#include "controls/TaskColorDlg.h"
#include "core/ComError.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ScriptedUser.h"
#include "projects/AssignProjectTaskDlg.h"
#include "projects/ProjectTaskItemDlg.h"
#include "projects/ProjectTaskItemIds.h"
#include "projects/ProjectTeamDlg.h"
#include "review/AssistAuditDlg.h"
#include "review/AuditOpinionDlg.h"
#include "review/DesignFileAuditSender.h"
#include "teamwork/DesignPartDlg.h"
#include "teamwork/TaskPartDlg.h"
#include "teamwork/TaskResourceDlg.h"
#include "teamwork/TeamTaskItemDlg.h"
#include "teamwork/WorkPartIds.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace stored_row_unchanged_ok_test {

namespace {

// Table name -> its rows, each row its columns as "name=value" joined by tabs. A NULL reads as an
// empty text: a column stored NULL and written back empty is not counted as a change.
using Snapshot = std::map<std::string, std::multiset<std::string>>;

// Turns one field value into the text a snapshot row holds for it. A binary value becomes its
// length and every byte in decimal, so any change to a stored blob changes the text. For example,
// the three bytes 1, 2, 255 give "<3 bytes: 1 2 255>". Every other value goes through
// VariantToString.
std::string FieldText(const _variant_t& value) {
    // Binary values are caught before VariantToString, so the text lists their bytes one by one.
    if (value.IsBinary()) {
        std::ostringstream bytes;
        bytes << "<" << value.Bytes().size() << " bytes:";
        for (BYTE b : value.Bytes())
            bytes << ' ' << static_cast<int>(b);
        bytes << ">";
        return bytes.str();
    }
    return VariantToString(value).str();
}

// The pseudo-table of the task colour settings, read like a table of the database.
const char* const kColourTable = "[设计任务颜色]";

// Every row of every table; the columns in `stamped` ("Table.Column") are left out, and the
// tables named alone ("Table") are not read.
Snapshot TakeSnapshot(const std::set<std::string>& stamped) {
    // Reads through the application's own connection, the one the dialogs store through, so the
    // snapshot sees exactly what they wrote.
    _ConnectionPtr conn = theApp.m_pConnPDM;
    std::vector<std::string> tables;
    {
        _RecordsetPtr rs;
        rs.CreateInstance();
        // Takes the table list from the catalogue of the dialect the workspace runs on. On
        // PostgreSQL that is the base tables of the current schema, which leaves out views.
        // Otherwise it is the sqlite_master entries of type table, minus SQLite's own tables whose
        // names begin with sqlite.
        rs->Open(
            vqtest::DbWorkspace::OnPostgreSQL()
                ? "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                  "AND table_type = 'BASE TABLE'"
                : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
            conn, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // Column 0 holds the table name in both catalogue queries.
        while (!rs->IsEOF()) {
            tables.push_back(VariantToString(rs->GetCollect(0L)).str());
            rs->MoveNext();
        }
        rs->Close();
    }
    // Names compare without regard to case (the server folds them).
    auto named = [&](const std::string& name) {
        // Does a linear, case-insensitive search of `stamped`. The same lambda serves whole tables
        // ("Table") and single columns ("Table.Column"). For example, "projectmanage.modifiedtime"
        // from the server matches "ProjectManage.ModifiedTime".
        for (const std::string& s : stamped)
            if (CString(s.c_str()).CompareNoCase(CString(name.c_str())) == 0)
                return true;
        return false;
    };
    // Keys are the table names as the catalogue spells them. Both snapshots of one comparison come
    // from the same catalogue, so their keys agree.
    Snapshot snapshot;
    // Tables named alone in `stamped`, and the change tasks' stamp table, get no entry at all, so
    // they can never show up as a difference.
    for (const std::string& table : tables) {
        // The change tasks' write stamps count every write, one that stores a row as it was too.
        if (named(table) || CString(table.c_str()).CompareNoCase("ECOTaskStamp") == 0)
            continue;
        // Each remaining table is read whole with SELECT *, so a column the dialog should not
        // touch is compared too.
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(CString("SELECT * FROM ") + table.c_str(), conn, adOpenForwardOnly, adLockReadOnly,
                 adCmdText);
        // The entry is made before any row is read, so an empty table is still recorded, as an
        // empty set.
        auto& rows = snapshot[table];
        // Builds one text per row: "column=value" for each column in the recordset's order, each
        // ending with a tab. For example, "ECONo=C-02\tRemark=吊耳\t...". Both snapshots run the
        // same SELECT *, so the column order matches between them.
        while (!rs->IsEOF()) {
            std::string row;
            for (long i = 0; i < rs->GetFields()->GetCount(); ++i) {
                Field* field = rs->GetFields()->GetItem(i);
                const std::string column = field->GetName().str();
                // Stamped columns are left out of the row text. A store that rewrites only, say,
                // ProjectManage.ModifiedTime therefore yields the same string as before.
                if (!named(table + "." + column))
                    row += column + "=" + FieldText(field->GetValue()) + "\t";
            }
            // A multiset keeps identical rows apart. A dialog that stores a second copy of a row
            // shows up as one more element, not as nothing.
            rows.insert(row);
            rs->MoveNext();
        }
        rs->Close();
    }
    // Appends the task colour settings as one pseudo-table holding one "key=value" per entry of
    // kStates. A missing setting reads as the empty default. This part is not filtered by
    // `stamped`.
    for (const auto& state : CTaskColorDlg::kStates)
        snapshot[kColourTable].insert(std::string(state.key) + "=" +
                                      ReadSetting(CTaskColorDlg::kSection, state.key, "").str());
    return snapshot;
}

// The rows that went and the rows that came, table by table.
std::string Differences(const Snapshot& before, const Snapshot& after) {
    // Lists, table by table, the rows only `before` has (prefixed "  - ") and the rows only
    // `after` has (prefixed "  + "). It is printed as the failure message when two snapshots
    // differ.
    std::ostringstream out;
    // Takes the union of both key sets, so a table that exists in only one snapshot is still
    // compared, against an empty set.
    std::set<std::string> tables;
    for (const auto& [table, rows] : before)
        tables.insert(table);
    for (const auto& [table, rows] : after)
        tables.insert(table);
    for (const std::string& table : tables) {
        // A table missing from one side counts as having no rows there.
        const auto was = before.count(table) ? before.at(table) : std::multiset<std::string>();
        const auto is = after.count(table) ? after.at(table) : std::multiset<std::string>();
        // Tables whose row sets are equal print nothing, so equal snapshots give an empty string.
        if (was == is)
            continue;
        out << table << ":\n";
        for (const std::string& row : was)
            if (!is.count(row))
                out << "  - " << row << "\n";
        for (const std::string& row : is)
            if (!was.count(row))
                out << "  + " << row << "\n";
    }
    return out.str();
}

// The stored rows the dialogs are opened on.
const char* const kRows =
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三');"
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('lisi', '李四');"
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('wangwu', '王五');"
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('admin', '管理员');"
    // A project, a work-group task with work tasks, a project task, and a change task filed
    // directly in its system folder without any dates.
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
    "ModifiedTime, PreendedTime, WorkState, Remark, ProjectResource, AuditingModel, AuditorName, "
    "TaskType, AlertTime, TaskAssigner, Other3, Other4) VALUES ('P1', '项目甲', '项目管理', "
    "'zhangsan', '2026-01-01 08:00', '2026-02-01 08:00', '2099-12-31', '正进行中', '减速机项目', "
    "'JX-0<&>P-1', '两级', 'lisi|*|wangwu', 'V', '2099-12-01', 'zhangsan', '2026-01-05', 500);"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
    "ModifiedTime, PreendedTime, WorkState, Remark, ProjectResource, AuditingModel, AuditorName, "
    "TaskType, AlertTime, TaskAssigner, Other3, Other4) VALUES ('P1-01', '任务一', '项目甲\\', "
    "'zhangsan', '2026-01-01 09:00', '2026-02-01 09:00', '2099-06-30', '正进行中', '箱体', "
    "'JX-0<&>P-1|*|JX-0<&>P-2', '', '', 'T', '2099-06-01', 'zhangsan', '2026-02-01', 510);"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
    "ModifiedTime, PreendedTime, WorkState, Remark, ProjectResource, AuditingModel, AuditorName, "
    "TaskType, AlertTime, TaskAssigner, Other3, Other4) VALUES ('P1-02', '任务二', '项目甲\\', "
    "'lisi', '2026-01-01 09:00', '', '2099-03-31', '未开始', '', '', '', '', 'V', '2099-03-01', "
    "'zhangsan', '2026-03-01', 480);"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
    "PreendedTime, WorkState, TaskType, AlertTime, TaskAssigner, Other3, Other4) VALUES ('C1', "
    "'更改甲', '更改任务管理', 'lisi', '2026-01-01 08:00', '', '未开始', 'M', '', 'lisi', '', "
    "500);"
    "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级', '串联', "
    "'校对(40,20)|*|审核(40,110)');"
    "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkPrompt, WorkRequest, "
    "WorkType, BeginTime, CheckTime, PreEndedTime, CreateTime, WorkState, PartCode, BeginNum, EndNum, "
    "Other1) VALUES ('P1-01', 'P1-01', 'P1-01#001', 'zhangsan', '机座设计', '内容', '要求', 'W', "
    "'2030-01-01', '2030-01-05', '2030-02-01', '2026-01-01 10:00', '正进行中', 'P-1', 1, 9999, "
    "'300');"
    "INSERT INTO DesignProjectTeam (InterID, ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader, "
    "SaveTime) VALUES (1, 'P1', '_P', 'P1', 'zhangsan', 'Y', '2026-01-01 08:00');"
    "INSERT INTO DesignProjectTeam (InterID, ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader, "
    "SaveTime) VALUES (2, 'P1', '_T', 'P1-01', 'lisi', 'N', '2026-01-01 08:00');"
    "INSERT INTO DesignProjectTeamRight (TeamType, TeamGroup, TeamUser, RightName, RightValue) VALUES "
    "('_P', 'P1', 'zhangsan', '浏览', '1');"
    "INSERT INTO TaskExtDocument (TaskNo, DocType, FileName, FileBulk, FileType, FileDate, DocSaved) "
    "VALUES ('P1-01', '技术要求', 'a.txt', '1KB', '文本文件', '2026-01-02 10:00', '1');"
    "INSERT INTO TeamWorkResource (WorkID, ResourceID, ResourceType, ResourceName, FileSize, FileDate, "
    "FileType) VALUES ('P1-01#001', '20260102#ZHANGSAN#0001', 'b.dwg', '底图', '1KB', '2026-01-02 "
    "10:00', 'DWG');"
    "INSERT INTO TeamWorkResourcePack (ResourceID, DocSaved) VALUES ('20260102#ZHANGSAN#0001', '1');"
    "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName, Other1) VALUES ('P1-01#001', "
    "'P1-01#001', 'P-1', '机座', '借用 JX-0');"
    "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName, Other1) VALUES ('P1-01#001', 'P-1', "
    "'P-1-1', '底板', '见图 3');"
    "INSERT INTO TeamWorkPart (WorkID, PartCode, PartName, PartRev, UserName, TrastUser, SaveDate, "
    "UsedFlag, IsAssemble, State) VALUES ('P1-01#001', 'P-1', '机座', 'B', 'zhangsan', 'lisi', "
    "'2026-01-01 10:00', 1, 1, '自动');"
    "INSERT INTO TeamWorkPart (WorkID, PartCode, PartName, PartRev, UserName, TrastUser, SaveDate, "
    "UsedFlag, IsAssemble, State) VALUES ('P1-01#001', 'P-1-1', '底板', 'A', 'lisi', 'wangwu', "
    "'2026-01-01 10:00', 0, 0, '分配');"
    // Change labels of a part revision and of a change order's document.
    "INSERT INTO PartChangeLabel VALUES ('P-1', 'B', 'a', '3C', '2', 'GC-1', '李四', '2026-11-02', "
    "'强度不足', '壁厚改为12', '无', '10.000000', '20.000000', '110.000000', '80.000000');"
    "INSERT INTO ECOFileChangeLabel (ECOGroup, ECONo, DocType, ChangeLabel, ChangeArea, ChangeCount, "
    "FileSerial, Changer, ChangeDate, Resion, Content, Remark, LeftX, LeftY, RightX, RightY) VALUES "
    "('更改单', 'C-02', '箱座图', '1', '2B', '1', 'GC-2', '张三', '2026-11-03', '漏标', "
    "'补注公差', '', '0.000000', '0.000000', '420.000000', '297.000000');"
    // A temporary change notice and a temporary modification notice of their preparer.
    "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ProductStyle, ProductName, "
    "ProductCode, Department, Remark, AffectNo, AuditingType) VALUES ('C-02', '普通', '张三', "
    "'2026-11-12 10:00', '临时', 'JX', '减速机', 'JX-0', '工艺室', '吊耳', 'SC-1', '无');"
    "INSERT INTO ECOChangePart (ECONo, PartCode, PartName, ChangeLabel, ChangePlace, ChangeECO) VALUES "
    "('C-02', 'P-1', '机座', 'b', '1', 'M-2; M-1');"
    "INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('修改单', "
    "'评审方式', '2');"
    "INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('修改单', "
    "'编号方式', '0');"
    "INSERT INTO ECOConfigure (ConfigureGroup, ConfigureType, ConfigureValue) VALUES ('修改单', "
    "'编号宽度', '0');"
    "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ValidDate, ValidType, "
    "Department, Resion, Remark, AuditingType, Content, AffectNo) VALUES ('EC-3', '中等', '张三', "
    "'2026-11-21 11:00', '临时', '2026-12-01', '止', '工艺室', '加工困难', '备注一', '无', "
    "'倒角', 'SC-7');"
    "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName, Result, Other1, Other2, Other3) VALUES "
    "('EC-3', 'P-1', '机座', '修改', 'a', '1', '尺寸')";

// One dialog that is opened on a stored row and closed without a change. Its position in kCases is
// the test parameter.
struct Case {
    // Becomes the start of the test's name.
    const char* name;
    // Columns ("Table.Column") and whole tables ("Table") the dialog stamps on its store.
    std::set<std::string> stamped;
    // Opens the dialog on its stored row with the scripted user and runs it.
    std::function<void(vq::ScriptedUser&)> run;
    // Rows or settings the case needs besides the common ones; may be empty.
    std::function<void(vqtest::DbWorkspace&)> prepare = {};
};

// Opens the project/task item dialog on the row whose ProjectNo is `number`, as editable. It
// queues an OK on the dialog's caption before DoModal and expects DoModal to report IDOK. Four
// cases share it, one for each kind of ProjectManage row seeded in kRows.
void OpenItem(vq::ScriptedUser& user, const char* number) {
    CProjectTaskItemDlg dlg;
    dlg.ProjectNo = number;
    dlg.Editable = 1;
    user.Dialog("项目/任务项属性").Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// Extra setup for the opinion case. It files result F-1 for work P1-01#001 with the two-step model
// '两级' and reviewers lisi and wangwu, sends it for review as zhangsan, then has lisi store an
// opinion with the decide-later box checked. The opinion dialog in the case then opens on a row
// that already exists.
void SubmitForReview(vqtest::DbWorkspace& ws) {
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, State, AuditingModel, "
        "AuditorName, AuditingType) VALUES ('F-1', 'P1-01#001', '机座零件图', 'a.dwg', '工作中', '两级', "
        "'lisi|*|wangwu', '串联')");
    // The sender runs as zhangsan and the opinion as lisi, the first name in AuditorName. TearDown
    // restores the login the fixture saved.
    theApp.m_strLoginUser = "zhangsan";
    CDesignFileAuditSender sender;
    sender.m_strFileID = "F-1";
    sender.m_strSuperior = "admin";
    // An ASSERT in this helper returns only from the helper; the test body detects it with
    // HasFatalFailure.
    ASSERT_EQ(sender.Send(), 1);
    // The first reviewer writes an opinion and decides later.
    theApp.m_strLoginUser = "lisi";
    vq::ScriptedUser user;
    // The scripted steps are queued before the dialog opens. They fill the opinion, check
    // decide-later and press OK.
    user.Dialog("评审意见")
        .Set(CAuditOpinionDlg::kOpinionId, "待核对")
        .Check(CAuditOpinionDlg::kLaterId, 1)
        .Click(IDOK);
    // The task name is the first step of the seeded AuditingManage path '校对(40,20)|*|审核(40,110)'
    // for model '两级'.
    CAuditOpinionDlg dlg(nullptr);
    dlg.m_strFileID = "F-1";
    dlg.m_strAuditTask = "校对";
    dlg.DoModal();
    ASSERT_TRUE(user.Succeeded()) << user.Error();
}

// The item dialog stamps ModifiedTime on the row it stores and writes to LogInformation. The whole
// log table is skipped, and only that one column of ProjectManage.
const std::set<std::string> kItemStamps = {"ProjectManage.ModifiedTime", "LogInformation"};

// The index into this vector is the test parameter, and the instantiation ranges over its size, so
// adding a case needs no other change.
const std::vector<Case> kCases = {
    {"ProjectItem", kItemStamps, [](vq::ScriptedUser& user) { OpenItem(user, "P1"); }},
    {"WorkGroupTaskItem", kItemStamps, [](vq::ScriptedUser& user) { OpenItem(user, "P1-01"); }},
    {"ProjectTaskItem", kItemStamps, [](vq::ScriptedUser& user) { OpenItem(user, "P1-02"); }},
    {"ChangeTaskItemWithoutDates", kItemStamps, [](vq::ScriptedUser& user) { OpenItem(user, "C1"); }},
    {"TaskItemFromTheWorkBreakdown", kItemStamps,
     [](vq::ScriptedUser& user) {
         // Opens the breakdown dialog on project P1, picks task P1-02 by its tree path and opens
         // the item dialog through the modify button. It presses OK there, then leaves the
         // breakdown with Cancel. Only the item dialog's store is checked.
         CAssignProjectTaskDlg dlg;
         dlg.ProjectNo = "P1";
         user.Dialog("设计项目结构管理 — WBS分解")
             .Tree(CAssignProjectTaskDlg::kTreeId, "项目：项目甲[P1] .../任务二 [P1-02]")
             .Click("修改任务...")
             .Dialog("项目/任务项属性")
             .Click(IDOK)
             .Dialog("设计项目结构管理 — WBS分解")
             .Click(IDCANCEL);
         dlg.DoModal();
     }},
    {"WorkTaskItem",
     {"TeamWorkLog"},
     [](vq::ScriptedUser& user) {
         // ModifyMode 1 opens the stored work P1-01#001 of task P1-01. Its whole TeamWorkLog table
         // is skipped. The dialog is matched by part of its caption.
         CTeamTaskItemDlg dlg;
         dlg.TaskNo = "P1-01";
         dlg.WorkID = "P1-01#001";
         dlg.ModifyMode = 1;
         user.DialogContaining("属性").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"ProjectTeamAndMembers",
     {},
     [](vq::ScriptedUser& user) {
         // Leaves the project team dialog with Cancel. No stamps are allowed, so any write at all
         // fails the case.
         CProjectTeamDlg dlg;
         dlg.m_strProjectNo = "P1";
         user.Dialog("项目组成员管理").Click(IDCANCEL);
         dlg.DoModal();
     }},
    {"TaskWorkGroupMembers",
     {},
     [](vq::ScriptedUser& user) {
         // Opens the same dialog on task P1-01's work group. The seeded team row with InterID 2 is
         // a '_T' member of that group.
         CProjectTeamDlg dlg;
         dlg.m_strProjectNo = "P1";
         dlg.m_strTaskNo = "P1-01";
         dlg.m_bWorkGroup = 1;
         user.Dialog("项目组成员管理").Click(IDCANCEL);
         dlg.DoModal();
     }},
    {"TaskOutsideResources",
     {},
     [](vq::ScriptedUser& user) {
         // Task P1-01 has one seeded TaskExtDocument row, and OK must store it back as it was.
         CTaskResourceDlg dlg;
         dlg.m_strTaskNo = "P1-01";
         dlg.m_strTaskName = "任务一";
         user.Dialog("任务资源管理").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"WorkOutsideResources",
     {},
     [](vq::ScriptedUser& user) {
         // With m_bWorkTask set, the dialog takes the work id in m_strTaskNo. The seeded
         // TeamWorkResource and TeamWorkResourcePack rows belong to P1-01#001.
         CTaskResourceDlg dlg;
         dlg.m_strTaskNo = "P1-01#001";
         dlg.m_strTaskName = "机座设计";
         dlg.m_bWorkTask = 1;
         user.Dialog("任务资源管理").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"TaskPartAndDesignPart",
     {"TeamWorkPart.SaveDate"},
     [](vq::ScriptedUser& user) {
         // Picks part P-1 in the work's part tree, opens it with the modify button, presses OK in
         // the design-part dialog, then cancels the outer dialog. Only TeamWorkPart.SaveDate may
         // change.
         CTaskPartDlg dlg;
         dlg.m_strWorkID = "P1-01#001";
         dlg.m_bReadOnly = 0;
         user.Dialog("设计产品结构管理")
             .Tree(teamwork::part_ids::kTaskPartTree,
                   "任务：任务一[P1-01] 下的工作：机座设计[P1-01#001].../机座 [P-1]")
             .Click(teamwork::part_ids::kModifyPart)
             .Dialog("增加设计零部件")
             .Click(IDOK)
             .Dialog("设计产品结构管理")
             .Click(IDCANCEL);
         dlg.DoModal();
     }},
    {"DesignPartBelowAPart",
     {"TeamWorkPart.SaveDate"},
     [](vq::ScriptedUser& user) {
         // Opens part P-1-1, placed in the tree below P-1. Both parts are seeded in
         // TeamWorkPartTree and TeamWorkPart.
         CDesignPartDlg dlg;
         dlg.WorkID = "P1-01#001";
         dlg.PlaceInTree = 1;
         dlg.UpCode = "P-1";
         dlg.PartCode = "P-1-1";
         dlg.PartName = "底板";
         user.Dialog("增加设计零部件").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"PartChangeLabel",
     {},
     [](vq::ScriptedUser& user) {
         // m_bNewLabel 0 opens the stored label 'a' of part P-1 revision B. That row is seeded by
         // position, with every column filled.
         CChangeLableItemDlg dlg;
         dlg.m_strPartCode = "P-1";
         dlg.m_strRevNo = "B";
         dlg.m_bNewLabel = 0;
         dlg.m_strChangeLabel = "a";
         user.Dialog("图纸更改标记项").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"ChangeOrderDocumentLabel",
     {},
     [](vq::ScriptedUser& user) {
         // The second constructor argument points the dialog at ECOFileChangeLabel. Group, number,
         // document type and label together pick the seeded row.
         CChangeLableItemDlg dlg(nullptr, ChangeLabelTable::ChangeOrderDocument);
         dlg.m_strECOGroup = "更改单";
         dlg.m_strECONo = "C-02";
         dlg.m_strDocType = "箱座图";
         dlg.m_bNewLabel = 0;
         dlg.m_strChangeLabel = "1";
         user.Dialog("设计更改标记项").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     }},
    {"ChangeNotice",
     {},
     [](vq::ScriptedUser& user) {
         // After 确定 the form asks in a prompt box, and the test chooses the 临时 button, the same
         // text as the seeded State of C-02.
         CECOChangeItemDlg form;
         form.m_strECONo = "C-02";
         form.m_bNewItem = 0;
         user.Dialog("更改通知单 - 改底图").Click("确定").Dialog("操作提示").Click("临时");
         EXPECT_EQ(form.DoModal(), IDOK);
     }},
    {"ModificationNotice",
     {},
     [](vq::ScriptedUser& user) {
         // The modification notice EC-3 stores with 确定 alone, and no prompt is scripted after it.
         CECOModifyItemDlg form;
         form.m_strECONo = "EC-3";
         form.m_bNewItem = 0;
         user.Dialog("修改通知单 - 改蓝图").Click("确定");
         EXPECT_EQ(form.DoModal(), IDOK);
     }},
    // Stored texts that the forms' combos and radio buttons have no choice for (written by
    // another program) stay as they are.
    {"ChangeNoticeWithTextsOutsideTheChoices",
     {},
     [](vq::ScriptedUser& user) {
         // Same steps as ChangeNotice, but on a row whose level and auditing type are replaced in
         // `prepare`.
         CECOChangeItemDlg form;
         form.m_strECONo = "C-02";
         form.m_bNewItem = 0;
         user.Dialog("更改通知单 - 改底图").Click("确定").Dialog("操作提示").Click("临时");
         EXPECT_EQ(form.DoModal(), IDOK);
     },
     [](vqtest::DbWorkspace& ws) {
         // Replaces the seeded '普通' and '无' with texts that, per the comment above, the form
         // offers no choice for.
         ws.Execute(
             "UPDATE ECOChangeManage SET ECOLevel = '紧急', AuditingType = '会签' WHERE ECONo = 'C-02'");
     }},
    {"ModificationNoticeWithTextsOutsideTheChoices",
     {},
     [](vq::ScriptedUser& user) {
         CECOModifyItemDlg form;
         form.m_strECONo = "EC-3";
         form.m_bNewItem = 0;
         user.Dialog("修改通知单 - 改蓝图").Click("确定");
         EXPECT_EQ(form.DoModal(), IDOK);
     },
     [](vqtest::DbWorkspace& ws) {
         // Also stores ValidDate with a time part, so the form must write back the exact stored
         // text and not a reformatted date.
         ws.Execute("UPDATE ECOModifyManage SET ECOLevel = '紧急', ValidType = '至', ValidDate = "
                    "'2026-12-01 00:00:00' WHERE ECONo = 'EC-3'");
     }},
    // Deciding later writes the time of the decision (to the minute) with the opinion: a test that
    // crosses a minute sees it move.
    {"ReviewOpinionDecidedLater",
     {"TeamWorkAudit.FinishDate"},
     [](vq::ScriptedUser& user) {
         // Opens, as lisi, the opinion that SubmitForReview stored with decide-later, and presses
         // OK without a change. Only FinishDate is stamped.
         theApp.m_strLoginUser = "lisi";
         CAuditOpinionDlg dlg(nullptr);
         dlg.m_strFileID = "F-1";
         dlg.m_strAuditTask = "校对";
         user.Dialog("评审意见").Click(IDOK);
         dlg.DoModal();
     },
     SubmitForReview},
    // The assisting reviewer is told again after every OK, whether or not anything changed.
    {"AssistingReviewOfADocument",
     {"MessageManage"},
     [](vq::ScriptedUser& user) {
         // Opens the assisting-review list of F-9 under the task '会审[N]'. It double-clicks row 0,
         // the one TeamWorkNextAudit row seeded in `prepare`, presses OK on that item, then
         // cancels the list.
         CAssistAuditDlg dlg(nullptr);
         dlg.FileID = "F-9";
         dlg.UpAuditName = "会审[N]";
         user.Dialog("设计过程—协助评审任务管理")
             .DoubleClick(CAssistAuditDlg::kListId, 0)
             .Dialog("设计过程—协助评审任务")
             .Click(IDOK)
             .Dialog("设计过程—协助评审任务管理")
             .Click(IDCANCEL);
         dlg.DoModal();
     },
     [](vqtest::DbWorkspace& ws) {
         // Seeds document F-9 with model '会审', its pending step for zhangsan, and one assisting
         // task for lisi under it.
         ws.Execute(
             "INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, State, AuditingModel, "
             "AuditorName) VALUES ('F-9', 'P1-01#001', '箱盖零件图', 'c.dwg', '评审', '会审', 'zhangsan');"
             "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('会审', "
             "'并联', '会审[N](40,20)');"
             "INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, State) VALUES ('F-9', '会审[N]', "
             "'zhangsan', '未完成');"
             "INSERT INTO TeamWorkNextAudit (FileID, UpAuditName, Assigner, AssignDate, AuditTask, Auditor, "
             "BeginDate, State, AuditRequest) VALUES ('F-9', '会审[N]', 'zhangsan', '2026-11-01 08:00', "
             "'会审[1]', 'lisi', '2026-11-01 08:00', '未完成', '核对孔位')");
     }},
    {"AssistingReviewOfAChangeOrder",
     {"MessageManage"},
     [](vq::ScriptedUser& user) {
         // The change-order counterpart of the case above. It uses the one ECONextAuditManage row
         // seeded below and leaves the list through its 退出 button.
         CECONextAuditTaskDlg dlg;
         dlg.m_strECOGroup = "更改单";
         dlg.m_strECONo = "C-02";
         dlg.m_strUpAuditName = "校对[N]";
         user.Dialog("更改单—协助评审任务管理")
             .DoubleClick(CECONextAuditTaskDlg::kListId, 0)
             .Dialog("更改单—协助评审任务")
             .Click(IDOK)
             .Dialog("更改单—协助评审任务管理")
             .Click("退出");
         dlg.DoModal();
     },
     [](vqtest::DbWorkspace& ws) {
         ws.Execute(
             "INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, AssignDate, "
             "AuditName, Auditor, BeginTime, AuditState, AuditRequest) VALUES ('更改单', 'C-02', '校对[N]', "
             "'zhangsan', '2026-11-01', '校对[1]', 'lisi', '2026-11-01', '未完成', '核对尺寸')");
     }},
    {"TaskColours",
     {},
     [](vq::ScriptedUser& user) {
         // Opens the colour dialog and presses OK. The check runs on the pseudo-table
         // kColourTable, since these values live in settings, not in the database.
         CTaskColorDlg dlg;
         user.Dialog("配置任务项显示颜色").Click(IDOK);
         EXPECT_EQ(dlg.DoModal(), IDOK);
     },
     [](vqtest::DbWorkspace&) {
         // Gives each state a different value: 100 for the first, 101 for the second, and so on. A
         // dialog that writes back a default, or swaps two keys, changes the snapshot.
         int value = 100;
         for (const auto& state : CTaskColorDlg::kStates)
             WriteSetting(CTaskColorDlg::kSection, state.key, std::to_string(value++).c_str());
     }},
};

// Shared fixture. The first element of Param is the database type. gtest builds a new fixture per
// test, so each test gets its own fresh workspace `ws`, and SetUp points the application's globals
// at it.
template <class Param> class StoredRowDialogTest : public ::testing::TestWithParam<Param> {
protected:
    // Connects first, since the settings write and the seeding below go through the workspace that
    // the application now also uses.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = DatabaseType();
        theApp.m_nAdoCloseMode = 1;
        // Keeps the login and user name, which SetUp, SubmitForReview and the opinion case all
        // overwrite, so TearDown can put them back.
        m_oldLogin = theApp.m_strLoginUser;
        m_oldName = theApp.m_strUserName;
        theApp.m_strLoginUser = "zhangsan";
        theApp.m_strUserName = "张三";
        ws.WriteSetting("公共管理功能", "当前登陆用户帐号", "zhangsan");
        // Seeds the common rows before a case's own `prepare` or `rows`, which refer to them. For
        // example, the F-9 result belongs to work P1-01#001.
        ws.Execute(kRows);
    }
    // Restores the globals and drops the connection pointer, so no later test reaches this test's
    // workspace.
    void TearDown() override {
        theApp.m_strLoginUser = m_oldLogin;
        theApp.m_strUserName = m_oldName;
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // Used by the member initializer of `ws`. gtest allows GetParam in the fixture's constructor.
    int DatabaseType() const { return std::get<0>(this->GetParam()); }

    vqtest::DbWorkspace ws{DatabaseType()};
    CString m_oldLogin, m_oldName;
};

using StoredRowUnchangedOkTest = StoredRowDialogTest<std::tuple<int, std::size_t>>;

// The refusal text for a deleted row, used by the forms that have no wording of their own.
const char* const kDeleted = "该记录已被其他用户删除，本次修改未保存。";

// A form edited while another client writes its row.
struct MergeCase {
    const char* name;
    std::set<std::string> stamped;
    // Queues the steps that lead to the form, then `atForm` (which queues the user's steps on the
    // open form and leaves it on the form's own dialog), then the steps after it; runs it.
    std::function<void(vq::ScriptedUser&, const std::function<void(vq::ScriptedUser&)>& atForm)> run;
    // The user's change of one field, and the store.
    std::function<void(vq::ScriptedUser&)> edit;
    std::function<void(vq::ScriptedUser&)> store;
    // How the user leaves the form after a refused store.
    std::function<void(vq::ScriptedUser&)> leave;
    // Goes into the refusal expected when the other client changed the same field. For example,
    // ProjectTaskItem expects "该记录已被其他用户修改（内容描述），本次修改未保存".
    const char* fieldCaption; // what the box calls the field the user changed
    // Another client's writes while the form is open: a field the user leaves alone, the field
    // the user changes, the deletion of the row.
    const char* otherField;
    // Writes a different value into the very field that `edit` changes.
    const char* sameField;
    const char* deleteRow;
    // After the store with otherField: the user's field and the other client's field as stored.
    const char* userQuery;
    const char* userValue;
    const char* otherQuery;
    const char* otherValue;
    // What the form says of a deleted row where it has words of its own.
    const char* deletedText = kDeleted;
    // Rows the case needs besides the common ones.
    const char* rows = nullptr;
    // Another client storing the value the user stores; the row deleted and made again under the
    // same key by another preparer (for rows that tell so). Null where the case has none.
    const char* sameValue = nullptr;
    // Deletes the row and inserts it again under the same key. Left null, no Remade test is
    // generated for the case.
    const char* remade = nullptr;
    // What the form says of a row made again, where it tells it from a deleted one.
    const char* remadeText = nullptr;
};

// Deletes C-02 and inserts it again with every column as seeded except SaveUser and SaveDate.
const char* const kChangeNoticeRemade =
    "DELETE FROM ECOChangeManage WHERE ECONo = 'C-02';"
    "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ProductStyle, ProductName, "
    "ProductCode, Department, Remark, AffectNo, AuditingType) VALUES ('C-02', '普通', '李四', "
    "'2026-12-01 09:00', '临时', 'JX', '减速机', 'JX-0', '工艺室', '吊耳', 'SC-1', '无')";
// The same deletion and re-creation for EC-3, again differing only in SaveUser and SaveDate.
const char* const kModificationNoticeRemade =
    "DELETE FROM ECOModifyManage WHERE ECONo = 'EC-3';"
    "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ValidDate, ValidType, "
    "Department, Resion, Remark, AuditingType, Content, AffectNo) VALUES ('EC-3', '中等', '李四', "
    "'2026-12-01 09:00', '临时', '2026-12-01', '止', '工艺室', '加工困难', '备注一', '无', '倒角', 'SC-7')";

// Store step for the forms that store with their OK button.
void OkClick(vq::ScriptedUser& user) {
    user.Click(IDOK);
}
// After a refused store, these forms are left with Cancel.
void CancelClick(vq::ScriptedUser& user) {
    user.Click(IDCANCEL);
}

// Entries are positional. After deletedText come `rows` (usually nullptr), then sameValue, remade
// and remadeText. Cases without the last two get no Remade parameter, because MergeParams skips
// null writes.
const std::vector<MergeCase> kMerges = {
    {"ProjectTaskItem", kItemStamps,
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The user changes Remark while the other client changes Other4 (OtherField) or Remark
         // (SameField). SameValue stores '改为铸件', the user's own text.
         CProjectTaskItemDlg dlg;
         dlg.ProjectNo = "P1-02";
         dlg.Editable = 1;
         atForm(user.Dialog("项目/任务项属性"));
         dlg.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(projects::item_ids::kRemark, "改为铸件"); }, OkClick, CancelClick,
     "内容描述", "UPDATE ProjectManage SET Other4 = 700 WHERE ProjectNo = 'P1-02'",
     "UPDATE ProjectManage SET Remark = '他人所改' WHERE ProjectNo = 'P1-02'",
     "DELETE FROM ProjectManage WHERE ProjectNo = 'P1-02'",
     "SELECT Remark FROM ProjectManage WHERE ProjectNo = 'P1-02'", "改为铸件",
     "SELECT Other4 FROM ProjectManage WHERE ProjectNo = 'P1-02'", "700", kDeleted, nullptr,
     "UPDATE ProjectManage SET Remark = '改为铸件' WHERE ProjectNo = 'P1-02'"},
    {"WorkTaskItem",
     {"TeamWorkLog"},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The other client writes two columns. The query joins them with ||, so one comparison
         // checks both: '他人内容' followed by '320'.
         CTeamTaskItemDlg dlg;
         dlg.TaskNo = "P1-01";
         dlg.WorkID = "P1-01#001";
         dlg.ModifyMode = 1;
         atForm(user.DialogContaining("属性"));
         dlg.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set("工作要求", "按新标准"); },
     OkClick,
     CancelClick,
     "工作要求",
     "UPDATE TeamWorkManage SET WorkPrompt = '他人内容', Other1 = '320' WHERE WorkID = 'P1-01#001'",
     "UPDATE TeamWorkManage SET WorkRequest = '他人要求' WHERE WorkID = 'P1-01#001'",
     "DELETE FROM TeamWorkManage WHERE WorkID = 'P1-01#001'",
     "SELECT WorkRequest FROM TeamWorkManage WHERE WorkID = 'P1-01#001'",
     "按新标准",
     "SELECT WorkPrompt || Other1 FROM TeamWorkManage WHERE WorkID = 'P1-01#001'",
     "他人内容320",
     kDeleted,
     nullptr,
     "UPDATE TeamWorkManage SET WorkRequest = '按新标准' WHERE WorkID = 'P1-01#001'"},
    {"ChangeNotice",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The store goes through 确定 and then the 临时 prompt button. After a refusal, `leave`
         // cancels and answers No to the save question, so the form closes without storing a
         // second time.
         CECOChangeItemDlg form;
         form.m_strECONo = "C-02";
         form.m_bNewItem = 0;
         atForm(user.Dialog("更改通知单 - 改底图"));
         form.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(CECOChangeItemDlg::kRemarkId, "吊耳改位"); },
     [](vq::ScriptedUser& user) { user.Click("确定").Dialog("操作提示").Click("临时"); },
     [](vq::ScriptedUser& user) {
         user.Dialog("更改通知单 - 改底图").Click("取消").Message("是否存储更改单信息?", IDNO);
     },
     "备注",
     "UPDATE ECOChangeManage SET AffectNo = 'SC-9' WHERE ECONo = 'C-02'",
     "UPDATE ECOChangeManage SET Remark = '他人备注' WHERE ECONo = 'C-02'",
     "DELETE FROM ECOChangeManage WHERE ECONo = 'C-02'",
     "SELECT Remark FROM ECOChangeManage WHERE ECONo = 'C-02'",
     "吊耳改位",
     "SELECT AffectNo FROM ECOChangeManage WHERE ECONo = 'C-02'",
     "SC-9",
     "更改单：C-02 已被其他用户删除，本次没有保存。",
     nullptr,
     "UPDATE ECOChangeManage SET Remark = '吊耳改位' WHERE ECONo = 'C-02'",
     kChangeNoticeRemade,
     "更改单：C-02 已被其他用户删除并重新建立，本次没有保存。"},
    {"ChangeNoticeParts",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // Here the user's change is deleting the first part row, so the user's query counts the
         // remaining parts and expects 0. SameField edits that part's ChangePlace, and SameValue
         // deletes the parts as the user does.
         CECOChangeItemDlg form;
         form.m_strECONo = "C-02";
         form.m_bNewItem = 0;
         atForm(user.Dialog("更改通知单 - 改底图"));
         form.DoModal();
     },
     [](vq::ScriptedUser& user) {
         user.Select(CECOChangeItemDlg::kPartListId, 0)
             .Click(CECOChangeItemDlg::kPartDeleteId)
             .Message("是否删除选中的零部件信息?", IDYES);
     },
     [](vq::ScriptedUser& user) { user.Click("确定").Dialog("操作提示").Click("临时"); },
     [](vq::ScriptedUser& user) {
         user.Dialog("更改通知单 - 改底图").Click("取消").Message("是否存储更改单信息?", IDNO);
     },
     "更改图纸",
     "UPDATE ECOChangeManage SET AffectNo = 'SC-9' WHERE ECONo = 'C-02'",
     "UPDATE ECOChangePart SET ChangePlace = '3' WHERE ECONo = 'C-02'",
     "DELETE FROM ECOChangeManage WHERE ECONo = 'C-02'",
     "SELECT count(*) FROM ECOChangePart WHERE ECONo = 'C-02'",
     "0",
     "SELECT AffectNo FROM ECOChangeManage WHERE ECONo = 'C-02'",
     "SC-9",
     "更改单：C-02 已被其他用户删除，本次没有保存。",
     nullptr,
     "DELETE FROM ECOChangePart WHERE ECONo = 'C-02'",
     kChangeNoticeRemade,
     "更改单：C-02 已被其他用户删除并重新建立，本次没有保存。"},
    {"ModificationNotice",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The modification notice counterpart of ChangeNotice. The user changes Remark, and the
         // other client writes AffectNo.
         CECOModifyItemDlg form;
         form.m_strECONo = "EC-3";
         form.m_bNewItem = 0;
         atForm(user.Dialog("修改通知单 - 改蓝图"));
         form.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(CECOModifyItemDlg::kRemarkId, "备注二"); },
     [](vq::ScriptedUser& user) { user.Click("确定"); },
     [](vq::ScriptedUser& user) {
         user.Dialog("修改通知单 - 改蓝图").Click("取消").Message("是否存储修改单信息?", IDNO);
     },
     "备注",
     "UPDATE ECOModifyManage SET AffectNo = 'SC-8' WHERE ECONo = 'EC-3'",
     "UPDATE ECOModifyManage SET Remark = '他人备注' WHERE ECONo = 'EC-3'",
     "DELETE FROM ECOModifyManage WHERE ECONo = 'EC-3'",
     "SELECT Remark FROM ECOModifyManage WHERE ECONo = 'EC-3'",
     "备注二",
     "SELECT AffectNo FROM ECOModifyManage WHERE ECONo = 'EC-3'",
     "SC-8",
     "修改单：EC-3 已被其他用户删除，本次没有保存。",
     nullptr,
     "UPDATE ECOModifyManage SET Remark = '备注二' WHERE ECONo = 'EC-3'",
     kModificationNoticeRemade,
     "修改单：EC-3 已被其他用户删除并重新建立，本次没有保存。"},
    {"ModificationNoticeDrawings",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // Same pattern for the drawings of EC-3: the user deletes drawing row 0, and SameField
         // changes that drawing's Other2.
         CECOModifyItemDlg form;
         form.m_strECONo = "EC-3";
         form.m_bNewItem = 0;
         atForm(user.Dialog("修改通知单 - 改蓝图"));
         form.DoModal();
     },
     [](vq::ScriptedUser& user) {
         user.Select(CECOModifyItemDlg::kPartListId, 0)
             .Click(CECOModifyItemDlg::kPartDeleteId)
             .Message("是否要删除选中的图纸信息?", IDYES);
     },
     [](vq::ScriptedUser& user) { user.Click("确定"); },
     [](vq::ScriptedUser& user) {
         user.Dialog("修改通知单 - 改蓝图").Click("取消").Message("是否存储修改单信息?", IDNO);
     },
     "图纸",
     "UPDATE ECOModifyManage SET AffectNo = 'SC-8' WHERE ECONo = 'EC-3'",
     "UPDATE ECOModifyPart SET Other2 = '4' WHERE ECONo = 'EC-3'",
     "DELETE FROM ECOModifyManage WHERE ECONo = 'EC-3'",
     "SELECT count(*) FROM ECOModifyPart WHERE ECONo = 'EC-3'",
     "0",
     "SELECT AffectNo FROM ECOModifyManage WHERE ECONo = 'EC-3'",
     "SC-8",
     "修改单：EC-3 已被其他用户删除，本次没有保存。",
     nullptr,
     "DELETE FROM ECOModifyPart WHERE ECONo = 'EC-3'",
     kModificationNoticeRemade,
     "修改单：EC-3 已被其他用户删除并重新建立，本次没有保存。"},
    {"PartChangeLabel",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The user changes the remark of label 'a', and the other client writes its FileSerial.
         CChangeLableItemDlg dlg;
         dlg.m_strPartCode = "P-1";
         dlg.m_strRevNo = "B";
         dlg.m_bNewLabel = 0;
         dlg.m_strChangeLabel = "a";
         atForm(user.Dialog("图纸更改标记项"));
         dlg.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(CChangeLableItemDlg::kRemarkId, "见新图"); },
     OkClick,
     CancelClick,
     "备注",
     "UPDATE PartChangeLabel SET FileSerial = 'GC-9' WHERE PartCode = 'P-1' AND ChangeLabel = 'a'",
     "UPDATE PartChangeLabel SET Remark = '他人备注' WHERE PartCode = 'P-1' AND ChangeLabel = 'a'",
     "DELETE FROM PartChangeLabel WHERE PartCode = 'P-1' AND ChangeLabel = 'a'",
     "SELECT Remark FROM PartChangeLabel WHERE PartCode = 'P-1' AND ChangeLabel = 'a'",
     "见新图",
     "SELECT FileSerial FROM PartChangeLabel WHERE PartCode = 'P-1' AND ChangeLabel = 'a'",
     "GC-9",
     kDeleted,
     nullptr,
     "UPDATE PartChangeLabel SET Remark = '见新图' WHERE PartCode = 'P-1' AND ChangeLabel = 'a'"},
    {"ChangeOrderDocumentLabel",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The user raises ChangeCount from the seeded '1' to '2'. SameField sets '3' instead.
         CChangeLableItemDlg dlg(nullptr, ChangeLabelTable::ChangeOrderDocument);
         dlg.m_strECOGroup = "更改单";
         dlg.m_strECONo = "C-02";
         dlg.m_strDocType = "箱座图";
         dlg.m_bNewLabel = 0;
         dlg.m_strChangeLabel = "1";
         atForm(user.Dialog("设计更改标记项"));
         dlg.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(CChangeLableItemDlg::kCountId, "2"); },
     OkClick,
     CancelClick,
     "更改处数",
     "UPDATE ECOFileChangeLabel SET Content = '补注公差及粗糙度' WHERE ECONo = 'C-02'",
     "UPDATE ECOFileChangeLabel SET ChangeCount = '3' WHERE ECONo = 'C-02'",
     "DELETE FROM ECOFileChangeLabel WHERE ECONo = 'C-02'",
     "SELECT ChangeCount FROM ECOFileChangeLabel WHERE ECONo = 'C-02'",
     "2",
     "SELECT Content FROM ECOFileChangeLabel WHERE ECONo = 'C-02'",
     "补注公差及粗糙度",
     kDeleted,
     nullptr,
     "UPDATE ECOFileChangeLabel SET ChangeCount = '2' WHERE ECONo = 'C-02'"},
    {"AssistingReviewTaskOfAChangeOrder",
     {},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The only case that uses `rows`. It seeds the one assisting task that the form opens on,
         // before the test starts.
         CECONextAuditTaskItemDlg dlg;
         dlg.m_strECOGroup = "更改单";
         dlg.m_strECONo = "C-02";
         dlg.m_strUpAuditName = "校对[N]";
         dlg.m_strAuditName = "校对[1]";
         atForm(user.Dialog("更改单—协助评审任务"));
         dlg.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(CECONextAuditTaskItemDlg::kRequestId, "核对尺寸及公差"); },
     OkClick,
     CancelClick,
     "工作要求",
     "UPDATE ECONextAuditManage SET Auditor = 'wangwu' WHERE ECONo = 'C-02'",
     "UPDATE ECONextAuditManage SET AuditRequest = '他人要求' WHERE ECONo = 'C-02'",
     "DELETE FROM ECONextAuditManage WHERE ECONo = 'C-02'",
     "SELECT AuditRequest FROM ECONextAuditManage WHERE ECONo = 'C-02'",
     "核对尺寸及公差",
     "SELECT Auditor FROM ECONextAuditManage WHERE ECONo = 'C-02'",
     "wangwu",
     "该记录已被其他用户删除，本次修改未保存。",
     "INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, AssignDate, AuditName, "
     "Auditor, "
     "BeginTime, AuditState, AuditRequest) VALUES ('更改单', 'C-02', '校对[N]', 'zhangsan', '2026-11-01', "
     "'校对[1]', 'lisi', '2026-11-01', '未完成', '核对尺寸')",
     "UPDATE ECONextAuditManage SET AuditRequest = '核对尺寸及公差' WHERE ECONo = 'C-02'"},
    {"DesignPartBelowAPart",
     {"TeamWorkPart.SaveDate"},
     [](vq::ScriptedUser& user, const auto& atForm) {
         // The user's note is stored in TeamWorkPartTree.Other1, while the other client writes
         // TeamWorkPart, so the merge spans two tables. Deleted removes only the TeamWorkPart row.
         CDesignPartDlg dlg;
         dlg.WorkID = "P1-01#001";
         dlg.PlaceInTree = 1;
         dlg.UpCode = "P-1";
         dlg.PartCode = "P-1-1";
         dlg.PartName = "底板";
         atForm(user.Dialog("增加设计零部件"));
         dlg.DoModal();
     },
     [](vq::ScriptedUser& user) { user.Set(teamwork::part_ids::kNote, "见图 4"); },
     OkClick,
     CancelClick,
     "备注",
     "UPDATE TeamWorkPart SET TrastUser = 'lisi', PartRev = 'B' WHERE PartCode = 'P-1-1'",
     "UPDATE TeamWorkPartTree SET Other1 = '他人备注' WHERE DCode = 'P-1-1'",
     "DELETE FROM TeamWorkPart WHERE PartCode = 'P-1-1'",
     "SELECT Other1 FROM TeamWorkPartTree WHERE DCode = 'P-1-1'",
     "见图 4",
     "SELECT TrastUser || PartRev FROM TeamWorkPart WHERE PartCode = 'P-1-1'",
     "lisiB",
     kDeleted,
     nullptr,
     "UPDATE TeamWorkPartTree SET Other1 = '见图 4' WHERE DCode = 'P-1-1'"},
};

// The order here is relied on by the loop bound in MergeParams (Remade last) and by the names in
// MergeTestName.
enum class Meanwhile { OtherField, SameField, Deleted, SameValue, Remade };

// Returns the SQL the other client runs for a kind of write. It is null where the case defines
// none, and MergeParams uses that null to drop the combination.
const char* MeanwhileWrite(const MergeCase& c, Meanwhile meanwhile) {
    switch (meanwhile) {
    case Meanwhile::OtherField:
        return c.otherField;
    case Meanwhile::SameField:
        return c.sameField;
    case Meanwhile::Deleted:
        return c.deleteRow;
    case Meanwhile::SameValue:
        return c.sameValue;
    case Meanwhile::Remade:
        return c.remade;
    }
    return nullptr;
}

// Every dialect, case and write of another client that the case has.
std::vector<std::tuple<int, std::size_t, int>> MergeParams() {
    // Crosses the two type values 0 and 2 with every case and every write the case defines. For
    // example, ProjectTaskItem has four writes, so it gives 4 tests per type, and ChangeNotice
    // gives 5.
    std::vector<std::tuple<int, std::size_t, int>> params;
    for (int type : {0, 2})
        for (std::size_t c = 0; c < kMerges.size(); ++c)
            for (int meanwhile = 0; meanwhile <= static_cast<int>(Meanwhile::Remade); ++meanwhile)
                if (MeanwhileWrite(kMerges[c], static_cast<Meanwhile>(meanwhile)))
                    params.emplace_back(type, c, meanwhile);
    return params;
}

using StoredRowMergeTest = StoredRowDialogTest<std::tuple<int, std::size_t, int>>;

// Builds names like "ChangeNotice_Remade_" plus a suffix: one suffix for type 2, the other for any
// other type.
std::string MergeTestName(const ::testing::TestParamInfo<std::tuple<int, std::size_t, int>>& info) {
    static const char* const kMeanwhile[] = {"OtherField", "SameField", "Deleted", "SameValue", "Remade"};
    return std::string(kMerges[std::get<1>(info.param)].name) + "_" + kMeanwhile[std::get<2>(info.param)] +
           (std::get<0>(info.param) == 2 ? "_Oracle" : "_SqlServer");
}

} // namespace

// The form loads the row, another client writes it, then the user edits and stores.
TEST_P(StoredRowMergeTest, WritesOnlyTheUsersChangeOverTheRowAsStoredNow) {
    const MergeCase& c = kMerges[std::get<1>(GetParam())];
    if (c.rows)
        ws.Execute(c.rows);
    const auto meanwhile = static_cast<Meanwhile>(std::get<2>(GetParam()));
    const char* write = MeanwhileWrite(c, meanwhile);
    // Only OtherField and SameValue expect the store to succeed. Every other write expects a
    // refusal box.
    const bool stores = meanwhile == Meanwhile::OtherField || meanwhile == Meanwhile::SameValue;
    // A Remade write on a form with its own wording expects remadeText. Deleted, or Remade without
    // that wording, expects deletedText. SameField expects the built text naming the field. For
    // example, ChangeNotice with Deleted expects "更改单：C-02 已被其他用户删除，本次没有保存。"
    const CString refusal = meanwhile == Meanwhile::Remade && c.remadeText ? CString(c.remadeText)
                            : meanwhile == Meanwhile::Deleted || meanwhile == Meanwhile::Remade
                                ? CString(c.deletedText)
                                : CString("该记录已被其他用户修改（") + c.fieldCaption + "），本次修改未保存";
    Snapshot afterWrite;
    vq::ScriptedUser user;
    c.run(user, [&](vq::ScriptedUser& form) {
        // Runs once the form is open, after it has read the row. The other client's write
        // therefore lands behind the values the form holds.
        form.Do([&](CDialog&) {
            ws.Execute(write);
            // The baseline is taken after the other client's write, because a refused store must
            // leave the database as that client left it.
            afterWrite = TakeSnapshot(c.stamped);
        });
        c.edit(form);
        c.store(form);
        if (!stores) {
            // The box is matched by containment and confirmed. Then `leave` closes the form.
            form.MessageContaining(refusal, IDOK);
            c.leave(form);
        }
    });
    EXPECT_TRUE(user.Succeeded()) << user.Error();
    // In a merge, the user's field holds the user's value and the untouched field keeps the other
    // client's value.
    if (meanwhile == Meanwhile::OtherField) {
        EXPECT_EQ(ws.QueryText(c.userQuery), c.userValue);
        EXPECT_EQ(ws.QueryText(c.otherQuery), c.otherValue);
    } else if (meanwhile == Meanwhile::SameValue) {
        EXPECT_EQ(ws.QueryText(c.userQuery), c.userValue);
    } else {
        // After a refusal, nothing but the stamped columns may differ from the state right after
        // the other client's write.
        const Snapshot after = TakeSnapshot(c.stamped);
        EXPECT_TRUE(afterWrite == after) << Differences(afterWrite, after);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, StoredRowMergeTest, ::testing::ValuesIn(MergeParams()), MergeTestName);

// Compares the whole database before and after the dialog, leaving out its stamps.
TEST_P(StoredRowUnchangedOkTest, LeavesEveryRowAsItWasButItsStamps) {
    const Case& c = kCases[std::get<1>(GetParam())];
    // Runs after SetUp has seeded the common rows, which the extra rows rely on.
    if (c.prepare)
        c.prepare(ws);
    // Stops here when an ASSERT inside `prepare`, such as those in SubmitForReview, has failed and
    // returned only from the helper.
    ASSERT_FALSE(HasFatalFailure());
    // The snapshot is taken after `prepare`, so the case's own rows are part of the baseline.
    const Snapshot before = TakeSnapshot(c.stamped);
    vq::ScriptedUser user;
    c.run(user);
    EXPECT_TRUE(user.Succeeded()) << user.Error();
    const Snapshot after = TakeSnapshot(c.stamped);
    EXPECT_TRUE(before == after) << Differences(before, after);
}

// Crosses every type the workspace reports with every index into kCases.
INSTANTIATE_TEST_SUITE_P(Dialogs, StoredRowUnchangedOkTest,
                         ::testing::Combine(vqtest::DbWorkspace::Types(),
                                            ::testing::Range<std::size_t>(0, kCases.size())),
                         [](const ::testing::TestParamInfo<std::tuple<int, std::size_t>>& info) {
                             // Appends one suffix for type 2 and the other for any other type, as
                             // MergeTestName does.
                             return std::string(kCases[std::get<1>(info.param)].name) +
                                    (std::get<0>(info.param) == 2 ? "_Oracle" : "_SqlServer");
                         });

} // namespace stored_row_unchanged_ok_test
} // namespace
