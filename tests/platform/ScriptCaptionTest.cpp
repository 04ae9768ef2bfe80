// Scripts that name controls by caption instead of id: the label before a control, a button's
// caption for the field it belongs to, "*" for the only tree or report list, popup menu entries by
// their text, and the errors for captions that name more than one control.
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/TreeCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace script_caption_test {

namespace {

// These ids appear verbatim in expected error text further down ("field 9007", "field 9008", "tree
// 9005, report list 9006"), so renumbering a control means updating those strings too.
constexpr int kKind = 9001;
constexpr int kName = 9002;
constexpr int kBrowse = 9003;
constexpr int kReadOnly = 9004;
constexpr int kParts = 9005;
constexpr int kRows = 9006;
constexpr int kFirstTwin = 9007;
constexpr int kSecondTwin = 9008;

// Each Label names the control right after it, and the "..." button sits beside the name edit; the
// scripts reach that edit through the button's caption. Two "备注" labels precede two different
// edits, which is what makes that caption ambiguous. "确定" is only a button caption, so it names no
// field.
const vq::DialogTemplate kFormTemplate{
    "按标题操作",
    {vq::Label("类型"), vq::DropDownList(kKind), vq::Label("名称:"), vq::EditBox(kName),
     vq::PushButton(kBrowse, "...", vq::kBeside), vq::CheckBox(kReadOnly, "只读(&R)"), vq::Label("零件"),
     vq::Tree(kParts), vq::Label("清单"), vq::ReportList(kRows), vq::Label("备注"), vq::EditBox(kFirstTwin),
     vq::Label("备注"), vq::EditBox(kSecondTwin), vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消")}};

// A dialog that records what it hears and shows a popup menu on a right click of a row.
class CFormDlg : public CDialog {
public:
    CFormDlg() : CDialog(kFormTemplate, nullptr) {}
    // Notifications in arrival order; the tests compare the whole vector, so they check the order
    // of the script's actions as well as which ones ran.
    std::vector<std::string> heard;
    // With TPM_RETURNCMD the popup returns the picked command id, or 0 when no entry was picked.
    UINT chosen = 0;
    CString name;
    // These keep their starting values unless OnOK runs, so -1 or an empty string shows that the
    // dialog ended some other way.
    int kind = -1;
    int readOnly = -1;
    CString treeSelection;

protected:
    // Fills the controls the scripts refer to: drop-down entries at indexes 0, 1 and 2 (so "产品" is
    // 2), a tree with "部件B" under "产品A" (path "产品A/部件B"), and a two-column list whose rows 0 and 1
    // read "P-1" and "P-2".
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* kinds = static_cast<CComboBox*>(GetDlgItem(kKind));
        kinds->AddString("零件");
        kinds->AddString("部件");
        kinds->AddString("产品");
        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kParts));
        HTREEITEM product = tree->InsertItem("产品A");
        tree->InsertItem("部件B", product);
        auto* rows = static_cast<CListCtrl*>(GetDlgItem(kRows));
        rows->InsertColumn(0, "图号", LVCFMT_LEFT, 80);
        rows->InsertColumn(1, "名称", LVCFMT_LEFT, 80);
        rows->InsertItem(0, "P-1");
        rows->InsertItem(1, "P-2");
        return TRUE;
    }
    // Copies the control states only on OK; a run that fails or cancels leaves the fields
    // untouched, which the ambiguity test relies on.
    void OnOK() override {
        name = GetDlgItem(kName)->GetWindowTextValue();
        kind = static_cast<CComboBox*>(GetDlgItem(kKind))->GetCurSel();
        readOnly = static_cast<CButton*>(GetDlgItem(kReadOnly))->GetCheck();
        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kParts));
        // With no tree item selected, treeSelection stays empty.
        if (HTREEITEM item = tree->GetSelectedItem())
            treeSelection = tree->GetItemText(item);
        CDialog::OnOK();
    }
    // iItem is the zero-based row that was double-clicked, so "dblclick ... 1" is heard as
    // "double:1".
    void OnRowDouble(NMHDR* header, LRESULT*) {
        heard.push_back("double:" + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem));
    }
    // Logs the row and then opens a menu with enabled entry 301, a separator, grayed entry 302
    // with tab-separated accelerator text, and a sub-menu "更多" holding 303. The scripted "menu"
    // line picks the entry, and the result is logged after "right:".
    void OnRowRight(NMHDR* header, LRESULT*) {
        heard.push_back("right:" + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem));
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, 301, "设为组长(&S)...");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING | MF_GRAYED, 302, "删除(&D)\tDel");
        // The sub-menu is a local of this handler and stays alive until TrackPopupMenu, which
        // returns the choice directly, has finished.
        CMenu more;
        more.CreatePopupMenu();
        more.AppendMenu(MF_STRING, 303, "属性(&P)");
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&more), "更多");
        chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
        heard.push_back("menu:" + std::to_string(chosen));
    }
    // iSubItem is the zero-based index of the clicked column header.
    void OnColumn(NMHDR* header, LRESULT*) {
        heard.push_back("column:" + std::to_string(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem));
    }
    DECLARE_MESSAGE_MAP()
};

// Only the report list sends notifications here; tree actions show up only through the selection
// that OnOK reads.
BEGIN_MESSAGE_MAP(CFormDlg, CDialog)
ON_NOTIFY(NM_DBLCLK, kRows, &CFormDlg::OnRowDouble)
ON_NOTIFY(NM_RCLICK, kRows, &CFormDlg::OnRowRight)
ON_NOTIFY(LVN_COLUMNCLICK, kRows, &CFormDlg::OnColumn)
END_MESSAGE_MAP()

// Runs a script against the form; the scripted user's error, empty when it succeeded.
CString RunScript(const char* script, CFormDlg& dialog) {
    // The user is loaded before DoModal because it acts while the modal loop runs. A run that did
    // not succeed but did not fail either gets " (actions left over)", meaning the dialog closed
    // with script lines still unused.
    vq::ScriptedUser user;
    EXPECT_TRUE(user.Load(script)) << user.Error().c_str();
    dialog.DoModal();
    return user.Succeeded() ? CString() : user.Error() + (user.Failed() ? "" : " (actions left over)");
}

} // namespace

// Traced: entry 1 gives kind 1; "..." reaches the name edit; "只读(R)" matches "只读(&R)"; "部件B" is
// selected under the expanded "产品A"; row 1 is double-clicked, then column 1 is clicked; row 0 is
// right-clicked and 301 is chosen from the menu it opens; "确定" runs OnOK.
TEST(ScriptCaptionTest, EveryControlActionTakesTheCaptionOfTheLabelBeforeTheControl) {
    CFormDlg dialog;
    const CString error = RunScript("select \"类型\" 1\n"
                              "set \"...\" \"M8 螺栓\"\n" // the field the "..." button belongs to
                              "check \"只读(R)\" 1\n"      // without the access key's '&'
                              "expand \"零件\" \"产品A\"\n"
                              "tree \"零件\" \"产品A/部件B\"\n"
                              "dblclick \"清单\" 1\n"
                              "column \"清单\" 1\n"
                              "rclick \"清单\" 0\n"
                              "menu \"设为组长(&S)...\"\n"
                              "click \"确定\"\n",
                              dialog);
    EXPECT_TRUE(error.IsEmpty()) << error.c_str();
    EXPECT_EQ(dialog.kind, 1);
    EXPECT_EQ(dialog.name, "M8 螺栓");
    EXPECT_EQ(dialog.readOnly, 1);
    EXPECT_EQ(dialog.treeSelection, "部件B");
    // "menu:301" follows "right:0" because the menu is opened and answered inside OnRowRight.
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"double:1", "column:1", "right:0", "menu:301"}));
}

// "*" goes to the tree for a tree path and to the report list for a row number; "click 1" names
// IDOK by id. "属性(P)" is found inside the "更多" sub-menu, giving 303.
TEST(ScriptCaptionTest, StarNamesTheOnlyTreeOrReportList) {
    CFormDlg dialog;
    const CString error = RunScript("tree * \"产品A/部件B\"\n"
                              "dblclick * 0\n" // a row by number: the report list
                              "rclick * 1\n"
                              "menu \"属性(P)\"\n" // in a sub-menu, without its '&'
                              "click 1\n",
                              dialog);
    EXPECT_TRUE(error.IsEmpty()) << error.c_str();
    EXPECT_EQ(dialog.treeSelection, "部件B");
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"double:0", "right:1", "menu:303"}));
}

TEST(ScriptCaptionTest, TheSameActionsInCpp) {
    CFormDlg dialog;
    vq::ScriptedUser user;
    // The same rules through the C++ builder: "产品" picks entry 2 by its text, the caption is
    // matched with its colon and its '&', "P-1" picks row 0 by its text, and the chain is complete
    // before DoModal runs it.
    user.Select("类型", "产品")
        .Set("名称:", "垫圈")
        .Check("只读(&R)", 1)
        .Tree("*", "产品A")
        .Column("*", 0)
        .DoubleClick("清单", "P-1")
        .RightClick("*", 1)
        .Menu("设为组长(S)...")
        .Click(IDOK);
    dialog.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dialog.kind, 2);
    EXPECT_EQ(dialog.name, "垫圈");
    EXPECT_EQ(dialog.readOnly, 1);
    EXPECT_EQ(dialog.treeSelection, "产品A");
    EXPECT_EQ(dialog.heard, (std::vector<std::string>{"column:0", "double:0", "right:1", "menu:301"}));
}

// Both edits follow a "备注" label, so the error lists both ids and the script line. The run ends
// without OnOK, leaving name empty.
TEST(ScriptCaptionTest, ACaptionOfSeveralControlsIsAnErrorThatNamesThem) {
    CFormDlg dialog;
    const CString error = RunScript("set \"备注\" \"x\"\nclick 1\n", dialog);
    EXPECT_NE(error.Find("\"备注\" names more than one control"), -1) << error.c_str();
    EXPECT_NE(error.Find("field 9007"), -1) << error.c_str();
    EXPECT_NE(error.Find("field 9008"), -1) << error.c_str();
    EXPECT_NE(error.Find("script line 1"), -1) << error.c_str();
    EXPECT_TRUE(dialog.name.IsEmpty()) << "the dialog ended as with Cancel";
}

TEST(ScriptCaptionTest, CaptionsThatNameNothingUsableAreErrors) {
    {
        // Each case uses a new dialog, because a failed step ends the modal run.
        CFormDlg dialog;
        const CString error = RunScript("select \"没有\" 1\n", dialog);
        EXPECT_NE(error.Find("no such control"), -1) << error.c_str();
    }
    {
        CFormDlg dialog; // a check box takes no entries
        const CString error = RunScript("select \"只读(R)\" 1\n", dialog);
        EXPECT_NE(error.Find("has no entries"), -1) << error.c_str();
    }
    {
        CFormDlg dialog; // a tree is not a report list
        const CString error = RunScript("column \"零件\" 0\n", dialog);
        EXPECT_NE(error.Find("not a report list"), -1) << error.c_str();
    }
    {
        CFormDlg dialog; // "确定" belongs to no field
        const CString error = RunScript("set \"确定\" \"x\"\n", dialog);
        EXPECT_NE(error.Find("no such control"), -1) << error.c_str();
    }
}

namespace {

// Two report lists, one tree and no labels: "*" is ambiguous for list actions but unique for tree
// actions.
const vq::DialogTemplate kTwoListsTemplate{
    "两个列表", {vq::ReportList(9101), vq::ReportList(9102), vq::Tree(9103), vq::DefPushButton(IDOK, "确定")}};

} // namespace

// A row given by text could be a tree item or a list row, so "*" matches both here; with a row
// number (as in the test above) only the list qualifies. The error names the dialog caption and
// lists the candidates in template order.
TEST(ScriptCaptionTest, StarForARowByTextWithATreeAndAListIsAmbiguous) {
    CFormDlg dialog;
    const CString error = RunScript("dblclick * \"P-2\"\n", dialog);
    EXPECT_NE(error.Find("* names more than one control in the dialog \"按标题操作\": tree 9005, report list 9006"),
              -1)
        << error.c_str();
}

// The first run ends on the ambiguity error. The second proves that "*" resolved to tree 9103: the
// error comes from looking up the item, not from finding the control.
TEST(ScriptCaptionTest, StarWithTwoListsNamesBoth) {
    vq::ScriptedUser user;
    ASSERT_TRUE(user.Load("column * 0\n"));
    CDialog dialog(kTwoListsTemplate, nullptr);
    dialog.DoModal();
    EXPECT_NE(user.Error().Find("* names more than one control"), -1) << user.Error().c_str();
    EXPECT_NE(user.Error().Find("report list 9101, report list 9102"), -1) << user.Error().c_str();

    vq::ScriptedUser again; // a tree action: the only tree, whatever the lists
    ASSERT_TRUE(again.Load("expand * \"x\"\n"));
    CDialog second(kTwoListsTemplate, nullptr);
    second.DoModal();
    EXPECT_NE(again.Error().Find("no tree item at \"x\""), -1) << again.Error().c_str();
}

// With no dialog open, each TrackPopupMenu call takes the next "menu" line. Matching ignores the
// '&', and an entry that is missing, disabled or present twice makes the call return 0.
TEST(ScriptCaptionTest, PopupMenuEntriesByText) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 301, "设为组长(&S)...");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 302, "删除(&D)\tDel");
    menu.AppendMenu(MF_STRING, 303, "刷新");
    menu.AppendMenu(MF_STRING, 304, "刷新");
    {
        vq::ScriptedUser user;
        ASSERT_TRUE(user.Load("menu \"设为组长(&S)...\"\nmenu \"没有\"\n"));
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 301);
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0);
        EXPECT_NE(user.Error().Find("no entry \"没有\""), -1) << user.Error().c_str();
        // The listed entries keep their '&' as written in the menu.
        EXPECT_NE(user.Error().Find("\"删除(&D)\""), -1) << "the error lists the entries: " << user.Error().c_str();
    }
    {
        vq::ScriptedUser user;
        ASSERT_TRUE(user.Load("menu \"删除(D)\"\n"));
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0);
        EXPECT_NE(user.Error().Find("is disabled"), -1) << user.Error().c_str();
    }
    {
        vq::ScriptedUser user;
        ASSERT_TRUE(user.Load("menu \"刷新\"\n"));
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0);
        EXPECT_NE(user.Error().Find("more than one entry \"刷新\" (commands 303, 304)"), -1) << user.Error().c_str();
    }
}

} // namespace script_caption_test
} // namespace
