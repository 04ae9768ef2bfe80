// The work task list of a project task in both dialects: the rows at every depth, adding with
// serial numbers that stay distinct, modifying read-only by state, an archived task, and the
// selected-row helper.
#include "teamwork/TeamWorkManageDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/FtpServer.h"

#include <gtest/gtest.h>

namespace {
namespace team_work_manage_dlg_test {

namespace {

// Drives the work task management dialog through a scripted user against a seeded database, once
// for each database dialect. SetUp seeds one project with three tasks in different states and
// works at two depths, inserted out of ID order. Each test opens the dialog for one task by TaskNo
// and TaskName, steps it and its child dialogs in the order the script queues them, then checks
// the rows read back through Rows and the stored tables. TearDown clears the theApp settings that
// SetUp and the tests write, so each test starts from the same connection settings.
// GetSelectedItem is tested on its own, on a bare report list.
constexpr int kList = 1070;
constexpr int kAdd = 1072;
constexpr int kModify = 1073;
constexpr int kDelete = 1074;
constexpr int kResource = 1075;

// Joins the first five columns of each row with "|", in the order serial, work ID, name, manager
// and state. For example, the first seeded work of task A reads as serial 1, ID A#001, name 一, its
// manager and 待确认. The cast expects kList to be a list control.
std::vector<std::string> Rows(CDialog& d) {
    auto* list = dynamic_cast<CListCtrl*>(d.GetDlgItem(kList));
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        std::string row;
        for (int c = 0; c < 5; ++c)
            row += (c ? "|" : "") + list->GetItemText(i, c).str();
        rows.push_back(row);
    }
    return rows;
}

// Parameterised by the database dialect. ws is built from the same parameter before SetUp runs, so
// the connection, the dialect flag in theApp and the seeded SQL all match.
class TeamWorkManageTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strLoginUser = "zhangsan";
        // Task A is in progress and has works, B carries 已入库 and C carries 未开始 with no works, so
        // each test picks its case by TaskNo alone.
        ws.Execute(
            "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, "
            "WorkState, TaskType) VALUES "
            "('P1', '项目甲', '项目管理', 'zhangsan', '2099-12-31', '正进行中', 'V'),"
            "('A', '任务A', '项目甲\\', 'zhangsan', '2040-12-31', '正进行中', 'T'),"
            "('B', '任务B', '项目甲\\', 'zhangsan', '2040-12-31', '已入库', 'T'),"
            "('C', '任务C', '项目甲\\', 'zhangsan', '2040-12-31', '未开始', 'T')");
        // A#001#001 hangs below A#001 through UpWorkID, and the rows are inserted out of order, so
        // any order the list shows comes from the dialog, not from insertion. B#001 belongs to
        // another task and must stay out of A's list.
        ws.Execute(
            "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType, WorkState, "
            "PreEndedTime) VALUES "
            "('A', 'A', 'A#002', 'lisi', '二', 'W', '评审', '2040-06-30'),"
            "('A', 'A#001', 'A#001#001', 'lisi', '子', 'W', '完成', '2040-06-30'),"
            "('A', 'A', 'A#001', 'zhangsan', '一', 'V', '待确认', '2040-06-30'),"
            "('B', 'B', 'B#001', 'lisi', '乙', 'W', '完成', '2040-06-30')");
    }
    // m_nDocStorageMode is set only by the deletion test, but it is reset after every test so that
    // no later test inherits FTP storage.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        theApp.m_nDocStorageMode = 0;
    }
    vqtest::DbWorkspace ws{GetParam()};
};

} // namespace

TEST_P(TeamWorkManageTest, TheListShowsTheWorksAtEveryDepthAndAddsBelowTheTask) {
    CTeamWorkManageDlg dlg;
    dlg.TaskNo = "A";
    dlg.TaskName = "任务A";
    std::vector<std::string> before, after;
    CString state;
    vq::ScriptedUser user;
    user.Dialog("工作任务管理 - 任务A[A]")
        .Do([&](CDialog& d) {
            before = Rows(d);
            // The text read from control 1071 is compared below with task A's stored WorkState.
            d.GetDlgItemText(1071, state);
        })
        .Click(kAdd)
        .Dialog("工作任务分解")
        .Set(1002, "三")
        .Set(1004, "2030-01-01")
        .Set(1010, "2030-01-01")
        .Set(1012, "2030-01-01")
        .Click(IDOK)
        .Dialog("工作任务管理 - 任务A[A]")
        .Do([&](CDialog& d) { after = Rows(d); })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(state, "正进行中");
    // The child A#001#001 follows straight after its parent and before A#002, and the serials run
    // 1 to 3 across both depths.
    EXPECT_EQ(before, (std::vector<std::string>{"1|A#001|一|zhangsan|待确认", "2|A#001#001|子|lisi|完成",
                                                "3|A#002|二|lisi|评审"}));
    // The new work is appended at the end with serial 4 and the next top-level ID, A#003 after
    // A#002. It takes the login user as manager and starts as 待确认.
    EXPECT_EQ(after.back(), "4|A#003|三|zhangsan|待确认");
    // UpWorkID is the task itself, so the work is added below the task even though no row was
    // selected.
    EXPECT_EQ(ws.QueryText("SELECT UpWorkID FROM TeamWorkManage WHERE WorkID='A#003'"), "A");
}

TEST_P(TeamWorkManageTest, AnEmptyListEnablesTheRowButtonsWithItsFirstWork) {
    CTeamWorkManageDlg dlg;
    dlg.TaskNo = "C";
    dlg.TaskName = "任务C";
    bool before = true, after = false;
    vq::ScriptedUser user;
    user.Dialog("工作任务管理 - 任务C[C]")
        .Do([&](CDialog& d) { before = d.GetDlgItem(kModify)->IsWindowEnabled(); })
        .Click(kAdd)
        .Dialog("工作任务分解")
        .Set(1002, "第一")
        .Set(1004, "2030-01-01")
        .Set(1010, "2030-01-01")
        .Set(1012, "2030-01-01")
        .Click(IDOK)
        .Dialog("工作任务管理 - 任务C[C]")
        .Do([&](CDialog& d) {
            // All three row buttons are enabled once the list holds a row; before the add, the
            // empty list leaves Modify disabled.
            after = d.GetDlgItem(kModify)->IsWindowEnabled() && d.GetDlgItem(kDelete)->IsWindowEnabled() &&
                    d.GetDlgItem(kResource)->IsWindowEnabled();
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

TEST_P(TeamWorkManageTest, ModifyingOpensWorksUnderReviewReadOnly) {
    CTeamWorkManageDlg dlg;
    dlg.TaskNo = "A";
    dlg.TaskName = "任务A";
    bool reviewOk = true, doneOk = false;
    std::vector<std::string> rows;
    vq::ScriptedUser user;
    // Row 2 is A#002, a type W work in 评审, so its properties dialog opens with OK disabled.
    // Double-clicking row 0, A#001 of type V, acts like Modify but opens the group properties
    // dialog instead; there OK is enabled, and the name typed is written back into the first row.
    user.Dialog("工作任务管理 - 任务A[A]")
        .Select(kList, 2)
        .Click(kModify)
        .Dialog("工作任务属性")
        .Do([&](CDialog& d) { reviewOk = d.GetDlgItem(IDOK)->IsWindowEnabled(); })
        .Click(IDCANCEL)
        .Dialog("工作任务管理 - 任务A[A]")
        .DoubleClick(kList, 0)
        .Dialog("工作任务组属性")
        .Do([&](CDialog& d) { doneOk = d.GetDlgItem(IDOK)->IsWindowEnabled(); })
        .Set(1002, "一改")
        .Click(IDOK)
        .Dialog("工作任务管理 - 任务A[A]")
        .Do([&](CDialog& d) { rows = Rows(d); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_FALSE(reviewOk);
    EXPECT_TRUE(doneOk);
    // Only the name column changes; serial, ID, manager and state keep their values.
    EXPECT_EQ(rows.front(), "1|A#001|一改|zhangsan|待确认");
}

TEST_P(TeamWorkManageTest, AStoredTaskOpensWithEveryCommandDisabled) {
    CTeamWorkManageDlg dlg;
    dlg.TaskNo = "B";
    dlg.TaskName = "任务B";
    std::vector<bool> enabled;
    bool okEnabled = true;
    vq::ScriptedUser user;
    user.Dialog("工作任务管理 - 任务B[B]")
        .Do([&](CDialog& d) {
            // Task B carries 已入库, and all four commands come up disabled.
            for (int id : {kAdd, kModify, kDelete, kResource})
                enabled.push_back(d.GetDlgItem(id)->IsWindowEnabled());
        })
        .DoubleClick(kList, 0)
        .Dialog("工作任务属性")
        .Do([&](CDialog& d) { okEnabled = d.GetDlgItem(IDOK)->IsWindowEnabled(); })
        .Click(IDCANCEL)
        .Dialog("工作任务管理 - 任务B[B]")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false}));
    // Double-clicking still opens the work's properties, but read-only: OK is disabled, and the
    // dialog's ReadOnly flag is 1 after it closes.
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(dlg.ReadOnly, 1);
}

// Not parameterised: it needs no database, only a dialog built from an in-memory template that
// holds one report list.
TEST(GetSelectedItemTest, TheFirstSelectedRowOrNone) {
    const vq::DialogTemplate tmpl{"列表", {vq::ReportList(kList, vq::kFill)}};
    CDialog dlg(tmpl);
    int empty = 0, none = 0, second = 0, third = 0;
    vq::ScriptedUser user;
    user.Dialog("列表").Do([&](CDialog& d) {
        auto* list = dynamic_cast<CListCtrl*>(d.GetDlgItem(kList));
        // A list with no rows gives -1.
        empty = GetSelectedItem(*list);
        list->InsertColumn(0, "a", LVCFMT_LEFT, 50);
        for (int i = 0; i < 4; ++i)
            list->InsertItem(i, "x");
        // Rows with none selected also give -1.
        none = GetSelectedItem(*list);
        list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        second = GetSelectedItem(*list);
        // Reading the state after the call checks that GetSelectedItem left row 2 selected.
        third = list->GetItemState(2, LVIS_SELECTED) ? 1 : 0;
        d.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(empty, -1);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
}

// Serial numbers are rewritten after a deletion and an addition, so no two rows share one. The
// work documents are kept on the FTP server, which the list is given no connection to: each
// deletion reaches the server of the configuration through the file store.
TEST_P(TeamWorkManageTest, DeletingSelectsANeighbourAndRenumbers) {
    // Each deletion reaches this local FTP server through the configured domain name while storage
    // mode is 2, so the server must be running before the dialog opens.
    vqtest::FtpServer ftp;
    ASSERT_TRUE(ftp.IsRunning());
    vqtest::ConfigRow row;
    row.domainName = ftp.Url();
    ws.SetConfig(row);
    theApp.m_nDocStorageMode = 2;
    // All of A's works are put in 待确认 and the child is removed. This leaves A#001, A#002 and a
    // third work, A#003 under another manager, all at the top level, and each of them is deleted
    // later in this test.
    ws.Execute("UPDATE TeamWorkManage SET WorkState='待确认' WHERE TaskNo='A'");
    ws.Execute("DELETE FROM TeamWorkManage WHERE WorkID='A#001#001'");
    ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType, "
               "WorkState) VALUES "
               "('A', 'A', 'A#003', 'lisi', '三', 'W', '待确认')");
    CTeamWorkManageDlg dlg;
    dlg.TaskNo = "A";
    dlg.TaskName = "任务A";
    std::vector<std::string> afterMiddle, afterAdd;
    int selected = -1;
    bool buttons = true;
    vq::ScriptedUser user;
    // Deleting row 1 (A#002) closes the gap. A#003 moves up to serial 2 and becomes the selected
    // row, the neighbour that took the deleted row's place.
    user.Dialog("工作任务管理 - 任务A[A]")
        .Select(kList, 1)
        .Click(kDelete)
        .Message("删除该工作任务将失去其对应的所有信息,真的要删除吗?", IDYES)
        .Do([&](CDialog& d) {
            afterMiddle = Rows(d);
            selected = GetSelectedItem(*dynamic_cast<CListCtrl*>(d.GetDlgItem(kList)));
        })
        .Click(kAdd)
        .Dialog("工作任务分解")
        .Set(1002, "新")
        .Set(1004, "2030-01-01")
        .Set(1010, "2030-01-01")
        .Set(1012, "2030-01-01")
        .Click(IDOK)
        .Dialog("工作任务管理 - 任务A[A]")
        .Do([&](CDialog& d) { afterAdd = Rows(d); });
    // Three deletions of row 0 empty the list, each with its own confirmation. With no row left,
    // Modify is disabled again.
    for (int i = 0; i < 3; ++i)
        user.Select(kList, 0).Click(kDelete).Message("删除该工作任务将失去其对应的所有信息,真的要删除吗?",
                                                     IDYES);
    user.Do([&](CDialog& d) { buttons = d.GetDlgItem(kModify)->IsWindowEnabled(); }).Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(afterMiddle,
              (std::vector<std::string>{"1|A#001|一|zhangsan|待确认", "2|A#003|三|lisi|待确认"}));
    EXPECT_EQ(selected, 1);
    // The added work reuses A#002, freed by the deletion, and is appended as serial 3 after the
    // two remaining rows.
    EXPECT_EQ(afterAdd.back(), "3|A#002|新|zhangsan|待确认");
    EXPECT_FALSE(buttons);
    // Deleting A#003 writes a TeamWorkLog row of type 删除 that names its manager, its name and its
    // ID.
    EXPECT_EQ(ws.QueryText("SELECT LogPrompt FROM TeamWorkLog WHERE LogID='A#003' AND LogType='删除'"),
              "撤消给lisi分配工作：三[A#003]");
    // A count of 0 shows that every deletion reached the table, not only the list.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM TeamWorkManage WHERE TaskNo='A'"), "0");
}

// Each TEST_P runs once for every dialect from DbWorkspace::Types() and is named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, TeamWorkManageTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace team_work_manage_dlg_test
} // namespace
