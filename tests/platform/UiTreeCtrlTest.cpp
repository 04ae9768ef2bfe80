// Trees: navigation, sibling order through insertions and deletions anywhere in a level, steps
// between shown rows, selection notifications (and refusing them), deleting the selected branch,
// items filled in when first expanded, hit tests, check boxes, label edits.
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/TreeCtrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace ui_tree_ctrl_test {

namespace {

constexpr int kTree = 3001;

// TVS_CHECKBOXES gives each item a state icon, which the hit test reports as TVHT_ONITEMSTATEICON,
// and TVS_LINESATROOT adds a button column to top-level items. The caption is what the scripted
// user matches with Dialog("结构").
const vq::DialogTemplate kTreeTemplate{
    "结构",
    {vq::Tree(kTree, vq::kNoLayoutFlags, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消")}};

// Records the tree's notifications in public fields that the tests read back. Its answers can be
// changed through m_refuseSelection and m_acceptLabels.
class CTreeHost : public CDialog {
public:
    CTreeHost() : CDialog(kTreeTemplate, nullptr) {}
    std::vector<CString> m_selections; // new item text of each TVN_SELCHANGED ("" for none)
    // The action of each TVN_SELCHANGED, kept in step with m_selections, so index i of both
    // describes the same change.
    std::vector<UINT> m_actions;
    // Counts every TVN_ITEMEXPANDING, for closing as well as opening, not only the ones that fill
    // in children.
    int m_expandings = 0;
    bool m_refuseSelection = false;
    bool m_acceptLabels = true;
    // Text of the selected item at the last double click, or empty when nothing was selected.
    CString m_chosen;

    CTreeCtrl* Tree() { return static_cast<CTreeCtrl*>(GetDlgItem(kTree)); }

protected:
    // The root gets lParam 1 and cChildren 1 with no child items yet, so it shows a button and its
    // first person-driven expand reaches OnExpanding, which fills it. "产品B" goes in with the
    // default parent and position, at the end of the top level.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Children of "产品A [P1]" are filled in when it is first opened, as lazy trees do.
        HTREEITEM root =
            Tree()->InsertItem(TVIF_TEXT | TVIF_PARAM, "产品A [P1]", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
        TVITEM item;
        // TVIF_HANDLE makes hItem name the item to change; TVIF_CHILDREN makes cChildren=1 claim
        // children that do not exist yet.
        item.mask = TVIF_CHILDREN | TVIF_HANDLE;
        item.hItem = root;
        item.cChildren = 1;
        Tree()->SetItem(&item);
        Tree()->InsertItem("产品B [P2]");
        return TRUE;
    }

    // Answering TRUE cancels the change, so SelectItem returns FALSE and the old selection stays.
    void OnSelChanging(NMHDR*, LRESULT* result) { *result = m_refuseSelection ? TRUE : FALSE; }
    void OnSelChanged(NMHDR* header, LRESULT*) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
        // A null new item, as when the selected branch is deleted, is recorded as an empty text.
        m_selections.push_back(nm->itemNew.hItem ? Tree()->GetItemText(nm->itemNew.hItem) : CString());
        m_actions.push_back(nm->action);
    }
    // Fills only on an expand of an item that has no child, so a later collapse and reopen adds
    // nothing. The count stays 5: two top-level items plus B2, C3 and D4.
    void OnExpanding(NMHDR* header, LRESULT* result) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
        ++m_expandings;
        HTREEITEM item = nm->itemNew.hItem;
        if (nm->action == TVE_EXPAND && !Tree()->GetChildItem(item)) {
            // B2 gets child C3, so B2 has a button and starts collapsed, hiding C3 from the shown
            // rows.
            HTREEITEM part = Tree()->InsertItem("部件B [B2]", item);
            Tree()->InsertItem("零件C [C3]", part);
            Tree()->InsertItem("部件D [D4]", item);
        }
        *result = 0;
    }
    // A null pszText is a cancelled edit and an empty one is refused. Answering FALSE keeps the
    // old label.
    void OnEndLabel(NMHDR* header, LRESULT* result) {
        auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
        *result = m_acceptLabels && info->item.pszText && info->item.pszText[0] ? TRUE : FALSE;
    }
    // Reads the selection, not the hit item, so the script test's double click on 产品B only yields
    // its text if the click selected it first.
    void OnDblClk(NMHDR*, LRESULT* result) {
        HTREEITEM item = Tree()->GetSelectedItem();
        m_chosen = item ? Tree()->GetItemText(item) : CString();
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTreeHost, CDialog)
ON_NOTIFY(TVN_SELCHANGING, kTree, &CTreeHost::OnSelChanging)
ON_NOTIFY(TVN_SELCHANGED, kTree, &CTreeHost::OnSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDING, kTree, &CTreeHost::OnExpanding)
ON_NOTIFY(TVN_ENDLABELEDIT, kTree, &CTreeHost::OnEndLabel)
ON_NOTIFY(NM_DBLCLK, kTree, &CTreeHost::OnDblClk)
END_MESSAGE_MAP()

class UiTreeCtrlTest : public ::testing::Test {
protected:
    // The modeless dialog is opened, then the root is expanded as a person would, which fires the
    // one TVN_ITEMEXPANDING that fills in B2, C3 and D4. After that, m_expandings is 1 and
    // GetCount() is 5.
    void SetUp() override {
        ASSERT_TRUE(host.Create(kTreeTemplate));
        tree = host.Tree();
        root = tree->GetRootItem();
        ASSERT_TRUE(tree->UserExpand(root, true));
        part = tree->FindPath("产品A [P1]/部件B [B2]");
        ASSERT_NE(part, nullptr);
    }
    void TearDown() override { host.DestroyWindow(); }

    // Declared before host, so it is built before the dialog and destroyed after it.
    vq::ScriptedUser user; // the view while the windows live: no widgets, no layout
    CTreeHost host;
    CTreeCtrl* tree = nullptr;
    HTREEITEM root = nullptr;
    HTREEITEM part = nullptr;
};

TEST_F(UiTreeCtrlTest, NavigationByParentChildAndSibling) {
    EXPECT_EQ(tree->GetItemText(root), "产品A [P1]");
    EXPECT_EQ(tree->GetChildItem(root), part);
    HTREEITEM second = tree->GetNextSiblingItem(part);
    EXPECT_EQ(tree->GetItemText(second), "部件D [D4]");
    EXPECT_EQ(tree->GetNextSiblingItem(second), nullptr);
    EXPECT_EQ(tree->GetPrevSiblingItem(second), part);
    EXPECT_EQ(tree->GetParentItem(part), root);
    EXPECT_EQ(tree->GetParentItem(root), nullptr);
    // TVGN_NEXT steps to the next sibling, here the second top-level item.
    EXPECT_EQ(tree->GetItemText(tree->GetNextItem(root, TVGN_NEXT)), "产品B [P2]");
    EXPECT_EQ(tree->GetItemData(root), 1u);
    EXPECT_EQ(tree->GetCount(), 5u);
    // Visible order: the collapsed "部件B" hides its child.
    std::vector<CString> visible;
    // Root is open and B2 is closed, so the rows are the four items other than C3.
    for (HTREEITEM item : tree->VisibleItems())
        visible.push_back(tree->GetItemText(item));
    EXPECT_EQ(visible, (std::vector<CString>{"产品A [P1]", "部件B [B2]", "部件D [D4]", "产品B [P2]"}));
    // D4 is the last row under the root, so the next row is the root's next sibling.
    EXPECT_EQ(tree->GetNextVisibleItem(second), tree->GetNextSiblingItem(root));
}

// The texts of the children of an item, walked forward; the walk back from the last one must
// give the same order.
std::vector<CString> Children(CTreeCtrl& tree, HTREEITEM parent) {
    std::vector<CString> forward, backward;
    HTREEITEM last = nullptr;
    for (HTREEITEM c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c)) {
        forward.push_back(tree.GetItemText(c));
        last = c;
    }
    // Each text is inserted at the front, so a sound set of back links rebuilds the forward order.
    for (HTREEITEM c = last; c; c = tree.GetPrevSiblingItem(c))
        backward.insert(backward.begin(), tree.GetItemText(c));
    EXPECT_EQ(forward, backward) << "the walks forward and back disagree";
    return forward;
}

TEST_F(UiTreeCtrlTest, SiblingOrderHoldsThroughInsertsAndDeletesInTheMiddle) {
    using Texts = std::vector<CString>;
    // A third top-level item, whose children the test rearranges.
    HTREEITEM level = tree->InsertItem("层");
    HTREEITEM b = tree->InsertItem("b", level);
    tree->InsertItem("d", level, TVI_LAST);
    HTREEITEM a = tree->InsertItem("a", level, TVI_FIRST);
    HTREEITEM c = tree->InsertItem("c", level, b);
    HTREEITEM bb = tree->InsertItem("bb", level, TVI_SORT);
    // Trace: b; then d last gives b,d; a first gives a,b,d; c after b gives a,b,c,d; bb sorted
    // goes before c; e follows an item of another level, so it goes at the end.
    HTREEITEM e = tree->InsertItem("e", level, part); // after an item of another level: at the end
    EXPECT_EQ(Children(*tree, level), (Texts{"a", "b", "bb", "c", "d", "e"}));
    // 12 = the 5 from SetUp + "层" + its 6 children.
    EXPECT_EQ(tree->GetCount(), 12u);

    ASSERT_TRUE(tree->DeleteItem(bb));
    ASSERT_TRUE(tree->DeleteItem(a));
    ASSERT_TRUE(tree->DeleteItem(e));
    EXPECT_EQ(Children(*tree, level), (Texts{"b", "c", "d"}));
    EXPECT_EQ(tree->GetPrevSiblingItem(b), nullptr);
    tree->InsertItem("x", level, TVI_FIRST);
    tree->InsertItem("y", level);
    tree->InsertItem("cc", level, c);
    // The level is unsorted, so "a" lands before the first text greater than it, which is "x" at
    // the front.
    tree->InsertItem("a", level, TVI_SORT); // before the first text that sorts after it
    EXPECT_EQ(Children(*tree, level), (Texts{"a", "x", "b", "c", "cc", "d", "y"}));

    // The top level is a level like any other.
    ASSERT_TRUE(tree->DeleteItem(tree->GetNextSiblingItem(root)));
    EXPECT_EQ(Children(*tree, TVI_ROOT), (Texts{"产品A [P1]", "层"}));

    // A branch goes whole, and a sort relinks the level.
    HTREEITEM below = tree->InsertItem("子", c);
    tree->InsertItem("孙", below);
    const UINT count = tree->GetCount();
    ASSERT_TRUE(tree->DeleteItem(c));
    // c, 子 and 孙 go together: 3 items.
    EXPECT_EQ(tree->GetCount(), count - 3);
    EXPECT_FALSE(tree->IsValidItem(below));
    ASSERT_TRUE(tree->SortChildren(level));
    EXPECT_EQ(Children(*tree, level), (Texts{"a", "b", "cc", "d", "x", "y"}));
    // Inserting after the first child, a, puts z second.
    tree->InsertItem("z", level, tree->GetChildItem(level));
    EXPECT_EQ(Children(*tree, level), (Texts{"a", "z", "b", "cc", "d", "x", "y"}));
}

TEST_F(UiTreeCtrlTest, VisibleStepsFollowTheShownRowsBothWays) {
    HTREEITEM level = tree->InsertItem("层");
    HTREEITEM open = tree->InsertItem("开", level);
    tree->InsertItem("开一", open);
    tree->InsertItem("开二", open);
    HTREEITEM shut = tree->InsertItem("合", level);
    HTREEITEM hidden = tree->InsertItem("合一", shut);
    tree->InsertItem("尾", level);
    tree->Expand(level, TVE_EXPAND);
    tree->Expand(open, TVE_EXPAND);
    const std::vector<HTREEITEM> rows = tree->VisibleItems();
    // 10 rows: 产品A, B2, D4, 产品B, 层, 开, 开一, 开二, 合, 尾; 合 is closed, so 合一 is not among them.
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(tree->GetNextVisibleItem(rows[i]), i + 1 < rows.size() ? rows[i + 1] : nullptr) << i;
        EXPECT_EQ(tree->GetPrevVisibleItem(rows[i]), i > 0 ? rows[i - 1] : nullptr) << i;
    }
    // An item inside a collapsed branch is on no row.
    EXPECT_EQ(tree->GetNextVisibleItem(hidden), nullptr);
    EXPECT_EQ(tree->GetPrevVisibleItem(hidden), nullptr);
}

TEST_F(UiTreeCtrlTest, ExpandingByAPersonAsksTheParentOnceFilled) {
    EXPECT_EQ(host.m_expandings, 1);
    EXPECT_TRUE(tree->GetItemState(root, TVIS_EXPANDED));
    // Expanding an item that is already open sends no notification.
    tree->UserExpand(root, true); // already open: nothing to ask
    EXPECT_EQ(host.m_expandings, 1);
    // Closing counts as well, which brings the total to 2.
    tree->UserExpand(root, false);
    EXPECT_EQ(host.m_expandings, 2);
    // Expand called from code sends no notification; B2 and D4 already exist in any case.
    tree->Expand(root, TVE_EXPAND); // the code opening it asks nobody
    EXPECT_EQ(host.m_expandings, 2);
    EXPECT_EQ(tree->GetCount(), 5u) << "children were filled in once";
}

TEST_F(UiTreeCtrlTest, SelectionNotifiesAndCanBeRefused) {
    ASSERT_TRUE(tree->UserSelect(part));
    EXPECT_EQ(tree->GetSelectedItem(), part);
    EXPECT_EQ(host.m_selections.back(), "部件B [B2]");
    // A selection by UserSelect is reported as a mouse action, and one by SelectItem as
    // TVC_UNKNOWN.
    EXPECT_EQ(host.m_actions.back(), TVC_BYMOUSE);
    tree->SelectItem(root);
    EXPECT_EQ(host.m_actions.back(), TVC_UNKNOWN);
    host.m_refuseSelection = true;
    EXPECT_FALSE(tree->SelectItem(part));
    EXPECT_EQ(tree->GetSelectedItem(), root);
    EXPECT_TRUE(tree->GetItemState(root, TVIS_SELECTED));
}

TEST_F(UiTreeCtrlTest, SelectingADeepItemOpensThePathToIt) {
    HTREEITEM deep = tree->FindPath("产品A [P1]/部件B [B2]/零件C [C3]");
    ASSERT_NE(deep, nullptr);
    tree->SelectItem(deep);
    // C3 sits inside the closed B2, and selecting it opens B2.
    EXPECT_TRUE(tree->GetItemState(part, TVIS_EXPANDED));
    EXPECT_EQ(tree->FindPath("产品A [P1]/部件X"), nullptr);
    EXPECT_EQ(tree->FindPath("产品A"), nullptr) << "whole texts only";
}

TEST_F(UiTreeCtrlTest, DeletingTheSelectedBranchLeavesNoSelection) {
    HTREEITEM deep = tree->FindPath("产品A [P1]/部件B [B2]/零件C [C3]");
    tree->SelectItem(deep);
    ASSERT_TRUE(tree->DeleteItem(part));
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    EXPECT_EQ(host.m_selections.back(), "") << "the parent hears that nothing is selected";
    EXPECT_FALSE(tree->IsValidItem(deep));
    EXPECT_EQ(tree->GetItemText(deep), "") << "a stale handle reads as nothing";
    // 3 left: 产品A, D4 and 产品B.
    EXPECT_EQ(tree->GetCount(), 3u);
    // A deleted handle cannot be deleted again.
    EXPECT_FALSE(tree->DeleteItem(part));
    tree->DeleteAllItems();
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_EQ(tree->GetRootItem(), nullptr);
}

TEST_F(UiTreeCtrlTest, HitTestFollowsRowsAndIndent) {
    // 20-pixel rows, none scrolled; y=25 falls in row 1 (20 to 39), which is B2.
    tree->ViewSetMetrics(20, 0);
    UINT flags = 0;
    // Row 1 is "部件B", one level deep: indent 19, lines at root add one more, then the check box.
    EXPECT_EQ(tree->HitTest(CPoint(45, 25), &flags), part);
    EXPECT_EQ(flags, TVHT_ONITEMSTATEICON);
    EXPECT_EQ(tree->HitTest(CPoint(70, 25), &flags), part);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
    // x=25 lies in the second 19-pixel step, 19 to 38, where B2's button is drawn.
    EXPECT_EQ(tree->HitTest(CPoint(25, 25), &flags), part);
    EXPECT_EQ(flags, TVHT_ONITEMBUTTON) << "the button of an item with children";
    // y=200 is row 10, below the four shown rows.
    EXPECT_EQ(tree->HitTest(CPoint(70, 20 * 10), &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);
    tree->ViewSetMetrics(20, 1); // scrolled by one row
    // With one row scrolled, y=5 is in the top shown row, which is overall row 1, B2.
    EXPECT_EQ(tree->HitTest(CPoint(70, 5)), part);
}

TEST_F(UiTreeCtrlTest, CheckBoxesAndLabelEdits) {
    EXPECT_FALSE(tree->GetCheck(part));
    tree->UserCheck(part, true);
    EXPECT_TRUE(tree->GetCheck(part));
    tree->UserEndLabelEdit(part, "部件E [E5]");
    EXPECT_EQ(tree->GetItemText(part), "部件E [E5]");
    tree->UserEndLabelEdit(part, "");
    EXPECT_EQ(tree->GetItemText(part), "部件E [E5]") << "the parent refused an empty label";
    tree->UserEndLabelEdit(part, nullptr);
    EXPECT_EQ(tree->GetItemText(part), "部件E [E5]") << "a cancelled edit changes nothing";
}

TEST_F(UiTreeCtrlTest, SortChildrenWithCallback) {
    tree->SetItemData(part, 2);
    tree->SetItemData(tree->GetNextSiblingItem(part), 1);
    TVSORTCB sort;
    sort.hParent = root;
    // Orders items by lParam ascending: D4 (1) before B2 (2).
    sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); };
    ASSERT_TRUE(tree->SortChildrenCB(&sort));
    EXPECT_EQ(tree->GetItemText(tree->GetChildItem(root)), "部件D [D4]");
}

// The path expands the root through the person-driven route, so the lazy children exist by the
// time C3 is looked up and selected. Clicking OK ends DoModal with IDOK.
TEST(UiTreeScriptTest, TreePathOpensLazyItemsAndDoubleClickChooses) {
    vq::ScriptedUser user;
    user.Dialog("结构")
        .Tree(kTree, "产品A [P1]/部件B [B2]/零件C [C3]")
        .DoubleClick(kTree, "产品B [P2]")
        .Click(IDOK);
    CTreeHost host;
    EXPECT_EQ(host.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // At least C3's selection and then 产品B's, from the double click.
    ASSERT_GE(host.m_selections.size(), 2u);
    EXPECT_EQ(host.m_selections[0], "零件C [C3]");
    EXPECT_EQ(host.m_chosen, "产品B [P2]");
}

// With the path's second part missing, the script fails, the dialog ends with IDCANCEL and the
// error names the part.
TEST(UiTreeScriptTest, MissingTreePathFailsWithThePath) {
    vq::ScriptedUser user;
    user.Tree(kTree, "产品A [P1]/部件Z");
    CTreeHost host;
    EXPECT_EQ(host.DoModal(), IDCANCEL);
    EXPECT_NE(user.Error().Find("部件Z"), -1) << user.Error().c_str();
}

} // namespace

namespace {

TEST_F(UiTreeCtrlTest, KeyboardSelectionSaysSo) {
    ASSERT_TRUE(tree->UserKeySelect(part));
    EXPECT_EQ(host.m_actions.back(), TVC_BYKEYBOARD);
    // A null item cannot be selected from the keyboard.
    EXPECT_FALSE(tree->UserKeySelect(nullptr));
}

} // namespace

} // namespace ui_tree_ctrl_test
} // namespace
