// The product picker: its modes, product rights, the model filter, sorting and the search box.
#include "parts/ProductSelectDlg.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include "core/EntryFrame.h"

namespace {
namespace product_select_dlg_test {

namespace {

// Parameterised by database type and needs no fixture state, since each test builds its own
// workspace.
class ProductSelectTest : public ::testing::TestWithParam<int> {};

// Three products over two classes, one with the lower-case code 'p-200'. zhangsan manages JX and
// lisi manages BF. wangwu may control B-300 but only browse P-100.
void AddCatalogue(const vqtest::DbWorkspace& ws) {
    ws.Execute(
        "INSERT INTO Product (ProductDwgCode, ProductName, ProductStyle, ProductStand) VALUES ('p-200', "
        "'二号', 'JX', 'ZQ-350');"
        "INSERT INTO Product (ProductDwgCode, ProductName, ProductStyle, ProductStand) VALUES ('P-100', "
        "'一号', 'JX', 'ZQ-250');"
        "INSERT INTO Product (ProductDwgCode, ProductName, ProductStyle, ProductStand) VALUES ('B-300', "
        "'泵', 'BF', 'IS-80');"
        "INSERT INTO ProductGroup (ProductStyle, ProductName, Manager) VALUES ('JX', '减速机', 'zhangsan');"
        "INSERT INTO ProductGroup (ProductStyle, ProductName, Manager) VALUES ('BF', '泵阀', 'lisi');"
        "INSERT INTO ProductRight (ProductDwgCode, UserLogName, ManageType) VALUES ('B-300', 'wangwu', "
        "'控制');"
        "INSERT INTO ProductRight (ProductDwgCode, UserLogName, ManageType) VALUES ('P-100', 'wangwu', "
        "'浏览')");
}

// Returns the texts of one list column for every row, in display order. The cast assumes the
// scripted dialog is a CProductSelectDlg.
std::vector<std::string> Column(CDialog& d, int column) {
    auto& dlg = static_cast<CProductSelectDlg&>(d);
    std::vector<std::string> v;
    for (int i = 0; i < dlg.m_list.GetItemCount(); ++i)
        v.push_back(dlg.m_list.GetItemText(i, column).str());
    return v;
}

// Returns the index of the first selected row, or -1 when no row is selected.
int SelectedRow(CDialog& d) {
    auto& dlg = static_cast<CProductSelectDlg&>(d);
    POSITION pos = dlg.m_list.GetFirstSelectedItemPosition();
    return pos ? dlg.m_list.GetNextSelectedItem(pos) : -1;
}

} // namespace

// Without the "产品权限" setting, wangwu's rights are ignored and all three products are listed, with
// the count in the caption. "p-100" preselects row 1, P-100, ignoring case. Button 1236 returns
// the listed "P-100" with its name, class and stand.
TEST_P(ProductSelectTest, WithoutProductRightsEveryProductIsListedSorted) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    CEntryFrame frame("wangwu");
    CProductSelectDlg dlg;
    dlg.m_strCode = "p-100";
    std::vector<std::string> codes;
    int selected = -1;
    CString caption;
    vq::ScriptedUser user;
    user.Dialog("选择产品 共 3 项")
        .Do([&](CDialog& d) {
            codes = Column(d, 0);
            selected = SelectedRow(d);
            d.GetWindowText(caption);
        })
        .Click(1236);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(codes, (std::vector<std::string>{"B-300", "P-100", "p-200"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(dlg.m_strCode, "P-100");
    EXPECT_EQ(dlg.m_strName, "一号");
    EXPECT_EQ(dlg.m_strStyle, "JX");
    EXPECT_EQ(dlg.m_strStand, "ZQ-250");
}

TEST_P(ProductSelectTest, ProductRightsRestrictEveryAccountButAdmin) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    // Setting "产品权限" to "1" under "系统权限配置" turns the product restriction on for every dialog in
    // this test.
    ws.WriteSetting("系统权限配置", "产品权限", "1");
    CEntryFrame frame("admin");
    struct Case {
        const char* account;
        const char* caption;
        std::vector<std::string> codes;
    };
    // "ADMIN" in capitals stays unrestricted, with no suffix on the caption. wangwu keeps only the
    // product it may control, and zhangsan every product of the class it manages.
    const Case cases[] = {
        {"ADMIN", "选择产品 共 3 项", {"B-300", "P-100", "p-200"}},
        {"wangwu", "选择产品 - [wangwu]控制 共 1 项", {"B-300"}},              // a right of control only
        {"zhangsan", "选择产品 - [zhangsan]控制 共 2 项", {"P-100", "p-200"}}, // the class it manages
    };
    for (const Case& c : cases) {
        CProductSelectDlg dlg;
        // The account comes from m_strLoginUser on the dialog. The results differ per case
        // although the frame was made for "admin".
        dlg.m_strLoginUser = c.account;
        std::vector<std::string> codes;
        vq::ScriptedUser user;
        user.Dialog(c.caption).Do([&](CDialog& d) { codes = Column(d, 0); }).Click(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << c.account << ": " << user.Error().c_str();
        EXPECT_EQ(codes, c.codes) << c.account;
    }
    // An account without rights gets an empty list and OK asks for a row.
    CProductSelectDlg dlg;
    dlg.m_strLoginUser = "nobody";
    vq::ScriptedUser user;
    user.Dialog("选择产品 - [nobody]控制 共 0 项")
        .Click(1236)
        .Message("请选择列表内容...", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Control 1076 moves the selection as its text changes. "p-1" reaches P-100 on row 1, ignoring
// case. "zzz" sorts after every code and selects the last row. "A" stops at B-300 on row 0. "P-2"
// reaches p-200, which 1236 returns.
TEST_P(ProductSelectTest, SearchFindsTheFirstCodeNotBeforeTheText) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    CEntryFrame frame("admin");
    CProductSelectDlg dlg;
    // A code that is not listed leaves row 0 selected when the dialog opens.
    dlg.m_strCode = "not listed";
    std::vector<int> rows;
    vq::ScriptedUser user;
    user.Dialog("选择产品 共 3 项")
        .Do([&](CDialog& d) { rows.push_back(SelectedRow(d)); }) // not listed: row 0
        .Set(1076, "p-1")
        .Do([&](CDialog& d) { rows.push_back(SelectedRow(d)); })
        .Set(1076, "zzz")
        .Do([&](CDialog& d) { rows.push_back(SelectedRow(d)); })
        .Set(1076, "A")
        .Do([&](CDialog& d) { rows.push_back(SelectedRow(d)); })
        .Set(1076, "P-2")
        .Click(1236);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(dlg.m_strCode, "p-200");
}

// A click on header column 1 sorts by name, ascending. A click on column 0, which no longer shows
// an arrow, sorts ascending, and each further click flips the direction. The search box 1076 is
// enabled only while column 0 is sorted ascending.
TEST_P(ProductSelectTest, ColumnClicksSortAndTheSearchOnlyWorksOnColumnZeroAscending) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    CEntryFrame frame("admin");
    CProductSelectDlg dlg;
    std::vector<std::vector<std::string>> orders;
    std::vector<bool> searchEnabled;
    auto look = [&](CDialog& d) {
        orders.push_back(Column(d, 0));
        searchEnabled.push_back(d.GetDlgItem(1076)->IsWindowEnabled() != FALSE);
    };
    vq::ScriptedUser user;
    user.DialogContaining("选择产品")
        .Column(1003, 1) // by name ascending
        .Do(look)
        .Column(1003, 0) // column 0 showed no arrow any more: ascending
        .Do(look)
        .Column(1003, 0) // now descending
        .Do(look)
        .Column(1003, 0) // ascending again
        .Do(look)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    ASSERT_EQ(orders.size(), 4u);
    // 泵, 二号, 一号: the names in code page 936 order (UTF-8 bytes would give the reverse).
    EXPECT_EQ(orders[0], (std::vector<std::string>{"B-300", "p-200", "P-100"}));
    // Column 0 ascending gives the same order as the list shows on opening in the first test.
    EXPECT_EQ(orders[1], (std::vector<std::string>{"B-300", "P-100", "p-200"}));
    EXPECT_EQ(orders[2], (std::vector<std::string>{"p-200", "P-100", "B-300"}));
    EXPECT_EQ(orders[3], (std::vector<std::string>{"B-300", "P-100", "p-200"}));
    EXPECT_EQ(searchEnabled, (std::vector<bool>{false, true, false, true}));
}

// With m_bAskShowAll the question comes before the dialog. Yes lists all three products. No
// narrows to class "jx", matched to JX, and stand "ZQ-350", which leaves only p-200.
TEST_P(ProductSelectTest, ShowAllQuestionKeepsOrNarrowsToTheModel) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    CEntryFrame frame("admin");
    for (int answer : {IDYES, IDNO}) {
        CProductSelectDlg dlg;
        dlg.m_bAskShowAll = TRUE;
        dlg.m_strStyle = "jx";
        dlg.m_strStand = "ZQ-350";
        std::vector<std::string> codes;
        vq::ScriptedUser user;
        user.Message("是否显示所有产品信息?", answer)
            .Do([&](CDialog& d) { codes = Column(d, 0); })
            .Click(IDCANCEL);
        dlg.DoModal();
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        if (answer == IDYES)
            EXPECT_EQ(codes.size(), 3u);
        else
            EXPECT_EQ(codes, (std::vector<std::string>{"p-200"}));
    }
}

// m_strFilterStyle "JX" starts with two rows. Checking 1007 refills the list with all three, and
// checking 1050 brings it back to two.
TEST_P(ProductSelectTest, ModelFilterRadioButtonsRefillTheList) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    CEntryFrame frame("admin");
    CProductSelectDlg dlg;
    dlg.m_strFilterStyle = "JX";
    std::vector<std::vector<std::string>> lists;
    vq::ScriptedUser user;
    user.Dialog("选择产品 共 2 项")
        .Do([&](CDialog& d) { lists.push_back(Column(d, 0)); })
        .Check(1007, 1)
        .Do([&](CDialog& d) { lists.push_back(Column(d, 0)); })
        .Check(1050, 1)
        .Do([&](CDialog& d) { lists.push_back(Column(d, 0)); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"P-100", "p-200"}));
    EXPECT_EQ(lists[1].size(), 3u);
    EXPECT_EQ(lists[2].size(), 2u);
}

// With m_bMultiSelect, rows 0 and 2 are both chosen. m_arrCodes and m_arrNames get them in row
// order, and m_strCode holds the first one.
TEST_P(ProductSelectTest, MultipleSelectionReturnsEveryChosenRow) {
    vqtest::DbWorkspace ws(GetParam());
    AddCatalogue(ws);
    CEntryFrame frame("admin");
    CProductSelectDlg dlg;
    dlg.m_bMultiSelect = TRUE;
    vq::ScriptedUser user;
    user.DialogContaining("选择产品")
        .Do([](CDialog& d) {
            // Passing true to UserSelect adds row 2 to the selection instead of replacing row 0.
            auto& list = static_cast<CProductSelectDlg&>(d).m_list;
            list.UserSelect(0);
            list.UserSelect(2, true);
        })
        .Click(1236);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    std::vector<std::string> codes;
    for (const CString& c : dlg.m_arrCodes)
        codes.push_back(c.str());
    EXPECT_EQ(codes, (std::vector<std::string>{"B-300", "p-200"}));
    EXPECT_EQ(dlg.m_arrNames.GetSize(), 2);
    EXPECT_EQ(dlg.m_strCode, "B-300");
}

TEST_P(ProductSelectTest, OtherModesListTheirTables) {
    vqtest::DbWorkspace ws(GetParam());
    // Creates the project, view and engineering-table tables if absent and fills them. The code of
    // '表2' is O'K, with its quote doubled inside the SQL literal.
    ws.Execute(
        "CREATE TABLE IF NOT EXISTS ProjectManage (ProjectNo VARCHAR(50), ProjectName VARCHAR(100), "
        "ProjectManager VARCHAR(50), PreendedTime VARCHAR(20), ProjectPath VARCHAR(255));"
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectManager, PreendedTime, ProjectPath) "
        "VALUES ('XM-1', '新机型', 'zhangsan', '2026-12-31', '项目管理');"
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectManager, PreendedTime, ProjectPath) "
        "VALUES ('XM-2', '改型', 'lisi', '2027-01-31', '项目管理');"
        "CREATE TABLE IF NOT EXISTS ViewManage (ViewName VARCHAR(100), ViewPrompt VARCHAR(255));"
        "INSERT INTO ViewManage (ViewName, ViewPrompt) VALUES ('工艺视图', '');"
        "CREATE TABLE IF NOT EXISTS VqEngineerTable (ContentName VARCHAR(100), TCode VARCHAR(100), "
        "Other1 VARCHAR(100));"
        "INSERT INTO VqEngineerTable (ContentName, TCode, Other1) VALUES ('表1', 'P-1', 'P');"
        "INSERT INTO VqEngineerTable (ContentName, TCode, Other1) VALUES ('表2', 'O''K', 'P')");
    CEntryFrame frame("admin");
    {
        // Projects: preselected by name as well as by number.
        CProductSelectDlg dlg;
        // Mode 1 lists ProjectManage under the caption "选择项目". m_strCode "改型" matches a project
        // name in column 1. Double-clicking XM-1 closes with OK and returns its number and name.
        dlg.m_nMode = 1;
        dlg.m_strCode = "改型";
        CString selectedName;
        vq::ScriptedUser user;
        user.Dialog("选择项目 共 2 项")
            .Do([&](CDialog& d) {
                selectedName = static_cast<CProductSelectDlg&>(d).m_list.GetItemText(SelectedRow(d), 1);
            })
            .DoubleClick(1003, "XM-1");
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        EXPECT_EQ(selectedName, "改型");
        EXPECT_EQ(dlg.m_strCode, "XM-1");
        EXPECT_EQ(dlg.m_strName, "新机型");
    }
    {
        CProductSelectDlg dlg;
        // Mode 5 lists built-in views ahead of the single ViewManage row, four rows in all. That
        // row's empty prompt is shown as "未指定提示符..." and its kind as "用户定义".
        dlg.m_nMode = 5;
        std::vector<std::string> names, prompts, kinds;
        vq::ScriptedUser user;
        user.Dialog("选择视图 共 4 项")
            .Do([&](CDialog& d) {
                names = Column(d, 0);
                prompts = Column(d, 1);
                kinds = Column(d, 2);
            })
            .Click(IDCANCEL);
        dlg.DoModal();
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        EXPECT_EQ(names, (std::vector<std::string>{"设计视图", "产品视图", "零部件视图", "工艺视图"}));
        EXPECT_EQ(prompts[3], "未指定提示符...");
        EXPECT_EQ(kinds[3], "用户定义");
    }
    {
        CProductSelectDlg dlg;
        // Mode 9 lists only VqEngineerTable rows whose TCode equals m_strDrawingCode. The quote in
        // "O'K" still matches exactly the one row, and its name "表2" is returned.
        dlg.m_nMode = 9;
        dlg.m_strDrawingCode = "O'K";
        vq::ScriptedUser user;
        user.Dialog("选择工程表格名称 共 1 项").Click(1236);
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        EXPECT_EQ(dlg.m_strCode, "表2");
    }
    {
        // Work-order numbers have no source: the list stays empty.
        CProductSelectDlg dlg;
        dlg.m_nMode = 3;
        vq::ScriptedUser user;
        // OK on the empty list gives the same prompt as in the rights test, so only Cancel closes
        // the dialog.
        user.Dialog("选择施工单号 共 0 项").Click(1236).Message("请选择列表内容...", IDOK).Click(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    }
}

// Runs each TEST_P of the suite once per database type.
INSTANTIATE_TEST_SUITE_P(Dialects, ProductSelectTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace product_select_dlg_test
} // namespace
