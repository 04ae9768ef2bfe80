// Column matching remembered by position in "vqbomspt.ini", and the parent drawing dialog.
#include "parts/ProductDataMatchDlg.h"
#include "parts/ParentDwgDlg.h"
#include "platform/base/TextCodec.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

namespace {
namespace product_data_match_dlg_test {

namespace {

// The path is relative to the workspace root. The messages in the tests below show the dialog
// reporting this file as InstallDir() followed by "/qent/spt/vqbomspt.ini".
const char* const kMatchFile = "install/qent/spt/vqbomspt.ini";

// Copies a CStringArray into a std::vector<std::string> so that EXPECT_EQ can compare whole result
// arrays and print them on failure.
std::vector<std::string> Strings(const CStringArray& a) {
    std::vector<std::string> v;
    for (const CString& s : a)
        v.push_back(s.str());
    return v;
}

// Fills the dialog's source columns before DoModal. Each column becomes one row of the matching
// list, so three columns give three rows.
void SetColumns(CProductDataMatchDlg& dlg, std::initializer_list<const char*> columns) {
    for (const char* c : columns)
        dlg.m_arrSourceColumns.Add(c);
}

// Reads column 1 of every list row, which is the attribute matched to that row. The cast assumes
// the dialog handed over by the script is a CProductDataMatchDlg.
std::vector<std::string> ShownAttributes(CDialog& d) {
    auto& dlg = static_cast<CProductDataMatchDlg&>(d);
    std::vector<std::string> v;
    for (int i = 0; i < dlg.m_listColumns.GetItemCount(); ++i)
        v.push_back(dlg.m_listColumns.GetItemText(i, 1).str());
    return v;
}

} // namespace

// The block holds two lines and there are three columns. Rows take the lines in order, so the
// third row has no line and stays empty, both on screen and in m_arrResults.
TEST(ProductDataMatchDlg, RememberedAttributesApplyByPosition) {
    vqtest::Workspace ws;
    // The file is written in GBK with CRLF line ends, the form the dialog can read back.
    ws.WriteFile(kMatchFile, vq::Utf8ToGbk("[配置属性]\r\n图号\r\n图名\r\n[结束]\r\n"));
    CProductDataMatchDlg dlg;
    SetColumns(dlg, {"a", "b", "c"});
    std::vector<std::string> shown;
    vq::ScriptedUser user;
    user.Dialog("产品数据匹配").Do([&](CDialog& d) { shown = ShownAttributes(d); }).Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(shown, (std::vector<std::string>{"图号", "图名", ""}));
    EXPECT_EQ(Strings(dlg.m_arrResults), (std::vector<std::string>{"图号", "图名", ""}));
    // Confirming writes one line per row, the empty one included.
    EXPECT_EQ(vq::GbkToUtf8(ws.ReadFile(kMatchFile)), "[配置属性]\r\n图号\r\n图名\r\n\r\n[结束]\r\n");
}

// Text before "[配置属性]" is skipped and an empty line keeps its row empty. With no "[结束]", the last
// line "图号" has no line end and is lost. So row 4 is empty, and so is row 5, which never had a
// line.
TEST(ProductDataMatchDlg, ABlockWithoutEndDropsOnlyALastLineWithoutLineEnd) {
    vqtest::Workspace ws;
    ws.WriteFile(kMatchFile, vq::Utf8ToGbk("junk\n[配置属性]\n父图号\n\n序号\n图号"));
    CProductDataMatchDlg dlg;
    SetColumns(dlg, {"a", "b", "c", "d", "e"});
    std::vector<std::string> shown;
    vq::ScriptedUser user;
    user.Dialog("产品数据匹配").Do([&](CDialog& d) { shown = ShownAttributes(d); }).Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<std::string>{"父图号", "", "序号", "", ""}));
    // Cancel writes nothing.
    EXPECT_EQ(vq::GbkToUtf8(ws.ReadFile(kMatchFile)), "junk\n[配置属性]\n父图号\n\n序号\n图号");
}

// Twenty identical lines are offered for twenty columns, yet only 18 rows get an attribute, or 19
// with m_nWithLevel set; the rest stay empty. Both settings share one file, which stays unchanged
// because every run cancels.
TEST(ProductDataMatchDlg, OnlyAsManyRowsAsAttributesOfferedGetRemembered) {
    vqtest::Workspace ws;
    std::string text = "[配置属性]\n";
    for (int i = 0; i < 20; ++i)
        text += "备注\n";
    text += "[结束]\n";
    ws.WriteFile(kMatchFile, vq::Utf8ToGbk(text));
    for (int withLevel : {0, 1}) {
        CProductDataMatchDlg dlg;
        dlg.m_nWithLevel = withLevel;
        for (int i = 0; i < 20; ++i)
            dlg.m_arrSourceColumns.Add(CString("c"));
        std::vector<std::string> shown;
        vq::ScriptedUser user;
        user.Dialog("产品数据匹配").Do([&](CDialog& d) { shown = ShownAttributes(d); }).Click(IDCANCEL);
        dlg.DoModal();
        int filled = 0;
        for (const std::string& s : shown)
            filled += s.empty() ? 0 : 1;
        EXPECT_EQ(filled, withLevel ? 19 : 18);
    }
}

// Control 1000 picks the row and 1092 the attribute; 1338 assigns it and 1161 clears the row.
// "装配级别" is offered only with m_nWithLevel, so DoModal's result is left unchecked here.
TEST(ProductDataMatchDlg, AssigningAndClearingWorkOnTheSelectedRow) {
    vqtest::Workspace ws;
    CProductDataMatchDlg dlg;
    SetColumns(dlg, {"代号", "名称"});
    vq::ScriptedUser user;
    user.Dialog("产品数据匹配")
        .Select(1000, 1)
        .Select(1092, "图名")
        .Click(1338)
        .Select(1000, 0)
        .Select(1092, "图号")
        .Click(1338)
        .Click(1161)
        .Select(1092, "装配级别") // not offered without the level flag
        .Select(1092, "父图号")
        .Click(1338)
        .Click(IDOK);
    dlg.DoModal();
    // The script stops at the entry that is not offered.
    EXPECT_FALSE(user.Succeeded());
    // A fresh dialog runs the second script. Row 1 gets "图名", row 0 gets "图号" by a double-click,
    // then row 1 is cleared again, which leaves {"图号", ""}.
    CProductDataMatchDlg again;
    SetColumns(again, {"代号", "名称"});
    vq::ScriptedUser second;
    second.Dialog("产品数据匹配")
        .Select(1000, 1)
        .Select(1092, "图名")
        .Click(1338)
        .Select(1000, 0)
        .DoubleClick(1092, "图号")
        .Select(1000, 1)
        .Click(1161)
        .Click(IDOK);
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_TRUE(second.Succeeded()) << second.Error().c_str();
    EXPECT_EQ(Strings(again.m_arrResults), (std::vector<std::string>{"图号", ""}));
}

// With no source columns there are no rows. Both 1338 and 1161 answer with the same prompt, and OK
// still closes the dialog with an empty result array.
TEST(ProductDataMatchDlg, WithoutASelectedRowAssigningAsksForOne) {
    vqtest::Workspace ws;
    CProductDataMatchDlg dlg;
    vq::ScriptedUser user;
    user.Dialog("产品数据匹配")
        .Click(1338)
        .Message("请先选择明细列项...", IDOK)
        .Click(1161)
        .Message("请先选择明细列项...", IDOK)
        .Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_arrResults.GetSize(), 0);
}

TEST(ProductDataMatchDlg, AnUnwritableMatchingFileKeepsTheDialogOpen) {
    vqtest::Workspace ws;
    // A folder where the file should be: it cannot be opened for writing.
    ws.WriteFile("install/qent/spt/vqbomspt.ini/x", "");
    CProductDataMatchDlg dlg;
    SetColumns(dlg, {"a"});
    vq::ScriptedUser user;
    // The folder is reported once, as the dialog opens and before the dialog window itself. OK is
    // then refused with a message containing "vqbomspt.ini 打不开!", and the dialog stays up until
    // Cancel.
    user.Message("上次的匹配不能读出: " + ws.InstallDir() + "/qent/spt/vqbomspt.ini 是一个文件夹，不是文件。",
                 IDOK)
        .Dialog("产品数据匹配")
        .Click(IDOK)
        .MessageContaining("vqbomspt.ini 打不开!", IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Two thousand rows make the new content far longer than the 64 bytes allowed while full is alive,
// so writing fails. The old block must survive, and m_arrResults stays empty.
TEST(ProductDataMatchDlg, AFullDiskKeepsTheOldMatchingAndTheDialogOpen) {
    vqtest::Workspace ws;
    ws.WriteFile(kMatchFile, vq::Utf8ToGbk("[配置属性]\r\n图号\r\n[结束]\r\n"));
    CProductDataMatchDlg dlg;
    for (int i = 0; i < 2000; ++i)
        dlg.m_arrSourceColumns.Add("column");
    vq::ScriptedUser user;
    user.Dialog("产品数据匹配").Click(IDOK).MessageContaining("vqbomspt.ini 打不开!", IDOK).Click(IDCANCEL);
    {
        // The limit lasts only to the end of this block, so the file is read back below without
        // it.
        vqtest::FileSizeLimit full(64);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(vq::GbkToUtf8(ws.ReadFile(kMatchFile)), "[配置属性]\r\n图号\r\n[结束]\r\n");
    EXPECT_EQ(dlg.m_arrResults.GetSize(), 0);
}

// OK with an empty control 1060 is refused with a message. After 1060 and 1162 are filled, those
// two members come back. m_strParentName keeps the value set before DoModal because the script
// never touches it.
TEST(ParentDwgDlg, NeedsAParentNumberAndReturnsTheThreeValues) {
    vqtest::Workspace ws;
    CParentDwgDlg dlg;
    dlg.m_strParentName = "旧名";
    vq::ScriptedUser user;
    user.Dialog("指定父图")
        .Click(IDOK)
        .Message("父图号不能为空！", IDOK)
        .Set(1060, "ASM-1")
        .Set(1162, "A1")
        .Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strParentCode, "ASM-1");
    EXPECT_EQ(dlg.m_strParentName, "旧名");
    EXPECT_EQ(dlg.m_strParentFrame, "A1");
}

// A matching file that is there but cannot be read (saved in UTF-8) is said as the dialog opens
// and never replaced: OK is refused as for a file that cannot be written, naming the fault, and the
// file keeps what it holds.
TEST(ProductDataMatchDlg, AFileThatCannotBeReadIsNotReplaced) {
    vqtest::Workspace ws;
    // The byte-order mark and UTF-8 text make this file unreadable to the dialog. At the end it is
    // compared as raw bytes, with no GBK conversion, so any rewrite would show.
    const std::string utf8 = "\xEF\xBB\xBF[配置属性]\r\n图号\r\n[结束]\r\n";
    ws.WriteFile(kMatchFile, utf8);
    CProductDataMatchDlg dlg;
    SetColumns(dlg, {"代号", "名称"});
    vq::ScriptedUser user;
    user.MessageContaining("vqbomspt.ini", IDOK)
        .Dialog("产品数据匹配")
        .Select(1000, 1)
        .Select(1092, "图名")
        .Click(1338)
        .Click(IDOK)
        .MessageContaining("vqbomspt.ini 打不开!\n文件 " + ws.InstallDir() + "/qent/spt/vqbomspt.ini 不是",
                           IDOK)
        .Click(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_arrResults.GetSize(), 0);
    EXPECT_EQ(ws.ReadFile(kMatchFile), utf8);
}

} // namespace product_data_match_dlg_test
} // namespace
