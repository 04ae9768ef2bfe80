// The dialogs linked to the item properties: the manager pickers, the task query, the group
// members, the outside resources, the work list of a simple project and the review flow; what
// each hands back, and the lock of a new item's number.
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScriptedUser.h"
#include "projects/ProjectTaskItemDlg.h"
#include "projects/ProjectTaskItemIds.h"
#include "projects/ProjectTeamIds.h"
#include "projects/TaskQueryIds.h"
#include "review/TaskAuditFlowDlg.h"
#include "teamwork/TaskResourceDlg.h"
#include "teamwork/TeamWorkManageDlg.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

namespace {
namespace project_task_item_links_test {

using namespace projects::item_ids;

namespace {

CString Text(CDialog& d, int id) {
    CString text;
    d.GetDlgItemText(id, text);
    return text;
}

// The number counts as locked only when both hold: the number edit is read-only and the new-code
// button is disabled, so a half lock fails the check. The cast needs kNumber to be an edit
// control.
bool NumberLocked(CDialog& d) {
    return dynamic_cast<CEdit*>(d.GetDlgItem(kNumber))->IsReadOnly() &&
           !d.GetDlgItem(kNewCode)->IsWindowEnabled();
}

// Each test runs once per database dialect given by the parameter. Every run gets its own
// DbWorkspace, which SetUp seeds.
class ItemLinksTest : public ::testing::TestWithParam<int> {
protected:
    // The global app is pointed at this run's connection and dialect before any dialog is built,
    // because the dialogs under test take their connection, dialect and login from theApp.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // The login is set both in the workspace settings and in theApp. The task query title
        // "任务查询 - zhangsan" and the manager checks of the simple project depend on it.
        ws.WriteSetting("公共管理功能", "当前登陆用户帐号", "zhangsan");
        theApp.m_strLoginUser = "zhangsan";
        ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三'), "
                   "('lisi', '李四')");
        // The seed has three items, all managed by zhangsan: project P1; its task P1-01, whose
        // path is 项目甲\, with template 旧模板 and auditors lisi|*|wangwu; and simple project S1, whose
        // TaskType is S.
        ws.Execute(
            "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
            "PreendedTime, WorkState, TaskType, TaskAssigner, Other4, AuditingModel, AuditorName) VALUES "
            "('P1', '项目甲', '项目管理', 'zhangsan', '2026-01-01 08:00', '2099-12-31', '正进行中', 'V', "
            "'zhangsan', 500, '', ''),"
            "('P1-01', '任务一', '项目甲\\', 'zhangsan', '2026-01-01 09:00', '2099-06-30', '未开始', 'V', "
            "'zhangsan', 500, '旧模板', 'lisi|*|wangwu'),"
            "('S1', '简单甲', '项目管理', 'zhangsan', '2026-01-01 08:00', '2099-12-31', '未开始', 'S', "
            "'zhangsan', 500, '', '')");
        // lisi is the only member of P1's team. That is why the first test finds him in the task's
        // team tree.
        ws.Execute(
            "INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES "
            "('P1', '_P', 'P1', 'lisi', 'N')");
        // The one review template, 会签, which the review flow test selects.
        ws.Execute("INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES "
                   "('会签', '并联', '设计会签(40,20)|*|工艺会签(240,20)')");
    }
    // Resets the globals so the next run, possibly of another dialect, does not inherit this run's
    // connection or dialect.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
    }

    // The member initialiser runs before SetUp, so the workspace exists when SetUp connects.
    // GetParam is already valid here in a TEST_P fixture.
    vqtest::DbWorkspace ws{GetParam()};
};

} // namespace

// The two pickers differ. A task (P1-01) opens the project team tree, while a project (P1) opens
// the general user browser. Both write the chosen login into the manager edit.
TEST_P(ItemLinksTest, ManagerPickersOfATaskAndOfAProject) {
    CProjectTaskItemDlg task;
    task.ProjectNo = "P1-01";
    task.Editable = 1;
    vq::ScriptedUser user;
    user.Dialog("项目/任务项属性")
        .Click(kManagerPick)
        .Dialog("选择项目组成员")
        .Tree(projects::team_ids::kTree, "项目：P1 的工作团队.../李四 [lisi]")
        .Click(IDOK)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_EQ(Text(d, kManager), "lisi"); })
        .Click(IDCANCEL);
    task.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Manager holds lisi even though the item dialog was closed with IDCANCEL, so the pick is
    // handed back to the caller whatever button ends the dialog.
    EXPECT_EQ(task.Manager, "lisi");

    CProjectTaskItemDlg project;
    project.ProjectNo = "P1";
    project.Editable = 1;
    vq::ScriptedUser user2;
    user2.Dialog("项目/任务项属性")
        .Click(kManagerPick)
        .Dialog("用户浏览 - 选择用户")
        .Select(1059, "lisi")
        .Click(IDOK)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_EQ(Text(d, kManager), "lisi"); })
        .Click(IDCANCEL);
    project.DoModal();
    EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
}

TEST_P(ItemLinksTest, TaskQueryOffersItsUserAsTheManager) {
    // run changes the query's user from zhangsan to lisi and returns the item's Manager
    // afterwards. answer is the reply to the change question, and 0 means no question is scripted
    // at all.
    auto run = [](int editable, int answer) {
        CProjectTaskItemDlg dlg;
        dlg.ProjectNo = "P1-01";
        dlg.Editable = editable;
        vq::ScriptedUser user;
        user.Dialog("项目/任务项属性")
            .Click(kTaskQuery)
            .Dialog("任务查询 - zhangsan")
            .Click(projects::query_ids::kPickUser)
            .Dialog("用户浏览 - 选择用户")
            .Select(1059, "lisi")
            .Click(IDOK)
            .Dialog("任务查询 - lisi")
            .Click(IDCANCEL);
        // The question is queued only when a reply is given. For a read-only item the script
        // therefore expects the query to close straight back to the item dialog.
        if (answer)
            user.Message("是否把负责人：zhangsan 更改为：lisi", answer);
        user.Dialog("项目/任务项属性").Click(IDCANCEL);
        dlg.DoModal();
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        return dlg.Manager;
    };
    // Traced cases: editable plus Yes gives lisi; editable plus No keeps zhangsan; read-only keeps
    // zhangsan and never asks.
    EXPECT_EQ(run(1, IDYES), "lisi");
    EXPECT_EQ(run(1, IDNO), "zhangsan");
    EXPECT_EQ(run(0, 0), "zhangsan") << "a read-only item never asks";
}

// P1 already exists, so its members are refused. P9 is accepted after a Yes, which locks the
// number. Members stored in the team dialog are in DesignProjectTeam under P9 at once (count 1
// while the item is still open), and cancelling the item removes them (count 0).
TEST_P(ItemLinksTest, MembersOfANewProjectLockItsNumberAndGoWithACancel) {
    CProjectTaskItemDlg dlg;
    dlg.NewItem = 1;
    dlg.Editable = 1;
    dlg.IsProject = 1;
    dlg.ProjectPath = "项目管理";
    vq::ScriptedUser user;
    user.Dialog("项目/任务项属性")
        .Set(kNumber, "P1")
        .Click(kMembers)
        .Message("相同编号的项目已存在，不能设置项目成员...", IDOK)
        .Set(kNumber, "P9")
        .Set(kName, "项目九")
        .Click(kMembers)
        .Message("设置项目成员将不再允许修改项目编号，是否继续?", IDYES)
        .Dialog("项目组成员管理")
        .Click(projects::team_ids::kAddMembers)
        .Dialog("用户浏览 - 选择组(多用户)")
        .Select(1059, "lisi")
        .Click(IDOK)
        .Dialog("项目组成员管理")
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Do([&](CDialog& d) {
            EXPECT_TRUE(NumberLocked(d));
            EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamGroup='P9'"), "1");
        })
        // The members this dialog stored do not keep it from its own number.
        .Click(kMembers)
        .Dialog("项目组成员管理")
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Click(IDCANCEL);
    // A cancel of the new item is reported as IDCANCEL, and the rows stored under its locked
    // number go with it.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamGroup='P9'"), "0");
}

// The rows stored here under P1-01 must survive every refusal and the final cancel. The counts 2,
// 1 and 1 are checked at the end.
TEST_P(ItemLinksTest, ANewProjectCannotLockTheNumberOfAnExistingTask) {
    // A cancel removes the rows stored under the locked number: those of an existing task must
    // never be among them.
    ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID) VALUES ('P1-01', 'P1-01', 'P1-01#001'), "
               "('P1-01', 'P1-01', 'P1-01#002')");
    ws.Execute("INSERT INTO TaskExtDocument (TaskNo, DocType, FileName) VALUES ('P1-01', '外部', 'a.doc')");
    ws.Execute("INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES "
               "('P1', '_P', 'P1-01', 'lisi', 'N')");
    CProjectTaskItemDlg dlg;
    dlg.NewItem = 1;
    dlg.Editable = 1;
    dlg.IsProject = 1;
    dlg.ProjectPath = "项目管理";
    vq::ScriptedUser user;
    user.Dialog("项目/任务项属性")
        .Set(kNumber, "P1-01")
        .Set(kName, "项目九")
        .Click(kMembers)
        .Message("相同编号的项目已存在，不能设置项目成员...", IDOK)
        .Click(kResources)
        .Message("相同编号的项目已存在，不能增加外部资源...", IDOK)
        .Check(kSimpleProject, 1)
        .Click(kSubdivide)
        .Message("相同编号的项目已存在，不能增加外部资源...", IDOK)
        .Do([](CDialog& d) { EXPECT_FALSE(NumberLocked(d)); })
        // Nor a number under which rows are stored without an item: they are not the dialog's.
        .Set(kNumber, "P8")
        .Click(kSubdivide)
        .Message("相同编号的项目已存在，不能增加外部资源...", IDOK)
        .Click(IDCANCEL);
    // The P8 row is stored before the dialog opens. Because of it, P8 is refused like an existing
    // item even though no project P8 exists, and the row outlives the cancel.
    ws.Execute("INSERT INTO TaskExtDocument (TaskNo, DocType, FileName) VALUES ('P8', '外部', 'b.doc')");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM TeamWorkManage WHERE TaskNo='P1-01'"), "2");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM TaskExtDocument WHERE TaskNo='P1-01'"), "1");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamGroup='P1-01'"), "1");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM TaskExtDocument WHERE TaskNo='P8'"), "1");
}

// Three cases are traced in order. An empty number is refused first, then the existing P1. For P9
// the question is asked: a No leaves the number free, while a Yes locks it and opens the resource
// dialog.
TEST_P(ItemLinksTest, OutsideResourcesOfANewProject) {
    CProjectTaskItemDlg dlg;
    dlg.NewItem = 1;
    dlg.Editable = 1;
    dlg.IsProject = 1;
    dlg.ProjectPath = "项目管理";
    vq::ScriptedUser user;
    user.Dialog("项目/任务项属性")
        .Click(kResources)
        .Message("项目编号为空，不能增加外部资源...", IDOK)
        .Set(kNumber, "P1")
        .Click(kResources)
        .Message("相同编号的项目已存在，不能增加外部资源...", IDOK)
        .Set(kNumber, "P9")
        .Set(kName, "项目九")
        .Click(kResources)
        .Message("增加外部资源将不再允许修改项目编号，是否继续?", IDNO)
        .Do([](CDialog& d) { EXPECT_FALSE(NumberLocked(d)); })
        .Click(kResources)
        .Message("增加外部资源将不再允许修改项目编号，是否继续?", IDYES)
        .Dialog("任务资源管理")
        .Do([](CDialog& d) {
            // The resource dialog receives the typed number and name, with both flags at 0 for a
            // new, editable project.
            auto& resources = static_cast<CTaskResourceDlg&>(d);
            EXPECT_EQ(resources.m_strTaskNo, "P9");
            EXPECT_EQ(resources.m_strTaskName, "项目九");
            EXPECT_EQ(resources.m_bWorkTask, 0);
            EXPECT_EQ(resources.m_bReadOnly, 0);
        })
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_TRUE(NumberLocked(d)); })
        // Locked: no second question.
        .Click(kResources)
        .Dialog("任务资源管理")
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Ticking the simple-project box makes kSubdivide open the work list. The title is built as
// name[number], here 简单九[S9], and confirming locks the number.
TEST_P(ItemLinksTest, SubdivisionOfASimpleProject) {
    CProjectTaskItemDlg dlg;
    dlg.NewItem = 1;
    dlg.Editable = 1;
    dlg.IsProject = 1;
    dlg.ProjectPath = "项目管理";
    vq::ScriptedUser user;
    user.Dialog("项目/任务项属性")
        .Check(kSimpleProject, 1)
        .Set(kNumber, "S9")
        .Set(kName, "简单九")
        .Set(kEndDate, "2099-03-15")
        .Click(kSubdivide)
        .Message("对简单项目进行工作任务细分将不再允许修改项目编号，是否继续?", IDYES)
        .Dialog("工作任务管理 - 简单九[S9]")
        .Do([](CDialog& d) { EXPECT_EQ(static_cast<CTeamWorkManageDlg&>(d).ReadOnly, 0); })
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_TRUE(NumberLocked(d)); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The end date typed into the new item is written to this setting for the work list, and it is
    // still there after the item dialog is cancelled.
    EXPECT_EQ(ReadSetting("项目任务管理", "上级任务完成日期", ""), "2099-03-15");

    // Not editable, but the login is the manager: the work list may still be changed.
    for (const char* login : {"zhangsan", "lisi"}) {
        theApp.m_strLoginUser = login;
        CProjectTaskItemDlg existing;
        existing.ProjectNo = "S1";
        existing.Editable = 0;
        // S1 is not editable. zhangsan, its manager, still gets a writable list (ReadOnly 0),
        // while lisi gets ReadOnly 1.
        const int expected = CString(login) == "zhangsan" ? 0 : 1;
        vq::ScriptedUser user2;
        user2.Dialog("项目/任务项属性")
            .Click(kSubdivide)
            .Dialog("工作任务管理 - 简单甲[S1]")
            .Do([&](CDialog& d) {
                EXPECT_EQ(static_cast<CTeamWorkManageDlg&>(d).ReadOnly, expected) << login;
            })
            .Click(IDCANCEL)
            .Dialog("项目/任务项属性")
            .Click(IDCANCEL);
        existing.DoModal();
        EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
    }
}

// The review flow gets P1-01's path 项目甲\, with m_bWriteToTask 0 and OK enabled while the task is
// 未开始. Choosing 会签 sets the item's AuditingModel, and AuditorName keeps the stored lisi|*|wangwu.
TEST_P(ItemLinksTest, ReviewFlowHandsBackItsTemplateAndAuditors) {
    CProjectTaskItemDlg dlg;
    dlg.ProjectNo = "P1-01";
    dlg.Editable = 1;
    vq::ScriptedUser user;
    user.Dialog("项目/任务项属性")
        .Click(kAuditFlow)
        .Dialog("提交评审 - 任务一[P1-01]")
        .Do([](CDialog& d) {
            auto& flow = static_cast<CTaskAuditFlowDlg&>(d);
            EXPECT_EQ(flow.m_strProjectPath, "项目甲\\");
            EXPECT_EQ(flow.m_bWriteToTask, 0);
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Select(CTaskAuditFlowDlg::kTemplateId, "会签")
        .Click(IDOK)
        .Dialog("项目/任务项属性")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.AuditingModel, "会签");
    EXPECT_EQ(dlg.AuditorName, "lisi|*|wangwu");
    // The database still holds 旧模板 because the item was cancelled. The review flow with
    // m_bWriteToTask 0 writes nothing itself.
    EXPECT_EQ(ws.QueryText("SELECT AuditingModel FROM ProjectManage WHERE ProjectNo='P1-01'"), "旧模板")
        << "the item dialog stores, not the review flow";

    // A task under review shows its path read-only; one whose change was archived may edit it.
    for (const char* state : {"评审", "归档-更改"}) {
        // Editable is 1 in both passes, so the state alone decides: 评审 disables OK, and 归档-更改
        // leaves it enabled.
        ws.Execute(CString("UPDATE ProjectManage SET WorkState='") + state + "' WHERE ProjectNo='P1-01'");
        CProjectTaskItemDlg item;
        item.ProjectNo = "P1-01";
        item.Editable = 1;
        const bool editable = CString(state) == "归档-更改";
        vq::ScriptedUser user2;
        user2.Dialog("项目/任务项属性")
            .Click(kAuditFlow)
            .Dialog("提交评审 - 任务一[P1-01]")
            .Do([&](CDialog& d) {
                EXPECT_EQ(d.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE, editable) << state;
            })
            .Click(IDCANCEL)
            .Dialog("项目/任务项属性")
            .Click(IDCANCEL);
        item.DoModal();
        EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
    }
}

// One instance is made per dialect from Types, and TypeName gives each instance its readable
// suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Dialects, ItemLinksTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace project_task_item_links_test
} // namespace
