// The design project management: the list and its filters, adding a project with its first work
// task, the refusals of deletion, the rights to change, and the entry function.
#include "projects/DesignProjectManageDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/Time.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "projects/DesignProjectManageIds.h"
#include "projects/ProjectTaskItemIds.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/MessageServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace design_project_manage_dlg_test {

using namespace projects::manage_ids;

namespace {

// Reads the project list's cell texts for one column, top row first, so a test can compare the
// whole visible column at once; it expects kProjectList to be a CListCtrl and yields an empty
// vector for an empty list.
std::vector<std::string> Column(CDialog& d, int column) {
    auto* list = dynamic_cast<CListCtrl*>(d.GetDlgItem(kProjectList));
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out.push_back(list->GetItemText(i, column).str());
    return out;
}

// Compares against FALSE rather than TRUE, so any nonzero BOOL from IsWindowEnabled counts as
// enabled.
bool Enabled(CDialog& d, int id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Each test runs once per database dialect listed by DbWorkspace::Types(); GetParam() is that
// dialect and sets both the workspace and theApp.m_nDatabaseType.
class DesignProjectManageTest : public ::testing::TestWithParam<int> {
protected:
    // Seeds six ProjectManage rows: A1 and A2, where only A2 has a task (A2-01, whose path starts
    // with A2's name "AB"); A3, a simple project ('S'); A4, already started; and B1, managed by
    // lisi and archived. A2's TaskAssigner is lisi and the others' is their manager, which the
    // rights tests rely on.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // Logging in before the rows are written makes zhangsan the current user the dialog
        // filters on from its first load.
        Login("zhangsan");
        ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三'), ('lisi', '李四'),"
                   "('admin', '系统管理员')");
        ws.Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
                   "WorkState, TaskType, TaskAssigner) VALUES "
                   "('A1', 'A_', '项目管理', 'zhangsan', '2026-01-01 08:00', '未开始', 'V', 'zhangsan'),"
                   "('A2', 'AB', '项目管理', 'zhangsan', '2026-01-02 08:00', '未开始', 'V', 'lisi'),"
                   "('A2-01', '任务', 'AB\\', 'zhangsan', '2026-01-02 08:00', '未开始', 'V', 'lisi'),"
                   "('A3', '简单', '项目管理', 'zhangsan', '2026-01-03 08:00', '未开始', 'S', 'zhangsan'),"
                   "('A4', '进行', '项目管理', 'zhangsan', '2026-01-04 08:00', '正进行中', 'V', 'zhangsan'),"
                   "('B1', '已归档项目', '项目管理', 'lisi', '2026-01-05 08:00', '已归档', 'V', 'lisi')");
        // A work task hanging below A3 is what makes the simple project A3 count as subdivided,
        // which the deletion test expects to be refused.
        ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('A3', 'A3', 'A3#001')");
    }
    // theApp is shared by all tests, so the connection and dialect are reset here; otherwise the
    // next test could start with this test's connection.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
    }
    // Writes the account both to the stored setting and to theApp.m_strLoginUser, so either source
    // the dialog reads names the same user.
    void Login(const CString& account) {
        ws.WriteSetting("公共管理功能", "当前登陆用户帐号", account);
        theApp.m_strLoginUser = account;
    }

    // Initialised from GetParam() as a member, so the workspace exists before SetUp calls Connect
    // on it.
    vqtest::DbWorkspace ws{GetParam()};
};

} // namespace

// The default view shows zhangsan's projects that are not archived: A1 to A4, but not B1 (lisi's,
// archived) and not the task A2-01. State entry 2 keeps only A4. With the manager cleared, entry 7
// still leaves out the archived B1, while entry 0 shows all five projects. Two clicks on the
// number header put B1 first, which is descending order.
TEST_P(DesignProjectManageTest, FiltersByManagerAndState) {
    CDesignProjectManageDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计项目管理")
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"A1", "A2", "A3", "A4"}));
            EXPECT_TRUE(Enabled(d, kModifyProject));
        })
        .Select(kStateList, 2)
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"A4"})); })
        .Set(kManagerEdit, "")
        .Select(kStateList, 7)
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"A1", "A2", "A3", "A4"})); })
        .Select(kStateList, 0)
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, 4).size(), 5u); })
        .Column(kProjectList, 0)
        .Column(kProjectList, 0)
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, 0).front(), "B1"); })
        .Click(IDCANCEL);
    // The script is queued first and DoModal plays it; a step that never matches makes Succeeded()
    // false and Error() say why.
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Filtering and sorting are not changes: Changed stays 0 unless a project is added or deleted.
    EXPECT_EQ(dlg.Changed, 0);
}

// Each refusal is reached in turn: A4 has started, A2 has a task below it, and A3 has a work task.
// A1, named "A_", is not matched to A2's task path "AB\", so it gets the confirmation. The first
// No keeps A1; the second click, answered Yes, deletes it.
TEST_P(DesignProjectManageTest, DeletionIsRefusedForStartedProjectsAndProjectsWithTasksOrWorks) {
    Login("lisi");
    // lisi becomes the assigner of every row, so the creator-or-admin check passes and the later
    // checks are what refuse. lisi's default filter would not show zhangsan's projects, hence the
    // manager edit and the refresh.
    ws.Execute("UPDATE ProjectManage SET TaskAssigner='lisi'");
    CDesignProjectManageDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计项目管理")
        .Set(kManagerEdit, "zhangsan")
        .Click(kRefresh)
        .Select(kProjectList, "A4")
        .Click(kDeleteProject)
        .Message("指定设计项目已开始，不能删除...", IDOK)
        .Select(kProjectList, "A2")
        .Click(kDeleteProject)
        .Message("选定的设计项目已分配工作，不能直接删除...", IDOK)
        .Select(kProjectList, "A3")
        .Click(kDeleteProject)
        .Message("选定的简单项目已经进行任务细分, 不能直接删除...", IDOK)
        // "A_" is not taken for a prefix of the tasks of "AB".
        .Select(kProjectList, "A1")
        .Click(kDeleteProject)
        .Message("是否要删除选中的设计项目?", IDNO)
        .Click(kDeleteProject)
        .Message("是否要删除选中的设计项目?", IDYES)
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"A2", "A3", "A4"})); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Deleting one project sets Changed to 1; five of the six seeded rows remain, and A2-01 is
    // among them.
    EXPECT_EQ(dlg.Changed, 1);
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ProjectManage WHERE ProjectNo='A1'"), "0");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ProjectManage"), "5");
}

// What another client stores while "是否要删除选中的设计项目?" is open is judged after the answer on
// the stored rows: a task below the project, a first work task, a start, the project gone. Yes
// then deletes nothing and the refusal says what changed; the row stays in the list.
TEST_P(DesignProjectManageTest, WhatAnotherClientStoresWhileAskedRefusesTheDeletion) {
    // what labels the trace; write is the SQL another client runs while the confirmation is open;
    // refusal is the box text expected once Yes is answered.
    struct Change {
        const char* what;
        const char* write;
        const char* refusal;
    };
    const Change changes[] = {
        {"a task",
         "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('A1-01', "
         "'任务', "
         "'A_\\', '未开始')",
         "选定的设计项目已分配工作，不能直接删除..."},
        {"a work task", "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('A1', 'A1', 'A1#001')",
         "选定的简单项目已经进行任务细分, 不能直接删除..."},
        {"a document of the project",
         "INSERT INTO TaskDocuments (ProjectNo, DocumentType, FileName) VALUES ('A1', '说明', 'a.doc')",
         "选定的设计项目已有文档，不能直接删除..."},
        {"started", "UPDATE ProjectManage SET WorkState='正进行中' WHERE ProjectNo='A1'",
         "指定设计项目已开始，不能删除..."},
        {"renamed", "UPDATE ProjectManage SET ProjectName='A_改' WHERE ProjectNo='A1'",
         "选定的设计项目已不存在，或其编号不能从数据库中确切读出，不能删除..."}};
    // Each change gets a fresh dialog on the seeded rows; the cleanup at the end of the loop body
    // undoes the change before the next one.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        CDesignProjectManageDlg dlg;
        vq::ScriptedUser user;
        user.Dialog("设计项目管理")
            .Select(kProjectList, "A1")
            .Click(kDeleteProject)
            .Message("是否要删除选中的设计项目?", IDYES)
            .Do([](CDialog& d) { EXPECT_EQ(Column(d, 0).front(), "A1"); })
            .Click(IDCANCEL);
        // The recorder runs the write when the confirmation appears, so the change lands after the
        // list was read and before Yes is handled. The refusal box is matched by the recorder, not
        // by the script.
        vqtest::MessageBoxRecorder boxes;
        boxes.WhenShown("是否要删除选中的设计项目?", [&] { ws.Execute(change.write); });
        boxes.Expect(change.refusal);
        dlg.DoModal();
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        EXPECT_EQ(dlg.Changed, 0);
        // Yes deleted nothing: A1 is still stored, and Changed stays 0.
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ProjectManage WHERE ProjectNo='A1'"), "1");
        // Undoes all five changes at once; the statements that do not apply to this iteration
        // match no row, so the next change starts from the seeded A1.
        ws.Execute("DELETE FROM ProjectManage WHERE ProjectNo='A1-01'; DELETE FROM TeamWorkManage WHERE "
                   "WorkID='A1#001'; DELETE FROM TaskDocuments WHERE ProjectNo='A1'; UPDATE ProjectManage SET WorkState='未开始', ProjectName='A_' WHERE "
                   "ProjectNo='A1'");
    }
}

// Another client stored a project under "A1 ", which the list reads as "A1", the number of
// project "A_": deleting it deletes neither.
TEST_P(DesignProjectManageTest, AProjectWhoseNumberReadsAsAnothersIsNotDeleted) {
    // The trailing space is kept by the database, so two distinct rows exist whose numbers the
    // list shows alike.
    ws.Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
               "WorkState, TaskType, TaskAssigner) VALUES ('A1 ', '另一项目', '项目管理', 'zhangsan', "
               "'2026-01-06 08:00', '未开始', 'V', 'zhangsan')");
    CDesignProjectManageDlg dlg;
    vq::ScriptedUser user;
    // The row is picked by index 1 rather than by the text "A1", which would be ambiguous; its
    // name "另一项目" confirms which row it is.
    user.Dialog("设计项目管理")
        .Do([](CDialog& d) { EXPECT_EQ(Column(d, 1)[1], "另一项目"); })
        .Select(kProjectList, 1)
        .Click(kDeleteProject)
        .Message("选定的设计项目已不存在，或其编号不能从数据库中确切读出，不能删除...", IDOK)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Both A1 and "A1 " survive the refused deletion.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ProjectManage WHERE ProjectNo IN ('A1', 'A1 ')"), "2");
}

// Projects whose names differ from another's only in case or width, stored by another client: a
// project without tasks is deleted beside its twin that has one, and the twin's rows stay; the
// twin is refused for its own task.
TEST_P(DesignProjectManageTest, AProjectWithoutTasksIsDeletedBesideItsCaseTwinWithTasks) {
    // Each pair differs only in letter case or in full versus half width, across Latin, Cyrillic
    // and Greek (the Greek capital carries an accent).
    const std::pair<const char*, const char*> twins[] = {{"Pump", "PUMP"},         {"pump", "Pump"},
                                                         {"Ｐｕｍｐ", "ＰＵＭＰ"}, {"Pump", "Ｐｕｍｐ"},
                                                         {"Насос", "НАСОС"},       {"Αντλία", "ΑΝΤΛΊΑ"}};
    // C2's task C2-01 sits below C2 by its path, which holds the twin name; C1's name differs from
    // it only in case or width, so the task must not be counted against C1.
    for (const auto& [name, twin] : twins) {
        SCOPED_TRACE(std::string(name) + " beside " + twin);
        // Removes the C rows of the previous pair; the seeded rows have no C numbers.
        ws.Execute("DELETE FROM ProjectManage WHERE ProjectNo LIKE 'C%'");
        ws.Execute(CString("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, "
                           "CreatedTime, WorkState, TaskType, TaskAssigner) VALUES "
                           "('C1', '") +
                   name +
                   "', '项目管理', 'zhangsan', '2026-02-01 08:00', '未开始', 'V', "
                   "'zhangsan'), ('C2', '" +
                   twin +
                   "', '项目管理', 'zhangsan', '2026-02-02 08:00', '未开始', 'V', "
                   "'zhangsan'), ('C2-01', '任务', '" +
                   twin +
                   "\\', 'zhangsan', '2026-02-02 08:00', '未开始', "
                   "'V', 'zhangsan')");
        CDesignProjectManageDlg dlg;
        vq::ScriptedUser user;
        user.Dialog("设计项目管理")
            .Select(kProjectList, "C2")
            .Click(kDeleteProject)
            .Message("选定的设计项目已分配工作，不能直接删除...", IDOK)
            .Select(kProjectList, "C1")
            .Click(kDeleteProject)
            .Message("是否要删除选中的设计项目?", IDYES)
            .Click(IDCANCEL);
        dlg.DoModal();
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        // Only C2 and its task C2-01 remain.
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ProjectManage WHERE ProjectNo LIKE 'C%'"), "2");
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM ProjectManage WHERE ProjectNo='C1'"), "0");
    }
}

// zhangsan is logged in but A2's assigner is lisi, so deleting is refused. A double click still
// opens the properties after a notice, with OK disabled.
TEST_P(DesignProjectManageTest, OnlyTheCreatorOrAdminChangesAProject) {
    CDesignProjectManageDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计项目管理")
        .Select(kProjectList, "A2")
        .Click(kDeleteProject)
        .Message("只有项目创建者或系统管理员能删除选定项目...", IDOK)
        .DoubleClick(kProjectList, "A2")
        .Message("只有项目创建者或系统管理员能修改属性...", IDOK)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDCANCEL)
        .Dialog("设计项目管理")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Points the message configuration at a local test server so the notices can be read back. The
// project list is emptied first, so Modify and Delete start disabled.
TEST_P(DesignProjectManageTest, AddingASimpleProjectStoresItsRowLogFirstWorkTaskAndTellsTheManager) {
    vqtest::MessageServer server;
    ws.WriteSetting("消息配置", "服务器名称", server.ServerName());
    ws.WriteSetting("消息配置", "自动连接消息服务器", "1");
    // A date 30 days ahead, in the dialog's date format, so the planned end is never earlier than
    // today.
    const CString end = (CTime::GetCurrentTime() + CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d");
    ws.Execute("DELETE FROM ProjectManage");
    CDesignProjectManageDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计项目管理")
        .Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, kModifyProject)); })
        .Click(kRefresh)
        .Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, kDeleteProject)); })
        .Click(kAddProject)
        .Dialog("项目/任务项属性")
        .Set(projects::item_ids::kNumber, "N_1")
        .Set(projects::item_ids::kName, "新减速机")
        .Set(projects::item_ids::kEndDate, end)
        .Check(projects::item_ids::kSimpleProject, 1)
        .Check(projects::item_ids::kCreateWorkTask, 1)
        .Click(IDOK)
        .Dialog("设计项目管理")
        .Do([](CDialog& d) {
            EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"N_1"}));
            EXPECT_EQ(Column(d, 4), (std::vector<std::string>{"未开始"}));
            EXPECT_TRUE(Enabled(d, kModifyProject));
            EXPECT_TRUE(Enabled(d, kDeleteProject));
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.Changed, 1);
    EXPECT_EQ(ws.QueryText("SELECT TaskType FROM ProjectManage WHERE ProjectNo='N_1' AND ProjectPath='项目管理' "
                           "AND WorkState='未开始' AND TaskAssigner='zhangsan'"),
              "S");
    EXPECT_EQ(ws.QueryText("SELECT WorkType FROM TaskLogInformation WHERE ProjectNo='N_1'"), "分配任务");
    EXPECT_EQ(ws.QueryText("SELECT WorkID FROM TeamWorkManage WHERE TaskNo='N_1' AND UpWorkID='N_1' AND "
                           "WorkState='待确认' AND Manager='zhangsan'"),
              "N_1#001");
    EXPECT_EQ(ws.QueryText("SELECT LogPrompt FROM TeamWorkLog WHERE LogID='N_1#001'"),
              "给zhangsan分配新工作：N_1[N_1#001]");
    // The dialog's notice is a row and a message; the work task's notice is a message only.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM MessageManage"), "1");
    // Waits for both message sessions to close; asserting here keeps sessions[1] from being read
    // when fewer sessions arrived.
    ASSERT_TRUE(server.WaitForClosedSessions(2));
    const auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    // The second session carries the single notice about the first work task N_1#001 given to
    // zhangsan.
    ASSERT_EQ(sessions[1].notices.size(), 1u);
    EXPECT_EQ(sessions[1].notices[0].second, "辛苦了，张三[zhangsan]给您分配了工作组工作任务：N_1[N_1#001]...");
}

TEST_P(DesignProjectManageTest, AddDisabledKeepsTheButtonsOffButDoubleClickStillOpensOrAsksForARow) {
    CDesignProjectManageDlg dlg;
    // Set before DoModal so the dialog starts with its buttons disabled.
    dlg.AddDisabled = 1;
    vq::ScriptedUser user;
    user.Dialog("设计项目管理")
        .Do([](CDialog& d) {
            // With AddDisabled set, all three buttons stay off even though rows are listed.
            EXPECT_FALSE(Enabled(d, kAddProject));
            EXPECT_FALSE(Enabled(d, kModifyProject));
            EXPECT_FALSE(Enabled(d, kDeleteProject));
            // A double click below the rows leaves no row selected.
            dynamic_cast<CListCtrl*>(d.GetDlgItem(kProjectList))->UserDoubleClick(-1);
        })
        .Message("请选择指定的设计项目项...", IDOK)
        .DoubleClick(kProjectList, "A1")
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(IDCANCEL)
        .Dialog("设计项目管理")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// TypeName names each instance after its dialect in the test output.
INSTANTIATE_TEST_SUITE_P(Dialects, DesignProjectManageTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace design_project_manage_dlg_test
} // namespace
