// The part search: the WHERE text of each field with wildcards, quotes and literal LIKE
// characters, the three table families, line searches, the progress window's cancel, the
// chosen rows, header sorting and the coding manager button.
#include "parts/PartSelectDlg.h"
#include "controls/ProgressWnd.h"
#include "core/VqDesignTaskApp.h"
#include "platform/maker/CodingManager.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/parts/CancellingUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {
namespace part_select_dlg_test {

namespace {

class PartSelectTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Each dialect gets its own workspace, built from the test parameter before the connection
        // is taken from it.
        ws.emplace(GetParam());
        // The dialog reads its connection, dialect and close mode from the application object, so
        // these must be set before any dialog opens. TearDown puts them back to their empty
        // values.
        theApp.m_pConnPDM = ws->Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // Seven title rows, each picked to separate one rule. 'A_1' and 'AB1' differ only where an
        // underscore would match any character, and 'B-50%' and 'B-500' differ only where a
        // percent sign would. 'O''Brien' is the SQL form of a code holding one quote. Only row 'A'
        // fills the other, material and weight columns, so the column checks read row 'A'.
        ws->Execute(
            "INSERT INTO VqkorvelAll_title (TCode, TName, Tother1, ProductDwgCode, TMaterial, TWeight) "
            "VALUES "
            "('A', '底座', 'o1', 'P1', 'Q235', 1.5);"
            "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('A-1', '支架', 'P1');"
            "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('AB1', '下划线对照', 'P2');"
            "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('A_1', '下划线', 'P2');"
            "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('B-50%', '百分号', 'P2');"
            "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('B-500', '五百', 'P2');"
            "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode) VALUES ('O''Brien', '引号件', "
            "'P''3')");
    }
    void TearDown() override {
        // The connection pointer is cleared before the workspace is reset, so the application
        // object never holds a connection that has already been torn down.
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        ws.reset();
    }

    // Runs one search with the fields given and returns the codes listed (column 1).
    std::vector<std::string> SearchCodes(const CString& code, const CString& name, const CString& product,
                                         int detail = 0) {
        // The fields are typed in the order code, name and product, and the check box 1007
        // switches to line search. Clicking 1244 runs the search, the Do step copies column 1 of
        // every row, and the script then cancels.
        std::vector<std::string> codes;
        vq::ScriptedUser user;
        user.Dialog("选择零部件")
            .Set(1038, code)
            .Set(1199, name)
            .Set(1044, product)
            .Check(1007, detail)
            .Click(1244)
            .Do([&](CDialog& d) {
                // The dialog the script drives is the CPartSelectDlg opened just below. The cast
                // lets the callback read its list and members.
                auto& dlg = static_cast<CPartSelectDlg&>(d);
                for (int i = 0; i < dlg.m_list.GetItemCount(); ++i)
                    codes.push_back(dlg.m_list.GetItemText(i, 1).str());
            })
            .Click(IDCANCEL);
        // The script is built first, and DoModal then plays it against the dialog. A search that
        // shows an unscripted message or leaves the script unfinished makes Succeeded false.
        CPartSelectDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        // Without ORDER BY the database order is not fixed: compare the sets.
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    // Engaged in SetUp and reset in TearDown, after the application object has let go of its
    // connection.
    std::optional<vqtest::DbWorkspace> ws;
};

using Codes = std::vector<std::string>;

// Stands in for the coding library while it lives. The constructor installs it and the destructor
// restores the manager that was there before, so it must outlive the dialog that uses it.
class FakeCodingManager : public vq::CodingManager {
public:
    FakeCodingManager() { m_old = vq::SetCodingManager(this); }
    ~FakeCodingManager() override { vq::SetCodingManager(m_old); }
    // loaded, fault and version decide which branch the dialog's coding button takes. Tests change
    // them between clicks.
    bool IsLoaded() override { return loaded; }
    CString LoadFault() override { return fault; }
    bool HasVersionExport() override { return version; }
    // Counts every call, so a test can prove the dialog did or did not ask for a number. It writes
    // next into the caller's field even when next is empty.
    void NewCode(CString& code) override {
        ++calls;
        code = next;
    }
    bool loaded = true;
    bool version = true;
    CString fault;
    CString next;
    int calls = 0;

private:
    vq::CodingManager* m_old = nullptr;
};

} // namespace

// The first argument switches the field names from T to D (Tcode to Dname), which covers the line
// tables. '*' becomes '%', while a literal '_' or '%' gets a backslash before it. A quote is
// doubled, every condition carries ESCAPE '\', and conditions are joined by AND. With every field
// empty, no WHERE is produced at all.
TEST(PartSelectWhere, EachFieldAddsItsConditionWithStarAsTheOnlyWildcard) {
    EXPECT_EQ(CPartSelectDlg::MakeWhere(false, "", "", ""), "");
    EXPECT_EQ(CPartSelectDlg::MakeWhere(false, "A*", "", ""), " WHERE Tcode LIKE 'A%' ESCAPE '\\'");
    EXPECT_EQ(CPartSelectDlg::MakeWhere(true, "", "轴*", "P'1"),
              " WHERE Dname LIKE '轴%' ESCAPE '\\' AND ProductDwgCode LIKE 'P''1' ESCAPE '\\'");
    EXPECT_EQ(CPartSelectDlg::MakeWhere(false, "A_%", "n", ""),
              " WHERE Tcode LIKE 'A\\_\\%' ESCAPE '\\' AND Tname LIKE 'n' ESCAPE '\\'");
}

// OK starts disabled and is enabled only once the search has listed rows. Column 0 numbers the
// rows from 1, and columns 1, 3, 5 and 6 show code, other, material and weight. Weight 1.5 is
// shown as "1.5".
TEST_P(PartSelectTest, AllFieldsEmptyListsEveryRowNumberedFromOne) {
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Do([](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()); })
        .Click(1244)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            ASSERT_EQ(dlg.m_list.GetItemCount(), 7);
            EXPECT_EQ(dlg.m_nRowCount, 7);
            EXPECT_EQ(dlg.m_list.GetItemText(0, 0), "1");
            EXPECT_EQ(dlg.m_list.GetItemText(6, 0), "7");
            EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "A");
            EXPECT_EQ(dlg.m_list.GetItemText(0, 3), "o1");
            EXPECT_EQ(dlg.m_list.GetItemText(0, 5), "Q235");
            EXPECT_EQ(dlg.m_list.GetItemText(0, 6), "1.5");
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Without '*' the whole value must match, so "A" finds only 'A'. "*1" matches anything ending in
// 1: 'A-1', 'AB1' and 'A_1'.
TEST_P(PartSelectTest, CodePatternsMatchWholeValuesUnlessAStarIsGiven) {
    EXPECT_EQ(SearchCodes("A*", "", ""), (Codes{"A", "A-1", "AB1", "A_1"}));
    EXPECT_EQ(SearchCodes("A", "", ""), (Codes{"A"}));
    EXPECT_EQ(SearchCodes("  a  ", "", ""), (Codes{"A"})) << "trimmed, and without regard to case";
    EXPECT_EQ(SearchCodes("*1", "", ""), (Codes{"A-1", "AB1", "A_1"}));
}

// "A_1" would also match 'AB1' if the underscore were a wildcard, and "B-50%" would also match
// 'B-500'. Only "B-50*" is meant to find both.
TEST_P(PartSelectTest, UnderscoreAndPercentInAPatternAreLiteral) {
    EXPECT_EQ(SearchCodes("A_1", "", ""), (Codes{"A_1"}));
    EXPECT_EQ(SearchCodes("B-50%", "", ""), (Codes{"B-50%"}));
    EXPECT_EQ(SearchCodes("B-50*", "", ""), (Codes{"B-50%", "B-500"}));
}

// The last pattern is searched as one literal code, so nothing matches and no extra rows leak in.
TEST_P(PartSelectTest, QuotesInEveryFieldAreSearchedAsText) {
    EXPECT_EQ(SearchCodes("O'Brien", "", ""), (Codes{"O'Brien"}));
    EXPECT_EQ(SearchCodes("", "引号*", "P'3"), (Codes{"O'Brien"}));
    EXPECT_EQ(SearchCodes("x' OR '1'='1", "", ""), Codes{});
}

// Filled fields combine with AND. "A*" with P2 keeps only the two A-codes under that product, and
// adding the name pattern "支*" narrows 'A' and 'A-1' down to 'A-1'.
TEST_P(PartSelectTest, NameAndProductNarrowTogether) {
    EXPECT_EQ(SearchCodes("", "下划线*", ""), (Codes{"AB1", "A_1"}));
    EXPECT_EQ(SearchCodes("", "", "P1"), (Codes{"A", "A-1"}));
    EXPECT_EQ(SearchCodes("A*", "", "P2"), (Codes{"AB1", "A_1"}));
    EXPECT_EQ(SearchCodes("A*", "支*", "P1"), (Codes{"A-1"}));
}

// 'S-1' appears under two different UpCodes, and both lines are listed while 'S-2' is not. In line
// mode, column 3 shows Dstyle and column 5 shows DMaterial.
TEST_P(PartSelectTest, LineSearchShowsTheStyleAndEveryLineOfAPart) {
    ws->Execute(
        "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname, Dstyle, ProductDwgCode, DMaterial) "
        "VALUES ('P1', 1, 'S-1', '螺栓', '标准件', 'P1', '35');"
        "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname, Dstyle, ProductDwgCode) "
        "VALUES ('A', 2, 'S-1', '螺栓', '外购', 'P1');"
        "INSERT INTO VqkorvelAll_detail (UpCode, Ditem, Dcode, Dname, ProductDwgCode) "
        "VALUES ('A', 3, 'S-2', '螺母', 'P1')");
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Set(1038, "S-1")
        .Check(1007, 1)
        .Click(1244)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            ASSERT_EQ(dlg.m_list.GetItemCount(), 2);
            EXPECT_EQ(dlg.m_list.GetItemText(0, 3), "标准件");
            EXPECT_EQ(dlg.m_list.GetItemText(1, 3), "外购");
            EXPECT_EQ(dlg.m_list.GetItemText(0, 5), "35");
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Choosing entry 2 of combo 1074 switches both table names to the Task family at once. The list
// still holds the seven All rows until 1244 is clicked again. Choosing by text later switches to
// the Team family the same way.
TEST_P(PartSelectTest, TheDataTypeChoosesTheTablesOnlyForTheNextSearch) {
    ws->Execute("INSERT INTO VqkorvelTask_title (TCode, TName) VALUES ('T-1', '任务件');"
                "INSERT INTO VqkorvelTeam_title (TCode, TName) VALUES ('W-1', '工作件')");
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Click(1244)
        .Select(1074, 2)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            EXPECT_EQ(dlg.m_strTitleTable, "VqkorvelTask_title");
            EXPECT_EQ(dlg.m_strDetailTable, "VqkorvelTask_detail");
            EXPECT_EQ(dlg.m_list.GetItemCount(), 7) << "choosing does not search";
        })
        .Click(1244)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            ASSERT_EQ(dlg.m_list.GetItemCount(), 1);
            EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "T-1");
        })
        .Select(1074, "工作数据")
        .Click(1244)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            ASSERT_EQ(dlg.m_list.GetItemCount(), 1);
            EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "W-1");
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// The search is cancelled from the progress window while it reports the fourth row. The three rows
// already read stay in the list and in m_nRowCount, and OK is enabled because rows exist.
TEST_P(PartSelectTest, CancellingTheProgressAfterThreeRowsKeepsThemAndEnablesOk) {
    vqtest::CancellingUser user("正读取第 4 条");
    user.Dialog("选择零部件")
        .Click(1244)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            EXPECT_EQ(dlg.m_list.GetItemCount(), 3);
            EXPECT_EQ(dlg.m_nRowCount, 3);
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// The first search enables OK, and the empty one must disable it again. A double click on index
// -1, where no item is, must neither confirm nor close, so DoModal still returns IDCANCEL.
TEST_P(PartSelectTest, NothingFoundLeavesOkDisabledAndADoubleClickDoesNothing) {
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Click(1244)
        .Set(1038, "NONE")
        .Click(1244)
        .Do([](CDialog& d) {
            EXPECT_EQ(static_cast<CPartSelectDlg&>(d).m_list.GetItemCount(), 0);
            EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()) << "disabled again after an empty search";
            static_cast<CPartSelectDlg&>(d).m_list.UserDoubleClick(-1);
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Row 4 is selected before row 0, yet m_arrCode follows list order: 'A' (row 0), then 'B-50%' (row
// 4). The single m_strSel* fields hold the first chosen row.
TEST_P(PartSelectTest, OkReturnsTheChosenRowsInListOrder) {
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Click(1244)
        .Do([](CDialog& d) {
            auto& list = static_cast<CPartSelectDlg&>(d).m_list;
            list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
            list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        })
        .Click(IDOK);
    CPartSelectDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    ASSERT_EQ(dlg.m_arrCode.GetSize(), 2);
    EXPECT_EQ(dlg.m_arrCode[0], "A");
    EXPECT_EQ(dlg.m_arrCode[1], "B-50%");
    EXPECT_EQ(dlg.m_arrWeight[0], "1.5");
    EXPECT_EQ(dlg.m_strSelCode, "A");
    EXPECT_EQ(dlg.m_strSelName, "底座");
    EXPECT_EQ(dlg.m_strSelOther, "o1");
    EXPECT_EQ(dlg.m_strSelProduct, "P1");
    EXPECT_EQ(dlg.m_strSelMaterial, "Q235");
    EXPECT_EQ(dlg.m_strSelWeight, "1.5");
}

// OK with nothing selected only shows a message and keeps the dialog open. A double click on row 1
// of the "A*" results then both chooses that row and closes with IDOK, giving exactly one code.
TEST_P(PartSelectTest, OkWithoutASelectionStaysOpenAndADoubleClickConfirms) {
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Set(1038, "A*")
        .Click(1244)
        .Click(IDOK)
        .Message("未选中任何内容...", IDOK)
        .DoubleClick(1051, 1);
    CPartSelectDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strSelCode, "A-1");
    EXPECT_EQ(dlg.m_arrCode.GetSize(), 1);
}

// Five more rows make twelve, numbered "1" to "12". After a search, column 0 carries image 0, the
// ascending arrow. Clicking the same header flips it to image 1 and sorts as text in descending
// order. Sorted as text, "9" comes first and "1" comes last, because in ascending text order "1" <
// "10" < "11" < "12" < "2". Clicking another column clears the old arrow (-1) and starts ascending
// on the new one: 'A' comes first and 'Z4' last.
TEST_P(PartSelectTest, HeaderClicksSortAsTextAndToggleTheArrow) {
    for (int i = 0; i < 5; ++i)
        ws->Execute("INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('Z" + CString(std::to_string(i)) +
                    "', 'z')");
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Click(1244)
        .Do([](CDialog& d) {
            EXPECT_EQ(static_cast<CPartSelectDlg&>(d).m_list.m_header.GetColumnImage(0), 0);
        })
        .Column(1051, 0)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            EXPECT_EQ(dlg.m_list.m_header.GetColumnImage(0), 1) << "the ascending arrow turns descending";
            EXPECT_EQ(dlg.m_list.GetItemText(0, 0), "9");
            EXPECT_EQ(dlg.m_list.GetItemText(11, 0), "1");
        })
        .Column(1051, 0)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            EXPECT_EQ(dlg.m_list.GetItemText(0, 0), "1");
            EXPECT_EQ(dlg.m_list.GetItemText(1, 0), "10") << "numbers sort as text";
            EXPECT_EQ(dlg.m_list.GetItemText(2, 0), "11");
            EXPECT_EQ(dlg.m_list.GetItemText(3, 0), "12");
            EXPECT_EQ(dlg.m_list.GetItemText(4, 0), "2");
        })
        .Column(1051, 1)
        .Do([](CDialog& d) {
            auto& dlg = static_cast<CPartSelectDlg&>(d);
            EXPECT_EQ(dlg.m_list.m_header.GetColumnImage(0), -1);
            EXPECT_EQ(dlg.m_list.m_header.GetColumnImage(1), 0);
            EXPECT_EQ(dlg.m_list.GetItemText(0, 1), "A");
            EXPECT_EQ(dlg.m_list.GetItemText(11, 1), "Z4");
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Every TEST_P above runs once for each dialect that DbWorkspace lists.
INSTANTIATE_TEST_SUITE_P(Dialects, PartSelectTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

// Button 1126 asks the manager for a number and writes it into the code field. The second click
// returns an empty number, which leaves "NEW-001" in place, yet calls reaches 2, so the dialog
// still asked.
TEST(PartSelectCodingManager, ANewNumberFillsTheCodeAndAnEmptyOneChangesNothing) {
    FakeCodingManager manager;
    manager.next = "NEW-001";
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Set(1038, "OLD")
        .Click(1126)
        .Do([&](CDialog& d) {
            CString text;
            d.GetDlgItemText(1038, text);
            EXPECT_EQ(text, "NEW-001");
            manager.next = "";
        })
        .Click(1126)
        .Do([](CDialog& d) {
            CString text;
            d.GetDlgItemText(1038, text);
            EXPECT_EQ(text, "NEW-001");
        })
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(manager.calls, 2);
}

// Three states are checked with no call to NewCode. Without the version export, the dialog shows
// an upgrade message. With the library unloaded and no fault text, no message is scripted for the
// click. With a fault, the message carries the fault text after a newline. The code field also
// stays empty throughout.
TEST(PartSelectCodingManager, AnOldLibraryIsReportedAndAMissingOneIsNotCalled) {
    FakeCodingManager manager;
    manager.next = "X";
    manager.version = false;
    vq::ScriptedUser user;
    user.Dialog("选择零部件")
        .Click(1126)
        .Message("功能进行了升级，请更新Vqpdmcod.dll的版本...", IDOK)
        .Do([&](CDialog&) { manager.loaded = false; })
        .Click(1126)
        // A library named in the settings that cannot be loaded is said with its cause.
        .Do([&](CDialog&) { manager.fault = "文件 /opt/vq/cod.so 是一个管道(FIFO)，不是普通文件。"; })
        .Click(1126)
        .Message("不能加载编码管理库...\n文件 /opt/vq/cod.so 是一个管道(FIFO)，不是普通文件。", IDOK)
        .Click(IDCANCEL);
    CPartSelectDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(manager.calls, 0);
    EXPECT_EQ(dlg.m_strCode, "");
}

// The active manager reads the setting each time it is asked, so every WriteSetting takes effect
// on the next IsLoaded or NewCode. NewCode empties a stale code when nothing is loaded.
TEST(PartSelectCodingManager, TheConfiguredLibraryIsLoadedFromTheSettings) {
    vqtest::Workspace ws;
    vq::CodingManager& configured = vq::ActiveCodingManager();
    EXPECT_FALSE(configured.IsLoaded()) << "no library named";
    ws.WriteSetting("编码管理", "编码库文件", ws.Root() + "/missing.so");
    EXPECT_FALSE(configured.IsLoaded());
    ws.WriteSetting("编码管理", "编码库文件", "libc.so.6");
    CString code = "stale";
    configured.NewCode(code);
    EXPECT_EQ(code, "") << "a library that cannot be loaded produces nothing";

    // What stands at the name is looked at before the loader opens it: nothing waits for a FIFO,
    // and each file that is no library is named with its cause.
    namespace fs = std::filesystem;
    const std::string root = ws.Root().str();
    // Opening a FIFO for reading can block until a writer appears, which is what the 30-second
    // bound below guards against.
    ASSERT_EQ(::mkfifo((root + "/fifo.so").c_str(), 0600), 0);
    fs::create_directory(root + "/folder.so");
    std::ofstream(root + "/huge.so").close();
    // 2 << 30 bytes is 2 GiB, well past the 256 MiB limit. The resize extends the empty file
    // without writing data.
    fs::resize_file(root + "/huge.so", std::uintmax_t{2} << 30);
    std::ofstream(root + "/text.so") << "not a library\n";
    // The link's target is never created, so the link itself exists but points nowhere.
    fs::create_symlink(root + "/gone.so", root + "/dangling.so");
    const struct {
        std::string path;
        std::string cause;
    } rows[] = {
        {root + "/missing.so", " 不存在。"},
        {root + "/fifo.so", " 是一个管道(FIFO)，不是普通文件。"},
        {root + "/folder.so", " 是一个文件夹，不是文件。"},
        {"/dev/zero", " 是一个设备，不是普通文件。"},
        {root + "/huge.so", " 太大(超过 256 MiB)"},
        {root + "/text.so", " 不能作为库加载: "},
        {root + "/dangling.so", " 是一个失效的链接: 它指向的 " + root + "/gone.so 不存在。"},
    };
    for (const auto& row : rows) {
        // Names the path in any failure, since all seven rows share the same assertions.
        SCOPED_TRACE(row.path);
        ws.WriteSetting("编码管理", "编码库文件", CString(row.path));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(configured.IsLoaded());
        // A check that opened the FIFO could wait for a writer that never comes. Finishing inside
        // this bound shows the kind of file is looked at first.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "it waited";
        const CString fault = configured.LoadFault();
        EXPECT_NE(fault.Find(CString(row.path)), -1) << fault.c_str();
        // Only a substring is checked, so for text.so the loader's own message after ": " is not
        // pinned.
        EXPECT_NE(fault.Find(CString(row.cause)), -1) << fault.c_str();
    }
}

} // namespace part_select_dlg_test
} // namespace
