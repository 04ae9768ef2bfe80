// The work-group document manager in both dialects: the tree of a project task and of a work task
// group, the documents of the root, of a branch and of a part, parts loaded from the product
// structures when first selected, part trees wider than the part stack and with a cycle, the
// placeholder root, browsing with its log row, the properties and the entry function.
#include "teamwork/TeamGroupFileManageDlg.h"
#include "core/EntryFrame.h"
#include "core/VqDesignTaskApp.h"
#include "platform/com/DocViewer.h"
#include "platform/maker/FileStore.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/TreeCtrl.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {
namespace team_group_file_manage_dlg_test {

// Declared with C linkage exactly as the dialog library exports it, so the entry-function test can
// call it directly.
extern "C" int TeamGorupFileManageMain(CString taskNo, int byWorkId, CString login);

namespace {

using D = CTeamGroupFileManageDlg;
using Texts = std::vector<std::string>;
// Caption that ScriptedUser matches to pick up the dialog when it opens.
constexpr char kCaption[] = "工作组文档管理";
// Text of the root item for task T1; every path given to Tree() starts with it, followed by item
// texts joined with "/".
constexpr char kRoot[] = "项目：项目甲[P1] 下的任务：任务一[T1]...";

// Depth-first, parent before its children, siblings in tree order; each text is indented two
// spaces per level, so an expected list spells out the hierarchy.
void WalkTree(CTreeCtrl& tree, HTREEITEM item, int depth, Texts& out) {
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(child).str());
        WalkTree(tree, child, depth + 1, out);
    }
}

Texts TreeTexts(CDialog& d) {
    Texts out;
    // Starting at TVI_ROOT with depth 0 leaves the top item unindented, and its children get two
    // spaces.
    WalkTree(*dynamic_cast<CTreeCtrl*>(d.GetDlgItem(D::kTreeId)), TVI_ROOT, 0, out);
    return out;
}

// Each row as "work id / file name / part code / manager".
Texts ListRows(CDialog& d) {
    // Columns 0, 1, 2, 7 and 8 are joined by single spaces, so an empty part code, as on a work's
    // own document, leaves two spaces in a row, e.g. "1 T1#001 组文档  zhangsan".
    auto* list = dynamic_cast<CListCtrl*>(d.GetDlgItem(D::kListId));
    Texts rows;
    for (int row = 0; row < list->GetItemCount(); ++row)
        rows.push_back((list->GetItemText(row, 0) + " " + list->GetItemText(row, 1) + " " +
                        list->GetItemText(row, 2) + " " + list->GetItemText(row, 7) + " " + list->GetItemText(row, 8))
                           .str());
    return rows;
}

// Records each path it opens and, in `bytes` when given, what the file held then (the copies go
// with the dialog).
class RecordingViewer : public vq::DocumentViewer {
public:
    // Only references are kept: the vectors must outlive every viewer the factory makes.
    explicit RecordingViewer(std::vector<CString>& opened, std::vector<std::string>* bytes = nullptr)
        : m_opened(opened), m_bytes(bytes) {}
    bool OpenFile(const CString& path) override {
        m_opened.push_back(path);
        if (m_bytes) {
            // The whole file is read in binary at the moment of opening; if the path cannot be
            // read, the stream fails and an empty string is stored.
            std::ifstream in(path.str(), std::ios::binary);
            m_bytes->emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Always reports success, so the dialog goes on as if the document opened.
        return true;
    }
    // The cache hooks do nothing; the tests only look at opened paths and bytes.
    void SetViewCacheMode(bool) override {}
    void ResetViewCache() override {}
    void SetCachedFileName(const CString&) override {}

private:
    std::vector<CString>& m_opened;
    std::vector<std::string>* m_bytes;
};

// Parameterised by database type, so each test runs once per dialect.
class GroupFileManageTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Project P1 with tasks T1 and T2; T1 and T2 name P1's folder as their path.
        ws.Execute("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, TaskType) VALUES "
                   "('P1', '项目甲', '项目管理', 'zhangsan', 'V'), ('T1', '任务一', '项目甲\\', 'zhangsan', 'T'),"
                   "('T2', '任务二', '项目甲\\', 'lisi', 'T')");
        // Under T1, T1#001 has the sub-work T1#001#001 and T1#002 has none; T2 has one work of its
        // own.
        ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType) VALUES "
                   "('T1', 'T1', 'T1#001', 'zhangsan', '工作组', 'V'),"
                   "('T1', 'T1#001', 'T1#001#001', 'wangwu', '子工作', 'w'),"
                   "('T1', 'T1', 'T1#002', 'lisi', '工作二', 'W'),"
                   "('T2', 'T2', 'T2#001', 'zhaoliu', '他任务工作', 'W')");
        // T1#002 gets parts A > {A1, A2 > A21}; the sub-work gets part B.
        ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES "
                   "('T1#002', 'T1#002', 'A', '部件A'), ('T1#002', 'A', 'A1', '零件A1'),"
                   "('T1#002', 'A', 'A2', '零件A2'), ('T1#002', 'A2', 'A21', '零件A21'),"
                   "('T1#001#001', 'T1#001#001', 'B', '部件B')");
        // F1 has no part code, F2 to F4 belong to parts; F4 sits in T2's work but shares part A1
        // with F3.
        ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FilePrompt, FileName, FileType, State, PartCode) "
                   "VALUES ('F1', 'T1#001', '组文档', 'g.doc', 'Word', '正式', ''),"
                   "('F2', 'T1#001#001', '子文档', 'b.dwg', 'AutoCAD', '评审', 'B'),"
                   "('F3', 'T1#002', '二文档', 'a1.dwg', 'AutoCAD', '正式', 'A1'),"
                   "('F4', 'T2#001', '他文档', 'x.dwg', 'AutoCAD', '正式', 'A1')");
        // The entry frame for login zhangsan must be open before any dialog; an ASSERT here stops
        // the test.
        ASSERT_TRUE(frame.IsOpen());
        // The application's database type must match the workspace so the dialog builds SQL for
        // the same dialect.
        theApp.m_nDatabaseType = GetParam();
    }

    // Members initialise in declaration order: the workspace exists before the frame opens on it.
    vqtest::DbWorkspace ws{GetParam()};
    CEntryFrame frame{"zhangsan"};
};

TEST_P(GroupFileManageTest, TreeShowsWorksWithTheirPartsBeforeTheirSubWorks) {
    // Gives T1#001 a part of its own, to show parts come before sub-works.
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES "
               "('T1#001', 'T1#001', 'G', '组部件')");
    // Parents are found without regard to case: a part row and a work row that name theirs in
    // lower case.
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('T1#002', 'a1', 'A11', "
               "'零件A11')");
    ws.Execute("INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType) VALUES "
               "('T1', 't1#002', 'T1#002#001', 'lisi', '小写工作', 'W')");
    Texts tree, rows;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([&](CDialog& d) {
            tree = TreeTexts(d);
            rows = ListRows(d);
        })
        .Click("退出");
    // Only TaskNo is set, so the tree is built for the project task T1.
    CTeamGroupFileManageDlg dlg;
    dlg.TaskNo = "T1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Traced: 组部件 precedes 子工作 under 工作组, and 小写工作 comes after the whole A subtree; A11 sits under
    // A1 although its row names 'a1'.
    EXPECT_EQ(tree, (Texts{kRoot, "  工作组 [T1#001]", "    组部件 [G]", "    子工作 [T1#001#001]",
                           "      部件B [B]", "  工作二 [T1#002]", "    部件A [A]", "      零件A1 [A1]",
                           "        零件A11 [A11]", "      零件A2 [A2]", "        零件A21 [A21]",
                           "    小写工作 [T1#002#001]"}));
    // The root lists the documents of every work task of the project task, with their managers.
    EXPECT_EQ(rows, (Texts{"1 T1#001 组文档  zhangsan", "2 T1#001#001 子文档 B wangwu", "3 T1#002 二文档 A1 lisi"}));
}

TEST_P(GroupFileManageTest, BranchesAndPartsListTheirDocuments) {
    // Titles exist only for A1-1 and A1-2; the detail rows list A1-2 first, yet the loaded
    // children show A1-1 first.
    ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('A1-1', '标准件'), ('A1-2', '外购件')");
    ws.Execute("INSERT INTO VqkorvelAll_detail (UpCode, Dcode, Dname) VALUES ('A1', 'A1-2', '外购件'),"
               "('A1', 'A1-1', '标准件'), ('A1', 'A1-9', '无标题')");
    Texts group, part, loaded;
    int partImage = -1;
    vq::ScriptedUser user;
    // Selecting a part is what makes the dialog load its children.
    user.Dialog(kCaption)
        .Tree(D::kTreeId, CString(kRoot) + "/工作组 [T1#001]")
        .Do([&](CDialog& d) { group = ListRows(d); })
        .Tree(D::kTreeId, CString(kRoot) + "/工作二 [T1#002]/部件A [A]/零件A1 [A1]")
        .Do([&](CDialog& d) {
            part = ListRows(d);
            Texts all = TreeTexts(d);
            // Before loading, the tree holds root, 工作组, 子工作, 部件B, 工作二, 部件A, 零件A1 at indices 0 to
            // 6, so A1's new children follow at 7 and 8.
            loaded.assign(all.begin() + 7, all.begin() + 9);
            auto* tree = dynamic_cast<CTreeCtrl*>(d.GetDlgItem(D::kTreeId));
            int selected = 0;
            // The image index is read from the selected item, which is the A1 node.
            tree->GetItemImage(tree->GetSelectedItem(), partImage, selected);
        })
        .Click("退出");
    CTeamGroupFileManageDlg dlg;
    dlg.TaskNo = "T1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // A branch lists its own documents and those of its sub-works.
    EXPECT_EQ(group, (Texts{"1 T1#001 组文档  zhangsan", "2 T1#001#001 子文档 B wangwu"}));
    // A part lists its documents in whatever work task they are.
    EXPECT_EQ(part, (Texts{"1 T1#002 二文档 A1 lisi", "2 T2#001 他文档 A1 zhaoliu"}));
    // Its children come from the archive structure, only those with a title row.
    EXPECT_EQ(loaded, (Texts{"        标准件 [A1-1]", "        外购件 [A1-2]"}));
    EXPECT_EQ(partImage, 16);
}

TEST_P(GroupFileManageTest, AWorkTaskGroupShowsItsSubWorksAndListsItsOwnDocumentsAtTheRoot) {
    Texts tree, rows;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([&](CDialog& d) {
            tree = TreeTexts(d);
            rows = ListRows(d);
        })
        .Click("退出");
    CTeamGroupFileManageDlg dlg;
    // With ByWorkID set, TaskNo holds a work id: the root text names T1#001 and only its sub-works
    // appear below.
    dlg.TaskNo = "T1#001";
    dlg.ByWorkID = 1;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(tree, (Texts{"项目：项目甲[P1] 下的任务：任务一[T1#001]...", "  子工作 [T1#001#001]", "    部件B [B]"}));
    EXPECT_EQ(rows, (Texts{"1 T1#001 组文档  zhangsan", "2 T1#001#001 子文档 B wangwu"}));
}

TEST_P(GroupFileManageTest, WithoutATaskOnlyThePlaceholderShows) {
    Texts tree;
    vq::ScriptedUser user;
    // Without a task, the message box comes before the dialog itself shows.
    user.Message("无法获取下级工作组任务信息...", IDOK)
        .Dialog(kCaption)
        .Do([&](CDialog& d) { tree = TreeTexts(d); })
        .Click("浏览...") // no row: nothing happens
        .Click("文档属性...")
        .Click("退出");
    CTeamGroupFileManageDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(tree, (Texts{"请选择指定的工作组任务..."}));
}

TEST_P(GroupFileManageTest, WidePartTreesKeepEverySubtreeAndACycleEnds) {
    // 1,510 parts side by side, each with one child: more entries wait on the stack than it holds.
    ws.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1510) "
               "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) "
               "SELECT 'T2#001', 'T2#001', 'S' || i, 'N' FROM n");
    // Each top-level part S i gets one child C i.
    ws.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1510) "
               "INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) "
               "SELECT 'T2#001', 'S' || i, 'C' || i, 'M' FROM n");
    // A cycle: A21 names A as its child again.
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('T1#002', 'A21', 'A', '部件A')");
    std::size_t wide = 0;
    bool first = false, last = false;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .Do([&](CDialog& d) {
            Texts tree = TreeTexts(d);
            wide = tree.size();
            // At six spaces, C parts are at depth 3: root, work T2#001, S i, C i; finding C1 and
            // C1510 shows the first and last subtree both survived.
            first = std::find(tree.begin(), tree.end(), "      M [C1]") != tree.end();
            last = std::find(tree.begin(), tree.end(), "      M [C1510]") != tree.end();
        })
        .Click("退出");
    CTeamGroupFileManageDlg dlg;
    dlg.TaskNo = "T2";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // 1 root + 1 work item + 1510 S parts + 1510 C parts = 3022 rows.
    EXPECT_EQ(wide, 1u + 1u + 2u * 1510u);
    EXPECT_TRUE(first);
    EXPECT_TRUE(last);

    Texts cyclic;
    vq::ScriptedUser again;
    again.Dialog(kCaption).Do([&](CDialog& d) { cyclic = TreeTexts(d); }).Click("退出");
    // A fresh dialog with its own script, now on T1, whose part tree holds the cycle.
    CTeamGroupFileManageDlg second;
    second.TaskNo = "T1";
    second.DoModal();
    EXPECT_TRUE(again.Succeeded()) << again.Error().c_str();
    // root, 工作组, 子工作, 部件B, 工作二, 部件A, 零件A1, 零件A2, 零件A21, then A again at depth 5: ten rows.
    ASSERT_EQ(cyclic.size(), 10u);
    EXPECT_EQ(cyclic[9], "          部件A [A]"); // shown once below A21, not followed again
}

TEST_P(GroupFileManageTest, BrowsingFetchesOpensAndLogsTheDocument) {
    // A stored name with a folder in it is fetched under a plain name in the temporary folder.
    ws.Execute("UPDATE TeamWorkResult SET FileName='dir\\a1.dwg' WHERE FileID='F3'");
    // The pack row must exist first: PushFileToDB selects it by FileID and stores the content into
    // DocContent.
    ws.Execute("INSERT INTO TeamWorkResultPack (FileID, DocSaved) VALUES ('F3', '')");
    const CString source = ws.WriteFile("in/a1.dwg", "drawing");
    CVQSaveFileToDB store;
    ASSERT_EQ(store.PushFileToDB("SELECT DocSaved, DocContent FROM TeamWorkResultPack WHERE FileID='F3'", source,
                                 "DocContent", "PDM"),
              1);
    std::vector<CString> opened;
    std::vector<std::string> bytes;
    // The factory captures by reference and is reset after the dialog so later tests do not record
    // into dead vectors.
    vq::SetDocumentViewerFactory([&opened, &bytes](const CString&) -> std::unique_ptr<vq::DocumentViewer> {
        return std::make_unique<RecordingViewer>(opened, &bytes);
    });
    vq::ScriptedUser user;
    // Double-clicking F3 browses it; the properties dialog opens and closes; on 工作组, g.doc has no
    // stored content, so browsing gives a message and opens nothing.
    user.Dialog(kCaption)
        .Tree(D::kTreeId, CString(kRoot) + "/工作二 [T1#002]")
        .DoubleClick(D::kListId, 0)
        .Select(D::kListId, 0)
        .Click("文档属性...")
        .Dialog("工作文档属性")
        .Click("退出")
        .Tree(D::kTreeId, CString(kRoot) + "/工作组 [T1#001]")
        .Select(D::kListId, 0)
        .Click("浏览...")
        .Message("不能取得文档g.doc：服务器上没有该文件。", IDOK)
        .Click("退出");
    {
        // The scope destroys the dialog before the temporary folder is checked.
        CTeamGroupFileManageDlg dlg;
        dlg.TaskNo = "T1";
        dlg.DoModal();
    }
    vq::SetDocumentViewerFactory(nullptr);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    ASSERT_EQ(opened.size(), 1u);
    // The copy is named T, the FileID and an underscore, then the stored name with the backslash
    // turned into '#': F3 with dir\a1.dwg becomes TF3_dir#a1.dwg.
    EXPECT_EQ(ws.CopyInCallFolder(opened[0]), "TF3_dir#a1.dwg");
    EXPECT_EQ(bytes[0], "drawing");
    EXPECT_TRUE(ws.WorkDirEntries().empty()) << "the copy went with the dialog";
    // Browsing wrote a log row with topic, file id and a prompt naming the document's prompt and
    // id.
    EXPECT_EQ(ws.QueryText("SELECT LogPrompt FROM TeamWorkLog WHERE LogTopic='浏览文档' AND LogID='F3' AND "
                           "LogPrompt LIKE '直接%'"),
              "直接浏览工作文档：二文档[F3]");
}

TEST_P(GroupFileManageTest, RightClickExpandsTheWholeSubtree) {
    bool expanded = false;
    vq::ScriptedUser user;
    user.Dialog(kCaption)
        .RightClick(D::kTreeId, CString(kRoot) + "/工作二 [T1#002]")
        .Menu("展开(&E)")
        .Do([&](CDialog& d) {
            auto* tree = dynamic_cast<CTreeCtrl*>(d.GetDlgItem(D::kTreeId));
            // The root's second child is 工作二; its first child is A, and A's second child is A2,
            // which has A21 below it.
            HTREEITEM work = tree->GetNextSiblingItem(tree->GetChildItem(tree->GetRootItem()));
            HTREEITEM a = tree->GetChildItem(work);
            HTREEITEM a2 = tree->GetNextSiblingItem(tree->GetChildItem(a));
            expanded = (tree->GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED) &&
                       (tree->GetItemState(a2, TVIS_EXPANDED) & TVIS_EXPANDED);
            // Right-clicking also selected the work, so the list shows its document.
            EXPECT_EQ(ListRows(d), (Texts{"1 T1#002 二文档 A1 lisi"}));
        })
        .Click("退出");
    CTeamGroupFileManageDlg dlg;
    dlg.TaskNo = "T1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_TRUE(expanded);
}

TEST_P(GroupFileManageTest, EntryFunctionShowsTheDialogAndNeedsTheDatabase) {
    vq::ScriptedUser user;
    user.Dialog(kCaption).Click("退出");
    // Task T1, not by work, login lisi: returns 1 after the dialog closes.
    EXPECT_EQ(TeamGorupFileManageMain("T1", 0, "lisi"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // With the database configuration gone, the entry function shows a message box, caught by the
    // recorder, and returns 0 without the dialog.
    ws.ClearConfig();
    vqtest::MessageBoxRecorder rec;
    rec.Expect("");
    EXPECT_EQ(TeamGorupFileManageMain("T1", 0, "lisi"), 0);
}

// One instantiation per dialect, with TypeName giving each its test-name suffix.
INSTANTIATE_TEST_SUITE_P(Dialects, GroupFileManageTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace

} // namespace team_group_file_manage_dlg_test
} // namespace
