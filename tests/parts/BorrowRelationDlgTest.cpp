// The borrowing relation browser: the tree of the borrowing register, which commands each node
// allows, releasing one borrowing or all those below a node (refused on a level another client
// stored meanwhile), and the query list.
#include "parts/BorrowRelationDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
namespace borrow_relation_dlg_test {

namespace {

// U1 holds K1 and K'2; U2 holds K3 and U3, which itself holds K4.
void AddBorrowings(const vqtest::DbWorkspace& ws) {
    // Six rows in all, which the later counts start from; 'K''2' is the SQL escape for the code
    // K'2, and K1 is stored twice, under U1 for product PA and under U9 for PZ, so a release can
    // be shown to remove only the row of the selected product.
    ws.Execute("INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K1', 'S1', "
               "'U1', 'PA');"
               "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K''2', "
               "'S2', 'U1', 'PA');"
               "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K1', 'S1', "
               "'U9', 'PZ');"
               "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K3', 'S3', "
               "'U2', 'PB');"
               "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('U3', 'S4', "
               "'U2', 'PB');"
               "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K4', 'S5', "
               "'U3', 'PB')");
}

// Walks the children of parent in the tree control's own order, pre-order, prefixing each text
// with two spaces per depth, so a compared vector pins both the nesting and the sibling order the
// dialog chose.
void Dump(CTreeCtrl& tree, HTREEITEM parent, int depth, std::vector<std::string>& lines) {
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child)) {
        lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                        tree.GetItemText(child).str());
        Dump(tree, child, depth + 1, lines);
    }
}

std::vector<std::string> Dump(CTreeCtrl& tree) {
    std::vector<std::string> lines;
    // Starting at TVI_ROOT with depth 0 leaves the single top node "借用关系" unindented and its parts
    // at two spaces.
    Dump(tree, TVI_ROOT, 0, lines);
    return lines;
}

class BorrowRelationTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The workspace is optional so it can be built from the parameter here and destroyed in
        // TearDown; the six borrowings are stored before the app gets the connection, so the
        // dialog's first load already sees them.
        ws.emplace(GetParam());
        AddBorrowings(*ws);
        theApp.m_pConnPDM = ws->Connect();
        theApp.m_nDatabaseType = GetParam();
    }
    void TearDown() override {
        // The global connection is cleared before the workspace is reset, so theApp never holds
        // the connection of a destroyed workspace between parameters.
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        ws.reset();
    }
    // Returns COUNT(*) as text, so expectations compare strings such as "2"; where is appended
    // verbatim to the SQL.
    CString Count(const char* where) const {
        return ws->QueryText(CString("SELECT COUNT(*) FROM BorrowingRelation WHERE ") + where);
    }
    std::optional<vqtest::DbWorkspace> ws;
};

// Whether "属性" and "解除借用" are enabled.
std::pair<bool, bool> Buttons(CDialog& d) {
    // The ids 1029 and 1091 are the two buttons named above, in that order; != 0 turns each BOOL
    // into a bool so the pair compares with std::make_pair(bool, bool).
    return {d.GetDlgItem(1029)->IsWindowEnabled() != 0, d.GetDlgItem(1091)->IsWindowEnabled() != 0};
}

} // namespace

TEST_P(BorrowRelationTest, TreeAndTheCommandsEachNodeAllows) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("借用关系浏览")
        .Do([&](CDialog& d) {
            // K1 appears twice, under U1 and under U9, one node per parent of a stored row; U3 is
            // both a part of U2 and the parent of K4.
            EXPECT_EQ(Dump(dlg.m_tree),
                      (std::vector<std::string>{"借用关系", "  U1", "    K'2", "    K1", "  U2", "    K3",
                                                "    U3", "      K4", "  U9", "    K1"}));
            // With nothing selected neither button is enabled; the steps below show that only a
            // leaf such as K1 enables releasing, while the root, a top parent and U3, a part that
            // is also a parent, enable at most properties.
            EXPECT_EQ(Buttons(d), std::make_pair(false, false));
        })
        .Tree(1205, "借用关系")
        .Do([&](CDialog& d) { EXPECT_EQ(Buttons(d), std::make_pair(false, false)); })
        .Tree(1205, "借用关系/U1")
        .Do([&](CDialog& d) { EXPECT_EQ(Buttons(d), std::make_pair(true, false)); })
        .Tree(1205, "借用关系/U1/K1")
        .Do([&](CDialog& d) { EXPECT_EQ(Buttons(d), std::make_pair(true, true)); })
        .Tree(1205, "借用关系/U2/U3")
        .Do([&](CDialog& d) { EXPECT_EQ(Buttons(d), std::make_pair(true, false)); })
        // A parent node carries no record.
        .Tree(1205, "借用关系/U2")
        .Click(1029)
        .Message("请选择借用图号!", IDOK)
        .Click(IDCANCEL);
    // The script's last step clicks IDCANCEL, so that is what DoModal returns.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(BorrowRelationTest, PropertiesOpenTheDrawingDetailOfTheRow) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    // Properties on a leaf open the drawing detail; the first IDCANCEL closes that detail, the
    // second the browser.
    user.Dialog("借用关系浏览")
        .Tree(1205, "借用关系/U1/K1")
        .Click(1029)
        .Dialog("图纸的详细信息")
        .Click(IDCANCEL)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(BorrowRelationTest, ReleasingOneBorrowingDeletesItsRow) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    // Answering IDNO leaves both K1 rows; IDYES removes the U1/PA row only, moves the selection to
    // U1 and drops the K1 node, after which releasing K'2 empties U1.
    user.Dialog("借用关系浏览")
        .Tree(1205, "借用关系/U1/K1")
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDNO)
        .Do([&](CDialog&) { EXPECT_EQ(Count("Code='K1'"), "2"); })
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDYES)
        .Do([&](CDialog&) {
            // Only the row of this product goes.
            EXPECT_EQ(Count("Code='K1'"), "1");
            EXPECT_EQ(Count("Code='K1' AND ProductCode='PZ'"), "1");
            // After a release the selection is the former node's parent.
            EXPECT_EQ(dlg.m_tree.GetItemText(dlg.m_tree.GetSelectedItem()), "U1");
            EXPECT_EQ(dlg.m_tree.FindPath("借用关系/U1/K1"), nullptr);
        })
        // A code with a quote is matched as written.
        .Tree(1205, "借用关系/U1/K'2")
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDYES)
        .Do([&](CDialog&) { EXPECT_EQ(Count("UpCode='U1'"), "0"); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(BorrowRelationTest, ReleasingAllBelowANodeOneLevelAtATime) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    // From the six rows: refusing U2 keeps 6, releasing U1 leaves 4, releasing U3 removes K4 for
    // 3, and releasing U2 removes K3 and U3 for 1, the U9/K1 row.
    user.Dialog("借用关系浏览")
        // A leaf offers no menu.
        .RightClick(1205, "借用关系/U1/K1")
        // A node with a grandchild refuses.
        .RightClick(1205, "借用关系/U2")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDYES)
        .Message("存在多层的借用关系，先需逐层进行解除...", IDOK)
        .Do([&](CDialog&) { EXPECT_EQ(Count("UpCode='U2'"), "2"); })
        .RightClick(1205, "借用关系/U1")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDNO)
        .Do([&](CDialog&) { EXPECT_EQ(Count("UpCode='U1'"), "2"); })
        .RightClick(1205, "借用关系/U1")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDYES)
        .Do([&](CDialog&) {
            EXPECT_EQ(Count("UpCode='U1'"), "0");
            EXPECT_EQ(Count("1=1"), "4");
            HTREEITEM u1 = dlg.m_tree.FindPath("借用关系/U1");
            ASSERT_NE(u1, nullptr);
            // The U1 node stays in the tree, now without children.
            EXPECT_EQ(dlg.m_tree.GetChildItem(u1), nullptr);
        })
        // Level by level: U3's borrowings first, then U2's.
        .RightClick(1205, "借用关系/U2/U3")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDYES)
        .RightClick(1205, "借用关系/U2")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDYES)
        .Do([&](CDialog&) { EXPECT_EQ(Count("1=1"), "1"); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// A borrowing that another client stores below one of the parts while "解除所有借用" is asked
// about makes two levels: judged on the stored rows after the answer, nothing is released.
TEST_P(BorrowRelationTest, ALevelStoredWhileAskedRefusesReleasingAll) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("借用关系浏览")
        .RightClick(1205, "借用关系/U1")
        .Menu(1)
        .Message("是否真的要解除所有借用关系?", IDYES)
        .Do([&](CDialog&) { EXPECT_EQ(Count("UpCode='U1'"), "2"); })
        .Click(IDCANCEL);
    // The recorder is armed before DoModal; its callback stores K5 below K1 while the confirmation
    // is up, so after IDYES U1 has a grandchild and the whole release is refused.
    vqtest::MessageBoxRecorder boxes;
    boxes.WhenShown("是否真的要解除所有借用关系?", [this] {
        ws->Execute(
            "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K5', 'S6', "
            "'K1', 'PA')");
    });
    boxes.Expect("存在多层的借用关系，先需逐层进行解除...");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Six seeded rows plus K5, with nothing deleted.
    EXPECT_EQ(Count("1=1"), "7");
}

// The same for one borrowing: a part below which another client stored a borrowing while "解除借用"
// was asked keeps its borrowing (of either product) and its node, and one box says why; once the
// lower level is released, the part can be released.
TEST_P(BorrowRelationTest, ALevelStoredWhileAskedRefusesReleasingOne) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    // The first release is refused with K1 still stored, its node kept and selected and both
    // buttons still enabled; after K5 is deleted directly, the second release succeeds.
    user.Dialog("借用关系浏览")
        .Tree(1205, "借用关系/U1/K1")
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDYES)
        .Do([&](CDialog& d) {
            EXPECT_EQ(Count("Code='K1'"), "2");
            EXPECT_NE(dlg.m_tree.FindPath("借用关系/U1/K1"), nullptr);
            EXPECT_EQ(dlg.m_tree.GetItemText(dlg.m_tree.GetSelectedItem()), "K1");
            EXPECT_EQ(Buttons(d), std::make_pair(true, true));
        })
        .Do([&](CDialog&) { ws->Execute("DELETE FROM BorrowingRelation WHERE UpCode='K1'"); })
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDYES)
        .Do([&](CDialog&) {
            EXPECT_EQ(Count("Code='K1'"), "1");
            EXPECT_EQ(dlg.m_tree.FindPath("借用关系/U1/K1"), nullptr);
        })
        .Click(IDCANCEL);
    vqtest::MessageBoxRecorder boxes;
    boxes.WhenShown("是否真的要解除借用关系?", [this] {
        ws->Execute(
            "INSERT INTO BorrowingRelation (Code, BorrowedCode, UpCode, ProductCode) VALUES ('K5', 'S6', "
            "'K1', 'PA')");
    });
    boxes.Expect("存在多层的借用关系，先需逐层进行解除...");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // A count of 0 pending means the expected refusal box was shown.
    EXPECT_EQ(boxes.Pending(), 0);
    // 6 seeded + K5 − K5 − the U1/K1 row = 5, which holds only if the insert ran at the first
    // confirmation alone.
    EXPECT_EQ(Count("1=1"), "5");
}

TEST_P(BorrowRelationTest, QueryListJumpsToTheTreeNode) {
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("借用关系浏览")
        .Set(1076, "k")
        .Click(IDOK) // "查询"
        .Do([&](CDialog&) {
            // Every row but U3's has a K in its code and no other column holds a k, so the
            // lowercase query finds 5 rows: K1 twice, K'2, K3 and K4.
            EXPECT_EQ(dlg.m_listQuery.GetCount(), 5);
            EXPECT_EQ(dlg.m_nFoundCount, 5);
        })
        // Without the link a choice leaves the tree alone.
        .Select(1237, 3)
        .Do([&](CDialog&) { EXPECT_EQ(dlg.m_tree.GetSelectedItem(), nullptr); })
        .Check(1007, 1)
        .Do([&](CDialog&) { EXPECT_EQ(dlg.m_tree.GetItemText(dlg.m_tree.GetSelectedItem()), "K4"); })
        .Select(1237, 0)
        .Do([&](CDialog&) {
            // With the link 1007 checked, a choice moves the tree selection at once; checking the
            // link alone had already selected K4 for the earlier choice at index 3.
            HTREEITEM selected = dlg.m_tree.GetSelectedItem();
            EXPECT_EQ(dlg.m_tree.GetItemText(selected), "K'2");
        })
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(BorrowRelationTest, AFailingDeleteKeepsTheTree) {
    // The trigger below aborts every delete on BorrowingRelation, so the release fails inside the
    // dialog; the two messages it then shows are answered whatever their text.
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the refusing trigger is written for SQLite";
    ws->Connect()->Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON BorrowingRelation BEGIN SELECT "
                           "RAISE(ABORT, 'refused'); END");
    CBorrowRelationDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("借用关系浏览")
        .Tree(1205, "借用关系/U1/K1")
        .Click(1091)
        .Message("是否真的要解除借用关系?", IDYES)
        .AnyMessage(IDOK)
        .AnyMessage(IDOK)
        .Do([&](CDialog&) { EXPECT_NE(dlg.m_tree.FindPath("借用关系/U1/K1"), nullptr); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // All six rows survive the failed delete.
    EXPECT_EQ(Count("1=1"), "6");
}

// Each test runs once per database type from DbWorkspace::Types, named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, BorrowRelationTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace borrow_relation_dlg_test
} // namespace
