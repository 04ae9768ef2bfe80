// The work breakdown and the structure display of a project: the trees built from task paths
// (grouped without regard to letter case) and work numbers, dividing a node into a task with its
// first work task (also when another client took the proposed number, or the store fails),
// modifying and deleting tasks with their rights, and the read-only mode.
#include "core/VqDesignTaskApp.h"
#include "platform/base/Time.h"
#include "platform/ftp/FtpConnection.h"
#include "platform/ftp/InternetSession.h"
#include "platform/ui/ScriptedUser.h"
#include "projects/AssignProjectTaskDlg.h"
#include "projects/ProjectStructDlg.h"
#include "projects/ProjectTaskItemIds.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/FtpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {
namespace project_tree_dlg_test {

namespace {

// One node as "text:image", children in brackets.
CString Describe(CTreeCursor node) {
    // Builds "text:image" for the node and then recurses into its children. For example, a leaf T2
    // with image 4 gives "T2 [P-02]:4", and T1 with one child gives "T1 [P-01]:6[T11
    // [P-01-01]:4]", so a whole tree can be compared as one string.
    CString text;
    text.Format("%s:%d", node.GetText(), node.GetImage());
    CTreeCursor child = node.GetChild();
    // A null m_item means there is no first child, so a leaf gets no brackets at all rather than
    // an empty "[]".
    if (child.m_item) {
        text += "[";
        // The first flag puts a comma only between siblings, never before the first or after the
        // last; each step moves to the next sibling until m_item is null.
        for (bool first = true; child.m_item; child = child.GetNext(), first = false)
            text += (first ? "" : ",") + Describe(child);
        text += "]";
    }
    return text;
}

// Project A (P, manager zhangsan, created by lisi): T1 (P-01, a work-group task with sub-task
// T11), T2 (P-02), and T3 (P-03) whose path was stored in lower case.
const char* const kProject =
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, WorkState, "
    "TaskType, TaskAssigner) VALUES ('P', 'A', '项目管理', 'zhangsan', '2099-12-31', '未开始', 'V', 'lisi');"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, WorkState, "
    "TaskType) VALUES ('P-01', 'T1', 'A\\', 'wangwu', '2099-12-31', '未开始', 't');"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, WorkState, "
    "TaskType) VALUES ('P-02', 'T2', 'A\\', 'zhangsan', '2099-12-31', '未开始', 'V');"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, WorkState, "
    "TaskType) VALUES ('P-01-01', 'T11', 'A\\T1\\', 'wangwu', '2099-12-31', '未开始', 'V');"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, PreendedTime, WorkState, "
    "TaskType) VALUES ('P-03', 'T3', 'a\\', 'zhangsan', '2099-12-31', '未开始', 'V');"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('PX', 'A', '项目管理', "
    "'未开始');"
    "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('PX-01', 'X', 'A\\', "
    "'未开始');"
    "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三')";

// These are works of task P-01: 箱体 directly under the task, 箱盖 under 箱体, the two 循环 rows that each
// name the other as parent, and one work of project P itself. The structure test expects only 箱体
// and 箱盖 to be shown.
const char* const kWorks =
    "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, WorkName, WorkType) VALUES ('P-01', 'P-01', "
    "'P-01#001', '箱体', 'W');"
    "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, WorkName, WorkType) VALUES ('P-01', 'P-01#001', "
    "'P-01#001#001', '箱盖', 'V');"
    // WorkID is unique, so two works can only name each other as parents out of the tree's reach.
    "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, WorkName, WorkType) VALUES ('P-01', "
    "'P-01#009', 'P-01#008', '循环', 'V');"
    "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, WorkName, WorkType) VALUES ('P-01', "
    "'P-01#008', 'P-01#009', '循环', 'V');"
    "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, WorkName, WorkType) VALUES ('P', 'P', 'P#001', "
    "'简单', 'W')";

// This is the root text as the tree shows it; the scripted user's node paths start with it and add
// child texts separated by "/".
const CString kRoot = "项目：A[P] ...";
// The breakdown expected from kProject: T3, whose stored path is the lower-case "a\", sits beside
// T1 and T2, while PX and PX-01, which share name A but not number P, are left out.
const CString kTree = kRoot + ":2[T1 [P-01]:6[T11 [P-01-01]:4],T2 [P-02]:4,T3 [P-03]:4]";

// Each test runs once per database type; the parameter selects the dialect of both the workspace
// and theApp.
class ProjectTreeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A fresh workspace per test means rows and triggers one test adds never reach the next;
        // theApp is then pointed at its connection and dialect.
        ws.emplace(GetParam());
        theApp.m_pConnPDM = ws->Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // The login is a global of theApp, so the previous account is kept here and put back in
        // TearDown. Without that, the next test would start as whatever account this one ended
        // with, such as admin.
        m_oldUser = theApp.m_strLoginUser;
        Login("zhangsan");
        ws->Execute(kProject);
    }
    // theApp's pointers are cleared before the objects they point to are destroyed, so theApp
    // never holds a pointer to a freed connection. Connection, server and workspace then go in the
    // reverse of the order StartFtp and SetUp made them.
    void TearDown() override {
        theApp.m_strLoginUser = m_oldUser;
        theApp.m_pFtpConnection = nullptr;
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        connection.reset();
        server.reset();
        ws.reset();
    }
    // The account is written both to the workspace setting and to theApp, so code reading either
    // one sees the same user.
    void Login(const CString& account) {
        ws->WriteSetting("公共管理功能", "当前登陆用户帐号", account);
        theApp.m_strLoginUser = account;
    }
    // The three Vq folders exist before any dialog runs, and the connection is published through
    // theApp. An ASSERT_TRUE failing here returns only from StartFtp; the calling test is not
    // stopped by it.
    void StartFtp() {
        server.emplace();
        ASSERT_TRUE(server->IsRunning());
        for (const char* folder : {"Vq/Working", "Vq/Auditing", "Vq/Proven"})
            server->MakeFolder(folder);
        connection.reset(session.GetFtpConnection(server->Host(), server->User(), server->Password(),
                                                  static_cast<INTERNET_PORT>(server->Port())));
        ASSERT_TRUE(connection);
        theApp.m_pFtpConnection = connection.get();
    }
    CString Query(const CString& sql) { return ws->QueryText(sql); }

    // These are held in optionals so that SetUp builds them and TearDown destroys them at chosen
    // points; server stays empty in tests that never call StartFtp.
    std::optional<vqtest::DbWorkspace> ws;
    std::optional<vqtest::FtpServer> server;
    // Declared before connection; members are destroyed in reverse order, so the connection never
    // outlives the session that opened it.
    CInternetSession session{"vqtest"};
    std::unique_ptr<CFtpConnection> connection;
    CString m_oldUser;
};

// Precondition: id must name a control of d, since the pointer from GetDlgItem is used without a
// check; the BOOL result is turned into bool.
bool Enabled(CDialog& d, int id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// The tree of project P is captured at open: the works of a task come before its sub-tasks and are
// nested by UpWorkID. The context menu command chosen afterwards is expected to leave T1's first
// child expanded.
TEST_P(ProjectTreeTest, StructureShowsWorksBeforeSubTasksAndNoWorksOfTheProjectItself) {
    ws->Execute(kWorks);
    CString tree;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构显示")
        .Do([&](CDialog& d) { tree = Describe(static_cast<CProjectStructDlg&>(d).m_tree.GetRootItem()); })
        .RightClick(CProjectStructDlg::kTreeId, kRoot + "/T1 [P-01]")
        .Menu(1)
        .Do([&](CDialog& d) {
            auto& t = static_cast<CProjectStructDlg&>(d).m_tree;
            // The root's first child is T1, and T1's first child is expected to be a work, not the
            // sub-task T11, because works are listed first.
            CTreeCursor work = t.GetRootItem().GetChild().GetChild();
            EXPECT_EQ(work.GetText(), "箱体 [P-01#001]");
            EXPECT_TRUE(t.GetItemState(work, TVIS_EXPANDED) & TVIS_EXPANDED);
        })
        .Click(IDCANCEL);
    CProjectStructDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // 箱盖 nests under 箱体 through its UpWorkID. The two mutually parented 循环 rows and P's own work
    // 简单 appear nowhere in the tree.
    EXPECT_EQ(tree, kRoot + ":2[T1 [P-01]:6[箱体 [P-01#001]:10[箱盖 [P-01#001#001]:8],T11 [P-01-01]:4],T2 [P-02]:4,T3 [P-03]:4]");
}

// Opening the breakdown for project P captures the tree and whether the project picker is visible;
// the two double clicks, on the root and on T1 (which has a child), are expected to open nothing.
TEST_P(ProjectTreeTest, BreakdownTreeFollowsPathsWhateverTheirLetterCase) {
    CString tree;
    bool pickShown = true;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) {
            tree = Describe(static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem());
            pickShown = d.GetDlgItem(CAssignProjectTaskDlg::kPickProjectId)->IsWindowVisible() != FALSE;
        })
        // A node with children and the root open nothing on a double click.
        .DoubleClick(CAssignProjectTaskDlg::kTreeId, kRoot)
        .DoubleClick(CAssignProjectTaskDlg::kTreeId, kRoot + "/T1 [P-01]")
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The tree matches kTree, so T3's lower-case path still places it under root A.
    EXPECT_EQ(tree, kTree);
    EXPECT_FALSE(pickShown);
    // No command changed data, so Changed is expected to stay 0.
    EXPECT_EQ(dlg.Changed, 0);
}

// A breakdown far wider than a person lists by hand: every sub-task is in the tree, and building
// it shows no message at all (a message per node would bury the dialog).
TEST_P(ProjectTreeTest, BreakdownOfThousandsOfSubTasksShowsWholeWithoutMessages) {
    // This builds 1600 siblings under T2 and a chain 40 levels deep below the first of them; both
    // counts are checked against the built tree.
    constexpr int kWide = 1600, kDeep = 40;
    CString rows;
    for (int i = 0; i < kWide; ++i) {
        CString row;
        // The first row has no leading comma, so all rows join into one VALUES list. For example,
        // i=7 gives ('P-02-0007', 'S0007', 'A\T2\', ...), each a direct child of T2.
        row.Format("%s('P-02-%04d', 'S%04d', 'A\\T2\\', '未开始', 'V')", i ? "," : "", i, i);
        rows += row;
    }
    // A chain below the first sub-task, so that the wide level waits while the deep one is built.
    CString path = "A\\T2\\S0000\\";
    for (int i = 0; i < kDeep; ++i) {
        CString row;
        // These rows always start with a comma, since the wide rows come first in the list.
        row.Format(",('P-D%02d', 'D%02d', '%s', '未开始', 'V')", i, i, path.c_str());
        rows += row;
        path += CString(vq::FormatV("D%02d\\", i));
    }
    ws->Execute(
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState, TaskType) VALUES " +
        rows);
    int wide = 0, deep = 0;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) {
            // The root's first child is T1, and its next sibling is T2.
            CTreeCursor t2 = static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem().GetChild().GetNext();
            EXPECT_EQ(t2.GetText(), "T2 [P-02]");
            for (CTreeCursor c = t2.GetChild(); c.m_item; c = c.GetNext())
                ++wide;
            // The count starts at S0000's first child and follows first children only, so D00
            // through D39 count as 40 levels.
            for (CTreeCursor c = t2.GetChild().GetChild(); c.m_item; c = c.GetChild())
                ++deep;
        })
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(wide, kWide);
    EXPECT_EQ(deep, kDeep);
}

TEST_P(ProjectTreeTest, DividingStoresTheTaskWithItsFirstWorkTask) {
    // Thirty days from today as YYYY-MM-DD keeps the end date in the future on any run.
    const CString end = (CTime::GetCurrentTime() + CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d");
    CString tree;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Click("划分任务...")
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { d.SetDlgItemText(projects::item_ids::kNumber, "P-02-01"); })
        .Set(projects::item_ids::kName, "新任务")
        .Set(projects::item_ids::kEndDate, end)
        .Select(projects::item_ids::kTaskType, 1)
        // The item dialog offers "创建任务" for simple projects; the box is ticked as it would be.
        .Do([](CDialog& d) { d.CheckDlgButton(projects::item_ids::kCreateWorkTask, BST_CHECKED); })
        .Click(IDOK)
        .Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) { tree = Describe(static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem()); })
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // One stored division makes Changed 1.
    EXPECT_EQ(dlg.Changed, 1);
    EXPECT_EQ(tree, kRoot + ":2[T1 [P-01]:6[T11 [P-01-01]:4],T2 [P-02]:4[新任务 [P-02-01]:6],T3 [P-03]:4]");
    // The new task is stored under T2's path with type "T", not yet started, and with the login
    // account as assigner. The queries that follow check each record a division leaves: the task
    // log, the first work task P-02-01#001 spanning 1 to 9999 and awaiting confirmation, and the
    // work log naming the manager by the display name from UserInformation.
    EXPECT_EQ(Query("SELECT TaskType FROM ProjectManage WHERE ProjectNo='P-02-01' AND ProjectPath='A\\T2\\' AND "
                    "WorkState='未开始' AND TaskAssigner='zhangsan'"),
              "T");
    EXPECT_EQ(Query("SELECT WorkType FROM TaskLogInformation WHERE ProjectNo='P-02-01'"), "分配任务");
    EXPECT_EQ(Query("SELECT WorkState FROM TeamWorkManage WHERE WorkID='P-02-01#001' AND TaskNo='P-02-01' AND "
                    "UpWorkID='P-02-01' AND WorkType='W' AND BeginNum=1 AND EndNum=9999"),
              "待确认");
    EXPECT_EQ(Query("SELECT LogPrompt FROM TeamWorkLog WHERE LogID='P-02-01#001'"),
              "给张三分配新工作：P-02-01[P-02-01#001]");
}

// Another client stores a task under the number the dialog proposed while it is open: the task
// is stored under the next free number, and the log and the notice name that number.
TEST_P(ProjectTreeTest, DividingTakesTheNextNumberWhenAnotherClientStoredTheProposedOne) {
    const CString end = (CTime::GetCurrentTime() + CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d");
    CString proposed, tree;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Click("划分任务...")
        .Dialog("项目/任务项属性")
        .Do([&](CDialog& d) {
            // This reads the proposed number, then stores a row under that number through the
            // workspace, as another client would, before the user confirms.
            d.GetDlgItemText(projects::item_ids::kNumber, proposed);
            ws->Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, WorkState, "
                        "TaskType) VALUES ('P-02-01', '别人的任务', 'A\\T2\\', 'lisi', '未开始', 'V')");
        })
        .Set(projects::item_ids::kName, "新任务")
        .Set(projects::item_ids::kEndDate, end)
        .Click(IDOK)
        .Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) { tree = Describe(static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem()); })
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // With T2 still empty of sub-tasks, P-02-01 is the number proposed.
    EXPECT_EQ(proposed, "P-02-01");
    EXPECT_EQ(dlg.Changed, 1);
    // The dialog's task gets P-02-02, the next number, and only it appears under T2; the other
    // client's row is not in the tree.
    EXPECT_EQ(tree, kRoot + ":2[T1 [P-01]:6[T11 [P-01-01]:4],T2 [P-02]:4[新任务 [P-02-02]:4],T3 [P-03]:4]");
    EXPECT_EQ(Query("SELECT ProjectName FROM ProjectManage WHERE ProjectNo='P-02-01'"), "别人的任务");
    EXPECT_EQ(Query("SELECT ProjectNo FROM ProjectManage WHERE ProjectName='新任务'"), "P-02-02");
    // The task log, the operation log and the notice all carry P-02-02, not the proposed P-02-01.
    EXPECT_EQ(Query("SELECT ProjectNo FROM TaskLogInformation WHERE WorkType='分配任务'"), "P-02-02");
    EXPECT_EQ(Query("SELECT PartCode FROM LogInformation WHERE Operation='增加任务属性'"), "P-02-02");
    EXPECT_EQ(Query("SELECT Content FROM MessageManage WHERE Reseiver='zhangsan'"),
              "辛苦了，项目上级张三给您分配了项目任务：新任务[P-02-02]...");
    // The number is a key: a second row with it is refused whatever its letter case.
    _ConnectionPtr other = ws->Connect();
    EXPECT_THROW(other->Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath) VALUES "
                                "('p-02-02', '重复', 'A\\T2\\')",
                                nullptr, adCmdText),
                 _com_error);
}

// The insert of the new task fails (on the server its session ends in the middle of it): the
// task was never stored, so nobody is told of it and no operation is logged.
TEST_P(ProjectTreeTest, DividingWhoseStoreFailsIsNeitherLoggedNorAnnounced) {
    // The trigger is made on its own connection before the dialog opens, so the dialog's first
    // insert into ProjectManage meets it. On PostgreSQL the inserting session ends itself;
    // elsewhere RAISE(ABORT) fails the statement.
    _ConnectionPtr admin = ws->Connect();
    if (vqtest::DbWorkspace::OnPostgreSQL()) {
        admin->Execute("CREATE FUNCTION end_own_session() RETURNS trigger LANGUAGE plpgsql AS "
                       "'BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END'",
                       nullptr, adCmdText);
        admin->Execute("CREATE TRIGGER end_session BEFORE INSERT ON ProjectManage FOR EACH ROW EXECUTE FUNCTION "
                       "end_own_session()",
                       nullptr, adCmdText);
    } else {
        admin->Execute("CREATE TRIGGER end_session BEFORE INSERT ON ProjectManage BEGIN SELECT RAISE(ABORT, "
                       "'session ended'); END",
                       nullptr, adCmdText);
    }
    const CString end = (CTime::GetCurrentTime() + CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d");
    CString tree;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Click("划分任务...")
        .Dialog("项目/任务项属性")
        .Set(projects::item_ids::kName, "任务甲")
        .Set(projects::item_ids::kEndDate, end)
        .Click(IDOK);
    // The number of messages differs by dialect, so this part of the script is chosen after the
    // trigger branch.
    if (vqtest::DbWorkspace::OnPostgreSQL())
        user.MessageContaining("与数据库的连接已断开", IDOK); // a lost session is said once
    else
        user.AnyMessage(IDOK) // the database's error
            .AnyMessage(IDOK); // what it means
    user.Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) { tree = Describe(static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem()); })
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // With the store failed, the tree stays kTree and none of the four records a division leaves
    // exists.
    EXPECT_EQ(dlg.Changed, 0);
    EXPECT_EQ(tree, kTree);
    EXPECT_EQ(Query("SELECT count(*) FROM ProjectManage WHERE ProjectName='任务甲'"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM MessageManage"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM LogInformation WHERE Operation='增加任务属性'"), "0");
    EXPECT_EQ(Query("SELECT count(*) FROM TaskLogInformation"), "0");
}

// The server restarts under the open window: the command that meets the lost session says so,
// and only that (not that the user is not the task's manager); the next command opens the
// connection again and works.
TEST_P(ProjectTreeTest, ALostSessionIsSaidOnceAndTheNextCommandWorksAgain) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "needs the PostgreSQL server";
    // The flag is cleared first, so the final check sees only what this test leaves.
    theApp.m_bConnectionLost = FALSE;
    const CString lost = "与数据库的连接已断开，操作不能继续。";
    // This ends the server session behind theApp's connection while the dialog stays open.
    auto endSession = [this](CDialog&) { ws->EndSession(theApp.m_pConnPDM); };
    vq::ScriptedUser user;
    // Each command that meets an ended session shows only the lost-connection message; the same
    // command clicked again opens its dialog, which is then cancelled.
    user.Dialog("设计项目结构管理 — WBS分解")
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Do(endSession)
        .Click("划分任务...")
        .Message(lost, IDOK)
        .Click("划分任务...")
        .Dialog("项目/任务项属性")
        .Click(IDCANCEL)
        .Do(endSession)
        .Click("删除任务...")
        .Message(lost, IDOK)
        .Click("删除任务...")
        .DialogContaining("数据删除确认")
        .Click(IDCANCEL)
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // After the reconnect, the lost flag is expected to be clear.
    EXPECT_FALSE(theApp.m_bConnectionLost);
    // The delete was cancelled at the confirmation, so P-02 remains.
    EXPECT_EQ(Query("SELECT count(*) FROM ProjectManage WHERE ProjectNo='P-02'"), "1");
}

// T1 has type "t" and is refused as an actual task; T11 is refused because its manager is another
// account.
TEST_P(ProjectTreeTest, DividingIsRefusedForWorkGroupTasksAndOtherManagers) {
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T1 [P-01]")
        .Click("划分任务...")
        .Message("指定项目节点为实项目任务，不能再进行划分...", IDOK)
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T1 [P-01]/T11 [P-01-01]")
        .Click("划分任务...")
        .Message("非您负责的项目任务，不能进行任务划分...", IDOK)
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // kProject stored 7 rows (P, P-01, P-02, P-01-01, P-03, PX, PX-01), so neither refusal stored
    // anything.
    EXPECT_EQ(Query("SELECT count(*) FROM ProjectManage"), "7");

    Login("admin"); // no exemption for dividing
    vq::ScriptedUser admin;
    admin.Dialog("设计项目结构管理 — WBS分解")
        .Click("划分任务...")
        .Message("非您负责的项目任务，不能进行任务划分...", IDOK)
        .Click(IDCANCEL);
    CAssignProjectTaskDlg asAdmin;
    asAdmin.ProjectNo = "P";
    asAdmin.DoModal();
    EXPECT_TRUE(admin.Succeeded()) << admin.Error().c_str();
}

TEST_P(ProjectTreeTest, ReadOnlyModeOffersNoCommandThatChangesData) {
    std::vector<std::pair<int, bool>> states;
    vq::ScriptedUser user;
    user.Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) {
            // Before any node is chosen, divide, modify, delete and members are all disabled.
            for (int id : {CAssignProjectTaskDlg::kDivideId, CAssignProjectTaskDlg::kModifyId,
                           CAssignProjectTaskDlg::kDeleteId, CAssignProjectTaskDlg::kMembersId})
                EXPECT_FALSE(Enabled(d, id)) << id;
        })
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Do([&](CDialog& d) {
            // After T2 is chosen, only modify is enabled, as it opens the properties for viewing;
            // delete and divide stay disabled.
            EXPECT_TRUE(Enabled(d, CAssignProjectTaskDlg::kModifyId));
            EXPECT_FALSE(Enabled(d, CAssignProjectTaskDlg::kDeleteId));
            EXPECT_FALSE(Enabled(d, CAssignProjectTaskDlg::kDivideId));
        })
        // The menu offers expanding and looking at the properties only: command 1504 (divide)
        // and 1506 (delete) are not in it.
        .RightClick(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Menu(CAssignProjectTaskDlg::kModifyId)
        .Dialog("项目/任务项属性")
        .Do([](CDialog& d) { EXPECT_FALSE(Enabled(d, IDOK)); })
        .Click(IDCANCEL)
        .Dialog("设计项目结构管理 — WBS分解")
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    // ReadOnly is set before DoModal, so the dialog starts read-only.
    dlg.ReadOnly = 1;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.Changed, 0);
}

// A double click on a leaf opens its properties, unlike on the root or a node with children.
// Renaming there changes the node text and the stored name, while the number stays P-02.
TEST_P(ProjectTreeTest, ModifyingATaskRenamesItsNode) {
    vq::ScriptedUser user;
    CString tree;
    user.Dialog("设计项目结构管理 — WBS分解")
        .DoubleClick(CAssignProjectTaskDlg::kTreeId, kRoot + "/T2 [P-02]")
        .Dialog("项目/任务项属性")
        .Set(projects::item_ids::kName, "T2改")
        .Click(IDOK)
        .Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) { tree = Describe(static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem()); })
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.Changed, 1);
    EXPECT_EQ(tree, kRoot + ":2[T1 [P-01]:6[T11 [P-01-01]:4],T2改 [P-02]:4,T3 [P-03]:4]");
    EXPECT_EQ(Query("SELECT ProjectName FROM ProjectManage WHERE ProjectNo='P-02'"), "T2改");
}

// Deleting T1 is expected to remove the T1 and T11 rows and T11's folder under Vq/Working on the
// FTP server, and to log the deletion.
TEST_P(ProjectTreeTest, DeletingATaskRemovesItsSubtreeAndLogsIt) {
    StartFtp();
    // A file inside the sub-task's folder means the folder is not empty when the deletion removes
    // it.
    server->WriteFile("Vq/Working/P-01-01/A/x.dwg", "x");
    // Only the manager of the parent node deletes: wangwu manages T1, zhangsan the project.
    vq::ScriptedUser user;
    CString tree;
    // The permitted delete asks twice before acting: first the data-deletion dialog, then a yes/no
    // question.
    user.Dialog("设计项目结构管理 — WBS分解")
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T1 [P-01]/T11 [P-01-01]")
        .Click("删除任务...")
        .Message("非上级任务负责人，不能删除指定任务...", IDOK)
        .Tree(CAssignProjectTaskDlg::kTreeId, kRoot + "/T1 [P-01]")
        .Click("删除任务...")
        .Dialog("数据删除确认 - 项目")
        .Click(IDOK)
        .Message("删除将不可再恢复，是否真的要删除?", IDYES)
        .Dialog("设计项目结构管理 — WBS分解")
        .Do([&](CDialog& d) { tree = Describe(static_cast<CAssignProjectTaskDlg&>(d).m_tree.GetRootItem()); })
        .Click(IDCANCEL);
    CAssignProjectTaskDlg dlg;
    dlg.ProjectNo = "P";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.Changed, 1);
    EXPECT_EQ(tree, kRoot + ":2[T2 [P-02]:4,T3 [P-03]:4]");
    // LIKE 'P-01%' matches both P-01 and P-01-01, so 0 means the whole subtree is gone.
    EXPECT_EQ(Query("SELECT count(*) FROM ProjectManage WHERE ProjectNo LIKE 'P-01%'"), "0");
    EXPECT_FALSE(server->Exists("Vq/Working/P-01-01"));
    EXPECT_EQ(Query("SELECT Operation FROM LogInformation WHERE LogType='删除'"), "删除子项目");
}

// Every test is instantiated once per type from DbWorkspace::Types(), named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, ProjectTreeTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace

} // namespace project_tree_dlg_test
} // namespace
