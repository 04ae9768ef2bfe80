// Every road that asks a question and then writes, in one table, in both dialects: another client
// writes what the question was about while the question is open, the person answers Yes, and
// nothing of the person's write is stored; one box says what changed. The roads' own tests go
// through their refusals one by one; this table keeps each road under the same rule.
#include "changeorders/ChangeLableItemDlg.h"
#include "changeorders/ECOChangeItemDlg.h"
#include "changeorders/ECOChangeLableMaintainDlg.h"
#include "changeorders/ECOModifyItemDlg.h"
#include "changeorders/ECONextAuditTaskDlg.h"
#include "changeorders/ECONextAuditTaskItemDlg.h"
#include "changeorders/PartChangeLableMaintainDlg.h"
#include "core/StoredRow.h"
#include "core/VqDesignTaskApp.h"
#include "parts/BorrowRelationDlg.h"
#include "parts/PartRevisionTreeDlg.h"
#include "platform/com/WordSignServer.h"
#include "platform/ftp/FtpConnection.h"
#include "platform/ftp/InternetSession.h"
#include "platform/maker/FileStore.h"
#include "platform/maker/TableFile.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScriptedUser.h"
#include "projects/DataDeleteConfirmDlg.h"
#include "projects/DesignProjectManageDlg.h"
#include "projects/DesignProjectManageIds.h"
#include "projects/ProjectTaskItemDlg.h"
#include "projects/ProjectTaskItemIds.h"
#include "projects/ProjectTaskStore.h"
#include "projects/ProjectTeamDlg.h"
#include "projects/ProjectTeamIds.h"
#include "review/AssistAuditDlg.h"
#include "review/AuditFlowEngine.h"
#include "review/AuditOpinionDlg.h"
#include "review/DesignDocAuditDlg.h"
#include "review/DesignFileAuditSender.h"
#include "review/DesignMarkupStore.h"
#include "review/DesignReportSigner.h"
#include "review/ProjectTaskAuditDlg.h"
#include "review/SignedDocumentStore.h"
#include "review/WordDocSigner.h"
#include "review/WorkDocAuditResultDlg.h"
#include "teamwork/AssignTeamTaskDlg.h"
#include "teamwork/DeleteWorkCascade.h"
#include "teamwork/DesignPartDlg.h"
#include "teamwork/TaskPartDlg.h"
#include "teamwork/TaskResourceDlg.h"
#include "teamwork/TeamTaskItemDlg.h"
#include "teamwork/TeamWorkTaskStateDlg.h"
#include "teamwork/WorkPartIds.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/FtpServer.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace answered_write_roads_test {

extern "C" int DoTeamTaskAuditWithMarkup(CString fileId, CString login, CString task, int delegated);

namespace {

using Ws = vqtest::DbWorkspace;

struct Road {
    const char* name;
    void (*setUp)(Ws&); // the rows when the road opens
    // The person's actions, the question answered Yes among them; a question that is a dialog of
    // its own runs the other client's write itself while it is open.
    void (*script)(vq::ScriptedUser&, const std::function<void()>& write);
    void (*open)();       // opens the road
    const char* question; // the box asked; nullptr: the question is a dialog
    void (*write)(Ws&);   // another client's, while the question is open
    const char* refusal;  // nullptr: refused without a box
    const char* check;    // a query of what the person's write would have changed
    const char* expected; // its value afterwards
    // The other client's write once more, at the moment between the road's re-check under its
    // locks and its write, as a program that takes none of our locks (nullptr: not run there).
    // The road's locks keep a change of what it re-read out until it has written (`done`: the
    // check's value then); a row that comes (`comes`) gets in on a server: the server refuses the
    // road as a conflict, and the road, judged again, refuses with `cameRefusal` (the refusal when
    // nullptr), writing nothing; or, where one after the other the road came first (`cameAfter`:
    // the check's value then), the road writes and says nothing.
    struct {
        const char* write = nullptr;
        // The person's actions when the write goes in (the road closes as after a store).
        void (*script)(vq::ScriptedUser&) = nullptr;
        const char* done = nullptr;
        bool comes = false;
        const char* cameRefusal = nullptr;
        // The person's actions when the write that comes is refused, where they differ from those
        // of a refusal while asked (the window that asked has closed by then).
        void (*cameScript)(vq::ScriptedUser&) = nullptr;
        const char* cameAfter = nullptr;
    } atRecheck = {};
};

void Users(Ws& ws) {
    ws.Execute(
        "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三'), ('lisi', '李四'), "
        "('zhaoliu', '赵六'), ('admin', '管理员')");
}

// A work task T1#001 below project task T1 of project P1, managed by zhangsan.
void WorkTask(Ws& ws, const char* state) {
    Users(ws);
    ws.Execute(
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
        "TaskType) "
        "VALUES ('P1', '项目甲', '项目管理', 'zhangsan', '正进行中', 'V'), ('T1', '任务一', '项目甲\\', "
        "'zhangsan', '正进行中', 'T')");
    CString sql;
    sql.Format(
        "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType, WorkState) "
        "VALUES ('T1', 'T1', 'T1#001', 'zhangsan', '箱体设计', 'W', '%s')",
        state);
    ws.Execute(sql);
}

void Sql(Ws& ws, const char* sql) {
    ws.Execute(sql);
}

// A temporary change notice C-1 of zhangsan with the label a on its drawing 箱盖图.
void LabelledNotice(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO ECOChangeManage (ECONo, SaveUser, State) VALUES ('C-1', '张三', '临时')");
    Sql(ws,
        "INSERT INTO ECOFileChangeLabel VALUES ('更改单', 'C-1', '箱盖图', 'a', '2B', '1', 'F-1', '张三', "
        "'2026-11-02', '', '', '', '50.000000', '50.000000', '250.000000', '210.000000')");
}

// The project group of P: zhangsan its leader, lisi a member.
void ProjectGroup(Ws& ws) {
    Users(ws);
    Sql(ws,
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
        "TaskType, TaskAssigner) VALUES ('P', '项目', '项目管理', 'zhangsan', '未开始', 'V', 'zhangsan')");
    Sql(ws, "INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES ('P', "
            "'_P', 'P', 'zhangsan', 'Y'), ('P', '_P', 'P', 'lisi', 'N')");
}

void OpenProjectGroup() {
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    dlg.DoModal();
}

// In the user picker: chooses 赵六; the other client writes while the picker is open.
vq::ScriptedUser& PickZhaoliu(vq::ScriptedUser& user, const std::function<void()>& write) {
    return user.Dialog("用户浏览 - 选择组(多用户)")
        .Select(1059, "zhaoliu")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK);
}

// 张三 adds 赵六 to the group.
void AddGroupMember(vq::ScriptedUser& user, const std::function<void()>& write) {
    PickZhaoliu(user.Dialog("项目组成员管理").Click(projects::team_ids::kAddMembers), write)
        .Dialog("项目组成员管理")
        .Click(IDCANCEL);
}

void AddedGroupMember(vq::ScriptedUser& user) {
    AddGroupMember(user, [] {});
}

void DeleteNoticeLabel(vq::ScriptedUser& user, const std::function<void()>&) {
    user.Dialog("设计更改标记管理")
        .Select(CECOChangeLableMaintainDlg::kListId, "a")
        .Click("删除...")
        .Message("是否真的要删除选中的更改标记项?", IDYES)
        .Click("退出");
}

void OpenNoticeLabels() {
    CECOChangeLableMaintainDlg dlg;
    dlg.m_strECOGroup = "更改单";
    dlg.m_strECONo = "C-1";
    dlg.m_strDocType = "箱盖图";
    dlg.DoModal();
}

// An open assisting-review task 校对[1] of lisi on the step 校对[N] of the change order C-1.
void AssistingTask(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, AuditName, Auditor, "
            "BeginTime, AuditState) VALUES ('更改单', 'C-1', '校对[N]', 'zhangsan', '校对[1]', 'lisi', "
            "'2026-11-01', '未完成')");
}

void OpenAssistingTasks() {
    CECONextAuditTaskDlg dlg;
    dlg.m_strECOGroup = "更改单";
    dlg.m_strECONo = "C-1";
    dlg.m_strUpAuditName = "校对[N]";
    dlg.DoModal();
}

void RestartAssistingTask(vq::ScriptedUser& user, const std::function<void()>&) {
    user.Dialog("更改单—协助评审任务管理")
        .Select(CECONextAuditTaskDlg::kListId, "校对[1]")
        .Click(CECONextAuditTaskDlg::kReReviewId)
        .Message("是否要重新启动选中的协助评审任务?", IDYES)
        .Click("退出");
}

void DeleteAssistingTask(vq::ScriptedUser& user) {
    user.Dialog("更改单—协助评审任务管理")
        .Select(CECONextAuditTaskDlg::kListId, "校对[1]")
        .Click(CECONextAuditTaskDlg::kDeleteId)
        .Message("是否要删除选中的协助评审任务?", IDYES)
        .Click("退出");
}

// A finished assisting review 会审[1] of lisi on the open step 会审[N] of the document F-1 under review.
void WorkAssistingTask(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, State) VALUES ('F-1', "
            "'XM-01#001', "
            "'箱盖零件图', 'a.dwg', '评审')");
    Sql(ws,
        "INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, State) VALUES ('F-1', '会审[N]', 'zhangsan', "
        "'未完成')");
    Sql(ws,
        "INSERT INTO TeamWorkNextAudit (FileID, UpAuditName, Assigner, AuditTask, Auditor, State, Result) "
        "VALUES ('F-1', '会审[N]', 'zhangsan', '会审[1]', 'lisi', '已完成', '通过')");
}

void OpenWorkAssistingTasks() {
    CAssistAuditDlg dlg(nullptr);
    dlg.FileID = "F-1";
    dlg.UpAuditName = "会审[N]";
    dlg.DoModal();
}

void RestartWorkAssistingTask(vq::ScriptedUser& user) {
    user.Dialog("设计过程—协助评审任务管理")
        .Select(CAssistAuditDlg::kListId, "会审[1]")
        .Click(CAssistAuditDlg::kRestartId)
        .Message("是否要重新启动选中的协助评审任务?", IDYES)
        .Click("退出");
}

// The document F-1 under review on a two-level path; its first step 校对 is lisi's and open.
void DocumentUnderReview(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO TeamWorkManage (TaskNo, WorkID, Manager, WorkName) VALUES ('XM-01', 'XM-01#001', "
            "'zhangsan', '箱体部件设计')");
    Sql(ws,
        "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级评审', '混合', "
        "'校对(40,20)|*|审核(40,110)')");
    Sql(ws, "INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, State, AuditingModel, "
            "AuditorName, "
            "AuditingType) VALUES ('F-1', 'XM-01#001', '箱盖说明', 'a.txt', '评审', '两级评审', "
            "'lisi|*|zhaoliu', "
            "'混合')");
    Sql(ws,
        "INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, BeginDate, State, Manager, Working) VALUES "
        "('F-1', '校对', 'lisi', '2026-12-01 10:00', '未完成', 'lisi', 'F')");
}

// The superior hands 校对 over to zhaoliu.
void HandOverDocumentStep(Ws& ws) {
    Sql(ws, "UPDATE TeamWorkAudit SET Auditor='zhaoliu', Manager='zhaoliu' WHERE AuditTask='校对'");
    Sql(ws, "UPDATE TeamWorkResult SET AuditorName='zhaoliu|*|zhaoliu'");
}

// A second window of lisi passes 校对.
void PassDocumentStepElsewhere(Ws& ws) {
    Sql(ws, "UPDATE TeamWorkAudit SET State='已完成', Result='通过', Prompt='可以', Manager='lisi' WHERE "
            "AuditTask='校对'");
}

// Whether the decision of the road is stored: at the re-check, where another client's write waits
// for the decision.
bool g_decisionStored = false;

// lisi decides 校对 in the opinion dialog, which then cannot decide it again; another client
// writes between the window's read of the step and the decision.
void DecideDocumentStep(vq::ScriptedUser& user, const std::function<void()>& write, int choice) {
    g_decisionStored = false;
    user.Dialog("评审意见")
        .Set(CAuditOpinionDlg::kOpinionId, "迟到的意见")
        .Check(choice, 1)
        .Do([write](CDialog&) { CAuditFlowEngine::s_beforeNextDecision = write; })
        .Click(IDOK)
        .Dialog("评审意见")
        .Do([](CDialog& dialog) { EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDCANCEL);
}

// lisi decides 校对 in the opinion dialog, which closes.
void DecidedDocumentStep(vq::ScriptedUser& user, int choice) {
    // Decided later, the step keeps its state and the window counts no decision saved.
    g_decisionStored = choice != CAuditOpinionDlg::kLaterId;
    user.Dialog("评审意见").Set(CAuditOpinionDlg::kOpinionId, "迟到的意见").Check(choice, 1).Click(IDOK);
}

void OpenDocumentStep() {
    theApp.m_strLoginUser = "lisi";
    CAuditOpinionDlg dlg(nullptr);
    dlg.m_strFileID = "F-1";
    dlg.m_strAuditTask = "校对";
    dlg.DoModal();
    EXPECT_EQ(dlg.m_bSaved, g_decisionStored ? 1 : 0);
}

// The project task P-1 under review; its step 校对 is lisi's and open.
void ProjectTaskUnderReview(Ws& ws) {
    Users(ws);
    Sql(ws,
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
        "AuditingModel, AuditorName) VALUES ('P-1', '泵体设计', '项目\\', 'zhangsan', '评审', '两级评审', "
        "'lisi|*|zhaoliu')");
    Sql(ws,
        "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级评审', '串联', "
        "'校对(40,20)|*|审核(40,110)')");
    Sql(ws, "INSERT INTO TaskAuditManage (ProjectNo, AuditName, Auditor, BeginTime, AuditState, Working, "
            "AuditManager) VALUES ('P-1', '校对', 'lisi', '2026-12-01', '未完成', 'F', 'lisi')");
    Sql(ws, "INSERT INTO TaskDocuments (ProjectNo, DocumentType, FileName, FileType, FileBulk, FileDate, "
            "FileRemark) VALUES ('P-1', '总图', 'total.dwg', 'AutoCAD 图形', '12KB', '2026-11-30', '')");
}

// lisi decides 校对 of the project task with the document passed; another client writes between
// the window's read of the step and the decision. Refused, the window takes no decision again.
void DecideProjectTaskStep(vq::ScriptedUser& user, const std::function<void()>& write, int choice) {
    g_decisionStored = false;
    user.DialogContaining("评审意见")
        .Select(CProjectTaskAuditDlg::kDocumentsId, "总图")
        .Click(CProjectTaskAuditDlg::kToPassedId)
        .Set(CProjectTaskAuditDlg::kRemarkId, "迟到的备注")
        .Check(choice, 1)
        .Do([write](CDialog&) { CAuditFlowEngine::s_beforeNextDecision = write; })
        .Click(IDOK)
        .DialogContaining("评审意见")
        .Do([](CDialog& dialog) { EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDCANCEL)
        .Message("是否要保存审查文档结果?", IDNO);
}

void DecidedProjectTaskStep(vq::ScriptedUser& user, int choice) {
    g_decisionStored = true;
    user.DialogContaining("评审意见")
        .Select(CProjectTaskAuditDlg::kDocumentsId, "总图")
        .Click(CProjectTaskAuditDlg::kToPassedId)
        .Set(CProjectTaskAuditDlg::kRemarkId, "迟到的备注")
        .Check(choice, 1)
        .Click(IDOK);
}

// The file server of the project-task roads while the window is open, for the other client's write.
vqtest::FtpServer* g_projectTaskServer = nullptr;
constexpr const char* kOtherOpinion = "另一个窗口的意见";

void OpenProjectTaskStep() {
    // The window needs the file server's connection; a decision uploads its opinion there.
    vqtest::FtpServer server;
    server.MakeFolder("Vq/Auditing");
    g_projectTaskServer = &server;
    CInternetSession session("vqtest");
    std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
    ASSERT_TRUE(connection);
    theApp.m_pFtpConnection = connection.get();
    theApp.m_strLoginUser = "lisi";
    CProjectTaskAuditDlg dlg;
    dlg.m_strTaskNo = "P-1";
    dlg.m_strStepName = "校对";
    dlg.m_strReviewer = "lisi";
    dlg.DoModal();
    theApp.m_pFtpConnection = nullptr;
    g_projectTaskServer = nullptr;
    // A refused decision leaves no opinion file of its own on the server, and another window's
    // opinion keeps its place.
    if (g_decisionStored)
        return;
    if (server.Exists("Vq/Auditing/P-1/校对.rtf")) {
        EXPECT_EQ(server.ReadFile("Vq/Auditing/P-1/校对.rtf"), kOtherOpinion);
    }
    std::vector<std::string> names;
    if (server.IsFolder("Vq/Auditing/P-1"))
        for (const auto& entry :
             std::filesystem::directory_iterator((server.Root() + "/Vq/Auditing/P-1").str()))
            names.push_back(entry.path().filename().string());
    EXPECT_LE(names.size(), server.Exists("Vq/Auditing/P-1/校对.rtf") ? 1u : 0u);
}

// Another window of lisi passes 校对 of the project task, with its opinion file.
void PassProjectTaskStepElsewhere(Ws& ws) {
    Sql(ws, "UPDATE TaskAuditManage SET AuditState='已完成', AuditResult='通过', AuditRemark='可以', "
            "AuditManager='lisi'");
    if (g_projectTaskServer)
        g_projectTaskServer->WriteFile("Vq/Auditing/P-1/校对.rtf", kOtherOpinion);
}

// The modification notice EC-3 of 张三, still in his hands, with one drawing.
void ModificationNotice(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ValidDate, ValidType, "
            "Remark, AuditingType) VALUES ('EC-3', '普通', '张三', '2026-11-01 08:00', '临时', '2026-12-01', "
            "'起', "
            "'备注一', '无')");
    Sql(ws, "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName, Result) VALUES ('EC-3', 'P-1', '箱盖', "
            "'报废')");
}

void OpenModificationNotice() {
    CECOModifyItemDlg form;
    form.m_strECONo = "EC-3";
    form.m_bNewItem = 0;
    form.DoModal();
}

// 张三 changes the remark and stores; refused, he leaves without storing.
void StoreModificationNotice(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("修改通知单 - 改蓝图")
        .Set(CECOModifyItemDlg::kRemarkId, "备注二")
        .Do([write](CDialog&) { write(); })
        .Click("确定")
        .Dialog("修改通知单 - 改蓝图")
        .Click("取消")
        .Message("是否存储修改单信息?", IDNO);
}

// 张三 takes the drawing off the notice and stores; refused, he leaves without storing.
void StoreModificationDrawings(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("修改通知单 - 改蓝图")
        .Select(CECOModifyItemDlg::kPartListId, 0)
        .Click(CECOModifyItemDlg::kPartDeleteId)
        .Message("是否要删除选中的图纸信息?", IDYES)
        .Do([write](CDialog&) { write(); })
        .Click("确定")
        .Dialog("修改通知单 - 改蓝图")
        .Click("取消")
        .Message("是否存储修改单信息?", IDNO);
}

void StoredModificationDrawings(vq::ScriptedUser& user) {
    user.Dialog("修改通知单 - 改蓝图")
        .Select(CECOModifyItemDlg::kPartListId, 0)
        .Click(CECOModifyItemDlg::kPartDeleteId)
        .Message("是否要删除选中的图纸信息?", IDYES)
        .Click("确定");
}

void StoredModificationNotice(vq::ScriptedUser& user) {
    user.Dialog("修改通知单 - 改蓝图").Set(CECOModifyItemDlg::kRemarkId, "备注二").Click("确定");
}

// 张三 adds the label b to the drawing of the notice C-1; refused, he leaves the label dialog.
void AddNoticeLabel(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("设计更改标记管理")
        .Click("增加...")
        .Dialog("设计更改标记项")
        .Set(CChangeLableItemDlg::kLabelId, "b")
        .Set(CChangeLableItemDlg::kAreaId, "3C")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("设计更改标记项")
        .Click(IDCANCEL)
        .Dialog("设计更改标记管理")
        .Click("退出");
}

void AddedNoticeLabel(vq::ScriptedUser& user) {
    user.Dialog("设计更改标记管理")
        .Click("增加...")
        .Dialog("设计更改标记项")
        .Set(CChangeLableItemDlg::kLabelId, "b")
        .Set(CChangeLableItemDlg::kAreaId, "3C")
        .Click(IDOK)
        .Dialog("设计更改标记管理")
        .Click("退出");
}

// 张三 changes the count of the label a.
void ModifyNoticeLabel(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("设计更改标记管理")
        .Select(CECOChangeLableMaintainDlg::kListId, "a")
        .Click("修改...")
        .Message("是否按照当前图形显示区域来设置更改标记位置?", IDNO)
        .Dialog("设计更改标记项")
        .Set(CChangeLableItemDlg::kCountId, "5")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("设计更改标记项")
        .Click(IDCANCEL)
        .Dialog("设计更改标记管理")
        .Click("退出");
}

void ModifiedNoticeLabel(vq::ScriptedUser& user) {
    user.Dialog("设计更改标记管理")
        .Select(CECOChangeLableMaintainDlg::kListId, "a")
        .Click("修改...")
        .Message("是否按照当前图形显示区域来设置更改标记位置?", IDNO)
        .Dialog("设计更改标记项")
        .Set(CChangeLableItemDlg::kCountId, "5")
        .Click(IDOK)
        .Dialog("设计更改标记管理")
        .Click("退出");
}

// The notice C-1 deleted and stored again under its number by another client.
void MakeNoticeAgain(Ws& ws) {
    Sql(ws, "DELETE FROM ECOChangeManage WHERE ECONo='C-1'");
    Sql(ws, "INSERT INTO ECOChangeManage (ECONo, SaveUser, State) VALUES ('C-1', '李四', '临时')");
}

// The part P1 of revision B with its label a; the part's labels open without a file server.
void LabelledPart(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode, CurrentRev) VALUES ('P1', '箱座', 'PRD', "
            "'B')");
    Sql(ws, "INSERT INTO PartChangeLabel VALUES ('P1', 'B', 'a', '2B', '2', 'GC-1', '张三', '2026-11-02', '', '', "
            "'', '50.000000', '50.000000', '250.000000', '210.000000')");
}

void OpenPartLabels() {
    CPartChangeLableMaintainDlg dlg;
    dlg.m_strPartNumber = "P1";
    dlg.DoModal();
}

// 张三 deletes the label a of the part.
void DeletePartLabel(vq::ScriptedUser& user) {
    user.Message("未能正确连接文件服务器，不能浏览设计文件...", IDOK)
        .Dialog("零部件更改标记管理")
        .Select(CPartChangeLableMaintainDlg::kListId, "a")
        .Click("删除...")
        .Message("是否真的要删除选中的更改标记项?", IDYES)
        .Click("退出");
}

// 张三 adds the label b to the part; refused, he leaves the label dialog.
void AddPartLabel(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Message("未能正确连接文件服务器，不能浏览设计文件...", IDOK)
        .Dialog("零部件更改标记管理")
        .Click("增加...")
        .Dialog("图纸更改标记项")
        .Set(CChangeLableItemDlg::kLabelId, "b")
        .Set(CChangeLableItemDlg::kAreaId, "3C")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("图纸更改标记项")
        .Click(IDCANCEL)
        .Dialog("零部件更改标记管理")
        .Click("退出");
}

// lisi gives zhaoliu an assisting task of the step 会审[N] of F-1.
void AddWorkAssistingTask(vq::ScriptedUser& user, const std::function<void()>& write) {
    PickZhaoliu(user.Dialog("设计过程—协助评审任务管理").Click(CAssistAuditDlg::kAddId), write)
        .Dialog("设计过程—协助评审任务管理")
        .Click("退出");
}

void AddedWorkAssistingTask(vq::ScriptedUser& user) {
    AddWorkAssistingTask(user, [] {});
}

// The project 项目甲 (P) with its tasks 任务一 (T1) and 任务二 (T2).
void ProjectTasks(Ws& ws) {
    Users(ws);
    Sql(ws, "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
            "WorkState, "
            "TaskType, Remark) VALUES ('P', '项目甲', '项目管理', 'zhangsan', '2026-01-01 08:00', "
            "'正进行中', 'V', ''), "
            "('T1', '任务一', '项目甲\\', 'zhangsan', '2026-01-02 08:00', '未开始', 'P', '旧的描述'), "
            "('T2', '任务二', '项目甲\\', 'zhangsan', '2026-01-03 08:00', '未开始', 'P', '')");
}

void OpenTaskItem() {
    CProjectTaskItemDlg dlg;
    dlg.ProjectNo = "T1";
    dlg.Editable = 1;
    dlg.DoModal();
}

// 张三 changes the task's description; refused, he leaves.
void StoreTaskItem(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("项目/任务项属性")
        .Set(projects::item_ids::kRemark, "新的描述")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("项目/任务项属性")
        .Click(IDCANCEL);
}

void StoredTaskItem(vq::ScriptedUser& user) {
    user.Dialog("项目/任务项属性").Set(projects::item_ids::kRemark, "新的描述").Click(IDOK);
}

// The subtree deletion of the project A_ (P, with its task P-01) against a file server.
void OpenSubtreeDeletion() {
    vqtest::FtpServer server;
    for (const char* folder : {"Vq/Working", "Vq/Auditing"})
        server.MakeFolder(folder);
    CInternetSession session("vqtest");
    std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
        server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
    ASSERT_TRUE(connection);
    theApp.m_pFtpConnection = connection.get();
    CDataDeleteConfirmDlg dlg;
    dlg.ProjectNo = "P";
    dlg.ProjectName = "A_";
    dlg.ProjectPath = "项目管理";
    dlg.DoModal();
    theApp.m_pFtpConnection = nullptr;
}

void Subtree(Ws& ws) {
    Sql(ws, "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('P', 'A_', "
            "'项目管理', '未开始'), ('P-01', 'T1', 'A_\\', '未开始')");
}

void DeleteSubtree(vq::ScriptedUser& user, const std::function<void()>&) {
    user.Dialog("数据删除确认 - 项目")
        .Click(IDOK)
        .Message("删除将不可再恢复，是否真的要删除?", IDYES)
        .Dialog("数据删除确认 - 项目")
        .Click(IDCANCEL);
}

void DeletedSubtree(vq::ScriptedUser& user) {
    user.Dialog("数据删除确认 - 项目").Click(IDOK).Message("删除将不可再恢复，是否真的要删除?", IDYES);
}

void ReleaseAllBorrowings(vq::ScriptedUser& user) {
    user.Dialog("借用关系浏览")
        .RightClick(1205, "借用关系/U1")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDYES)
        .Click(IDCANCEL);
}

void ReleaseOneBorrowing(vq::ScriptedUser& user) {
    user.Dialog("借用关系浏览")
        .Tree(1205, "借用关系/U1/K1")
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDYES)
        .Click(IDCANCEL);
}

void DeleteDesignProject(vq::ScriptedUser& user) {
    user.Dialog("设计项目管理")
        .Select(projects::manage_ids::kProjectList, "A1")
        .Click(projects::manage_ids::kDeleteProject)
        .Message("是否要删除选中的设计项目?", IDYES)
        .Click(IDCANCEL);
}

// The project 项目甲 (P1) with its work-group task 任务一 (T1), neither started.
void WorkGroupTask(Ws& ws) {
    Users(ws);
    Sql(ws,
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, "
        "WorkState, TaskType) VALUES ('P1', '项目甲', '项目管理', 'zhangsan', '2099-12-31', '未开始', 'V'), "
        "('T1', '任务一', '项目甲\\', 'zhangsan', '2040-12-31', '未开始', 'T')");
}

// 张三 divides T1 into a new work task and leaves the work management.
void DivideWorkGroupTask(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("设计工作组工作管理")
        .Click(1055)
        .Dialog("工作任务分解")
        .Set(1002, "新工作")
        .Set(1004, "2030-01-01")
        .Set(1010, "2030-01-02")
        .Set(1012, "2030-01-03")
        .Click(IDOK)
        .Dialog("设计工作组工作管理")
        .Do([write](CDialog&) { write(); })
        .Click("退出");
}

// The resource 说明 (R1, a.txt) of the work task T1#001.
void WorkResource(Ws& ws) {
    WorkTask(ws, "正进行中");
    Sql(ws,
        "INSERT INTO TeamWorkResource (WorkID, ResourceID, ResourceType, ResourceName, FileType, FileSize) "
        "VALUES ('T1#001', 'R1', '说明', 'a.txt', '文本文档', '1KB')");
    Sql(ws, "INSERT INTO TeamWorkResourcePack (ResourceID) VALUES ('R1')");
}

void DeleteWorkResource(vq::ScriptedUser& user, const std::function<void()>&) {
    user.Dialog("任务资源管理")
        .Select(CTaskResourceDlg::kListId, 0)
        .Click("删除")
        .Message("是否删除选定文档?", IDYES)
        .Message("该文档已存储在服务器中，是否继续删?", IDYES)
        .Click(IDCANCEL);
}

// A file of the person's own, for the resources a road stores.
CString g_resourceFile;

void WorkGroupTaskAndFile(Ws& ws) {
    WorkGroupTask(ws);
    g_resourceFile = ws.WriteFile("in/mine.txt", "mine");
}

void OpenNewWork() {
    CTeamTaskItemDlg dlg;
    dlg.TaskNo = "T1";
    dlg.DoModal();
}

// In the new work task's window: stores a resource of the person's own for it.
vq::ScriptedUser& StoreOwnResource(vq::ScriptedUser& user) {
    return user.Click("分配资源...")
        .Dialog("任务资源管理")
        .Do([](CDialog& d) { static_cast<CTaskResourceDlg&>(d).AddFile(g_resourceFile, "我的"); })
        .Click(IDOK)
        .Dialog("工作任务分解");
}

// 张三 opens a new work task below T1, stores a resource of his for it and gives the work up.
void GiveUpNewWork(vq::ScriptedUser& user, const std::function<void()>& write) {
    StoreOwnResource(user.Dialog("工作任务分解").Set(1002, "新工作"))
        .Do([write](CDialog&) { write(); })
        .Click(IDCANCEL);
}

// 张三 stores a new work task below T1 with a resource of his.
void StoreNewWork(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("工作任务分解")
        .Set(1002, "新工作")
        .Set(1004, "2030-01-01")
        .Set(1010, "2030-01-02")
        .Set(1012, "2030-01-03");
    StoreOwnResource(user).Do([write](CDialog&) { write(); }).Click(IDOK);
}

// 张三 types a new project P9, adds outside resources (which locks its number) and gives it up.
void GiveUpNewProject(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("项目/任务项属性")
        .Set(projects::item_ids::kNumber, "P9")
        .Set(projects::item_ids::kName, "项目九")
        .Click(projects::item_ids::kResources)
        .Message("增加外部资源将不再允许修改项目编号，是否继续?", IDYES)
        .Dialog("任务资源管理")
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Do([write](CDialog&) { write(); })
        .Click(IDCANCEL);
}

void GaveUpNewProject(vq::ScriptedUser& user) {
    GiveUpNewProject(user, [] {});
}

void OpenNewProject() {
    CProjectTaskItemDlg dlg;
    dlg.NewItem = 1;
    dlg.Editable = 1;
    dlg.IsProject = 1;
    dlg.ProjectPath = "项目管理";
    dlg.DoModal();
}

// In the project management: opens a new project and fills in P9.
vq::ScriptedUser& NewProjectP9(vq::ScriptedUser& user) {
    return user.Dialog("设计项目管理")
        .Click(projects::manage_ids::kAddProject)
        .Dialog("项目/任务项属性")
        .Set(projects::item_ids::kNumber, "P9")
        .Set(projects::item_ids::kName, "项目九")
        .Set(projects::item_ids::kEndDate,
             (CTime::GetCurrentTime() + CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d"));
}

// 张三 adds the project P9 in the project management; refused, he leaves.
void AddProject(vq::ScriptedUser& user, const std::function<void()>& write) {
    NewProjectP9(user)
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("项目/任务项属性")
        .Click(IDCANCEL)
        .Dialog("设计项目管理")
        .Click(IDCANCEL);
}

// The same where the properties take the number: the store's box, if any, comes once they have
// closed.
void AddedProject(vq::ScriptedUser& user) {
    NewProjectP9(user).Click(IDOK).Dialog("设计项目管理").Click(IDCANCEL);
}

// 张三 gives zhaoliu an assisting task of the step 校对[N] of C-1.
void AddAssistingTask(vq::ScriptedUser& user, const std::function<void()>& write) {
    PickZhaoliu(user.Dialog("更改单—协助评审任务管理").Click(CECONextAuditTaskDlg::kAddId), write)
        .Dialog("更改单—协助评审任务管理")
        .Click("退出");
}

void AddedAssistingTask(vq::ScriptedUser& user) {
    AddAssistingTask(user, [] {});
}

// Roads without a window of their own (the signing after a decision, the markup store): what the
// other client writes while the road runs, handed over by the person's script.
std::function<void()> g_meanwhile;

void RunMeanwhile() {
    std::function<void()> write;
    write.swap(g_meanwhile);
    if (write)
        write();
}

void WriteMeanwhile(vq::ScriptedUser&, const std::function<void()>& write) {
    g_meanwhile = write;
}

void NothingMeanwhile(vq::ScriptedUser&) {}

// Signs a Word document by appending the bookmarks and values it was given.
class AppendingSignServer : public vq::WordSignServer {
public:
    bool MarkBookmarks(const CString& path, const CString& values, const CString& bookmarks) override {
        std::ofstream file(path.c_str(), std::ios::binary | std::ios::app);
        file << "|" << bookmarks.c_str() << "=" << values.c_str();
        return static_cast<bool>(file);
    }
};

// Stores the bytes as the content of the document's pack row.
void StoreContent(Ws& ws, const char* fileId, const std::string& bytes) {
    const CString local = ws.WriteFile("in/content", bytes);
    CString sql;
    sql.Format("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='%s'", fileId);
    EXPECT_EQ(CVQSaveFileToDB().PushFileToDB(sql, local, "DocContent", "PDM"), 1);
}

// The Word document F-1 ("DOC") that zhangsan signs as the reviewer of 审核 once he has decided it.
void WordDocumentToSign(Ws& ws) {
    Users(ws);
    theApp.m_nDocStorageMode = 0;
    Sql(ws, "INSERT INTO TeamWorkManage (TaskNo, WorkID, Manager, WorkName) VALUES ('XM-01', 'XM-01#001', "
            "'zhangsan', '箱体')");
    Sql(ws, "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, FileSize, State) VALUES ('F-1', 'XM-01#001', "
            "'a.doc', '1KB', '评审')");
    Sql(ws, "INSERT INTO TeamWorkResultPack (FileID, DocSaved) VALUES ('F-1', '1')");
    StoreContent(ws, "F-1", "DOC");
    ws.WriteSetting("Word文档反签信息设置", "Word文档反签区1", "审核人|**|SH");
    vq::RegisterOutsideObject(vq::kWordSignServer, [] { return std::make_unique<AppendingSignServer>(); });
}

void SignWordDocument() {
    SetWhileSigningHook(RunMeanwhile);
    CWordDocSigner signer;
    signer.FileID = "F-1";
    signer.SignDocument("审核");
    SetWhileSigningHook(nullptr);
}

// The report R-1 of the change task of the modification notice EC-3, which is under review.
void ChangeTaskReportToSign(Ws& ws) {
    Users(ws);
    theApp.m_nDocStorageMode = 0;
    theApp.m_nUseChangeTask = 1;
    Sql(ws, "INSERT INTO TeamWorkManage (TaskNo, WorkID, Manager, WorkName) VALUES ('XM-01', 'EC-3[M]#001', "
            "'zhangsan', '更改')");
    Sql(ws, "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, FileSize, State, Other4) VALUES ('R-1', "
            "'EC-3[M]#001', 'r.tbl', '1KB', '评审', '_ECO')");
    Sql(ws, "INSERT INTO TeamWorkResultPack (FileID, DocSaved) VALUES ('R-1', '1')");
    Sql(ws, "INSERT INTO ECOModifyManage (ECONo, SaveUser, SaveDate, State) VALUES ('EC-3', '张三', "
            "'2026-11-01 08:00', '评审')");
    CStringArray ids, values;
    ids.Add("更改单\\审核者");
    values.Add("");
    const CString sheet = ws.TempDir() + "/sheet.tbl";
    ASSERT_TRUE(WriteTableFile(sheet, ids, values, CArray<CAttribValueTable>(), CStringArray(), CStringArray()));
    std::ifstream file(sheet.c_str(), std::ios::binary);
    StoreContent(ws, "R-1", std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

void SignChangeTaskReport() {
    SetWhileSigningHook(RunMeanwhile);
    CDesignReportSigner signer;
    signer.FileID = "R-1";
    signer.SignReport("审核[N]", "同意", 0);
    SetWhileSigningHook(nullptr);
}

// The work T1#001 in progress with its part A1 linked below it.
void WorkWithAPart(Ws& ws) {
    WorkTask(ws, "正进行中");
    Sql(ws, "INSERT INTO TeamWorkPart (WorkID, PartCode, PartName, PartRev, UsedFlag, State) VALUES ('T1#001', "
            "'A1', '箱体', 'A', 0, '分配')");
    Sql(ws, "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('T1#001', 'T1#001', 'A1', "
            "'箱体')");
}

void OpenNewPartBelowA1() {
    CDesignPartDlg dlg;
    dlg.WorkID = "T1#001";
    dlg.PlaceInTree = 1;
    dlg.UpCode = "A1";
    dlg.DoModal();
}

// zhangsan adds the part P-NEW below A1; refused, he leaves.
void AddPartBelowA1(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("增加设计零部件")
        .Set(teamwork::part_ids::kPartCode, "P-NEW")
        .Set(teamwork::part_ids::kPartName, "箱盖")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("增加设计零部件")
        .Click(IDCANCEL);
}

void AddedPartBelowA1(vq::ScriptedUser& user) {
    user.Dialog("增加设计零部件")
        .Set(teamwork::part_ids::kPartCode, "P-NEW")
        .Set(teamwork::part_ids::kPartName, "箱盖")
        .Click(IDOK);
}

// lisi's markup of his open step 校对 of F-1, stored as the review window read the step.
void StoreStepMarkup() {
    CDesignMarkupStore store;
    store.m_strFileID = "F-1";
    store.m_strAuditTask = "校对";
    store.m_strAuditDate = "2026-12-01 10:00";
    store.m_strWorkID = "XM-01#001";
    store.m_strAuditor = "lisi";
    store.KeepStep("TeamWorkAudit", "FileID='F-1' AND AuditTask='校对'", true, "未完成", "lisi");
    const CString path = store.MarkupFileName();
    std::ofstream(path.c_str(), std::ios::binary) << "MARKUP";
    RunMeanwhile();
    store.SaveMarkup(path);
}

// A file of the person's own, for the documents a road stores with a notice or a task.
CString g_ownFile;

// The work T1#001 in progress and a file of zhangsan's to store as its resource.
void WorkTaskAndFile(Ws& ws) {
    WorkTask(ws, "正进行中");
    g_ownFile = ws.WriteFile("in/mine.txt", "mine");
}

void OpenWorkResources() {
    CTaskResourceDlg dlg;
    dlg.m_strTaskNo = "T1#001";
    dlg.m_bWorkTask = 1;
    dlg.DoModal();
}

// zhangsan stores his file as the work's resource; refused, he leaves without storing.
void StoreWorkResource(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("任务资源管理")
        .Click("批量增加...")
        .Files({g_ownFile})
        .Do([write](CDialog&) { write(); })
        .Click("存储...")
        .Dialog("任务资源管理")
        .Click(IDCANCEL)
        .Message("外部资源已发生修改，是否存储?", IDNO);
}

void StoredWorkResource(vq::ScriptedUser& user) {
    user.Dialog("任务资源管理").Click("批量增加...").Files({g_ownFile}).Click(IDOK);
}

// The project P1 that zhangsan divides: a new task P1-09 below it.
void DivideP1() {
    CProjectTaskItemDlg item;
    item.NewItem = 1;
    item.ProjectName = "P1";
    item.ProjectPath = "项目管理";
    item.ItemNo = "P1-09";
    item.ItemName = "新任务";
    item.Manager = "zhangsan";
    RunMeanwhile();
    projects::StoreNewTask(item, "P1", "P1\\", "2026-12-07 10:00", "zhangsan");
}

void OpenWorkParts() {
    CTaskPartDlg dlg;
    dlg.m_strWorkID = "T1#001";
    dlg.m_bReadOnly = 0;
    dlg.DoModal();
}

// zhangsan deletes the part A1 of the work.
void DeleteWorkPart(vq::ScriptedUser& user, const std::function<void()>&) {
    user.Dialog("设计产品结构管理")
        .Tree(teamwork::part_ids::kTaskPartTree, "任务：任务一[T1] 下的工作：箱体设计[T1#001].../箱体 [A1]")
        .Click("删除零部件...")
        .Message("是否要删除选定的零部件?", IDYES)
        .Click("退出");
}

// The titled part N1 of revision C, without a revision recorded; another client records it
// before the window opens.
void OpenRevisionsOfN1() {
    CPartRevisionTreeDlg dlg;
    dlg.m_strPartCode = "N1";
    dlg.DoModal();
}

void LookAtRevisions(vq::ScriptedUser& user) {
    user.Dialog("浏览图号版本信息").Click(IDOK);
}

// zhangsan adds his file as the document 说明A of the notice C-02 and stores the notice; refused,
// he leaves without storing.
vq::ScriptedUser& AddNoticeDocument(vq::ScriptedUser& user) {
    return user.Dialog("更改通知单 - 改底图")
        .Click(CECOChangeItemDlg::kDocAddId)
        .File(g_ownFile)
        .Dialog("输入字符串")
        .Set(1013, "说明A")
        .Click(IDOK)
        .Dialog("更改通知单 - 改底图");
}

void StoreNoticeDocument(vq::ScriptedUser& user, const std::function<void()>& write) {
    AddNoticeDocument(user)
        .Do([write](CDialog&) { write(); })
        .Click("确定")
        .Dialog("操作提示")
        .Click("临时")
        .Dialog("更改通知单 - 改底图")
        .Click("取消")
        .Message("是否存储更改单信息?", IDNO);
}

void StoredNoticeDocument(vq::ScriptedUser& user) {
    AddNoticeDocument(user).Click("确定").Dialog("操作提示").Click("临时");
}

// lisi's redline file of the project task's drawing 总图.
CString g_redlineFile;

void ProjectTaskUnderReviewWithRedline(Ws& ws) {
    ProjectTaskUnderReview(ws);
    g_redlineFile = ws.WriteFile("in/mark.dwf", "markup");
}

// lisi attaches his redline file to 总图; refused, he leaves.
void AttachRedline(vq::ScriptedUser& user, const std::function<void()>& write) {
    g_decisionStored = false;
    user.DialogContaining("评审意见")
        .Select(CProjectTaskAuditDlg::kDocumentsId, "总图")
        .Do([write](CDialog&) { write(); })
        .Click(CProjectTaskAuditDlg::kAttachId)
        .Dialog("输入文件名")
        .Set(1182, g_redlineFile)
        .Click(IDOK)
        .DialogContaining("评审意见")
        .Click(IDCANCEL)
        .Message("是否要保存审查文档结果?", IDNO);
}

void AttachedRedline(vq::ScriptedUser& user) {
    AttachRedline(user, [] {});
    // The file recorded stays on the server with the step.
    g_decisionStored = true;
}

// The assisting task 会审[1] of lisi, open, on the open step 会审[N] of F-1.
void OpenAssistingTask(Ws& ws) {
    WorkAssistingTask(ws);
    Sql(ws, "UPDATE TeamWorkNextAudit SET State='未完成', Result=NULL");
}

void OpenAssistingDecision() {
    theApp.m_strLoginUser = "lisi";
    CAuditOpinionDlg dlg(nullptr);
    dlg.m_strFileID = "F-1";
    dlg.m_strAuditTask = "会审[1]";
    dlg.m_bAssistAudit = 1;
    dlg.DoModal();
    EXPECT_EQ(dlg.m_bSaved, g_decisionStored ? 1 : 0);
}

// lisi passes his assisting task; refused, the window takes no decision again.
void DecideAssistingTask(vq::ScriptedUser& user, const std::function<void()>& write) {
    g_decisionStored = false;
    user.Dialog("评审意见")
        .Set(CAuditOpinionDlg::kOpinionId, "可以")
        .Check(CAuditOpinionDlg::kPassId, 1)
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("评审意见")
        .Do([](CDialog& dialog) { EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDCANCEL);
}

void DecidedAssistingTask(vq::ScriptedUser& user) {
    g_decisionStored = true;
    user.Dialog("评审意见").Set(CAuditOpinionDlg::kOpinionId, "可以").Check(CAuditOpinionDlg::kPassId, 1).Click(IDOK);
}

// The document F-1 under review as a drawing the design-document review window shows.
void DrawingUnderReview(Ws& ws) {
    DocumentUnderReview(ws);
    Sql(ws, "UPDATE TeamWorkResult SET FileName='a.dwg', FileSize='2', FileType='AutoCAD 图形'");
    Sql(ws, "INSERT INTO TeamWorkResultPack (FileID, DocSaved) VALUES ('F-1', '1')");
    const CString png = ws.TempDir() + "/drawing.png";
    CBitmap picture;
    picture.CreateBitmap(200, 140);
    CDC dc(picture);
    dc.FillSolidRect(0, 0, 200, 140, RGB(255, 255, 255));
    ASSERT_TRUE(picture.SavePng(png));
    EXPECT_EQ(CVQSaveFileToDB().PushFileToDB("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='F-1'",
                                             png, "DocContent", "PDM"),
              1);
}

// lisi passes 校对 in the design-document review window; refused, he leaves it.
void PassDrawingStep(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("设计文档评审意见 - 校对[F-1]")
        .Set(CDesignDocAuditDlg::kOpinionId, "迟到的意见")
        .Check("评审通过", 1)
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("设计文档评审意见 - 校对[F-1]")
        .Do([](CDialog& dialog) { EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDCANCEL);
}

void PassedDrawingStep(vq::ScriptedUser& user) {
    user.Dialog("设计文档评审意见 - 校对[F-1]")
        .Set(CDesignDocAuditDlg::kOpinionId, "迟到的意见")
        .Check("评审通过", 1)
        .Click(IDOK)
        .Message("设计文档已转给评审流程下一级进行处理...", IDOK);
}

void OpenAssistingTaskForm() {
    CECONextAuditTaskItemDlg dlg;
    dlg.m_strECOGroup = "更改单";
    dlg.m_strECONo = "C-1";
    dlg.m_strUpAuditName = "校对[N]";
    dlg.m_strAuditName = "校对[1]";
    dlg.m_strAuditor = "lisi";
    dlg.DoModal();
}

// zhangsan writes his request to the assisting task; refused, he leaves the form.
void ChangeAssistingRequest(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("更改单—协助评审任务")
        .Set(CECONextAuditTaskItemDlg::kRequestId, "核对尺寸")
        .Do([write](CDialog&) { write(); })
        .Click(IDOK)
        .Dialog("更改单—协助评审任务")
        .Click(IDCANCEL);
}

void ChangedAssistingRequest(vq::ScriptedUser& user) {
    user.Dialog("更改单—协助评审任务").Set(CECONextAuditTaskItemDlg::kRequestId, "核对尺寸").Click(IDOK);
}

// The document F-1 in work below T1#001, its flow the two-level one of its project task; each
// submission confirms the flow.
void DocumentInWork(Ws& ws) {
    WorkTask(ws, "正进行中");
    Sql(ws, "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级评审', "
            "'串联', '校对(40,20)|*|批准(40,110)')");
    Sql(ws, "INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, State, AuditingModel, "
            "AuditorName, AuditingType) VALUES ('F-1', 'T1#001', '箱盖零件图', 'a.dwg', '工作中', "
            "'两级评审', 'zhaoliu|*|admin', '串联')");
    ws.WriteSetting("设计过程管理配置", "逐个确认评审流程", "1");
}

void KeepReviewFlow(vq::ScriptedUser& user, const std::function<void()>&) {
    user.Message("是否继续采用上级项目任务的评审流程进行设计评审?", IDYES);
}

void SubmitDocument() {
    CDesignFileAuditSender sender;
    sender.m_strFileID = "F-1";
    sender.m_strSuperior = "admin";
    sender.Send();
}

// A review step of F-1 that another client stores.
constexpr const char* kStepStartedElsewhere = "INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, State) "
                                              "VALUES ('F-1', '校对', 'lisi', '未完成')";

// The document F-1 under review on a two-level path; its first step 校对 is lisi's and open.
void StepToHandOver(Ws& ws) {
    WorkTask(ws, "正进行中");
    Sql(ws, "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级评审', "
            "'串联', '校对(40,20)|*|审核(40,110)')");
    Sql(ws, "INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, State, AuditingModel, "
            "AuditorName, AuditingType) VALUES ('F-1', 'T1#001', '箱盖零件图', 'a.dwg', '评审', '两级评审', "
            "'lisi|*|zhaoliu', '串联')");
    Sql(ws, "INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, State, Working) VALUES ('F-1', '校对', "
            "'lisi', '未完成', 'F')");
}

// The superior hands 校对 over to admin; another client writes while the auditor is chosen.
void HandOverToAdmin(vq::ScriptedUser& user, const std::function<void()>& write) {
    user.Dialog("工作文档评审结果")
        .Select(CWorkDocAuditResultDlg::kStepListId, "校对")
        .Click(CWorkDocAuditResultDlg::kChangeAuditorId)
        .Dialog("评审负责人")
        .Do([write](CDialog&) { write(); })
        .Set(1147, "admin")
        .Click(IDOK)
        .Dialog("工作文档评审结果")
        .Click(IDCANCEL);
}

void HandedOverToAdmin(vq::ScriptedUser& user) {
    HandOverToAdmin(user, [] {});
}

void OpenDocumentReviewResult() {
    CWorkDocAuditResultDlg dlg;
    dlg.FileID = "F-1";
    dlg.DoModal();
}

const Road kRoads[] = {
    {"work task deletion", [](Ws& ws) { WorkTask(ws, "正进行中"); },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Message("删除该工作任务将失去其对应的所有信息,真的要删除吗?", IDYES);
     },
     [] { DeleteWorkCascade("T1#001", "T1", "正进行中", true, "p"); },
     "删除该工作任务将失去其对应的所有信息,真的要删除吗?",
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkManage SET WorkState='完成' WHERE WorkID='T1#001'"); },
     "处于评审及完成状态的任务不能删除...", "SELECT count(*) FROM TeamWorkManage WHERE WorkID='T1#001'", "1"},
    {"work task deletion from the list", [](Ws& ws) { WorkTask(ws, "正进行中"); },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Message("删除该工作任务将失去其对应的所有信息,真的要删除吗?", IDYES);
     },
     [] { DeleteWorkCascade("T1#001", "T1", "正进行中", false, "p"); },
     "删除该工作任务将失去其对应的所有信息,真的要删除吗?",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, State) VALUES ('F1', 'T1#001', 'a.dwg', "
             "'工作中')");
     },
     " 该任务下存在工作文档，请先删除工作文档...",
     "SELECT count(*) FROM TeamWorkManage WHERE WorkID='T1#001'", "1"},
    {"design project deletion",
     [](Ws& ws) {
         Users(ws);
         Sql(ws,
             "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
             "WorkState, TaskType, TaskAssigner) VALUES ('A1', 'A_', '项目管理', 'zhangsan', '2026-01-01 "
             "08:00', '未开始', 'V', 'zhangsan')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) { DeleteDesignProject(user); },
     [] {
         CDesignProjectManageDlg dlg;
         dlg.DoModal();
     },
     "是否要删除选中的设计项目?",
     [](Ws& ws) { Sql(ws, "UPDATE ProjectManage SET WorkState='正进行中' WHERE ProjectNo='A1'"); },
     "指定设计项目已开始，不能删除...", "SELECT count(*) FROM ProjectManage WHERE ProjectNo='A1'", "1",
     {"INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('A1-01', 'T1', "
      "'A_\\', '未开始')",
      DeleteDesignProject, "0", true, "选定的设计项目已分配工作，不能直接删除..."}},
    {"project subtree deletion",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('P', 'A_', "
             "'项目管理', '未开始'), ('P-01', 'T1', 'A_\\', '未开始')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("数据删除确认 - 项目")
             .Click(IDOK)
             .Message("删除将不可再恢复，是否真的要删除?", IDYES)
             .Dialog("数据删除确认 - 项目")
             .Click(IDCANCEL);
     },
     [] {
         CDataDeleteConfirmDlg dlg;
         dlg.ProjectNo = "P";
         dlg.ProjectName = "A_";
         dlg.ProjectPath = "项目管理";
         dlg.DoModal();
     },
     "删除将不可再恢复，是否真的要删除?",
     [](Ws& ws) { Sql(ws, "UPDATE ProjectManage SET WorkState='评审' WHERE ProjectNo='P'"); },
     "任务处于评审或完成状态，不能进行删除...", "SELECT count(*) FROM ProjectManage", "2"},
    {"group leader", ProjectGroup,
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("项目组成员管理")
             .RightClick(projects::team_ids::kTree, "项目：P 的工作团队.../李四 [lisi]")
             .Menu(projects::team_ids::kLeaderCommand)
             .Message("是否设置选中组员为组长?", IDYES)
             .Click(IDCANCEL);
     },
     OpenProjectGroup, "是否设置选中组员为组长?",
     [](Ws& ws) { Sql(ws, "DELETE FROM DesignProjectTeam WHERE TeamUser='lisi'"); },
     "选中的组员已不在项目组中，没有设置组长...", "SELECT TeamUser FROM DesignProjectTeam WHERE IsLeader='Y'",
     "zhangsan"},
    {"release of all borrowings",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K1', 'S1', "
             "'U1', 'PA'), ('K2', 'S2', 'U1', 'PA')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) { ReleaseAllBorrowings(user); },
     [] {
         CBorrowRelationDlg dlg;
         dlg.DoModal();
     },
     "是否真的要解除所有借用关系?",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K5', 'S6', "
             "'K1', 'PA')");
     },
     "存在多层的借用关系，先需逐层进行解除...", "SELECT count(*) FROM BorrowingRelation WHERE UpCode='U1'",
     "2",
     {"INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K5', 'S6', 'K1', 'PA')",
      ReleaseAllBorrowings, "0", true}},
    {"release of one borrowing",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K1', 'S1', "
             "'U1', 'PA'), ('K2', 'S2', 'U1', 'PA')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) { ReleaseOneBorrowing(user); },
     [] {
         CBorrowRelationDlg dlg;
         dlg.DoModal();
     },
     "是否真的要解除借用关系?",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K5', 'S6', "
             "'K1', 'PA')");
     },
     "存在多层的借用关系，先需逐层进行解除...", "SELECT count(*) FROM BorrowingRelation WHERE UpCode='U1'",
     "2",
     {"INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K5', 'S6', 'K1', 'PA')",
      ReleaseOneBorrowing, "1", true}},
    {"work task marked changed", [](Ws& ws) { WorkTask(ws, "完成"); },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("工作任务状态维护")
             .Click("标记更改...")
             .Message("将修改工作任务状态为更改，是否继续?", IDYES)
             .Click("退出");
     },
     [] {
         CTeamWorkTaskStateDlg dlg;
         dlg.WorkID = "T1#001";
         dlg.DoModal();
     },
     "将修改工作任务状态为更改，是否继续?",
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkManage SET WorkState='正进行中' WHERE WorkID='T1#001'"); },
     "工作任务不处于完成状态，不能标记为更改...",
     "SELECT WorkState FROM TeamWorkManage WHERE WorkID='T1#001'", "正进行中",
     {"UPDATE TeamWorkManage SET WorkState='正进行中' WHERE WorkID='T1#001'",
      [](vq::ScriptedUser& user) {
          user.Dialog("工作任务状态维护")
              .Click("标记更改...")
              .Message("将修改工作任务状态为更改，是否继续?", IDYES)
              .Message("工作任务已标记为更改状态...", IDOK)
              .Click("退出");
      },
      "更改"}},
    {"work task marked complete",
     [](Ws& ws) {
         WorkTask(ws, "正进行中");
         Sql(ws,
             "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, State) VALUES ('F1', 'T1#001', 'a.dwg', "
             "'正式')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("工作任务状态维护")
             .Click("标记完成...")
             .Message("是否进行完整性分析?", IDNO)
             .Message("是否继续标记任务完成?", IDYES)
             .Click("退出");
     },
     [] {
         CTeamWorkTaskStateDlg dlg;
         dlg.WorkID = "T1#001";
         dlg.DoModal();
     },
     "是否继续标记任务完成?",
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkResult SET State='更改' WHERE FileID='F1'"); },
     "有未经过评审通过的设计文档，不能标记任务状态为完成...",
     "SELECT WorkState FROM TeamWorkManage WHERE WorkID='T1#001'", "正进行中",
     {"UPDATE TeamWorkResult SET State='更改' WHERE FileID='F1'",
      [](vq::ScriptedUser& user) {
          user.Dialog("工作任务状态维护")
              .Click("标记完成...")
              .Message("是否进行完整性分析?", IDNO)
              .Message("是否继续标记任务完成?", IDYES)
              .Message("工作任务已标记为完成状态...", IDOK)
              .Click("退出");
      },
      "完成"}},
    {"work documents changed",
     [](Ws& ws) {
         WorkTask(ws, "完成");
         Sql(ws,
             "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, State) VALUES ('F1', 'T1#001', 'a.dwg', "
             "'正式')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("工作任务状态维护")
             .Select(CTeamWorkTaskStateDlg::kListId, 0)
             .Click("更改文件...")
             .Message("将修改选择工作文档的状态为更改，是否继续?", IDYES)
             .Click("退出");
     },
     [] {
         CTeamWorkTaskStateDlg dlg;
         dlg.WorkID = "T1#001";
         dlg.DoModal();
     },
     "将修改选择工作文档的状态为更改，是否继续?",
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkResult SET State='评审' WHERE FileID='F1'"); },
     "选中工作文档不处于正式或已归档状态，不能更改状态...",
     "SELECT State FROM TeamWorkResult WHERE FileID='F1'", "评审",
     {"UPDATE TeamWorkResult SET State='评审' WHERE FileID='F1'",
      [](vq::ScriptedUser& user) {
          user.Dialog("工作任务状态维护")
              .Select(CTeamWorkTaskStateDlg::kListId, 0)
              .Click("更改文件...")
              .Message("将修改选择工作文档的状态为更改，是否继续?", IDYES)
              .Message("选中工作文档已标记为更改状态...", IDOK)
              .Click("退出");
      },
      "更改"}},
    // Refused without a box: the acceptance only writes while the task still waits for it.
    {"task acceptance", [](Ws& ws) { WorkTask(ws, "待确认"); },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Message("该任务尚处于待确认状态，是否接受此任务?", IDYES)
             .Dialog("设计产品结构管理")
             .Click("退出");
     },
     [] {
         CTaskPartDlg dlg;
         dlg.m_strWorkID = "T1#001";
         dlg.m_bReadOnly = 0;
         dlg.DoModal();
     },
     "是否接受此任务?",
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkManage SET WorkState='完成' WHERE WorkID='T1#001'"); }, nullptr,
     "SELECT WorkState FROM TeamWorkManage WHERE WorkID='T1#001'", "完成"},
    {"design document submission", DocumentInWork, KeepReviewFlow, SubmitDocument,
     "是否继续采用上级项目任务的评审流程进行设计评审?",
     [](Ws& ws) {
         Sql(ws,
             "UPDATE TeamWorkResult SET State='评审' WHERE FileID='F-1'; INSERT INTO TeamWorkAudit (FileID, "
             "AuditTask, Auditor, State) VALUES ('F-1', '校对', 'lisi', '未完成')");
     },
     "设计文档 F-1 的状态已被其他用户改为评审，不能提交设计评审...",
     "SELECT count(*) FROM MessageManage WHERE Reseiver='zhaoliu'", "0",
     {"UPDATE TeamWorkResult SET State='评审' WHERE FileID='F-1'",
      [](vq::ScriptedUser& user) { user.Message("是否继续采用上级项目任务的评审流程进行设计评审?", IDYES); }, "1"}},
    {"design document submission after another client started a review step of it", DocumentInWork,
     KeepReviewFlow, SubmitDocument, "是否继续采用上级项目任务的评审流程进行设计评审?",
     [](Ws& ws) { Sql(ws, kStepStartedElsewhere); },
     "设计文档 F-1 的评审任务已被其他用户修改，不能提交设计评审...",
     "SELECT count(*) FROM MessageManage WHERE Reseiver='zhaoliu'", "0",
     {kStepStartedElsewhere, [](vq::ScriptedUser& user) { KeepReviewFlow(user, {}); }, "1", true}},
    {"hand-over of a review step", StepToHandOver, HandOverToAdmin, OpenDocumentReviewResult, nullptr,
     [](Ws& ws) {
         Sql(ws, "UPDATE TeamWorkAudit SET State='已完成', Result='通过' WHERE FileID='F-1' AND "
                 "AuditTask='校对'");
     },
     "该评审任务已完成，不能更换负责人...", "SELECT Auditor FROM TeamWorkAudit WHERE FileID='F-1'", "lisi",
     {"UPDATE TeamWorkAudit SET State='已完成', Result='通过' WHERE FileID='F-1' AND AuditTask='校对'",
      HandedOverToAdmin, "admin"}},
    // Refused as a conflict with a step another client started, the hand-over finds nothing it
    // depends on changed: it runs again and hands over, as it would after that client.
    {"hand-over of a review step after another client handed it over", StepToHandOver, HandOverToAdmin,
     OpenDocumentReviewResult, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkAudit SET Auditor='zhaoliu' WHERE AuditTask='校对'"); },
     "该评审任务的负责人已被更换为zhaoliu，不能再次更换...",
     "SELECT count(*) FROM TeamWorkAudit WHERE Auditor='admin'", "0",
     {"INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, State) VALUES ('F-1', '审核', 'zhaoliu', "
      "'未完成')",
      HandedOverToAdmin, "1", true, nullptr, nullptr, "1"}},
    {"change notice publication",
     [](Ws& ws) {
         theApp.m_strUserName = "Li Si";
         Sql(ws, "INSERT INTO VqkorvelAll_title (TCode, TName, Manager) VALUES ('P-1', '箱盖', 'zhaoliu')");
         Sql(ws,
             "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State, ProductCode) VALUES ('C-02', "
             "'普通', 'Li Si', '临时', 'JX-0')");
         Sql(ws, "INSERT INTO ECOChangePart (ECONo, PartCode, PartName) VALUES ('C-02', 'P-1', '箱盖')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         user.Dialog("更改通知单 - 改底图")
             .Click("确定")
             .Dialog("操作提示")
             .Do([write](CDialog&) { write(); })
             .Click("正式")
             .Dialog("更改通知单 - 改底图")
             .Click("取消")
             .Message("是否存储更改单信息?", IDNO);
     },
     [] {
         CECOChangeItemDlg dlg;
         dlg.m_strECONo = "C-02";
         dlg.m_bNewItem = 0;
         dlg.DoModal();
     },
     nullptr, [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='正式' WHERE ECONo='C-02'"); },
     "更改单：C-02 已发布，本次没有保存，也没有再次发布。", "SELECT count(*) FROM ECOPartRelease", "0"},
    {"change label deletion of a notice published meanwhile", LabelledNotice, DeleteNoticeLabel,
     OpenNoticeLabels, "是否真的要删除选中的更改标记项?",
     [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='正式' WHERE ECONo='C-1'"); },
     "更改单：C-1 已发布，本次没有删除选中的更改标记项。", "SELECT count(*) FROM ECOFileChangeLabel", "1"},
    {"change label of a notice changed meanwhile", LabelledNotice, DeleteNoticeLabel, OpenNoticeLabels,
     "是否真的要删除选中的更改标记项?",
     [](Ws& ws) { Sql(ws, "UPDATE ECOFileChangeLabel SET ChangeCount='3' WHERE ChangeLabel='a'"); },
     "更改标记项 a 已被其他用户修改，本次没有删除。", "SELECT count(*) FROM ECOFileChangeLabel", "1"},
    {"part change label",
     [](Ws& ws) {
         Users(ws);
         Sql(ws,
             "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode, CurrentRev) VALUES ('P1', '箱座', "
             "'PRD', 'B')");
         Sql(ws,
             "INSERT INTO PartChangeLabel VALUES ('P1', 'B', 'a', '2B', '2', 'GC-1', '张三', '2026-11-02', "
             "'', '', '', '50.000000', '50.000000', '250.000000', '210.000000')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) { DeletePartLabel(user); },
     [] {
         CPartChangeLableMaintainDlg dlg;
         dlg.m_strPartNumber = "P1";
         dlg.DoModal();
     },
     "是否真的要删除选中的更改标记项?",
     [](Ws& ws) { Sql(ws, "UPDATE PartChangeLabel SET FileSerial='GC-9' WHERE ChangeLabel='a'"); },
     "更改标记项 a 已被其他用户修改，本次没有删除。", "SELECT count(*) FROM PartChangeLabel", "1"},
    {"project task review closed with its document results",
     [](Ws& ws) {
         Users(ws);
         Sql(ws, "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
                 "AuditingModel, AuditorName) VALUES ('P-1', '泵体设计', '项目\\', 'zhangsan', '评审', "
                 "'两级评审', "
                 "'lisi|*|zhaoliu')");
         Sql(ws,
             "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级评审', "
             "'串联', '校对(40,20)|*|审核(40,110)')");
         Sql(ws,
             "INSERT INTO TaskAuditManage (ProjectNo, AuditName, Auditor, BeginTime, AuditState, Working, "
             "AuditManager) VALUES ('P-1', '校对', 'lisi', '2026-12-01', '未完成', 'F', 'lisi')");
         Sql(ws,
             "INSERT INTO TaskDocuments (ProjectNo, DocumentType, FileName, FileType, FileBulk, FileDate, "
             "FileRemark) VALUES ('P-1', '总图', 'total.dwg', 'AutoCAD 图形', '12KB', '2026-11-30', '')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.DialogContaining("评审意见")
             .Select(CProjectTaskAuditDlg::kDocumentsId, "总图")
             .Click(CProjectTaskAuditDlg::kToPassedId)
             .Click(IDCANCEL)
             .Message("是否要保存审查文档结果?", IDYES);
     },
     [] {
         // The window needs the file server's connection; nothing is fetched on this road.
         vqtest::FtpServer server;
         CInternetSession session("vqtest");
         std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
             server.Host(), server.User(), server.Password(), static_cast<INTERNET_PORT>(server.Port())));
         ASSERT_TRUE(connection);
         theApp.m_pFtpConnection = connection.get();
         CProjectTaskAuditDlg dlg;
         dlg.m_strTaskNo = "P-1";
         dlg.m_strStepName = "校对";
         dlg.m_strReviewer = "lisi";
         dlg.DoModal();
         theApp.m_pFtpConnection = nullptr;
     },
     "是否要保存审查文档结果?",
     [](Ws& ws) { Sql(ws, "UPDATE ProjectManage SET WorkState='评审-更改' WHERE ProjectNo='P-1'"); },
     "该任务已不在评审中，不能保存评审结果!", "SELECT count(*) FROM TaskFileResult", "0"},
    {"stored document deleted from a notice sent for review meanwhile",
     [](Ws& ws) {
         theApp.m_strUserName = "Li Si";
         Sql(ws,
             "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State, ProductCode) VALUES ('C-02', "
             "'普通', 'Li Si', '临时', 'JX-0')");
         Sql(ws, "INSERT INTO ECORelateFile (ECOGroup, ECONo, DocType, FileName, FileBulk, FileType) VALUES "
                 "('更改单', 'C-02', '说明', 'a.txt', '1KB', '文本文档')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("更改通知单 - 改底图")
             .Select(CECOChangeItemDlg::kDocListId, "说明")
             .Click(CECOChangeItemDlg::kDocDeleteId)
             .Message("是否删除选定文档?", IDYES)
             .Message("该文档已存储在服务器中，是否继续删?", IDYES)
             .Click("取消")
             .Message("是否存储更改单信息?", IDNO);
     },
     [] {
         CECOChangeItemDlg dlg;
         dlg.m_strECONo = "C-02";
         dlg.m_bNewItem = 0;
         dlg.DoModal();
     },
     "是否删除选定文档?",
     [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-02'"); },
     "更改单：C-02 已提交评审，本次没有删除选定文档。", "SELECT count(*) FROM ECORelateFile", "1"},
    {"assisting-review task restarted after its reviewer finished it meanwhile", AssistingTask,
     RestartAssistingTask, OpenAssistingTasks, "是否要重新启动选中的协助评审任务?",
     [](Ws& ws) { Sql(ws, "UPDATE ECONextAuditManage SET AuditState='完成', AuditResult='通过'"); },
     "协助评审任务：校对[1] 的状态已被其他用户改为“完成”\n本次没有重新启动选中的协助评审任务。",
     "SELECT AuditState FROM ECONextAuditManage", "完成",
     {"UPDATE ECONextAuditManage SET AuditState='完成', AuditResult='通过'",
      [](vq::ScriptedUser& user) { RestartAssistingTask(user, {}); }, "未完成"}},
    {"assisting-review task restarted after it was deleted meanwhile", AssistingTask, RestartAssistingTask,
     OpenAssistingTasks, "是否要重新启动选中的协助评审任务?",
     [](Ws& ws) { Sql(ws, "DELETE FROM ECONextAuditManage"); },
     "协助评审任务：校对[1] 已被其他用户删除\n本次没有重新启动选中的协助评审任务。",
     "SELECT count(*) FROM ECONextAuditManage", "0"},
    {"assisting-review task deleted after it was handed to another reviewer meanwhile", AssistingTask,
     [](vq::ScriptedUser& user, const std::function<void()>&) { DeleteAssistingTask(user); },
     OpenAssistingTasks, "是否要删除选中的协助评审任务?",
     [](Ws& ws) { Sql(ws, "UPDATE ECONextAuditManage SET Auditor='zhaoliu'"); },
     "协助评审任务：校对[1] 已被其他用户交给zhaoliu\n本次没有删除选中的协助评审任务。",
     "SELECT Auditor FROM ECONextAuditManage", "zhaoliu",
     {"UPDATE ECONextAuditManage SET Auditor='zhaoliu'", DeleteAssistingTask, ""}},
    {"work document's assisting task restarted after the document was released meanwhile", WorkAssistingTask,
     [](vq::ScriptedUser& user, const std::function<void()>&) { RestartWorkAssistingTask(user); },
     OpenWorkAssistingTasks, "是否要重新启动选中的协助评审任务?",
     [](Ws& ws) {
         Sql(ws, "UPDATE TeamWorkAudit SET State='已完成', Result='通过'");
         Sql(ws, "UPDATE TeamWorkResult SET State='正式'");
     },
     "工作文档：F-1 已不在评审中\n本次没有重新启动选中的协助评审任务。",
     "SELECT State FROM TeamWorkNextAudit", "已完成",
     {"UPDATE TeamWorkResult SET State='正式'", RestartWorkAssistingTask, "未完成"}},
    // At the re-check another client adds a finished task to the step: nothing the restart depends
    // on changed, and it runs again.
    {"work document's assisting task restarted after it was deleted meanwhile", WorkAssistingTask,
     [](vq::ScriptedUser& user, const std::function<void()>&) { RestartWorkAssistingTask(user); },
     OpenWorkAssistingTasks, "是否要重新启动选中的协助评审任务?",
     [](Ws& ws) { Sql(ws, "DELETE FROM TeamWorkNextAudit"); },
     "协助评审任务：会审[1] 已被其他用户删除\n本次没有重新启动选中的协助评审任务。",
     "SELECT count(*) FROM TeamWorkNextAudit WHERE State='未完成'", "0",
     {"INSERT INTO TeamWorkNextAudit (FileID, UpAuditName, Assigner, AuditTask, Auditor, State, Result) "
      "VALUES ('F-1', '会审[N]', 'zhangsan', '会审[2]', 'zhaoliu', '已完成', '通过')",
      RestartWorkAssistingTask, "1", true, nullptr, nullptr, "1"}},
    {"work document's assisting task deleted after it was handed to another reviewer meanwhile",
     WorkAssistingTask,
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("设计过程—协助评审任务管理")
             .Select(CAssistAuditDlg::kListId, "会审[1]")
             .Click(CAssistAuditDlg::kDeleteId)
             .Message("是否要删除选中的协助评审任务?", IDYES)
             .Click("退出");
     },
     OpenWorkAssistingTasks, "是否要删除选中的协助评审任务?",
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkNextAudit SET Auditor='zhaoliu', State='未完成'"); },
     "协助评审任务：会审[1] 已被其他用户交给zhaoliu\n本次没有删除选中的协助评审任务。",
     "SELECT Auditor FROM TeamWorkNextAudit", "zhaoliu"},
    {"group member deleted after another client made it leader", ProjectGroup,
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("项目组成员管理")
             .Tree(projects::team_ids::kTree, "项目：P 的工作团队.../李四 [lisi]")
             .Click(projects::team_ids::kDeleteMember)
             .Message("真的要删除选定的项目成员吗?", IDYES)
             .Click(IDCANCEL);
     },
     OpenProjectGroup, "真的要删除选定的项目成员吗?",
     [](Ws& ws) {
         Sql(ws, "UPDATE DesignProjectTeam SET IsLeader=CASE WHEN TeamUser='lisi' THEN 'Y' ELSE 'N' END");
     },
     "选定的项目成员已被其他用户设为组长，本次没有删除。",
     "SELECT TeamUser FROM DesignProjectTeam WHERE IsLeader='Y'", "lisi"},
    // Documents stored under a description: another client replaces the document while the
    // second question is open; the deletion leaves the replacement.
    {"stored document of a notice replaced under its description meanwhile",
     [](Ws& ws) {
         theApp.m_strUserName = "Li Si";
         Sql(ws,
             "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State, ProductCode) VALUES ('C-02', "
             "'普通', 'Li Si', '临时', 'JX-0')");
         Sql(ws, "INSERT INTO ECORelateFile (ECOGroup, ECONo, DocType, FileName, FileBulk, FileType) VALUES "
                 "('更改单', 'C-02', '说明', 'a.txt', '1KB', '文本文档')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("更改通知单 - 改底图")
             .Select(CECOChangeItemDlg::kDocListId, "说明")
             .Click(CECOChangeItemDlg::kDocDeleteId)
             .Message("是否删除选定文档?", IDYES)
             .Message("该文档已存储在服务器中，是否继续删?", IDYES)
             .Click("取消")
             .Message("是否存储更改单信息?", IDNO);
     },
     [] {
         CECOChangeItemDlg dlg;
         dlg.m_strECONo = "C-02";
         dlg.m_bNewItem = 0;
         dlg.DoModal();
     },
     "该文档已存储在服务器中，是否继续删?",
     [](Ws& ws) {
         Sql(ws, "DELETE FROM ECORelateFile; INSERT INTO ECORelateFile (ECOGroup, ECONo, DocType, FileName, "
                 "FileBulk, FileType) VALUES ('更改单', 'C-02', '说明', 'theirs.txt', '9KB', '文本文档')");
     },
     "文档 说明 已被其他用户更换，本次没有删除。", "SELECT FileName FROM ECORelateFile", "theirs.txt"},
    {"project-task document replaced under its description meanwhile",
     [](Ws& ws) {
         Sql(ws,
             "INSERT INTO TaskExtDocument (TaskNo, DocType, FileName, FileType, FileBulk, DocSaved) VALUES "
             "('XM-01-01', 'a.txt', 'a.txt', '文本文档', '1KB', '1')");
     },
     [](vq::ScriptedUser& user, const std::function<void()>&) {
         user.Dialog("任务资源管理")
             .Select(CTaskResourceDlg::kListId, 0)
             .Click("删除")
             .Message("是否删除选定文档?", IDYES)
             .Message("该文档已存储在服务器中，是否继续删?", IDYES)
             .Click(IDCANCEL);
     },
     [] {
         CTaskResourceDlg dlg;
         dlg.m_strTaskNo = "XM-01-01";
         dlg.DoModal();
     },
     "该文档已存储在服务器中，是否继续删?",
     [](Ws& ws) {
         Sql(ws,
             "DELETE FROM TaskExtDocument; INSERT INTO TaskExtDocument (TaskNo, DocType, FileName, FileType, "
             "FileBulk, DocSaved) VALUES ('XM-01-01', 'A.TXT', 'theirs.txt', '文本文档', '9KB', '1')");
     },
     "文档 a.txt 已被其他用户更换，本次没有删除。", "SELECT FileName FROM TaskExtDocument", "theirs.txt"},
    {"work-document pass after the step was handed over meanwhile", DocumentUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideDocumentStep(user, write, CAuditOpinionDlg::kPassId);
     },
     OpenDocumentStep, nullptr, HandOverDocumentStep,
     "该评审任务的负责人已被更换为zhaoliu，不能保存评审结果...",
     "SELECT State || '/' || Auditor || '/' || coalesce(Prompt, '') || '/' || (SELECT count(*) FROM "
     "TaskLogInformation) FROM TeamWorkAudit WHERE AuditTask='校对'",
     "未完成/zhaoliu//0",
     {"UPDATE TeamWorkAudit SET Auditor='zhaoliu', Manager='zhaoliu' WHERE AuditTask='校对'",
      [](vq::ScriptedUser& user) { DecidedDocumentStep(user, CAuditOpinionDlg::kPassId); }, "已完成/lisi/迟到的意见/1"}},
    {"work-document fail after another window passed the step meanwhile", DocumentUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideDocumentStep(user, write, CAuditOpinionDlg::kFailId);
     },
     OpenDocumentStep, nullptr, PassDocumentStepElsewhere, "该评审任务已被lisi评审，不能保存评审结果...",
     "SELECT Result || '/' || Prompt || '/' || (SELECT State FROM TeamWorkResult) FROM TeamWorkAudit",
     "通过/可以/评审"},
    // At the re-check another client starts a step of the document beside it: nothing the decision
    // depends on changed, and it is stored as it would be after that client.
    {"work-document pass after another window failed the step meanwhile", DocumentUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideDocumentStep(user, write, CAuditOpinionDlg::kPassId);
     },
     OpenDocumentStep, nullptr,
     [](Ws& ws) {
         Sql(ws, "UPDATE TeamWorkAudit SET State='已完成', Result='不通过', Prompt='不行', Manager='lisi' "
                 "WHERE AuditTask='校对'");
     },
     "该评审任务已被lisi评审，不能保存评审结果...",
     "SELECT count(*) FROM TeamWorkAudit WHERE Prompt='迟到的意见'", "0",
     {"INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, State) VALUES ('F-1', '会审', 'zhaoliu', "
      "'未完成')",
      [](vq::ScriptedUser& user) { DecidedDocumentStep(user, CAuditOpinionDlg::kPassId); }, "1", true, nullptr, nullptr, "1"}},
    {"work-document decided later after another window passed the step meanwhile", DocumentUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideDocumentStep(user, write, CAuditOpinionDlg::kLaterId);
     },
     OpenDocumentStep, nullptr, PassDocumentStepElsewhere, "该评审任务已被lisi评审，不能保存评审结果...",
     "SELECT coalesce(Result, '') || '/' || Prompt FROM TeamWorkAudit", "通过/可以",
     {"UPDATE TeamWorkAudit SET State='已完成', Result='通过', Prompt='可以', Manager='lisi' WHERE AuditTask='校对'",
      [](vq::ScriptedUser& user) { DecidedDocumentStep(user, CAuditOpinionDlg::kLaterId); }, "/迟到的意见"}},
    {"project-task pass after the step was handed over meanwhile", ProjectTaskUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideProjectTaskStep(user, write, CProjectTaskAuditDlg::kPassId);
     },
     OpenProjectTaskStep, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TaskAuditManage SET Auditor='zhaoliu', AuditManager='zhaoliu'"); },
     "该评审任务的负责人已被更换为zhaoliu，不能保存评审结果!",
     "SELECT AuditState || '/' || Auditor || '/' || (SELECT count(*) FROM TaskFileResult) || '/' || (SELECT "
     "WorkState FROM ProjectManage) FROM TaskAuditManage WHERE AuditName='校对'",
     "未完成/zhaoliu/0/评审",
     {"UPDATE TaskAuditManage SET Auditor='zhaoliu', AuditManager='zhaoliu'",
      [](vq::ScriptedUser& user) { DecidedProjectTaskStep(user, CProjectTaskAuditDlg::kPassId); },
      "已完成/lisi/1/归档"}},
    {"project-task fail after another window passed the step meanwhile", ProjectTaskUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideProjectTaskStep(user, write, CProjectTaskAuditDlg::kFailId);
     },
     OpenProjectTaskStep, nullptr, PassProjectTaskStepElsewhere, "该评审任务已被lisi评审，不能保存评审结果!",
     "SELECT AuditResult || '/' || AuditRemark || '/' || (SELECT count(*) FROM TaskFileResult) || '/' || "
     "(SELECT WorkState FROM ProjectManage) FROM TaskAuditManage",
     "通过/可以/0/评审"},
    // At the re-check another client stores a step of the task beside it: nothing the decision
    // depends on changed, and it is stored as it would be after that client.
    {"project-task fail after the step was handed over meanwhile", ProjectTaskUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideProjectTaskStep(user, write, CProjectTaskAuditDlg::kFailId);
     },
     OpenProjectTaskStep, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TaskAuditManage SET Auditor='zhaoliu', AuditManager='zhaoliu'"); },
     "该评审任务的负责人已被更换为zhaoliu，不能保存评审结果!",
     "SELECT count(*) FROM TaskAuditManage WHERE AuditRemark='迟到的备注'", "0",
     {"INSERT INTO TaskAuditManage (ProjectNo, AuditName, Auditor, AuditState) VALUES ('P-1', '会审', "
      "'zhaoliu', '未完成')",
      [](vq::ScriptedUser& user) { DecidedProjectTaskStep(user, CProjectTaskAuditDlg::kFailId); }, "1", true, nullptr, nullptr, "1"}},
    {"project-task decided later after another window decided the step meanwhile", ProjectTaskUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideProjectTaskStep(user, write, CProjectTaskAuditDlg::kLaterId);
     },
     OpenProjectTaskStep, nullptr,
     [](Ws& ws) {
         Sql(ws, "UPDATE TaskAuditManage SET AuditState='已完成', AuditResult='不通过', AuditRemark='不行', "
                 "AuditManager='lisi'");
         Sql(ws, "UPDATE ProjectManage SET WorkState='评审-更改'");
     },
     "该任务已不在评审中，不能保存评审结果!",
     "SELECT AuditRemark || '/' || (SELECT count(*) FROM TaskFileResult) FROM TaskAuditManage", "不行/0"},
    {"project-task decided later after another window passed the step meanwhile", ProjectTaskUnderReview,
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         DecideProjectTaskStep(user, write, CProjectTaskAuditDlg::kLaterId);
     },
     OpenProjectTaskStep, nullptr,
     [](Ws& ws) {
         Sql(ws, "UPDATE TaskAuditManage SET AuditState='已完成', AuditResult='通过', AuditRemark='可以', "
                 "AuditManager='lisi'");
     },
     "该评审任务已被lisi评审，不能保存评审结果!",
     "SELECT AuditRemark || '/' || (SELECT count(*) FROM TaskFileResult) FROM TaskAuditManage", "可以/0",
     {"UPDATE TaskAuditManage SET AuditState='已完成', AuditResult='通过', AuditRemark='可以', AuditManager='lisi'",
      [](vq::ScriptedUser& user) { DecidedProjectTaskStep(user, CProjectTaskAuditDlg::kLaterId); }, "迟到的备注/1"}},
    // The modification notice stored over the notice as another client left it.
    {"modification notice stored after another client published it", ModificationNotice,
     StoreModificationNotice, OpenModificationNotice, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE ECOModifyManage SET State='正式' WHERE ECONo='EC-3'"); },
     "修改单：EC-3 已发布，本次没有保存。", "SELECT Remark || '/' || State FROM ECOModifyManage", "备注一/正式",
     {"UPDATE ECOModifyManage SET State='正式' WHERE ECONo='EC-3'", StoredModificationNotice, "备注二/临时"}},
    {"modification notice stored after another client sent it to review", ModificationNotice,
     StoreModificationNotice, OpenModificationNotice, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE ECOModifyManage SET State='评审' WHERE ECONo='EC-3'"); },
     "修改单：EC-3 已提交评审，本次没有保存。", "SELECT Remark || '/' || State FROM ECOModifyManage", "备注一/评审",
     {"UPDATE ECOModifyManage SET State='评审' WHERE ECONo='EC-3'", StoredModificationNotice, "备注二/临时"}},
    {"modification notice stored after another client deleted it", ModificationNotice, StoreModificationNotice,
     OpenModificationNotice, nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ECOModifyManage WHERE ECONo='EC-3'"); },
     "修改单：EC-3 已被其他用户删除，本次没有保存。", "SELECT count(*) FROM ECOModifyManage", "0",
     {"DELETE FROM ECOModifyManage WHERE ECONo='EC-3'", StoredModificationNotice, "1"}},
    {"modification notice stored after another client made it again", ModificationNotice,
     StoreModificationNotice, OpenModificationNotice, nullptr,
     [](Ws& ws) {
         Sql(ws, "DELETE FROM ECOModifyManage WHERE ECONo='EC-3'");
         Sql(ws, "INSERT INTO ECOModifyManage (ECONo, SaveUser, SaveDate, State, Remark) VALUES ('EC-3', '李四', "
                 "'2026-12-01 09:00', '临时', '他人的')");
     },
     "修改单：EC-3 已被其他用户删除并重新建立，本次没有保存。", "SELECT Remark FROM ECOModifyManage", "他人的"},
    {"modification notice drawings stored after another client added a drawing", ModificationNotice,
     StoreModificationDrawings, OpenModificationNotice, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('EC-3', 'P-2', '箱座')");
     },
     "该记录已被其他用户修改（图纸），本次修改未保存，请重新打开后再修改。",
     "SELECT count(*) FROM ECOModifyPart", "2",
     {"INSERT INTO ECOModifyPart (ECONo, PartCode, PartName) VALUES ('EC-3', 'P-2', '箱座')",
      StoredModificationDrawings, "0", true}},
    // A change label stored while the notice stays as the label window read it.
    {"change label added after another client published the notice", LabelledNotice, AddNoticeLabel,
     OpenNoticeLabels, nullptr, [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='正式' WHERE ECONo='C-1'"); },
     "更改单：C-1 已发布，本次没有保存更改标记项。", "SELECT count(*) FROM ECOFileChangeLabel", "1",
     {"UPDATE ECOChangeManage SET State='正式' WHERE ECONo='C-1'", AddedNoticeLabel, "2"}},
    {"change label added after another client sent the notice to review", LabelledNotice, AddNoticeLabel,
     OpenNoticeLabels, nullptr, [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-1'"); },
     "更改单：C-1 已提交评审，本次没有保存更改标记项。", "SELECT count(*) FROM ECOFileChangeLabel", "1"},
    {"change label added after another client deleted the notice", LabelledNotice, AddNoticeLabel,
     OpenNoticeLabels, nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ECOChangeManage WHERE ECONo='C-1'"); },
     "更改单：C-1 已被其他用户删除，本次没有保存更改标记项。", "SELECT count(*) FROM ECOFileChangeLabel", "1",
     {"DELETE FROM ECOChangeManage WHERE ECONo='C-1'", AddedNoticeLabel, "2"}},
    {"change label added after another client stored the same label", LabelledNotice, AddNoticeLabel,
     OpenNoticeLabels, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO ECOFileChangeLabel (ECOGroup, ECONo, DocType, ChangeLabel, ChangeArea) VALUES "
                 "('更改单', 'C-1', '箱盖图', 'b', '他人')");
     },
     "该更改标记项已存在，请重新输入...",
     "SELECT ChangeArea FROM ECOFileChangeLabel WHERE ChangeLabel='b'", "他人",
     {"INSERT INTO ECOFileChangeLabel (ECOGroup, ECONo, DocType, ChangeLabel, ChangeArea) VALUES ('更改单', "
      "'C-1', '箱盖图', 'b', '他人')",
      AddedNoticeLabel, "3C", true}},
    {"change label modified after another client published the notice", LabelledNotice, ModifyNoticeLabel,
     OpenNoticeLabels, nullptr, [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='正式' WHERE ECONo='C-1'"); },
     "更改单：C-1 已发布，本次没有保存更改标记项。", "SELECT ChangeCount FROM ECOFileChangeLabel", "1",
     {"UPDATE ECOChangeManage SET State='正式' WHERE ECONo='C-1'", ModifiedNoticeLabel, "5"}},
    {"change label modified after another client deleted the notice", LabelledNotice, ModifyNoticeLabel,
     OpenNoticeLabels, nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ECOChangeManage WHERE ECONo='C-1'"); },
     "更改单：C-1 已被其他用户删除，本次没有保存更改标记项。", "SELECT ChangeCount FROM ECOFileChangeLabel", "1"},
    {"change label modified after another client deleted it", LabelledNotice, ModifyNoticeLabel, OpenNoticeLabels,
     nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ECOFileChangeLabel WHERE ChangeLabel='a'"); },
     "该记录已被其他用户删除，本次修改未保存。", "SELECT count(*) FROM ECOFileChangeLabel", "0",
     {"DELETE FROM ECOFileChangeLabel WHERE ChangeLabel='a'", ModifiedNoticeLabel, "1"}},
    {"change label deleted after another client deleted the notice", LabelledNotice, DeleteNoticeLabel,
     OpenNoticeLabels, "是否真的要删除选中的更改标记项?",
     [](Ws& ws) { Sql(ws, "DELETE FROM ECOChangeManage WHERE ECONo='C-1'"); },
     "更改单：C-1 已被其他用户删除，本次没有删除选中的更改标记项。", "SELECT count(*) FROM ECOFileChangeLabel", "1"},
    // At the re-check another client stores a label beside it: the deletion runs again.
    {"change label deleted after another client sent the notice to review", LabelledNotice, DeleteNoticeLabel,
     OpenNoticeLabels, "是否真的要删除选中的更改标记项?",
     [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-1'"); },
     "更改单：C-1 已提交评审，本次没有删除选中的更改标记项。",
     "SELECT count(*) FROM ECOFileChangeLabel WHERE ChangeLabel='a'", "1",
     {"INSERT INTO ECOFileChangeLabel (ECOGroup, ECONo, DocType, ChangeLabel, ChangeArea) VALUES ('更改单', "
      "'C-1', '箱盖图', 'b', '他人')",
      [](vq::ScriptedUser& user) { DeleteNoticeLabel(user, {}); }, "0", true, nullptr, nullptr, "0"}},
    {"part change label deleted after another client changed its area", LabelledPart,
     [](vq::ScriptedUser& user, const std::function<void()>&) { DeletePartLabel(user); }, OpenPartLabels,
     "是否真的要删除选中的更改标记项?",
     [](Ws& ws) { Sql(ws, "UPDATE PartChangeLabel SET ChangeArea='3D' WHERE ChangeLabel='a'"); },
     "更改标记项 a 已被其他用户修改，本次没有删除。",
     "SELECT count(*) FROM PartChangeLabel WHERE ChangeLabel='a'", "1",
     {"INSERT INTO PartChangeLabel (PartCode, RevNo, ChangeLabel, ChangeArea) VALUES ('P1', 'B', 'b', "
      "'他人')",
      DeletePartLabel, "0", true, nullptr, nullptr, "0"}},
    // The task's properties stored where the task stands.
    {"task properties stored after another client moved the task", ProjectTasks, StoreTaskItem, OpenTaskItem,
     nullptr, [](Ws& ws) { Sql(ws, "UPDATE ProjectManage SET ProjectPath='项目甲\\任务二\\' WHERE ProjectNo='T1'"); },
     "任务 任务一 [T1] 已被其他用户移到“项目甲\\任务二\\”，本次没有保存。",
     "SELECT Remark FROM ProjectManage WHERE ProjectNo='T1'", "旧的描述",
     {"UPDATE ProjectManage SET ProjectPath='项目甲\\任务二\\' WHERE ProjectNo='T1'", StoredTaskItem, "新的描述"}},
    {"task properties stored after another client deleted the task", ProjectTasks, StoreTaskItem, OpenTaskItem,
     nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ProjectManage WHERE ProjectNo='T1'"); },
     "该记录已被其他用户删除，本次修改未保存。", "SELECT count(*) FROM ProjectManage", "2"},
    // A member added to the group as another client left it.
    {"group member added after another client deleted the project", ProjectGroup, AddGroupMember,
     OpenProjectGroup, nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ProjectManage WHERE ProjectNo='P'"); },
     "项目 项目 [P] 已被其他用户删除，本次没有增加项目成员。",
     "SELECT count(*) FROM DesignProjectTeam WHERE TeamUser='zhaoliu'", "0",
     {"DELETE FROM ProjectManage WHERE ProjectNo='P'", AddedGroupMember, "1"}},
    {"group member added after another client added the same member", ProjectGroup, AddGroupMember,
     OpenProjectGroup, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES ('P', "
                 "'_P', 'P', 'zhaoliu', 'N')");
     },
     "用户：zhaoliu 已在项目：P 中...", "SELECT count(*) FROM DesignProjectTeam WHERE TeamUser='zhaoliu'", "1",
     {"INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES ('P', '_P', 'P', "
      "'zhaoliu', 'N')",
      AddedGroupMember, "1", true}},
    // The subtree deletion with what another client stores below it.
    {"project subtree deletion after another client stored a work task below it", Subtree, DeleteSubtree,
     OpenSubtreeDeletion, "删除将不可再恢复，是否真的要删除?",
     [](Ws& ws) { Sql(ws, "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('P-01', 'P-01', 'P-01#001')"); },
     "该项目任务下有 1 个相关的工作组工作任务，不能直接删除...",
     "SELECT count(*) FROM ProjectManage", "2",
     {"INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('P', 'P', 'P#001'); INSERT INTO TeamWorkResult "
      "(FileID, WorkID, FileName) VALUES ('F9', 'P#001', 'D9.dwg')",
      DeletedSubtree, "0", true}},
    // The work-group task started on leaving its work management only while it is not started.
    {"work-group task started on leaving after another client sent it to review", WorkGroupTask,
     DivideWorkGroupTask,
     [] {
         CAssignTeamTaskDlg dlg;
         dlg.ParentNo = "T1";
         dlg.DoModal();
     },
     nullptr, [](Ws& ws) { Sql(ws, "UPDATE ProjectManage SET WorkState='评审' WHERE ProjectNo='T1'"); }, nullptr,
     "SELECT WorkState FROM ProjectManage WHERE ProjectNo='T1'", "评审"},
    // A work's resource deleted as listed.
    {"work resource replaced under its identifier meanwhile", WorkResource, DeleteWorkResource,
     [] {
         CTaskResourceDlg dlg;
         dlg.m_strTaskNo = "T1#001";
         dlg.m_bWorkTask = 1;
         dlg.DoModal();
     },
     "该文档已存储在服务器中，是否继续删?",
     [](Ws& ws) {
         Sql(ws, "DELETE FROM TeamWorkResource; INSERT INTO TeamWorkResource (WorkID, ResourceID, ResourceType, "
                 "ResourceName, FileType, FileSize) VALUES ('T1#001', 'R1', '说明', 'theirs.txt', '文本文档', '9KB')");
     },
     "外部资源 说明 已被其他用户更换，本次没有删除。",
     "SELECT count(*) || '/' || coalesce(max(ResourceName), '') FROM TeamWorkResource", "1/theirs.txt",
     {"UPDATE TeamWorkResource SET ResourceName='theirs.txt', FileSize='9KB' WHERE ResourceID='R1'",
      [](vq::ScriptedUser& user) { DeleteWorkResource(user, [] {}); }, "0/"}},
    // A new work given up takes back its own resources only.
    {"new work's resources taken back after another client stored a work under its number",
     WorkGroupTaskAndFile, GiveUpNewWork, OpenNewWork, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName) VALUES ('T1', 'T1', "
                 "'T1#001', 'lisi', '他人的'); INSERT INTO TeamWorkResource (WorkID, ResourceID, ResourceType, "
                 "ResourceName) VALUES ('T1#001', 'R-LISI', '他人的', 'b.txt')");
     },
     nullptr, "SELECT count(*) || '/' || coalesce(max(ResourceID), '') FROM TeamWorkResource", "1/R-LISI"},
    {"new work stored with its resources after another client took its number",
     WorkGroupTaskAndFile, StoreNewWork, OpenNewWork, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName) VALUES ('T1', 'T1', "
                 "'T1#001', 'lisi', '他人的')");
     },
     nullptr, "SELECT WorkID FROM TeamWorkResource", "T1#002"},
    // A new project given up takes back what it stored under its number while it holds it.
    {"new project's rows taken back after another client stored a project under its number", Users,
     GiveUpNewProject, OpenNewProject, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('P9', '他人的', "
                 "'项目管理', '未开始'); INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('P9', 'P9', "
                 "'P9#001')");
     },
     "编号 P9 的项目或任务已被其他用户存储，其下的外部资源、项目成员及工作任务没有删除。",
     "SELECT count(*) FROM TeamWorkManage WHERE TaskNo='P9'", "1",
     {"INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('P9', '他人的', '项目管理', "
      "'未开始'); INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('P9', 'P9', 'P9#001')",
      GaveUpNewProject, "0", true, nullptr, nullptr, "1"}},
    // A new project stored under the number the person gave, as another client left it.
    {"project added after another client stored its number", Users, AddProject,
     [] {
         CDesignProjectManageDlg dlg;
         dlg.DoModal();
     },
     nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('P9', '他人的', "
                 "'项目管理', '未开始')");
     },
     "该项目或任务编号已存在，请重新输入!", "SELECT ProjectName FROM ProjectManage WHERE ProjectNo='P9'", "他人的",
     {"INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('P9', '他人的', '项目管理', "
      "'未开始')",
      AddedProject, "项目九", true, "项目编号 P9 已被其他用户使用，项目没有保存...", AddedProject}},
    // An assisting task of a change order's step, one per auditor.
    {"change order's assisting task added after another client gave the auditor one", AssistingTask,
     AddAssistingTask, OpenAssistingTasks, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, AuditName, Auditor, "
                 "AuditState) VALUES ('更改单', 'C-1', '校对[N]', 'lisi', '校对[9]', 'zhaoliu', '未完成')");
     },
     "选定的评审负责人已经有评审任务，不能再分配...",
     "SELECT count(*) || '/' || max(AuditName) FROM ECONextAuditManage WHERE Auditor='zhaoliu'", "1/校对[9]",
     {"INSERT INTO ECONextAuditManage (ECOGroup, ECONo, UpAuditName, Assigner, AuditName, Auditor, AuditState) "
      "VALUES ('更改单', 'C-1', '校对[N]', 'lisi', '校对[9]', 'zhaoliu', '未完成')",
      AddedAssistingTask, "1/校对[2]", true}},
    // A signature stored over the document as another reviewer's signature left it.
    {"Word document signed after another reviewer signed it meanwhile", WordDocumentToSign, WriteMeanwhile,
     SignWordDocument, nullptr,
     [](Ws& ws) {
         Sql(ws, "UPDATE TeamWorkResultPack SET DocContent=X'444F437C5A5A3D4C4953' WHERE FileID='F-1'; UPDATE "
                 "TeamWorkResult SET FileSize='2KB' WHERE FileID='F-1'");
     },
     // Its bytes: the other reviewer's "DOC|ZZ=LIS" with "|SH=张三" after them.
     nullptr, "SELECT length(DocContent) FROM TeamWorkResultPack", "20",
     {"UPDATE TeamWorkResult SET FileSize='9KB' WHERE FileID='F-1'", NothingMeanwhile, "13"}},
    {"change task's report signed after another client published its notice", ChangeTaskReportToSign,
     WriteMeanwhile, SignChangeTaskReport, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE ECOModifyManage SET State='正式' WHERE ECONo='EC-3'"); },
     "修改单：EC-3 已发布，本次没有存储签名后的文档。", "SELECT count(*) FROM ECORelateFile", "0",
     {"UPDATE ECOModifyManage SET State='正式' WHERE ECONo='EC-3'", NothingMeanwhile, "1"}},
    // A new part stored below its parent in the work, under a code linked nowhere yet.
    {"new design part stored after another client deleted its parent part", WorkWithAPart, AddPartBelowA1,
     OpenNewPartBelowA1, nullptr,
     [](Ws& ws) { Sql(ws, "DELETE FROM TeamWorkPartTree WHERE DCode='A1'; DELETE FROM TeamWorkPart WHERE PartCode='A1'"); },
     "上级零部件 A1 已被其他用户删除，本次没有保存零部件。",
     "SELECT count(*) FROM TeamWorkPartTree WHERE DCode='P-NEW'", "0",
     {"DELETE FROM TeamWorkPartTree WHERE DCode='A1'", AddedPartBelowA1, "1"}},
    {"new design part stored after another client sent the work to review", WorkWithAPart, AddPartBelowA1,
     OpenNewPartBelowA1, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkManage SET WorkState='评审' WHERE WorkID='T1#001'"); },
     "工作任务 T1#001 已提交评审，本次没有保存零部件。", "SELECT count(*) FROM TeamWorkPartTree WHERE DCode='P-NEW'",
     "0", {"UPDATE TeamWorkManage SET WorkState='评审' WHERE WorkID='T1#001'", AddedPartBelowA1, "1"}},
    {"new design part stored after another window stored the same code", WorkWithAPart, AddPartBelowA1,
     OpenNewPartBelowA1, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('T1#001', 'A1', 'P-NEW', "
                 "'他人的')");
     },
     "指定零部件已存在，位于：\n\n  任务：T1#001  \n\n  部件：A1  \n\n  的 他人的[P-NEW]...",
     "SELECT count(*) || '/' || max(DName) FROM TeamWorkPartTree WHERE DCode='P-NEW'", "1/他人的",
     {"INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('T2#001', 'T2#001', 'P-NEW', '他人的')",
      AddedPartBelowA1, "1/箱盖", true,
      "指定零部件已存在，位于：\n\n  任务：T2#001  \n\n  部件：T2#001  \n\n  的 他人的[P-NEW]..."}},
    // A reviewer's markup stored while the step is his and open.
    {"redline markup stored after the step was handed over meanwhile", DocumentUnderReview, WriteMeanwhile,
     StoreStepMarkup, nullptr, HandOverDocumentStep, "评审任务 校对 已被其他用户交给zhaoliu，本次没有保存红线批注。",
     "SELECT count(*) FROM DesignMarkupManage", "0",
     {"UPDATE TeamWorkAudit SET Auditor='zhaoliu' WHERE AuditTask='校对'", NothingMeanwhile, "1"}},
    {"redline markup stored after another window passed the step meanwhile", DocumentUnderReview, WriteMeanwhile,
     StoreStepMarkup, nullptr, PassDocumentStepElsewhere,
     "评审任务 校对 的状态已被其他用户改为“已完成”，本次没有保存红线批注。", "SELECT count(*) FROM DesignMarkupManage",
     "0"},
    {"change label modified after another client sent the notice to review", LabelledNotice, ModifyNoticeLabel,
     OpenNoticeLabels, nullptr, [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-1'"); },
     "更改单：C-1 已提交评审，本次没有保存更改标记项。", "SELECT ChangeCount FROM ECOFileChangeLabel", "1",
     {"UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-1'", ModifiedNoticeLabel, "5"}},
    {"change label modified after another client made the notice again", LabelledNotice, ModifyNoticeLabel,
     OpenNoticeLabels, nullptr, MakeNoticeAgain, "更改单：C-1 已被其他用户删除并重新建立，本次没有保存更改标记项。",
     "SELECT ChangeCount FROM ECOFileChangeLabel", "1"},
    {"change label added after another client made the notice again", LabelledNotice, AddNoticeLabel,
     OpenNoticeLabels, nullptr, MakeNoticeAgain, "更改单：C-1 已被其他用户删除并重新建立，本次没有保存更改标记项。",
     "SELECT count(*) FROM ECOFileChangeLabel", "1"},
    // A part's label stored under a mark no label of the part's revision has.
    {"part change label added after another client stored the same label", LabelledPart, AddPartLabel,
     OpenPartLabels, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO PartChangeLabel (PartCode, RevNo, ChangeLabel, ChangeArea) VALUES ('P1', 'B', 'b', "
                 "'他人')");
     },
     "该更改标记项已存在，请重新输入...", "SELECT ChangeArea FROM PartChangeLabel WHERE ChangeLabel='b'", "他人"},
    // An assisting task of a work document's step, added while the step is open.
    {"work document's assisting task added after another window decided the step", WorkAssistingTask,
     AddWorkAssistingTask, OpenWorkAssistingTasks, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkAudit SET State='已完成', Result='通过'"); },
     "工作文档：F-1 的评审任务：会审[N] 已评审完成\n本次没有增加协助评审任务。",
     "SELECT count(*) FROM TeamWorkNextAudit WHERE Auditor='zhaoliu'", "0",
     {"UPDATE TeamWorkAudit SET State='已完成', Result='通过'", AddedWorkAssistingTask, "1"}},
    // A work's resource stored while the work is there.
    {"work resource stored after another client deleted the work", WorkTaskAndFile, StoreWorkResource,
     OpenWorkResources, nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM TeamWorkManage WHERE WorkID='T1#001'"); },
     "该工作任务已被其他用户删除，外部资源没有保存...", "SELECT count(*) FROM TeamWorkResource", "0",
     {"DELETE FROM TeamWorkManage WHERE WorkID='T1#001'", StoredWorkResource, "1"}},
    // A divided task stored below its parent where the divider read it.
    {"project task divided after another client deleted its parent",
     [](Ws& ws) {
         Users(ws);
         Sql(ws, "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, TaskType) VALUES ('P1', 'P1', "
                 "'项目管理', 'V')");
     },
     WriteMeanwhile, DivideP1, nullptr, [](Ws& ws) { Sql(ws, "DELETE FROM ProjectManage WHERE ProjectNo='P1'"); },
     "上级项目任务 P1 已被其他用户删除，本次没有保存任务。",
     "SELECT count(*) FROM ProjectManage WHERE ProjectNo='P1-09'", "0",
     {"DELETE FROM ProjectManage WHERE ProjectNo='P1'", NothingMeanwhile, "1"}},
    // A part of the work deleted with its rows only while its design is not stored.
    {"work part deleted after another client stored its design", WorkWithAPart, DeleteWorkPart, OpenWorkParts,
     "是否要删除选定的零部件?",
     [](Ws& ws) { Sql(ws, "INSERT INTO VqkorvelTeam_title (TCode, TName) VALUES ('A1', '箱体')"); }, nullptr,
     "SELECT count(*) || '/' || (SELECT count(*) FROM TeamWorkPartTree) FROM TeamWorkPart WHERE PartCode='A1'",
     "1/0"},
    // The first revision of a part recorded once.
    {"first revision of a part recorded after another client recorded it",
     [](Ws& ws) {
         Users(ws);
         Sql(ws, "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode, CurrentRev) VALUES ('N1', '新件', "
                 "'PRD', 'C')");
     },
     // The other client records it before the window reads the part.
     [](vq::ScriptedUser& user, const std::function<void()>& write) {
         write();
         LookAtRevisions(user);
     },
     OpenRevisionsOfN1, nullptr,
     [](Ws& ws) {
         Sql(ws, "INSERT INTO PartRevManage (PartCode, RevPath, RevNumber, CreateDate) VALUES ('N1', '', 'C', "
                 "'2026-01-01 08:00')");
     },
     nullptr, "SELECT count(*) FROM PartRevManage WHERE PartCode='N1'", "1",
     {"INSERT INTO PartRevManage (PartCode, RevPath, RevNumber, CreateDate) VALUES ('N1', '', 'C', '2026-01-01 "
      "08:00')",
      LookAtRevisions, "1", true}},
    // A document stored with the notice while the notice is in its preparer's hands.
    {"notice document stored after another client sent the notice to review",
     [](Ws& ws) {
         theApp.m_strUserName = "Li Si";
         Sql(ws, "INSERT INTO ECOChangeManage (ECONo, ECOLevel, SaveUser, State, ProductCode) VALUES ('C-02', "
                 "'普通', 'Li Si', '临时', 'JX-0')");
         g_ownFile = ws.WriteFile("in/a.txt", "mine");
     },
     StoreNoticeDocument,
     [] {
         CECOChangeItemDlg dlg;
         dlg.m_strECONo = "C-02";
         dlg.m_bNewItem = 0;
         dlg.DoModal();
     },
     nullptr, [](Ws& ws) { Sql(ws, "UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-02'"); },
     "更改单：C-02 已提交评审，本次没有保存。", "SELECT count(*) FROM ECORelateFile", "0",
     {"UPDATE ECOChangeManage SET State='评审' WHERE ECONo='C-02'", StoredNoticeDocument, "1"}},
    // A redline file recorded with the project task's step while the step is open and the reviewer's.
    {"project-task redline attached after the step was handed over meanwhile", ProjectTaskUnderReviewWithRedline,
     AttachRedline, OpenProjectTaskStep, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TaskAuditManage SET Auditor='zhaoliu'"); },
     "评审任务 校对 已被其他用户交给zhaoliu，本次没有附加红线批注。",
     "SELECT coalesce(RedlineFiles, '') FROM TaskAuditManage", "",
     {"UPDATE TaskAuditManage SET Auditor='zhaoliu'", AttachedRedline, "校对_总图.dwf"}},
    // An assisting reviewer's decision while his task is open.
    {"assisting decision after another window of the reviewer decided the task", OpenAssistingTask,
     DecideAssistingTask, OpenAssistingDecision, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE TeamWorkNextAudit SET State='已完成', Result='不通过', Prompt='不行'"); },
     "该评审任务已被lisi评审，不能保存评审结果...", "SELECT Result || '/' || Prompt FROM TeamWorkNextAudit",
     "不通过/不行",
     {"UPDATE TeamWorkNextAudit SET State='已完成', Result='不通过', Prompt='不行'", DecidedAssistingTask,
      "通过/可以"}},
    // A design document decided in its review window while the step is open and the reviewer's.
    {"design document passed in its review window after another window passed the step", DrawingUnderReview,
     PassDrawingStep, [] { DoTeamTaskAuditWithMarkup("F-1", "lisi", "校对", 0); }, nullptr,
     PassDocumentStepElsewhere, "该评审任务已被lisi评审，不能保存评审结果...",
     "SELECT Result || '/' || Prompt FROM TeamWorkAudit WHERE AuditTask='校对'", "通过/可以",
     {"UPDATE TeamWorkAudit SET State='已完成', Result='通过', Prompt='可以', Manager='lisi' WHERE AuditTask='校对'",
      PassedDrawingStep, "通过/迟到的意见"}},
    // A form of one row writes the fields the person changed over the row as stored.
    {"change order's assisting task's request written after another client wrote another", AssistingTask,
     ChangeAssistingRequest, OpenAssistingTaskForm, nullptr,
     [](Ws& ws) { Sql(ws, "UPDATE ECONextAuditManage SET AuditRequest='他人的要求'"); },
     "该记录已被其他用户修改（工作要求），本次修改未保存，请重新打开后再修改。",
     "SELECT AuditRequest FROM ECONextAuditManage", "他人的要求",
     {"UPDATE ECONextAuditManage SET AuditRequest='他人的要求'", ChangedAssistingRequest, "核对尺寸"}},
};

// Every road that writes: a button (or the opening) of a dialog that inserts, updates or deletes a
// row or a file on the server, what its write depends on as the window read it, and the rows of
// kRoads that write what it depends on meanwhile. Each reads what it depends on again under the
// lock the write takes: through the write guard (CWriteGuard, whose last guard counts a row that
// may come), or, for the review decisions, the hand-over, the submission, the adding of a work
// document's assisting task and the forms of one row, through their own re-read under the
// document's or the row's lock, which reaches the same moment between re-check and write; the
// start of a work-group task on leaving its work management changes only a task its statement
// finds not started. A road that depends on a state or on a row being there meets its
// conflicting write here; roads whose conflicts another table writes besides name it.
struct WriteRoad {
    const char* dialog;
    const char* command;
    const char* dependsOn; // nullptr: nothing the window read (the write replaces what is stored)
    std::vector<const char*> conflicts;
    // The functions of the code whose statements or file-server calls make the road's write.
    std::vector<const char*> sites;
    const char* elsewhere = nullptr;
};

const WriteRoad kInventory[] = {
    // Change orders.
    {"更改通知单 - 改底图",
     "确定 (临时/正式)",
     "the notice (there or not, its state, who prepared it when); the fields and parts the person changed",
     {"change notice publication"},
     {"CECOChangeNotice::StoreHeader", "CECOChangeNotice::StoreParts", "CStoredRowEdit::PrepareUpdate",
      "CECOAuditSetup::CreateAuditTask", "CECOAuditSetup::OpenSteps", "CECOPublisher::ProcessDirectImpact",
      "CECOPublisher::InsertIndirectRows", "CECOPublisher::WriteMessageRows"},
     "StoredRowMergeTest (ChangeNotice, ChangeNoticeParts), ChangeItemDlgTest"},
    {"修改通知单 - 改蓝图",
     "确定",
     "the notice (there or not, its state, who prepared it when); the fields and drawings the person changed",
     {"modification notice stored after another client published it",
      "modification notice stored after another client sent it to review",
      "modification notice stored after another client deleted it",
      "modification notice stored after another client made it again",
      "modification notice drawings stored after another client added a drawing"},
     {"CECOModifyItemDlg::StoreNotice", "ReplaceModifyParts", "CStoredRowEdit::PrepareUpdate"},
     "StoredRowMergeTest (ModificationNotice, ModificationNoticeDrawings)"},
    {"更改通知单 / 修改通知单",
     "附加文档 删除...",
     "the notice in its preparer's hands; the document as listed (name, type, size)",
     {"stored document deleted from a notice sent for review meanwhile",
      "stored document of a notice replaced under its description meanwhile"},
     {"DeleteStoredDocumentRow"},
     "RelateDocPanelTest"},
    {"更改通知单 / 修改通知单",
     "附加文档 增加... (stored with the notice)",
     "the notice in its preparer's hands; no document under the description",
     {"notice document stored after another client sent the notice to review"},
     {"CRelateDocPanel::StoreNewDocument", "RemoveOwnRow"},
     "RelateDocPanelTest"},
    {"设计更改标记管理",
     "删除...",
     "the notice in its preparer's hands; the label as listed",
     {"change label deletion of a notice published meanwhile", "change label of a notice changed meanwhile",
      "change label deleted after another client deleted the notice",
      "change label deleted after another client sent the notice to review"},
     {"CECOChangeLableMaintainDlg::DeleteLabelRow"}},
    {"设计更改标记管理",
     "增加... / 确定",
     "the notice in its preparer's hands; no label of the mark",
     {"change label added after another client published the notice",
      "change label added after another client sent the notice to review",
      "change label added after another client deleted the notice",
      "change label added after another client stored the same label",
      "change label added after another client made the notice again"},
     {"CChangeLableItemDlg::InsertSql"}},
    {"设计更改标记管理",
     "修改... / 确定",
     "the notice in its preparer's hands; the label as read",
     {"change label modified after another client published the notice",
      "change label modified after another client sent the notice to review",
      "change label modified after another client deleted the notice",
      "change label modified after another client made the notice again",
      "change label modified after another client deleted it"},
     {"CStoredRowEdit::PrepareUpdate"},
     "StoredRowMergeTest (ChangeOrderDocumentLabel)"},
    {"零部件更改标记管理",
     "删除...",
     "the label as listed",
     {"part change label", "part change label deleted after another client changed its area"},
     {"CPartChangeLableMaintainDlg::DeleteLabelRow"}},
    {"零部件更改标记管理",
     "增加... / 修改... / 确定",
     "no label of the mark; the label as read",
     {"part change label added after another client stored the same label"},
     {"CChangeLableItemDlg::InsertSql", "CStoredRowEdit::PrepareUpdate"},
     "ChangeLableItemDlgTest, StoredRowMergeTest (PartChangeLabel)"},
    {"更改单—协助评审任务管理",
     "重新评审",
     "the task as listed",
     {"assisting-review task restarted after its reviewer finished it meanwhile",
      "assisting-review task restarted after it was deleted meanwhile"},
     {"CECONextAuditTaskDlg::OnReReview", "CECONextAuditTaskDlg::SendTaskNotice"}},
    {"更改单—协助评审任务管理",
     "删除",
     "the task as listed",
     {"assisting-review task deleted after it was handed to another reviewer meanwhile"},
     {"CECONextAuditTaskDlg::OnDeleteTask"}},
    {"更改单—协助评审任务管理",
     "增加...",
     "the auditor without a task in the step; the name free",
     {"change order's assisting task added after another client gave the auditor one"},
     {"CECONextAuditTaskDlg::AddTaskFor", "CECONextAuditTaskDlg::SendTaskNotice"},
     "NextAuditTaskTest"},
    {"更改单—协助评审任务",
     "修改... / 确定",
     "the task as read",
     {"change order's assisting task's request written after another client wrote another"},
     {"CStoredRowEdit::PrepareUpdate"},
     "NextAuditTaskTest, StoredRowMergeTest"},
    {"更改通知单 / 修改通知单",
     "编号...",
     "no reservation of the serial (the unique key)",
     {},
     {"CECONumbering::ApplySerialNo", "CECONumbering::DeleteSerialNo"},
     "ECONumberingClientsTest"},
    // Parts.
    {"借用关系浏览", "解除所有借用关系", "no borrowing below those released", {"release of all borrowings"},
     {"CBorrowRelationDlg::ReleaseAllBelow"}},
    {"借用关系浏览", "解除借用关系", "no borrowing below the one released", {"release of one borrowing"},
     {"CBorrowRelationDlg::ReleaseOne"}},
    {"浏览图号版本信息",
     "(opening) the first revision of a part",
     "no revision recorded",
     {"first revision of a part recorded after another client recorded it"},
     {"CPartRevisionTreeDlg::RecordFirstRevision"},
     "PartRevisionTreeDlgTest"},
    // A verdict replaces the part's stored one in one transaction; two at once leave one
    // (DrawingCheckDlgTest).
    {"图纸完整性查询", "审查", nullptr, {}, {"CDrawingCheckDlg::OnAudit"}},
    {"产品结构数据导入",
     "导入",
     "which assemblies' lines are stored, read in the store's own transaction and run again on a conflict",
     {},
     {"CProductStructImportDlg::PrepareStoreCommands", "CProductStructImportDlg::StoreTitleUnit",
      "CProductStructImportDlg::StoreDetailsAsText"},
     "ImportStoreTest (two clients store the same lines at once)"},
    // Projects.
    {"设计项目管理",
     "增加... / 确定 (with its first work task)",
     "the number not taken",
     {"project added after another client stored its number"},
     {"NewItemRowStatement", "InsertFirstWorkTask", "WriteAssignTaskLog", "COperationLog::WriteLog"},
     "DesignProjectManageDlgTest"},
    {"设计项目管理", "删除", "the project not started", {"design project deletion"},
     {"DeleteProjectOnce", "COperationLog::WriteLog"}},
    {"数据删除确认",
     "确定",
     "the node's state; no work task on the subtree; the subtree's rows as listed; the task documents "
     "as counted; nothing stored below a task or the subtree since the re-check",
     {"project subtree deletion",
      "project subtree deletion after another client stored a work task below it"},
     {"TaskDeletionStatements", "CDataDeleteConfirmDlg::DeleteProjectRows",
      "CDataDeleteConfirmDlg::RemoveTaskFolder", "CDataDeleteConfirmDlg::EmptyFtpFolder",
      "RemoveWorkDocumentCopies", "JournalInsert", "CJournaledRemoval::Removed",
      "RemoveFolderTree", "Removed"},
     "DataDeleteConfirmDlgTest"},
    {"项目/任务项属性",
     "修改",
     "the item as read, where it stands",
     {"task properties stored after another client moved the task",
      "task properties stored after another client deleted the task"},
     {"CStoredRowEdit::PrepareUpdate", "RewriteChildPaths", "CProjectTaskItemDlg::DeleteWorkGroup",
      "COperationLog::WriteLog"},
     "StoredRowMergeTest (ProjectTaskItem)"},
    {"项目/任务项属性",
     "取消 (a new item whose number it locked)",
     "no project or task stored under the number",
     {"new project's rows taken back after another client stored a project under its number"},
     {"CProjectTaskItemDlg::DeleteWhatThisDialogStored", "CProjectTaskItemDlg::DeleteWorkGroup"},
     "ProjectTaskItemLinksTest"},
    {"设计项目结构管理 — WBS分解",
     "分解... / 确定 (with its first work task)",
     "the parent where it stood; the number not taken",
     {"project task divided after another client deleted its parent"},
     {"NewItemRowStatement", "InsertFirstWorkTask", "WriteAssignTaskLog", "COperationLog::WriteLog"},
     "ProjectTaskRecordsTest"},
    {"项目组成员管理",
     "增加成员... / 从工作任务刷新",
     "the group's project or task; the user no member",
     {"group member added after another client deleted the project",
      "group member added after another client added the same member"},
     {"StoreTeamMember"}},
    {"项目组成员管理", "设为组长", "the member in the group", {"group leader"},
     {"CProjectTeamDlg::MakeLeader"}},
    {"项目组成员管理",
     "删除成员",
     "the member as shown (leader or not)",
     {"group member deleted after another client made it leader"},
     {"CProjectTeamDlg::OnDeleteMember"}},
    // Work-group work.
    {"工作任务管理 / 设计工作组工作管理",
     "删除任务... / 删除...",
     "the work task's state; no sub-work task, no work document; the work row as re-read",
     {"work task deletion", "work task deletion from the list"},
     {"DeleteRowsOnce", "DeletionStatements", "RemoveWorkDocumentCopies", "JournalInsert",
      "CJournaledRemoval::Removed", "CTeamWorkLog::WriteLog"},
     "DeleteWorkCascadeTest"},
    {"设计工作组工作管理",
     "退出 (after work tasks were added)",
     "the task and the tasks above it not started",
     {"work-group task started on leaving after another client sent it to review"},
     {"CWorkStateUpdater::MarkAncestorTasksStarted"},
     "AssignTeamTaskDlgTest"},
    {"工作任务分解",
     "确定 (a new work task)",
     "the parent work task or project task; the number not taken (else the next, its resources with it)",
     {"new work stored with its resources after another client took its number"},
     {"CTeamTaskItemDlg::StoreNewWork", "CTeamWorkLog::WriteLog"},
     "TeamTaskItemDlgTest"},
    {"工作任务分解",
     "取消 (a new work task)",
     "the resources this window stored, by their identifiers",
     {"new work's resources taken back after another client stored a work under its number"},
     {"CTeamTaskItemDlg::OnCancel"}},
    {"工作任务分解",
     "确定 (a work task's properties)",
     "the work task as read",
     {},
     {"CStoredRowEdit::PrepareUpdate"},
     "StoredRowMergeTest (WorkTaskItem)"},
    {"工作任务状态维护", "标记更改...", "the work task finished", {"work task marked changed"},
     {"CTeamWorkTaskStateDlg::OnMarkChanged", "CWorkStateUpdater::SetTeamWorkState"}},
    {"工作任务状态维护", "标记完成...", "every document of the work formal", {"work task marked complete"},
     {"CTeamWorkTaskStateDlg::OnMarkComplete", "CWorkStateUpdater::SetTeamWorkState",
      "CWorkStateUpdater::MarkAncestorTasksStarted", "CECOAuditLevel::AdvanceFileLevel"}},
    {"工作任务状态维护",
     "更改文件...",
     "the chosen documents formal or archived",
     {"work documents changed"},
     {"CTeamWorkTaskStateDlg::StoreDocumentsChanged", "CTeamWorkTaskStateDlg::SetDocumentsState"}},
    {"设计产品结构管理", "(opening) 接受此任务", "the work task waiting for acceptance", {"task acceptance"},
     {"CTaskPartDlg::ConfirmAcceptTask", "CWorkStateUpdater::SetTeamWorkInProgress",
      "CWorkStateUpdater::MarkAncestorTasksStarted"}},
    {"设计产品结构管理",
     "删除零部件...",
     "whether the part's design is stored; the parts linked below",
     {"work part deleted after another client stored its design"},
     {"DeleteWorkPartRows"},
     "TaskPartDlgTest"},
    {"增加设计零部件",
     "确定",
     "the work (not deleted, its manager's, not sent to review or finished); the parent part linked in the "
     "work; a new code linked nowhere; the replaced part as read",
     {"new design part stored after another client deleted its parent part",
      "new design part stored after another client sent the work to review",
      "new design part stored after another window stored the same code"},
     {"CDesignPartDlg::StorePart", "CStoredRowEdit::PrepareUpdate"},
     "StoredRowMergeTest (DesignPartBelowAPart)"},
    {"任务资源管理 (work task)",
     "删除",
     "the resource as listed",
     {"work resource replaced under its identifier meanwhile"},
     {"CTaskResourceDlg::DeleteWorkResource"},
     "TaskResourceDlgTest"},
    {"任务资源管理 (project task)",
     "删除",
     "the document as listed",
     {"project-task document replaced under its description meanwhile"},
     {"DeleteStoredDocumentRow"},
     "TaskResourceDlgTest"},
    {"任务资源管理",
     "存储... / 确定",
     "no document under the description; the work task",
     {"work resource stored after another client deleted the work"},
     {"CTaskResourceDlg::StoreWorkResource", "CTaskResourceDlg::StoreTaskDocument"},
     "TaskResourceDlgTest"},
    // Reviews.
    {"设计文档提交评审",
     "提交",
     "the document in work and its flow",
     {"design document submission",
      "design document submission after another client started a review step of it"},
     {"CDesignFileAuditSender::ChooseTemplateAndStart", "CDesignFileAuditSender::StartReview",
      "CDesignFileAuditSender::StartStep", "CDesignFileAuditSender::MarkWaitingForReview",
      "CDesignFileAuditSender::ReadReviewRowsLocked", "WriteUserNoticeRow", "NoticeCommand"}},
    {"工作文档评审结果",
     "更换负责人",
     "the step open",
     {"hand-over of a review step", "hand-over of a review step after another client handed it over"},
     {"CWorkDocAuditResultDlg::HandOverLocked"}},
    {"设计过程—协助评审任务管理",
     "重新启动",
     "the document under review; the task as listed",
     {"work document's assisting task restarted after the document was released meanwhile",
      "work document's assisting task restarted after it was deleted meanwhile"},
     {"CAssistAuditDlg::OnRestartTask", "CAssistAuditDlg::SendAssistNotice"}},
    {"设计过程—协助评审任务管理",
     "删除",
     "the task as listed",
     {"work document's assisting task deleted after it was handed to another reviewer meanwhile"},
     {"CAssistAuditDlg::OnDeleteTask", "CAssistAuditDlg::DeleteTaskMarkup"}},
    {"设计过程—协助评审任务管理 / 设计过程—协助评审任务",
     "增加... / 确定",
     "the step open; the task as read",
     {"work document's assisting task added after another window decided the step"},
     {"CAssistAuditDlg::AddTaskFor", "CAssistAuditDlg::ReadStepClosed", "CAssistAuditDlg::SendAssistNotice",
      "CStoredRowEdit::PrepareUpdate"},
     "AssistAuditDlgTest"},
    {"评审意见 (设计文档)",
     "确定 (通过 / 不通过 / 稍后)",
     "the step open and the reviewer's",
     {"work-document pass after the step was handed over meanwhile",
      "work-document fail after another window passed the step meanwhile",
      "work-document pass after another window failed the step meanwhile",
      "work-document decided later after another window passed the step meanwhile"},
     {"CAuditFlowEngine::StoreDecision", "CAuditFlowEngine::CheckStepUnderLock",
      "CAuditFlowEngine::LockDocument", "CAuditFlowEngine::StoreOpinionInTransaction",
      "CAuditFlowEngine::DriveAuditFlow", "CAuditFlowEngine::StartNextLevel",
      "CAuditFlowEngine::ReturnToEarlierStep", "CAuditFlowEngine::WriteReturnRecord",
      "CAuditFlowEngine::FinishAudit", "CAuditFlowEngine::WriteAuditLog", "CAuditFlowEngine::WriteNotice",
      "CECOAuditLevel::AdvanceFileLevel", "CECOAuditLevel::AdvanceOnServer",
      "CECOAuditLevel::RejectECOFiles", "CECOAuditLevel::ReleaseWaitingResults",
      "CECOAuditLevel::ResetWaitingAudits", "NoticeCommand"},
     "AuditConcurrencyTest"},
    {"评审意见 (项目任务)",
     "确定 (通过 / 不通过 / 稍后)",
     "the step open and the reviewer's; the task under review",
     {"project-task pass after the step was handed over meanwhile",
      "project-task fail after another window passed the step meanwhile",
      "project-task fail after the step was handed over meanwhile",
      "project-task decided later after another window decided the step meanwhile",
      "project-task decided later after another window passed the step meanwhile"},
     {"CProjectTaskDecision::StepIsStillOurs", "CProjectTaskDecision::LockTask",
      "CProjectTaskDecision::UpdateStepRow", "CProjectTaskDecision::SaveFileResults",
      "CProjectTaskDecision::OpenNextLevel", "CProjectTaskDecision::FinishTask",
      "CProjectTaskDecision::WriteTaskLog", "CProjectTaskDecision::SaveDecideLater",
      "CProjectTaskAuditDlg::UploadOpinion", "CProjectTaskAuditDlg::PlaceOpinion",
      "CProjectTaskAuditDlg::FinishOpinion", "CProjectTaskAuditDlg::EnterAuditFolder",
      "CFileStoreTransaction::Journal", "CFileStoreTransaction::Stage", "CFileStoreTransaction::Place",
      "CFileStoreTransaction::ForgetJournal", "CFileStoreTransaction::TakeBack",
      "CFileStoreTransaction::TakeBackAfterUnsureMoveAside", "RemoveStagedOpinionsOfEndedRuns", "Removed",
      "WriteUserNoticeRow"},
     "AuditConcurrencyTest"},
    {"评审意见 (项目任务)",
     "取消 / 保存审查文档结果",
     "the task under review",
     {"project task review closed with its document results"},
     {"CProjectTaskDecision::SaveFileResults"}},
    {"评审意见 (项目任务)",
     "附加红线",
     "the step open and the reviewer's; the files it names",
     {"project-task redline attached after the step was handed over meanwhile"},
     {"CProjectTaskAuditDlg::OnAttachRedline", "CProjectTaskAuditDlg::RecordRedlineFile",
      "CProjectTaskAuditDlg::EnterAuditFolder", "CFileStoreTransaction::Journal",
      "CFileStoreTransaction::Stage", "CFileStoreTransaction::Place", "CFileStoreTransaction::ForgetJournal",
      "CFileStoreTransaction::TakeBack", "CFileStoreTransaction::TakeBackAfterUnsureMoveAside",
      "RemoveStagedOpinionsOfEndedRuns", "Removed"},
     "ProjectTaskAuditTest"},
    {"设计文档评审意见",
     "确定 (通过 / 不通过 / 稍后)",
     "the step open and the reviewer's",
     {"design document passed in its review window after another window passed the step"},
     {"CAuditFlowEngine::StoreDecision", "CAuditFlowEngine::CheckStepUnderLock"},
     "AuditConcurrencyTest (LastStepDesignDocDialog, MiddleStepDesignDocDialog)"},
    {"评审意见 / 设计文档评审意见 (an assisting task)",
     "确定",
     "the assisting task there; its step open",
     {"assisting decision after another window of the reviewer decided the task"},
     {"CAuditFlowEngine::StoreAssistInTransaction", "CAuditFlowEngine::CheckStepUnderLock"},
     "AuditConcurrencyTest (AssistingReviewers, AssistingTasksDeletedWhileDecided)"},
    {"设计文档评审意见",
     "红线批注 (store)",
     "the step open and the reviewer's; the markup as read",
     {"redline markup stored after the step was handed over meanwhile",
      "redline markup stored after another window passed the step meanwhile"},
     {"CDesignMarkupStore::WriteRows", "CDesignMarkupStore::InsertStatement",
      "CDesignMarkupStore::DeleteMarkupById"},
     "AuditConcurrencyTest"},
    // The automatic signing once a decision passed a step: the document fetched, signed and stored
    // back over the document as stored then.
    {"评审意见 / 设计文档评审意见",
     "确定 (通过, with automatic signing of a Word document or a report)",
     "the document's row and content as fetched; a change task's modification notice unpublished, there "
     "as read",
     {"Word document signed after another reviewer signed it meanwhile",
      "change task's report signed after another client published its notice"},
     {"StoreSigned", "StageSignedCopy", "StoreRows", "FileChangeOrderSheet",
      "CFileStoreTransaction::Journal", "CFileStoreTransaction::Stage", "CFileStoreTransaction::Place",
      "CFileStoreTransaction::ForgetJournal", "CFileStoreTransaction::TakeBack",
      "RemoveStagedOpinionsOfEndedRuns"},
     "ReviewSignerTest"},
    // Marks of presence: written whatever is stored, and nothing is decided by them (a decision
    // reads its step again under the document's lock).
    {"设计文档评审意见 / 评审意见 (项目任务) / 协助评审",
     "(opening, closing) the step's Working mark",
     "whether another window marks the step (said to the person, nothing decided by it)",
     {},
     {"CDesignDocAuditDlg::TakeHold", "CDesignDocAuditDlg::ReleaseHold",
      "CProjectTaskAuditDlg::LoadStepRecord", "CProjectTaskAuditDlg::PostNcDestroy",
      "CAuditFlowEngine::MarkAssistWorking", "CAuditFlowEngine::ClearWorking", "JournalInsert",
      "CStepHoldJournal::Release"},
     "DesignDocAuditDlgTest"},
    // Writes the chosen flow to the task only where it is opened to (the task execution view),
    // and that view opens it read-only, 确定 disabled: no person reaches the write.
    {"任务评审流程图", "确定 (written to the task)", "the template's path, read with the write", {},
     {"CTaskAuditFlowDlg::OnOK"},
     "TaskAuditFlowDlgTest"},
    // By its key, a sequence number no other markup ever takes.
    {"设计文档评审意见", "(opening) a stored markup that cannot be shown is deleted", nullptr, {},
     {"CDesignMarkupStore::DeleteStoredMarkup"}},
    // Folders of the file store made where missing when a session starts: a folder made twice is
    // the same folder.
    {"(every road that connects to the file server)", "(connecting) the store's folders", nullptr, {},
     {"CVqConnectHolder::OpenFtpConnection"}},
    // What a run ended at any moment left of its file stores and its held steps, put right by the
    // next run of any client: under the journal row's own lock, read again there.
    {"(every entry call that opens the file server)",
     "(opening) pending file stores of ended runs completed or undone, their held steps given back",
     "the journal row as read again under its lock; a file another client stored under the name since",
     {},
     {"FinishUnderLock", "FinishPendingStore", "GiveBackHeldStep", "RemoveFolderTree", "Removed"},
     "WindowCallTest (every end at every command of a store, after the next run)"},
};

// Each road in each dialect, with the other client's write while the person is asked, and where
// the road has it at the moment between its re-check and its write: (the database type, the
// road's index in kRoads, the moment: 0 while asked, 1 at the re-check).
class AnsweredWriteRoadsTest : public ::testing::TestWithParam<std::tuple<int, int, int>> {
protected:
    void TearDown() override {
        SetAfterRecheckHook(nullptr);
        SetWhileSigningHook(nullptr);
        vq::RegisterOutsideObject(vq::kWordSignServer, {});
        g_meanwhile = nullptr;
        g_decisionStored = false;
        g_ownFile.Empty();
        theApp.m_nUseChangeTask = 0;
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        theApp.m_strUserName.Empty();
    }
};

} // namespace

TEST_P(AnsweredWriteRoadsTest, WhatAnotherClientWritesWhileAskedStopsTheAnsweredWrite) {
    const auto [databaseType, index, moment] = GetParam();
    const Road& road = kRoads[index];
    SCOPED_TRACE(road.name);
    const bool atRecheck = moment == 1;
    Ws ws(databaseType);
    theApp.m_pConnPDM = ws.Connect();
    theApp.m_nDatabaseType = databaseType;
    theApp.m_nAdoCloseMode = 1;
    theApp.m_strLoginUser = "zhangsan";
    theApp.m_strUserName = "张三";
    ws.WriteSetting("公共管理功能", "当前登陆用户帐号", "zhangsan");
    road.setUp(ws);
    // At the re-check the write is tried once, by a client that waits for no lock of ours; it goes
    // in only where it makes a row that comes, on a server.
    const bool goesIn = atRecheck && road.atRecheck.comes && Ws::OnPostgreSQL();
    const bool cameFirst = goesIn && road.atRecheck.cameAfter;
    std::optional<bool> wentIn;
    if (atRecheck)
        SetAfterRecheckHook([&] {
            SetAfterRecheckHook(nullptr);
            wentIn = ws.WritesAtOnce(road.atRecheck.write);
        });
    const std::function<void()> write = [&] {
        if (!atRecheck)
            road.write(ws);
    };
    const bool refused = !atRecheck || (goesIn && !cameFirst);
    const char* refusal = atRecheck && road.atRecheck.cameRefusal ? road.atRecheck.cameRefusal : road.refusal;
    vq::ScriptedUser user;
    if (!refused)
        road.atRecheck.script(user);
    else if (atRecheck && road.atRecheck.cameScript)
        road.atRecheck.cameScript(user);
    else
        road.script(user, write);
    {
        vqtest::MessageBoxRecorder boxes;
        boxes.PassOnUnexpected(); // the person's script answers the question and closes the road
        if (road.question && !atRecheck)
            boxes.WhenShown(road.question, write);
        if (refused && refusal)
            boxes.Expect(refusal);
        road.open();
        const std::vector<CString> texts = boxes.Texts();
        auto answered = texts.begin();
        if (road.question) {
            answered = std::find_if(texts.begin(), texts.end(),
                                    [&](const CString& text) { return text.Find(road.question) >= 0; });
            ASSERT_NE(answered, texts.end());
            ++answered;
        }
        // After the answer the road says one thing of its own: what changed. Boxes the person's
        // script answers while closing the road are not the road's saying.
        const auto answeredByScript = [&user](const CString& text) {
            return std::any_of(user.Log().begin(), user.Log().end(),
                               [&](const CString& line) { return line.Find(text) >= 0; });
        };
        EXPECT_EQ(std::count_if(answered, texts.end(),
                                [&](const CString& text) { return !answeredByScript(text); }),
                  refused && refusal ? 1 : 0)
            << "boxes after the answer";
    }
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    if (atRecheck) {
        // The road went through the guard's re-check, and its locks kept the other client out of
        // what it re-read.
        ASSERT_TRUE(wentIn.has_value()) << "the road wrote without its re-check under its locks";
        EXPECT_EQ(*wentIn, goesIn);
    }
    EXPECT_EQ(ws.QueryText(road.check), refused     ? road.expected
                                        : cameFirst ? road.atRecheck.cameAfter
                                                    : road.atRecheck.done);
    theApp.m_pConnPDM = nullptr;
}

namespace {

// A function of the product's code that writes: statements that insert, update or delete rows,
// and calls that store, rename or remove a file or a folder on the server, directly or through a
// file-store transaction (its stage, its placing, its completion).
struct WriteSite {
    std::string file;
    int writes = 0;
    bool readsFirst = false; // a statement that reads comes before its first write
};

// The code of a source file as pieces of code and string literals, comments left out; literals
// side by side are one text ("UPDATE X " "SET ...").
struct SourcePiece {
    bool literal;
    std::string text;
};

std::vector<SourcePiece> SplitLiterals(const std::string& src) {
    std::vector<SourcePiece> pieces;
    std::string code;
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(" \t\r\n") == std::string::npos;
    };
    for (std::size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            i = std::min(src.find('\n', i), src.size());
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? src.size() : end + 2;
            code += ' ';
        } else if (src[i] == '"' ||
                   (src[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(src[i - 1]))))) {
            const char quote = src[i];
            std::string text;
            for (++i; i < src.size() && src[i] != quote; ++i) {
                if (src[i] == '\\' && i + 1 < src.size())
                    text += src[i++];
                text += src[i];
            }
            ++i;
            if (quote == '\'') {
                code += "' '";
            } else if (!pieces.empty() && pieces.back().literal && blank(code)) {
                pieces.back().text += text;
                code.clear();
            } else {
                pieces.push_back({false, std::move(code)});
                code.clear();
                pieces.push_back({true, std::move(text)});
            }
        } else {
            code += src[i++];
        }
    }
    pieces.push_back({false, std::move(code)});
    return pieces;
}

// The name a brace opens, from the text before it: a namespace, a class, a function (its name,
// with the class it stands in), or a block or initializer of no name.
struct Scope {
    enum Kind { Namespace, Class, Function, Block } kind;
    std::string name;
};

Scope ScopeOpenedBy(const std::string& head, const std::vector<Scope>& outer) {
    static const std::regex kNamespace(R"(^\s*(inline\s+)?namespace\b|^\s*extern\s*' '\s*$|^\s*extern\s*$)");
    static const std::regex kClass(R"(\b(class|struct|union|enum)\s+(class\s+|struct\s+)?(\w+))");
    static const std::regex kFunctionName(R"(([\w:~]+)\s*$)");
    const std::string beforeParams = head.substr(0, head.find('('));
    std::smatch match;
    if (std::regex_search(head, kNamespace))
        return {Scope::Namespace, {}};
    if (std::regex_search(beforeParams, match, kClass))
        return {Scope::Class, match[3]};
    // A table or a lambda of namespace scope is named after its variable.
    static const std::regex kVariable(R"((\w+)\s*(\[\s*\])?\s*=)");
    if (std::regex_search(beforeParams, match, kVariable))
        return {Scope::Function, match[1]};
    if (head.find('(') == std::string::npos)
        return {Scope::Block, {}};
    if (!std::regex_search(beforeParams, match, kFunctionName))
        return {Scope::Block, {}};
    std::string name = match[1];
    for (auto scope = outer.rbegin(); scope != outer.rend(); ++scope)
        if (scope->kind == Scope::Class && name.find("::") == std::string::npos) {
            name = scope->name + "::" + name;
            break;
        }
    return {Scope::Function, name};
}

// What a statement text does, from its words: writes (INSERT INTO, UPDATE <table> SET, a text that
// begins with UPDATE, DELETE FROM, REPLACE INTO) or reads (SELECT).
struct StatementWords {
    bool writes = false;
    bool reads = false;
};

StatementWords WordsOfStatement(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    StatementWords what;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string next = i + 1 < words.size() ? words[i + 1] : "";
        what.reads |= words[i] == "SELECT";
        what.writes |= (words[i] == "INSERT" && next == "INTO") || (words[i] == "DELETE" && next == "FROM") ||
                       (words[i] == "REPLACE" && next == "INTO") ||
                       (words[i] == "UPDATE" && (i == 0 || (i + 2 < words.size() && words[i + 2] == "SET")));
    }
    return what;
}

// Adds the write sites of one source file, by the function they stand in (a lambda's site is its
// function's).
void ScanWriteSites(const std::filesystem::path& file, const std::string& relative,
                    std::map<std::string, WriteSite>& sites) {
    static const std::regex kFileCall(
        R"([Ff]tp\w*\s*->\s*(PutFile|PutNewFile|Rename|Remove|CreateDirectory|RemoveDirectory)\s*\(|)"
        R"(\b(PutVQPDMFileToFTP|DeleteVQPDMFileInFTP|PushFileToDB|PushBytesToDB)\s*\(|)"
        R"(\b(\w*[Ss]tore|file)\s*(->|\.)\s*(Stage|Place|Complete)\s*\()");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string src = text.str();
    std::vector<Scope> scopes;
    std::string head;
    std::map<std::string, bool> readSeen;
    const auto function = [&scopes]() -> const std::string* {
        for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
            if (scope->kind == Scope::Function)
                return &scope->name;
        return nullptr;
    };
    const auto note = [&](bool writes, bool reads) {
        const std::string* name = function();
        if (!name)
            return;
        if (writes) {
            WriteSite& site = sites[*name];
            if (site.writes++ == 0) {
                site.file = relative;
                site.readsFirst = readSeen[*name];
            }
        } else if (reads) {
            readSeen[*name] = true;
        }
    };
    for (const SourcePiece& piece : SplitLiterals(src)) {
        if (piece.literal) {
            const StatementWords what = WordsOfStatement(piece.text);
            note(what.writes, what.reads);
            head += "\"\"";
            continue;
        }
        for (const char c : piece.text) {
            if (c == '{') {
                scopes.push_back(function() ? Scope{Scope::Block, {}} : ScopeOpenedBy(head, scopes));
            } else if (c == '}' && !scopes.empty()) {
                scopes.pop_back();
            }
            if ((c == '{' || c == '}' || c == ';') &&
                (head.find("tp") != std::string::npos || head.find("TP") != std::string::npos ||
                 head.find("Push") != std::string::npos || head.find("Stage") != std::string::npos ||
                 head.find("Place") != std::string::npos || head.find("Complete") != std::string::npos)) {
                for (auto call = std::sregex_iterator(head.begin(), head.end(), kFileCall);
                     call != std::sregex_iterator(); ++call)
                    note(true, false);
            }
            if (c == '{' || c == '}' || c == ';') {
                head.clear();
            } else {
                head += c;
            }
        }
    }
}

// Every write site of the product's code, its platform layer left out (the layer runs the
// statements the code gives it).
std::map<std::string, WriteSite> WriteSitesOfTheCode() {
    std::map<std::string, WriteSite> sites;
    const std::filesystem::path root(VQ_SOURCE_DIR);
    for (const char* folder :
         {"changeorders", "controls", "core", "host", "mail", "parts", "projects", "review", "teamwork"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                ScanWriteSites(entry.path(), std::filesystem::relative(entry.path(), root).string(), sites);
        }
    return sites;
}

// Whether a road's dependency names a state (open, finished, formal, not started, in someone's
// hands, under review) or whether a row is there (a parent, a key taken, a row below), rather
// than only the columns of a row as read.
bool DependsOnStateOrExistence(const char* dependsOn) {
    if (!dependsOn)
        return false;
    const std::string text = dependsOn;
    // What the database's unique key keeps at the write itself is read by no window before it
    // (several client processes reserve at once in their own test).
    if (text.find("(the unique key)") != std::string::npos)
        return false;
    for (const char* word : {"state", "open", "hands", "under review", "not started", "finished", "formal",
                             "waiting", "there", "no ", "not taken", "where it stood", "linked", "in the group",
                             "unpublished", "in work", "free", "without", "deleted"})
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

// A road's test is named after the road, its words joined in capitals, and the moment:
// "SqlServer_WorkTaskDeletion", "Oracle_ChangeLabelAddedAfter..._AtTheRecheck".
std::string RoadTestName(const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
    std::string name = std::get<0>(info.param) == 2 ? "Oracle_" : "SqlServer_";
    bool capital = true;
    for (const char* c = kRoads[std::get<1>(info.param)].name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            capital = false;
        } else if (*c != '\'') {
            capital = true;
        }
    }
    return name + (std::get<2>(info.param) == 1 ? "_AtTheRecheck" : "");
}

// Every road in both dialects while asked, and at the re-check where it has that moment.
std::vector<std::tuple<int, int, int>> RoadParams() {
    std::vector<std::tuple<int, int, int>> params;
    for (int type : {0, 2})
        for (int road = 0; road < static_cast<int>(std::size(kRoads)); ++road)
            for (int moment = 0; moment < (kRoads[road].atRecheck.write ? 2 : 1); ++moment)
                params.emplace_back(type, road, moment);
    return params;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Dialects, AnsweredWriteRoadsTest, ::testing::ValuesIn(RoadParams()), RoadTestName);

// The inventory leaves no road out and names each conflict once: every road that depends on what
// the window read meets a conflicting write here or in the table it names, and every row of
// kRoads belongs to one road.
TEST(WriteRoadInventoryTest, EveryRoadMeetsAConflictingWriteAndEveryConflictIsARoads) {
    std::map<std::string, int> claimed;
    for (const WriteRoad& road : kInventory) {
        SCOPED_TRACE(std::string(road.dialog) + " " + road.command);
        EXPECT_TRUE(!road.dependsOn || !road.conflicts.empty() || road.elsewhere);
        // A state or a row there or not is what another client's write changes at any moment:
        // such a road meets it here, in both dialects and at its re-check, not only elsewhere.
        if (DependsOnStateOrExistence(road.dependsOn)) {
            EXPECT_FALSE(road.conflicts.empty()) << road.dependsOn;
        }
        for (const char* conflict : road.conflicts)
            ++claimed[conflict];
    }
    for (const Road& road : kRoads)
        EXPECT_EQ(claimed[road.name], 1) << road.name;
    EXPECT_EQ(claimed.size(), std::size(kRoads)) << "a conflict names no row of kRoads";
}

// The inventory follows from the code: every function whose statements write rows or whose calls
// change files on the server belongs to a road, every function a road names writes, and a road
// whose functions read before they write says what its write depends on.
TEST(WriteRoadInventoryTest, EveryWriteOfTheCodeBelongsToARoad) {
    const std::map<std::string, WriteSite> sites = WriteSitesOfTheCode();
    std::map<std::string, int> named;
    for (const WriteRoad& road : kInventory) {
        SCOPED_TRACE(std::string(road.dialog) + " " + road.command);
        EXPECT_FALSE(road.sites.empty());
        for (const char* name : road.sites) {
            ++named[name];
            const auto site = sites.find(name);
            if (site == sites.end()) {
                ADD_FAILURE() << name << " writes nothing";
                continue;
            }
            if (!road.dependsOn) {
                EXPECT_FALSE(site->second.readsFirst) << name << " reads before it writes";
            }
        }
    }
    for (const auto& [name, site] : sites)
        EXPECT_GT(named[name], 0) << site.file << ": " << name << " (" << site.writes << " writes"
                                  << (site.readsFirst ? ", reads first" : "") << ") belongs to no road";
}

} // namespace answered_write_roads_test
} // namespace
