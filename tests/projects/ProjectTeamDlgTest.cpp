// Project groups and task work groups: adding, refreshing, deleting members and choosing the
// leader; the member picker; the project task browser; and the members step of the item dialog.
#include "projects/ProjectTeamDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/Time.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/TreeCtrl.h"
#include "projects/ProjectTaskItemDlg.h"
#include "projects/ProjectTaskItemIds.h"
#include "projects/ProjectTeamIds.h"
#include "projects/SelectProjectTeamerDlg.h"
#include "projects/TaskQueryIds.h"
#include "teamwork/BrowseProjectTaskDlg.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace project_team_dlg_test {

using namespace projects::team_ids;

namespace {

// Root text of the group tree for project "P". Tests join it with "/" and a member's line to name
// a tree path for Tree and RightClick, and expect it as the first line of TreeTexts.
const CString kRoot = "项目：P 的工作团队...";

// Walks depth first: each child is added, then its own children, indented two spaces per level.
// The output follows the tree's display order and shows the nesting, e.g. a member under the root
// comes out as "  张三 [zhangsan]".
void Walk(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<std::string>& out) {
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(child).str());
        Walk(tree, child, depth + 1, out);
    }
}

// Starts at TVI_ROOT with depth 0, so the root item itself is the first, unindented line. The
// control with this id must be a CTreeCtrl for the cast and the walk to work.
std::vector<std::string> TreeTexts(CDialog& d, int id) {
    std::vector<std::string> out;
    Walk(*dynamic_cast<CTreeCtrl*>(d.GetDlgItem(id)), TVI_ROOT, 0, out);
    return out;
}

// The tree's lines with the members in name order: the database returns them in no set order.
std::vector<std::string> MemberTexts(CDialog& d, int id) {
    std::vector<std::string> out = TreeTexts(d, id);
    // Only the lines after the first are sorted, so the root line stays first; with zero or one
    // line there is nothing to sort. The sort compares the bytes of whole lines and ignores
    // nesting, which fits the one-level member lists these tests read.
    if (out.size() > 1)
        std::sort(out.begin() + 1, out.end());
    return out;
}

// Gives the selected item's text, or an empty string when nothing is selected, so tests compare
// text without a null check.
std::string Selected(CDialog& d, int id) {
    auto* tree = dynamic_cast<CTreeCtrl*>(d.GetDlgItem(id));
    HTREEITEM item = tree->GetSelectedItem();
    return item ? tree->GetItemText(item).str() : std::string();
}

// Runs once per database dialect listed by DbWorkspace::Types(). Each run builds its own workspace
// from the parameter, then points the global theApp at that workspace's connection and dialect.
class ProjectTeamTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // Sets the login both on theApp and in the stored setting, so code that reads either one
        // sees the same user.
        theApp.m_strLoginUser = "zhangsan";
        ws.WriteSetting("公共管理功能", "当前登陆用户帐号", "zhangsan");
        // Four users with display names. The group rows below also name "ghost", which has no user
        // row, so tests can see how members without one are shown and refreshed.
        ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三'), ('lisi', '李四'),"
                   "('wangwu', '王五'), ('zhaoliu', '赵六')");
        // Project P has task P-01, which has sub-task P-01-01. Their paths chain by names ("项目\\",
        // then "项目\\任务一\\"). PX is a separate project with its own manager.
        ws.Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, CreatedTime, "
                   "PreendedTime, WorkState, TaskType, TaskAssigner) VALUES "
                   "('P', '项目', '项目管理', 'zhangsan', '2026-01-01 08:00', '9999-01-01', '未开始', 'V', 'zhangsan'),"
                   "('P-01', '任务一', '项目\\', 'lisi', '2026-01-01 08:00', '9999-01-01', '未开始', 'T', 'zhangsan'),"
                   "('P-01-01', '子任务', '项目\\任务一\\', 'wangwu', '2026-01-01 08:00', '9999-01-01', '未开始', 'T', "
                   "'zhangsan'),"
                   "('PX', '别的项目', '项目管理', 'zhaoliu', '2026-01-01 08:00', '9999-01-01', '未开始', 'V', 'zhaoliu')");
        // Two works under task P-01. One is managed by "ghost", which has no user row; the
        // work-group refresh must end with only real users.
        ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager) VALUES "
                   "('P-01', 'P-01', 'P-01#001', 'zhaoliu'), ('P-01', 'P-01', 'P-01#002', 'ghost')");
        // The project group (_P) of P has the leader 'Y' and "ghost". The task work group (_T) of
        // P-01 has one member.
        ws.Execute("INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader, SaveTime) VALUES "
                   "('P', '_P', 'P', 'zhangsan', 'Y', '2026-01-01 08:00'),"
                   "('P', '_P', 'P', 'ghost', 'N', '2026-01-01 08:00'),"
                   "('P', '_T', 'P-01', 'lisi', 'N', '2026-01-01 08:00')");
        // The leader's only rights row lets the delete tests check that a member's rights go when
        // the member goes.
        ws.Execute("INSERT INTO DesignProjectTeamRight (TeamType, TeamGroup, TeamUser, RightName) VALUES "
                   "('_P', 'P', 'zhangsan', '浏览')");
    }
    // Clears the global connection and dialect, so nothing run after the test reaches this
    // workspace's database.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
    }
    // Counts rows of one group, chosen by TeamType ('_P' for a project, '_T' for a task) and
    // TeamGroup (the number). It counts rows, not the members the tree shows.
    CString Members(const char* type, const char* group) {
        return ws.QueryText(CString("SELECT count(*) FROM DesignProjectTeam WHERE TeamType='") + type +
                            "' AND TeamGroup='" + group + "'");
    }

    // Built from GetParam() in its member initialiser, before SetUp uses it.
    vqtest::DbWorkspace ws{GetParam()};
};

} // namespace

TEST_P(ProjectTeamTest, AddingMembersThroughTheUserPickerSkipsThoseInTheGroup) {
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    vq::ScriptedUser user;
    // The first check runs before any click. Then lisi is added, and adding zhangsan again shows
    // the "already in project" box. The final tree has the two shown members.
    user.Dialog("项目组成员管理")
        .Do([](CDialog& d) {
            // The member whose login has no user row is not shown.
            EXPECT_EQ(TreeTexts(d, kTree), (std::vector<std::string>{kRoot.str(), "  张三 [zhangsan]"}));
            // In a project group (m_bWorkGroup unset) the group chooser and the task number stay
            // hidden. Delete stays disabled until a member is selected.
            EXPECT_FALSE(d.GetDlgItem(kChooseGroup)->IsWindowVisible());
            EXPECT_FALSE(d.GetDlgItem(kTaskNo)->IsWindowVisible());
            EXPECT_FALSE(d.GetDlgItem(kDeleteMember)->IsWindowEnabled());
        })
        .Click(kAddMembers)
        .Dialog("用户浏览 - 选择组(多用户)")
        .Select(1059, "lisi")
        .Click(IDOK)
        .Dialog("项目组成员管理")
        .Click(kAddMembers)
        .Dialog("用户浏览 - 选择组(多用户)")
        .Select(1059, "zhangsan")
        .Click(IDOK)
        .Message("用户：zhangsan 已在项目：P 中...", IDOK)
        .Dialog("项目组成员管理")
        .Do([](CDialog& d) {
            // The table still holds the "ghost" row, which is why Members later counts 3 while the
            // tree lists two members.
            EXPECT_EQ(MemberTexts(d, kTree),
                      (std::vector<std::string>{kRoot.str(), "  张三 [zhangsan]", "  李四 [lisi]"}));
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Adding through the picker marks the dialog as changed.
    EXPECT_EQ(dlg.m_bChanged, 1);
    // The 3 rows are the leader, "ghost" and lisi; the refused duplicate adds no row.
    EXPECT_EQ(Members("_P", "P"), "3");
    // A member added through the picker is not made leader.
    EXPECT_EQ(ws.QueryText("SELECT IsLeader FROM DesignProjectTeam WHERE TeamUser='lisi' AND TeamType='_P'"), "N");
    if (GetParam() == 2) { // the Oracle dialect numbers the rows itself
        EXPECT_EQ(ws.QueryText("SELECT InterID FROM DesignProjectTeam WHERE TeamUser='lisi' AND TeamType='_P'"), "0");
    }
}

TEST_P(ProjectTeamTest, RefreshTakesTheManagersOfTheProjectOrOfTheTasksWorks) {
    CProjectTeamDlg project;
    project.m_strProjectNo = "P";
    vq::ScriptedUser user;
    // Refreshes from the managers, then cancels; the rows written by the refresh stay.
    user.Dialog("项目组成员管理").Click(kRefreshFromWork).Click(IDCANCEL);
    project.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The refresh writes rows but leaves m_bChanged at 0, unlike adding through the picker.
    EXPECT_EQ(project.m_bChanged, 0);
    // zhangsan was there; lisi and wangwu manage tasks numbered below P; PX's manager stays out.
    EXPECT_EQ(Members("_P", "P"), "4");
    // zhaoliu manages PX and work P-01#001, yet the project refresh of P adds no row for zhaoliu
    // in any group.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamUser='zhaoliu'"), "0");

    // The same refresh for P-01's work group takes the managers of P-01's works. zhaoliu joins
    // lisi, and "ghost", with no user row, gets no row, so the group holds 2.
    CProjectTeamDlg task;
    task.m_strProjectNo = "P";
    task.m_strTaskNo = "P-01";
    task.m_bWorkGroup = 1;
    vq::ScriptedUser user2;
    user2.Dialog("项目组成员管理")
        .Click(kRefreshFromWork)
        .Do([](CDialog& d) {
            // For a work group the root names the task as "[name]number" instead of the project.
            EXPECT_EQ(MemberTexts(d, kTree), (std::vector<std::string>{"任务：[任务一]P-01 的工作组...",
                                                                        "  李四 [lisi]", "  赵六 [zhaoliu]"}));
            EXPECT_TRUE(d.GetDlgItem(kTaskNo)->IsWindowVisible());
        })
        .Click(IDCANCEL);
    task.DoModal();
    EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
    EXPECT_EQ(Members("_T", "P-01"), "2");
}

TEST_P(ProjectTeamTest, DeletingAMemberTakesItsRightsAndTheLeaderIsUnique) {
    // Two more members, so the group still has members after the leader is deleted.
    ws.Execute("INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES "
               "('P', '_P', 'P', 'lisi', 'N'), ('P', '_P', 'P', 'wangwu', 'N')");
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    vq::ScriptedUser user;
    // Makes lisi leader through the right-click menu, then selects zhangsan and deletes. Answering
    // No leaves him; the second attempt, answered Yes, removes him.
    user.Dialog("项目组成员管理")
        .RightClick(kTree, kRoot + "/李四 [lisi]")
        .Menu(kLeaderCommand)
        .Message("是否设置选中组员为组长?", IDYES)
        .Tree(kTree, kRoot + "/张三 [zhangsan]")
        .Do([](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(kDeleteMember)->IsWindowEnabled()); })
        .Click(kDeleteMember)
        .Message("真的要删除选定的项目成员吗?", IDNO)
        .Click(kDeleteMember)
        .Message("真的要删除选定的项目成员吗?", IDYES)
        .Do([](CDialog& d) {
            EXPECT_EQ(MemberTexts(d, kTree),
                      (std::vector<std::string>{kRoot.str(), "  李四 [lisi]", "  王五 [wangwu]"}));
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Only lisi is 'Y', so setting a leader cleared the flag of the previous leader.
    EXPECT_EQ(ws.QueryText("SELECT TeamUser FROM DesignProjectTeam WHERE TeamType='_P' AND IsLeader='Y'"), "lisi");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamUser='zhangsan'"), "0");
    // The only rights row belonged to the deleted member, so zero shows the rights went with the
    // member.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeamRight"), "0");
}

// The member chosen as leader is removed by another client while "是否设置选中组员为组长?" is
// open: the group keeps its leader and the box says why nothing was set.
TEST_P(ProjectTeamTest, AMemberRemovedWhileAskedIsNotMadeLeader) {
    ws.Execute("INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES "
               "('P', '_P', 'P', 'lisi', 'N')");
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    vq::ScriptedUser user;
    user.Dialog("项目组成员管理")
        .RightClick(kTree, kRoot + "/李四 [lisi]")
        .Menu(kLeaderCommand)
        .Message("是否设置选中组员为组长?", IDYES)
        .Click(IDCANCEL);
    vqtest::MessageBoxRecorder boxes;
    // Runs the delete while the confirmation box is open, between the question and the answer.
    boxes.WhenShown("是否设置选中组员为组长?",
                    [this] { ws.Execute("DELETE FROM DesignProjectTeam WHERE TeamUser='lisi'"); });
    boxes.Expect("选中的组员已不在项目组中，没有设置组长...");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Exactly one leader, and still the previous one: the answer Yes changed nothing.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamType='_P' AND IsLeader='Y'"),
              "1");
    EXPECT_EQ(ws.QueryText("SELECT TeamUser FROM DesignProjectTeam WHERE TeamType='_P' AND IsLeader='Y'"),
              "zhangsan");
}

// The member to delete is removed by another client, or the leader to delete is no longer the
// leader, before the answer: nothing is deleted, the box says what changed, and the tree is read
// again.
TEST_P(ProjectTeamTest, AMemberChangedWhileAskedIsNotDeleted) {
    ws.Execute("INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES "
               "('P', '_P', 'P', 'lisi', 'N'), ('P', '_P', 'P', 'wangwu', 'N')");
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    vq::ScriptedUser user;
    // The member is deleted after being selected but before the delete button is clicked, so the
    // dialog's tree is stale when it asks.
    user.Dialog("项目组成员管理")
        .Tree(kTree, kRoot + "/李四 [lisi]")
        .Do([this](CDialog&) { ws.Execute("DELETE FROM DesignProjectTeam WHERE TeamUser='lisi'"); })
        .Click(kDeleteMember)
        .Message("真的要删除选定的项目成员吗?", IDYES)
        .Message("选定的项目成员已被其他用户删除...", IDOK)
        .Do([](CDialog& d) {
            // After the box, the tree is read again and no longer lists the removed member.
            const std::vector<std::string> lines = TreeTexts(d, kTree);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "  李四 [lisi]"), 0);
        })
        .Tree(kTree, kRoot + "/张三 [zhangsan]")
        .Do([this](CDialog&) {
            // Makes wangwu the only leader while zhangsan, who was leader when selected, is still
            // selected. The delete is then refused because its target is no longer the leader.
            ws.Execute(
                "UPDATE DesignProjectTeam SET IsLeader=CASE WHEN TeamUser='wangwu' THEN 'Y' ELSE 'N' END "
                "WHERE TeamType='_P'");
        })
        .Click(kDeleteMember)
        .Message("真的要删除选定的项目成员吗?", IDYES)
        .Message("选定的项目成员已不再是组长，本次没有删除。", IDOK)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Both the refused leader and its rights row remain.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamUser='zhangsan'"), "1");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeamRight WHERE TeamUser='zhangsan'"), "1");
}

TEST_P(ProjectTeamTest, AFailedRightsDeleteKeepsTheMember) {
    // CREATE TRIGGER with RAISE(ABORT) is SQLite syntax.
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the refusing trigger is written for SQLite";
    // Aborts every delete on the rights table, so the rights step of removing a member fails.
    theApp.m_pConnPDM->Execute("CREATE TRIGGER refuse BEFORE DELETE ON DesignProjectTeamRight "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    vq::ScriptedUser user;
    // A failed delete shows two boxes, one with the database message and one with the SQL that
    // failed. The tree still holds root and member.
    user.Dialog("项目组成员管理")
        .Tree(kTree, kRoot + "/张三 [zhangsan]")
        .Click(kDeleteMember)
        .Message("真的要删除选定的项目成员吗?", IDYES)
        .MessageContaining("refused", IDOK)
        .MessageContaining("执行出错的SQL语句", IDOK)
        .Do([](CDialog& d) { EXPECT_EQ(TreeTexts(d, kTree).size(), 2u); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The failure in the rights delete leaves the member row in place.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM DesignProjectTeam WHERE TeamUser='zhangsan'"), "1");
}

TEST_P(ProjectTeamTest, ReadOnlyShowsMembersWithoutChangingThem) {
    CProjectTeamDlg dlg;
    dlg.m_strProjectNo = "P";
    // Read-only mode still shows the tree but disables the buttons that change the group.
    dlg.m_bReadOnly = 1;
    vq::ScriptedUser user;
    user.Dialog("项目组成员管理")
        .Do([](CDialog& d) {
            EXPECT_FALSE(d.GetDlgItem(kAddMembers)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(kRefreshFromWork)->IsWindowEnabled());
        })
        .Tree(kTree, kRoot + "/张三 [zhangsan]")
        .Do([](CDialog& d) {
            // With a member selected, delete stays disabled in read-only mode while setting rights
            // stays enabled.
            EXPECT_FALSE(d.GetDlgItem(kDeleteMember)->IsWindowEnabled());
            EXPECT_TRUE(d.GetDlgItem(kSetRights)->IsWindowEnabled());
        })
        // No menu that changes the group: the right click on a member opens nothing.
        .RightClick(kTree, kRoot + "/张三 [zhangsan]")
        .RightClick(kTree, kRoot)
        .Menu(kExpandCommand)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ProjectTeamTest, ChoosingTheTaskOfAWorkGroupFindsItsProject) {
    // The task browser lists tasks related to the login, so lisi must see task P-01.
    theApp.m_strLoginUser = "lisi";
    CProjectTeamDlg dlg;
    // A work group opened with no task shows only a prompt, and adding stays disabled until a task
    // is chosen.
    dlg.m_bWorkGroup = 1;
    vq::ScriptedUser user;
    user.Dialog("项目组成员管理")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeTexts(d, kTree), (std::vector<std::string>{"请选择指定的设计项目..."}));
            EXPECT_FALSE(d.GetDlgItem(kAddMembers)->IsWindowEnabled());
        })
        .Click("选择任务...")
        .Dialog("浏览项目工作任务")
        .Tree(1009, "个人相关工作任务.../项目 [P]/任务一 [P-01]")
        .Click(IDOK)
        .Dialog("项目组成员管理")
        .Do([](CDialog& d) {
            // Choosing task P-01 fills in the project number, found from the task, and loads that
            // task's work group.
            CString project;
            d.GetDlgItemText(kProjectNo, project);
            EXPECT_EQ(project, "P");
            EXPECT_EQ(TreeTexts(d, kTree), (std::vector<std::string>{"任务：[任务一]P-01 的工作组...", "  李四 [lisi]"}));
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(ProjectTeamTest, PickerPresetsOkAndCancel) {
    CSelectProjectTeamerDlg dlg;
    dlg.m_strProjectNo = "P";
    // The mixed-case login still preselects the member. On OK the stored case comes back, so the
    // preset match ignores case.
    dlg.m_strLogName = "ZhangSan";
    vq::ScriptedUser user;
    user.Dialog("选择项目组成员")
        .Do([](CDialog& d) {
            EXPECT_EQ(Selected(d, kTree), "张三 [zhangsan]");
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strLogName, "zhangsan");
    EXPECT_EQ(dlg.m_strUserName, "张三");

    CSelectProjectTeamerDlg task;
    task.m_strProjectNo = "P";
    task.m_strTaskNo = "P-01";
    task.m_bWorkGroup = 1;
    // wangwu is not in P-01's work group, so the root is selected, OK stays disabled, and Cancel
    // leaves the login unchanged.
    task.m_strLogName = "wangwu";
    vq::ScriptedUser user2;
    user2.Dialog("选择项目组成员")
        .Do([](CDialog& d) {
            EXPECT_EQ(Selected(d, kTree), "任务：[任务一]P-01 的工作组...");
            EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Click(IDCANCEL);
    EXPECT_EQ(task.DoModal(), IDCANCEL);
    EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
    EXPECT_EQ(task.m_strLogName, "wangwu");

    CSelectProjectTeamerDlg empty;
    // PX has no group rows: the tree holds only its root, and OK stays disabled.
    empty.m_strProjectNo = "PX";
    vq::ScriptedUser user3;
    user3.Dialog("选择项目组成员")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeTexts(d, kTree), (std::vector<std::string>{"项目：PX 的工作团队..."}));
            EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Click(IDCANCEL);
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_TRUE(user3.Succeeded()) << user3.Error().c_str();
}

TEST_P(ProjectTeamTest, TaskBrowserShowsTheTasksOnTheWayAndLocates) {
    // wangwu manages only the sub-task, yet the tree also shows the project and task on the way to
    // it.
    theApp.m_strLoginUser = "wangwu";
    CBrowseProjectTaskDlg dlg;
    // A lower-case number still locates the task, and on OK the number and name come back as
    // stored.
    dlg.m_strTaskNo = "p-01-01";
    vq::ScriptedUser user;
    user.Dialog("浏览项目工作任务")
        .Do([](CDialog& d) {
            EXPECT_EQ(TreeTexts(d, 1009), (std::vector<std::string>{"个人相关工作任务...", "  项目 [P]",
                                                                     "    任务一 [P-01]", "      子任务 [P-01-01]"}));
            EXPECT_EQ(Selected(d, 1009), "子任务 [P-01-01]");
        })
        .Tree(1009, "个人相关工作任务...")
        .Set(1001, "子任务")
        .Click(1002)
        .Do([](CDialog& d) { EXPECT_EQ(Selected(d, 1009), "子任务 [P-01-01]"); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strTaskNo, "P-01-01");
    EXPECT_EQ(dlg.m_strTaskName, "子任务");
}

TEST_P(ProjectTeamTest, CancellingANewProjectRemovesOnlyTheMembersOfTheNumberItLocked) {
    // A date thirty days ahead, used only by the second dialog below.
    const CString end = (CTime::GetCurrentTime() + CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d");
    CProjectTaskItemDlg dlg;
    dlg.NewItem = 1;
    dlg.Editable = 1;
    dlg.IsProject = 1;
    dlg.ProjectPath = "项目管理";
    vq::ScriptedUser user;
    // Members is refused for an empty number and for an existing one. For "NEW" it asks first and
    // then locks the number, so the number control is disabled when the group dialog returns.
    user.Dialog("项目/任务项属性")
        .Click(projects::item_ids::kMembers)
        .Message("项目编号为空，不能设置项目成员...", IDOK)
        .Set(projects::item_ids::kNumber, "P")
        .Click(projects::item_ids::kMembers)
        .Message("相同编号的项目已存在，不能设置项目成员...", IDOK)
        .Set(projects::item_ids::kNumber, "NEW")
        .Click(projects::item_ids::kMembers)
        .Message("设置项目成员将不再允许修改项目编号，是否继续?", IDYES)
        .Dialog("项目组成员管理")
        .Click(kAddMembers)
        .Dialog("用户浏览 - 选择组(多用户)")
        .Select(1059, "lisi")
        .Click(IDOK)
        .Dialog("项目组成员管理")
        .Click(IDCANCEL)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(projects::item_ids::kNewCode)->IsWindowEnabled()); })
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Cancelling the new project removes the members added under the locked number "NEW".
    EXPECT_EQ(Members("_P", "NEW"), "0");
    // Rows of the existing project P are untouched.
    EXPECT_EQ(Members("_P", "P"), "2");

    // A number typed but never locked removes nothing when the dialog is cancelled.
    CProjectTaskItemDlg typed;
    typed.NewItem = 1;
    typed.Editable = 1;
    typed.IsProject = 1;
    typed.ProjectPath = "项目管理";
    vq::ScriptedUser user2;
    // The number "P" was typed but never locked by opening Members, so cancelling removes none of
    // P's rows.
    user2.Dialog("项目/任务项属性").Set(projects::item_ids::kNumber, "P").Set(projects::item_ids::kEndDate, end).Click(IDCANCEL);
    EXPECT_EQ(typed.DoModal(), IDCANCEL);
    EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
    EXPECT_EQ(Members("_P", "P"), "2");
}

TEST_P(ProjectTeamTest, ManagerOfATaskIsPickedFromTheProjectGroup) {
    // Adding wangwu, the manager of P-01-01, to the project group lets the picker preselect him.
    ws.Execute("INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) VALUES "
               "('P', '_P', 'P', 'wangwu', 'N')");
    // Opens the existing item by number. The manager picker lists the group of the task's top
    // project P, so its root text is that of P.
    CProjectTaskItemDlg dlg;
    dlg.ProjectNo = "P-01-01";
    dlg.Editable = 1;
    vq::ScriptedUser user;
    // Picks zhangsan as manager, then picks lisi in the task query. Cancelling the query asks
    // whether to change the manager to lisi, and No keeps zhangsan.
    user.Dialog("项目/任务项属性")
        .Click(projects::item_ids::kManagerPick)
        .Dialog("选择项目组成员")
        .Do([](CDialog& d) { EXPECT_EQ(Selected(d, kTree), "王五 [wangwu]"); })
        .Tree(kTree, kRoot + "/张三 [zhangsan]")
        .Click(IDOK)
        .Dialog("项目/任务项属性")
        .Click(projects::item_ids::kTaskQuery)
        .DialogContaining("任务查询")
        .Click(projects::query_ids::kPickUser)
        .Dialog("用户浏览 - 选择用户")
        .Select(1059, "lisi")
        .Click(IDOK)
        .Dialog("任务查询 - lisi")
        .Click(IDCANCEL)
        .Message("是否把负责人：zhangsan 更改为：lisi", IDNO)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) {
            CString manager;
            d.GetDlgItemText(projects::item_ids::kManager, manager);
            EXPECT_EQ(manager, "zhangsan");
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Each test runs once per dialect, and the dialect's name is added to the test's name.
INSTANTIATE_TEST_SUITE_P(Dialects, ProjectTeamTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace project_team_dlg_test
} // namespace
