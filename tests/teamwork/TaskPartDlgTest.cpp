// The design product structure of a work task in both dialects: the tree of the work's parts and
// of their stored lines, acceptance of a pending work by its manager only, adding, replacing and
// deleting parts with the rows behind them, and deletions that fail or meet a cyclic structure.
#include "teamwork/TaskPartDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/TreeCtrl.h"
#include "teamwork/WorkPartIds.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace {
namespace task_part_dlg_test {

using namespace teamwork::part_ids;

namespace {

// Appends one line per item below `item`, depth first: two spaces per depth level, the item's
// text, then " #" and its normal image index. A test can then compare the tree's shape, texts and
// icons as one vector. For example, a child of the root item at depth 1 becomes "  机座 [P-1] #18".
// The selected image is read but not recorded.
void WalkTree(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<std::string>& out) {
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        int image = -1, selected = -1;
        tree.GetItemImage(child, image, selected);
        // The cast gives the string constructor an unsigned count. Depth starts at 0 and only
        // grows, so it never goes negative.
        out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(child).str() +
                      " #" + std::to_string(image));
        // Recurses before moving on to the next sibling, so each item's children are listed
        // directly under it, in the order the expected vectors use.
        WalkTree(tree, child, depth + 1, out);
    }
}

// Finds the tree by kTaskPartTree on the running dialog, so it can only be called from a scripted
// step while the dialog is open. It starts at TVI_ROOT so the top items themselves come out at
// depth 0.
std::vector<std::string> TreeTexts(CDialog& d) {
    std::vector<std::string> out;
    WalkTree(*dynamic_cast<CTreeCtrl*>(d.GetDlgItem(kTaskPartTree)), TVI_ROOT, 0, out);
    return out;
}

// Compares against FALSE, so any nonzero BOOL counts as enabled.
bool Enabled(CDialog& d, int id) {
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Parameterised by database type, so every test runs once for each dialect that
// DbWorkspace::Types() lists.
class TaskPartTest : public ::testing::TestWithParam<int> {
protected:
    // Points the application object at this workspace's connection and dialect before any dialog
    // is built. It then seeds two logins, a project with one task below it, one work of that task
    // in progress, and that work's three-level part structure with one TeamWorkPart row per part.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // The login user is the manager of the project and the work;
        // OthersAreNotAskedToAcceptAndOnlyBrowse switches to the other seeded login.
        theApp.m_strLoginUser = "zhangsan";
        ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三'), "
                   "('lisi', '李四')");
        ws.Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, "
                   "WorkState, TaskType) "
                   "VALUES ('P1', '项目甲', '项目管理', 'zhangsan', '未开始', 'V'),"
                   "('P1-01', '任务A', '项目甲\\', 'zhangsan', '未开始', 'T')");
        // The work's Manager is written in a different case from the login name. The acceptance
        // tests still see the manager asked, so the dialog's manager match does not depend on
        // case.
        ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType, "
                   "WorkState) VALUES "
                   "('P1-01', 'P1-01', 'P1-01#001', 'ZhangSan', '机座设计', 'W', '正进行中')");
        // The work's structure: 机座 below the work, 底板 below it, 垫片 below that (three levels).
        ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName, Other1) VALUES "
                   "('P1-01#001', 'P1-01#001', 'P-1', '机座', ''),"
                   "('P1-01#001', 'P-1', 'P-1-1', '底板', ''),"
                   "('P1-01#001', 'P-1-1', 'P-1-1-1', '垫片', '')");
        // P-1-1 is the only part with revision C, UsedFlag 1 and state '自动'; the replacement tests
        // check that these three survive. P-1-1-1 is the only part with IsAssemble 0.
        ws.Execute(
            "INSERT INTO TeamWorkPart (WorkID, PartCode, PartName, PartRev, UserName, TrastUser, SaveDate, "
            "UsedFlag, IsAssemble, State) VALUES "
            "('P1-01#001', 'P-1', '机座', 'A', 'zhangsan', 'zhangsan', '2026-01-01 10:00', 0, 1, '分配'),"
            "('P1-01#001', 'P-1-1', '底板', 'C', 'zhangsan', 'zhangsan', '2026-01-01 10:00', 1, 1, '自动'),"
            "('P1-01#001', 'P-1-1-1', '垫片', 'A', 'zhangsan', 'zhangsan', '2026-01-01 10:00', 0, 0, "
            "'分配')");
    }
    // Clears the application's connection and dialect so a later test cannot use this workspace's
    // database. The login user is not reset here; each SetUp sets it again.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // Returns query results as text, so counts are compared as strings such as "0".
    CString Rows(const char* sql) const { return ws.QueryText(sql); }

    // Runs the dialog on the work, editable, with the user's script, which must run whole.
    void Run(CTaskPartDlg& dlg, vq::ScriptedUser& user) {
        // The work must be set before DoModal because the dialog loads it when it opens.
        // m_bReadOnly 0 asks for editing, but the dialog may still switch itself to read-only.
        dlg.m_strWorkID = "P1-01#001";
        dlg.m_bReadOnly = 0;
        dlg.DoModal();
        // Checked after DoModal returns: if a scripted step did not match what the dialog showed,
        // the script is left unfinished and Error() names the step.
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    }
    // Selects 机座 and deletes it with the user's confirmation.
    vq::ScriptedUser& DeleteBasePart(vq::ScriptedUser& user) const {
        // A tree path is the root's text followed by "/" and each item's text, the same texts
        // TreeTexts records but without indentation and image.
        return user.Tree(kTaskPartTree, root + "/机座 [P-1]")
            .Click("删除零部件...")
            .Message("是否要删除选定的零部件?", IDYES);
    }

    // Built from the same parameter before SetUp runs, so each test gets a fresh database of the
    // current dialect.
    vqtest::DbWorkspace ws{GetParam()};
    // The root text the dialog builds from the seeded task name and number and the work name and
    // ID.
    const std::string root = "任务：任务A[P1-01] 下的工作：机座设计[P1-01#001]...";
};

} // namespace

// On opening, only the first level below the work is in the tree. Selecting a part loads its
// children at that moment, from its structure links and from its stored lines.
TEST_P(TaskPartTest, TheTreeShowsTheWorkAndLoadsEachPartOnItsFirstSelection) {
    // 底板 has lines in both families: it is an archive part and shows the collaborative lines of
    // its current result document only.
    ws.Execute(
        "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname) VALUES ('P-1-1', 1, 'X-9', '旧件')");
    ws.Execute("INSERT INTO VqkorvelTeam_detail (UpCode, Ditem, Dcode, Dname, FileID) VALUES "
               "('P-1-1', 2, 'P-1-1-2', '螺母', 'F2'), ('P-1-1', 1, 'P-1-1-3', '旧螺母', 'F1')");
    // F2 has the later SaveDate, so it is 底板's current result document. Only its line 螺母 is
    // expected in the tree, not 旧螺母 from F1 and not the archive line 旧件.
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, SaveDate, PartCode) VALUES "
        "('F1', 'P1-01#001', 'a.dwg', '2026-01-01', 'P-1-1'), ('F2', 'P1-01#001', 'b.dwg', '2026-02-01', "
        "'P-1-1')");
    ws.Execute("INSERT INTO TeamWorkPartResult (PartCode, FileID, PageNum, PageCount) VALUES "
               "('P-1-1', 'F1', '1', '1'), ('P-1-1', 'F2', '1', '1')");
    ws.Execute("INSERT INTO VqkorvelTeam_title (TCode, TName) VALUES ('P-1-1-2', '螺母')");
    CTaskPartDlg dlg;
    std::vector<std::string> opened, loaded;
    // Each flag starts at the opposite of its expected value, so an assertion can only pass if the
    // Do step really ran and wrote it.
    bool selectVisible = true, newOn = false, modifyOn = true, deleteOn = true, modifyOnPart = false;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Do([&](CDialog& d) {
            opened = TreeTexts(d);
            selectVisible = d.GetDlgItem(kSelectWork)->IsWindowVisible();
            newOn = Enabled(d, kNewPart);
            modifyOn = Enabled(d, kModifyPart);
            deleteOn = Enabled(d, kDeletePart);
        })
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Do([&](CDialog& d) { modifyOnPart = Enabled(d, kModifyPart); })
        .Tree(kTaskPartTree, root + "/机座 [P-1]/底板 [P-1-1]")
        .Do([&](CDialog& d) {
            loaded = TreeTexts(d);
            EXPECT_FALSE(Enabled(d, kNewPart));
            EXPECT_FALSE(Enabled(d, kModifyPart));
            EXPECT_TRUE(Enabled(d, kDeletePart)) << "a stored line directly below a part of the work";
        })
        .Tree(kTaskPartTree, root + "/机座 [P-1]/底板 [P-1-1]/螺母 [P-1-1-2]")
        .Do([&](CDialog& d) { EXPECT_FALSE(Enabled(d, kDeletePart)) << "a line below a stored line"; })
        .Click("退出");
    Run(dlg, user);
    // Only 机座 appears below the root: its child 底板 has not been loaded yet because 机座 was never
    // selected.
    EXPECT_EQ(opened, (std::vector<std::string>{root + " #0", "  机座 [P-1] #18"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{root + " #0", "  机座 [P-1] #18", "    底板 [P-1-1] #20",
                                                "      螺母 [P-1-1-2] #22"}));
    EXPECT_FALSE(selectVisible);
    EXPECT_TRUE(newOn);
    EXPECT_FALSE(modifyOn);
    // With the root selected, New is on but Modify and Delete are off. Once a part is selected,
    // Modify turns on.
    EXPECT_FALSE(deleteOn);
    EXPECT_TRUE(modifyOnPart);
    // Filled in by the dialog while loading: the work's task P1-01 belongs to project P1.
    EXPECT_EQ(dlg.m_strProjectNo, "P1");
    EXPECT_EQ(dlg.m_strProjectName, "项目甲");
    // Browsing and selecting change nothing, so the dialog reports no change.
    EXPECT_EQ(dlg.m_bChanged, 0);
}

TEST_P(TaskPartTest, ThePendingWorkIsOfferedToItsManagerAndAcceptanceStartsTheTasksAbove) {
    // The pending state makes the dialog ask its manager before the dialog window appears, which
    // is why the script lists the question first.
    ws.Execute("UPDATE TeamWorkManage SET WorkState='待确认'");
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    user.Message("该任务尚处于待确认状态，是否接受此任务?", IDYES).Dialog("设计产品结构管理").Click("退出");
    Run(dlg, user);
    // Accepting moves the work, the task P1-01 and the project P1 above it to '正进行中'. The task and
    // project were '未开始' before.
    EXPECT_EQ(Rows("SELECT WorkState FROM TeamWorkManage WHERE WorkID='P1-01#001'"), "正进行中");
    EXPECT_EQ(Rows("SELECT WorkState FROM ProjectManage WHERE ProjectNo='P1-01'"), "正进行中");
    EXPECT_EQ(Rows("SELECT WorkState FROM ProjectManage WHERE ProjectNo='P1'"), "正进行中");
    // Acceptance does not count as a change to the structure.
    EXPECT_EQ(dlg.m_bChanged, 0);
}

// Another client finished the work task while the acceptance was asked about: Yes does not set
// it back to "正进行中".
TEST_P(TaskPartTest, AWorkTaskFinishedWhileAskedKeepsItsState) {
    ws.Execute("UPDATE TeamWorkManage SET WorkState='待确认'");
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    user.Message("该任务尚处于待确认状态，是否接受此任务?", IDYES).Dialog("设计产品结构管理").Click("退出");
    vqtest::MessageBoxRecorder boxes;
    // Runs while the question box is open, standing in for another client that finishes the work
    // before the user answers Yes.
    boxes.WhenShown("是否接受此任务?", [this] {
        ws.Execute("UPDATE TeamWorkManage SET WorkState='完成' WHERE WorkID='P1-01#001'");
    });
    Run(dlg, user);
    // The acceptance did not overwrite a state that was no longer pending.
    EXPECT_EQ(Rows("SELECT WorkState FROM TeamWorkManage WHERE WorkID='P1-01#001'"), "完成");
}

TEST_P(TaskPartTest, DecliningKeepsTheWorkPendingAndTheManagerMayStillEdit) {
    ws.Execute("UPDATE TeamWorkManage SET WorkState='待确认'");
    CTaskPartDlg dlg;
    bool newOn = false;
    vq::ScriptedUser user;
    // Declining leaves every state as it was, but the manager still gets an editable dialog.
    user.Message("该任务尚处于待确认状态，是否接受此任务?", IDNO)
        .Dialog("设计产品结构管理")
        .Do([&](CDialog& d) { newOn = Enabled(d, kNewPart); })
        .Click("退出");
    Run(dlg, user);
    EXPECT_TRUE(newOn);
    EXPECT_EQ(Rows("SELECT WorkState FROM TeamWorkManage WHERE WorkID='P1-01#001'"), "待确认");
    EXPECT_EQ(Rows("SELECT WorkState FROM ProjectManage WHERE ProjectNo='P1-01'"), "未开始");
}

TEST_P(TaskPartTest, OthersAreNotAskedToAcceptAndOnlyBrowse) {
    ws.Execute("UPDATE TeamWorkManage SET WorkState='待确认'");
    // A login that is not the work's manager gets no question and no edit commands.
    theApp.m_strLoginUser = "lisi";
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Do([&](CDialog& d) {
            EXPECT_FALSE(Enabled(d, kNewPart));
            EXPECT_FALSE(Enabled(d, kModifyPart));
            EXPECT_FALSE(Enabled(d, kDeletePart));
        })
        .RightClick(kTaskPartTree, root + "/机座 [P-1]")
        .Menu(1)
        .Click("退出");
    Run(dlg, user);
    // The dialog switched itself to read-only, even though Run passed 0.
    EXPECT_EQ(dlg.m_bReadOnly, 1);
    EXPECT_EQ(Rows("SELECT WorkState FROM TeamWorkManage WHERE WorkID='P1-01#001'"), "待确认");
}

// With nothing selected, New would add a second part directly below the work, so a box refuses it.
// Only after 机座 is selected is the new part added below it.
TEST_P(TaskPartTest, AddingReplacingAndDeletingPartsKeepsTheRowsInStep) {
    CTaskPartDlg dlg;
    std::vector<std::string> afterAdd, afterModify, afterDelete;
    vq::ScriptedUser user;
    // One product-structure root per work: a second part directly below the work is refused.
    user.Dialog("设计产品结构管理")
        .Click("新建零部件...")
        .Message("工作组任务只允许关联一个产品结构根节点...", IDOK)
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Click("新建零部件...")
        .Dialog("增加设计零部件")
        .Set(kPartCode, "  P-1-2 ")
        .Set(kPartName, "侧板")
        .Set(kNote, "新增")
        .Click(IDOK)
        .Dialog("设计产品结构管理")
        .Do([&](CDialog& d) { afterAdd = TreeTexts(d); })
        // Replacing 底板 under a new code: its children follow, its revision, flag and state stay.
        .Tree(kTaskPartTree, root + "/机座 [P-1]/底板 [P-1-1]")
        .Click("修改零部件...")
        .Dialog("增加设计零部件")
        .Do([&](CDialog& d) {
            // The modify dialog opens with the selected part's current code already filled in.
            CString code;
            d.GetDlgItemText(kPartCode, code);
            EXPECT_EQ(code, "P-1-1");
        })
        .Set(kPartCode, "P-1-5")
        .Set(kPartName, "加强底板")
        .Click(IDOK)
        .Dialog("设计产品结构管理")
        .Do([&](CDialog& d) { afterModify = TreeTexts(d); })
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Click("删除零部件...")
        .Message("是否要删除选定的零部件?", IDYES)
        .Do([&](CDialog& d) { afterDelete = TreeTexts(d); })
        .Click("退出");
    Run(dlg, user);
    // The entered code "  P-1-2 " shows up trimmed. 底板's child 垫片 is not listed yet; it first
    // shows up under the replacement in afterModify.
    EXPECT_EQ(afterAdd, (std::vector<std::string>{root + " #0", "  机座 [P-1] #18", "    底板 [P-1-1] #18",
                                                  "    侧板 [P-1-2] #18"}));
    EXPECT_EQ(afterModify,
              (std::vector<std::string>{root + " #0", "  机座 [P-1] #18", "    加强底板 [P-1-5] #18",
                                        "      垫片 [P-1-1-1] #18", "    侧板 [P-1-2] #18"}));
    // Deleting 机座 removes its whole subtree from the tree, leaving only the root.
    EXPECT_EQ(afterDelete, (std::vector<std::string>{root + " #0"}));
    EXPECT_EQ(dlg.m_bChanged, 1);
    // Every link and part of the work went, the deepest ones too (never shown in the tree).
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree WHERE WorkID='P1-01#001'"), "0");
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPart WHERE WorkID='P1-01#001'"), "0");
}

TEST_P(TaskPartTest, TheRowsOfAnAddedAndOfAReplacedPart) {
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Click("新建零部件...")
        .Dialog("增加设计零部件")
        .Set(kPartCode, " P-1-2  ")
        .Set(kPartName, "侧板")
        .Set(kNote, "新增")
        .Click(IDOK)
        .Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, root + "/机座 [P-1]/底板 [P-1-1]")
        .Click("修改零部件...")
        .Dialog("增加设计零部件")
        .Set(kPartName, "加强底板")
        .Click(IDOK)
        .Dialog("设计产品结构管理")
        .Click("退出");
    Run(dlg, user);
    // The new link takes the selected part as UpCode and the note as Other1. The code entered as "
    // P-1-2  " is stored trimmed.
    EXPECT_EQ(
        Rows("SELECT UpCode || '|' || DName || '|' || Other1 FROM TeamWorkPartTree WHERE DCode='P-1-2'"),
        "P-1|侧板|新增");
    // A new part row gets revision A, the login user, UsedFlag 0, IsAssemble 1 and state '分配'.
    EXPECT_EQ(
        Rows(
            "SELECT PartName || '|' || PartRev || '|' || UserName || '|' || UsedFlag || '|' || IsAssemble || "
            "'|' || State FROM TeamWorkPart WHERE PartCode='P-1-2'"),
        "侧板|A|zhangsan|0|1|分配");
    // Replaced under its own code: one link, one row, and the row keeps revision C, flag 1 and
    // the state "自动".
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree WHERE DCode='P-1-1'"), "1");
    // With its own code kept, the part is renamed in place: there is still one link and one row,
    // and the row keeps its revision, flag and state.
    EXPECT_EQ(Rows("SELECT DName FROM TeamWorkPartTree WHERE DCode='P-1-1'"), "加强底板");
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPart WHERE PartCode='P-1-1'"), "1");
    EXPECT_EQ(
        Rows("SELECT PartName || '|' || PartRev || '|' || UsedFlag || '|' || State FROM TeamWorkPart WHERE "
             "PartCode='P-1-1'"),
        "加强底板|C|1|自动");
    // 垫片 still points at P-1-1, because keeping the code leaves the children's links untouched.
    EXPECT_EQ(Rows("SELECT UpCode FROM TeamWorkPartTree WHERE DCode='P-1-1-1'"), "P-1-1");
}

// A part whose design is stored, also by another client while the deletion is asked (decided on
// the rows read under the work's lock after the answer), loses only its links.
TEST_P(TaskPartTest, APartWhoseDesignIsStoredLosesOnlyItsLinks) {
    // Kept as text so it can run either before the dialog opens or from inside the confirmation
    // box.
    const char* const design = "INSERT INTO VqkorvelTeam_title (TCode, TName) VALUES ('P-1', '机座')";
    ws.Execute("DELETE FROM TeamWorkPartTree WHERE DCode <> 'P-1'");
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('P1-01#001', 'P-1', "
               "'P-1-1', '底板')");
    // Runs the same deletion twice: once with the title row stored beforehand, and once with it
    // stored by the box hook while the confirmation is open. Both rounds must end the same way.
    for (const bool whileAsked : {false, true}) {
        SCOPED_TRACE(whileAsked ? "stored while asked" : "stored before");
        // Each round starts again from two links and no title row, so the second round does not
        // depend on what the first one left behind.
        ws.Execute("DELETE FROM VqkorvelTeam_title; DELETE FROM TeamWorkPartTree; INSERT INTO TeamWorkPartTree "
                   "(WorkID, UpCode, DCode, DName) VALUES ('P1-01#001', 'P1-01#001', 'P-1', '机座'), ('P1-01#001', "
                   "'P-1', 'P-1-1', '底板')");
        if (!whileAsked)
            ws.Execute(design);
        CTaskPartDlg dlg;
        vq::ScriptedUser user;
        user.Dialog("设计产品结构管理")
            .Tree(kTaskPartTree, root + "/机座 [P-1]")
            .Click("删除零部件...")
            .Message("是否要删除选定的零部件?", IDYES)
            .Click("退出");
        vqtest::MessageBoxRecorder boxes;
        boxes.PassOnUnexpected();
        if (whileAsked)
            boxes.WhenShown("是否要删除选定的零部件?", [&] { ws.Execute(design); });
        Run(dlg, user);
        // Every link goes, but all three TeamWorkPart rows of the work stay, because the selected
        // part has a stored design.
        EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree"), "0");
        EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPart WHERE WorkID='P1-01#001'"), "3");
    }
}

TEST_P(TaskPartTest, AFailedStatementKeepsTheNodeAndEveryRow) {
    // The part rows cannot be deleted: nothing is deleted, and the node stays.
    ws.Execute("ALTER TABLE TeamWorkPart RENAME TO TeamWorkPartMoved");
    CTaskPartDlg dlg;
    std::vector<std::string> after;
    vq::ScriptedUser user;
    // After the confirmation, one box of any text comes first, then the box that names the failing
    // SQL.
    DeleteBasePart(user.Dialog("设计产品结构管理"))
        .AnyMessage(IDOK)
        .MessageContaining("执行出错的SQL语句", IDOK)
        .Do([&](CDialog& d) { after = TreeTexts(d); })
        .Click("退出");
    Run(dlg, user);
    // The tree still holds 机座 and the child it loaded.
    EXPECT_EQ(after, (std::vector<std::string>{root + " #0", "  机座 [P-1] #18", "    底板 [P-1-1] #18"}));
    // No link was deleted either, even though TeamWorkPartTree itself still works.
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree"), "3");
    EXPECT_EQ(dlg.m_bChanged, 0);
}

TEST_P(TaskPartTest, AFailedGuardReadStopsTheDeletion) {
    // Without the title table, the read that checks whether the part's design is stored fails.
    ws.Execute("ALTER TABLE VqkorvelTeam_title RENAME TO VqkorvelTeamTitleMoved");
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    // The kinds of the nodes read the title table too: each new node reports its failure.
    user.AnyMessage(IDOK)
        .Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .AnyMessage(IDOK)
        .Click("删除零部件...")
        .Message("是否要删除选定的零部件?", IDYES)
        .AnyMessage(IDOK)
        .Message("执行出错的SQL语句,(请检查表、字段是否存在，或字段类型是否匹配)：\n"
                 "SELECT count(*) FROM VqkorvelTeam_title WHERE TCode='P-1'",
                 IDOK)
        .Click("退出");
    // The any-text boxes answer the failing reads of the node kinds: one before the dialog shows,
    // one when 机座 is selected, and one after the confirmation. The last box is the guard's own
    // error, naming its count query.
    Run(dlg, user);
    // When the guard cannot read, nothing is deleted: no link and no part row.
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree"), "3");
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPart"), "3");
    EXPECT_EQ(dlg.m_bChanged, 0);
}

TEST_P(TaskPartTest, DeletingFromACyclicStructureEnds) {
    // This link from 垫片 back up to 机座 closes the cycle P-1 → P-1-1 → P-1-1-1 → P-1. DoModal
    // returns only if the deletion's walk down the links stops.
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES "
               "('P1-01#001', 'P-1-1-1', 'P-1', '机座')");
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    DeleteBasePart(user.Dialog("设计产品结构管理")).Click("退出");
    Run(dlg, user);
    // Even with the cycle, every link and every part row is removed.
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree"), "0");
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPart"), "0");
}

// With no m_strWorkID, the tree holds only a placeholder item and the select-work button is
// visible. All part commands stay off even though m_bReadOnly is 0.
TEST_P(TaskPartTest, WithoutAWorkThePlaceholderOffersNoPartCommands) {
    CTaskPartDlg dlg;
    dlg.m_bReadOnly = 0;
    std::vector<std::string> tree;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, "请选择指定的任务...")
        .Do([&](CDialog& d) {
            tree = TreeTexts(d);
            EXPECT_TRUE(d.GetDlgItem(kSelectWork)->IsWindowVisible());
            EXPECT_FALSE(Enabled(d, kNewPart));
            EXPECT_FALSE(Enabled(d, kModifyPart));
            EXPECT_FALSE(Enabled(d, kDeletePart));
        })
        .RightClick(kTaskPartTree, "请选择指定的任务...")
        .Menu(1)
        .Click("退出");
    // Calls DoModal directly rather than Run, because Run would set a work.
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(tree, (std::vector<std::string>{"请选择指定的任务... #0"}));
    EXPECT_EQ(dlg.m_bChanged, 0);
}

// A work chosen in the selection dialog loads just like one passed in, but without the acceptance
// question, so it stays pending.
TEST_P(TaskPartTest, AWorkChosenInTheDialogIsLoadedWithoutTheAcceptanceQuestion) {
    ws.Execute("UPDATE TeamWorkManage SET WorkState='待确认'");
    CTaskPartDlg dlg;
    dlg.m_bReadOnly = 0;
    std::vector<std::string> tree;
    bool newOn = false;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Click("选择任务...")
        .Dialog("浏览个人工作任务")
        .Tree(1009, "所有工作任务.../项目甲 [P1]/任务A [P1-01]/机座设计 [P1-01#001]")
        .Click(IDOK)
        .Dialog("设计产品结构管理")
        .Do([&](CDialog& d) {
            tree = TreeTexts(d);
            newOn = Enabled(d, kNewPart);
            CString workId;
            // The work ID field shows the work that was just chosen.
            d.GetDlgItemText(kTaskWorkId, workId);
            EXPECT_EQ(workId, "P1-01#001");
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(tree, (std::vector<std::string>{root + " #0", "  机座 [P-1] #18"}));
    // The login user manages the chosen work, so editing is offered.
    EXPECT_TRUE(newOn);
    EXPECT_EQ(Rows("SELECT WorkState FROM TeamWorkManage WHERE WorkID='P1-01#001'"), "待确认");
}

TEST_P(TaskPartTest, ANewPartLinkedInAnotherWorkIsRefusedWithItsPlace) {
    // Another work, P1-01#002, already links Q-7 directly below itself.
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('P1-01#002', "
               "'P1-01#002', 'Q-7', "
               "'端盖')");
    CTaskPartDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Click("新建零部件...")
        .Dialog("增加设计零部件")
        .Set(kPartCode, "q-7")
        .Set(kPartName, "端盖")
        .Click(IDOK)
        .Message(
            "指定零部件已存在，位于：\n\n  任务：P1-01#002  \n\n  部件：P1-01#002  \n\n  的 端盖[q-7]...",
            IDOK)
        .Click(IDCANCEL)
        .Dialog("设计产品结构管理")
        .Click("退出");
    Run(dlg, user);
    EXPECT_EQ(dlg.m_bChanged, 0);
    // The refused part added no link to this work.
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree WHERE WorkID='P1-01#001'"), "3");
}

TEST_P(TaskPartTest, AFailingStoreLeavesTheReplacedPartAsItWas) {
    // The new part row cannot be written: the links already replaced are put back as well.
    _ConnectionPtr conn = ws.Connect();
    // PostgreSQL gets a CHECK constraint marked NOT VALID, so the existing rows are not checked.
    // SQLite cannot add a constraint to an existing table, so a BEFORE INSERT trigger aborts the
    // insert instead. Either way, only inserting part code P-9 fails.
    if (vqtest::DbWorkspace::OnPostgreSQL())
        conn->Execute(
            "ALTER TABLE TeamWorkPart ADD CONSTRAINT refuse_p9 CHECK (PartCode <> 'P-9') NOT VALID");
    else
        conn->Execute("CREATE TRIGGER refuse_p9 BEFORE INSERT ON TeamWorkPart WHEN NEW.PartCode='P-9' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CTaskPartDlg dlg;
    std::vector<std::string> after;
    vq::ScriptedUser user;
    user.Dialog("设计产品结构管理")
        .Tree(kTaskPartTree, root + "/机座 [P-1]")
        .Click("修改零部件...")
        .Dialog("增加设计零部件")
        .Set(kPartCode, "P-9")
        .Click(IDOK)
        .AnyMessage(IDOK)
        .MessageContaining("执行出错的SQL语句", IDOK)
        .Click(IDCANCEL)
        .Dialog("设计产品结构管理")
        .Do([&](CDialog& d) { after = TreeTexts(d); })
        .Click("退出");
    Run(dlg, user);
    // The tree still shows 机座 and its child, not P-9.
    EXPECT_EQ(after, (std::vector<std::string>{root + " #0", "  机座 [P-1] #18", "    底板 [P-1-1] #18"}));
    // Both links that touch P-1 are back: the one up to the work and the one down to 底板. No link
    // refers to P-9.
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree WHERE DCode='P-1' OR UpCode='P-1'"), "2");
    EXPECT_EQ(Rows("SELECT count(*) FROM TeamWorkPartTree WHERE DCode='P-9' OR UpCode='P-9'"), "0");
    // 机座's part row is back under its old code and name.
    EXPECT_EQ(Rows("SELECT PartName FROM TeamWorkPart WHERE PartCode='P-1'"), "机座");
    EXPECT_EQ(dlg.m_bChanged, 0);
}

// Gives each dialect a readable test name through TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, TaskPartTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace task_part_dlg_test
} // namespace
