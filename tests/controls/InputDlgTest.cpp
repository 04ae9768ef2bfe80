// The string and file name input dialogs: reserved names, forbidden characters, the review-step
// marks and the redline file checks.
#include "controls/InputFileNameDlg.h"
#include "controls/InputStringDlg.h"
#include "platform/base/TextCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

namespace {
namespace input_dlg_test {

namespace {

constexpr const char* kReserved = "该字符串已被系统使用，请重新输入!";
constexpr const char* kForbidden = "字符串不能包含以下字母\n         \\ / : * ? \" ' < > |";

CString Field(CDialog& d, int id) {
    CString text;
    d.GetDlgItemText(id, text);
    return text;
}

} // namespace

// The reserved-name check compares whole strings. A trailing space makes a reserved name ordinary
// again, and the empty string counts as reserved, which is why the string dialog refuses an empty
// value. Each of the ten listed ASCII characters, the single quote included, is refused wherever
// it stands.
TEST(InputDlgNames, ReservedNamesAreExactAndForbiddenCharactersAreWhole) {
    EXPECT_TRUE(CInputStringDlg::IsReservedName(""));
    EXPECT_TRUE(CInputStringDlg::IsReservedName("项目管理"));
    EXPECT_TRUE(CInputStringDlg::IsReservedName("评审结果文档"));
    EXPECT_FALSE(CInputStringDlg::IsReservedName("项目管理 "));
    EXPECT_FALSE(CInputStringDlg::IsReservedName("文件夹1"));
    for (const char* bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a'b"})
        EXPECT_TRUE(CInputStringDlg::HasForbiddenCharacter(bad)) << bad;
    // Characters whose second byte in code page 936 is "\\" or "|" are whole characters, not
    // the forbidden ones.
    const CString backslashTrail = vq::GbkToUtf8(std::string("\x81\x5c"));
    const CString barTrail = vq::GbkToUtf8(std::string("\x81\x7c"));
    // If the conversion gave an empty string, the checks below would pass without testing
    // anything, so the test stops here instead.
    ASSERT_FALSE(backslashTrail.IsEmpty());
    EXPECT_FALSE(CInputStringDlg::HasForbiddenCharacter(backslashTrail + "格"));
    EXPECT_FALSE(CInputStringDlg::HasForbiddenCharacter(barTrail));
    // Non-ASCII symbols and a plain space pass. Only the listed ASCII characters are refused.
    EXPECT_FALSE(CInputStringDlg::HasForbiddenCharacter("½ ±°"));
}

// The checks run in this order: the empty value gets the reserved message, then an exact reserved
// name gets the same message, then a quote gets the forbidden-character message. The reserved name
// with a trailing space is accepted because the reserved check is exact.
TEST(InputDlgString, EmptyValueIsReservedThenForbiddenCharactersThenAccepted) {
    vqtest::MessageBoxRecorder rec;
    CInputStringDlg dlg;
    dlg.m_strPrompt = "请输入名称:";
    vq::ScriptedUser user;
    user.Dialog("输入字符串")
        .Do([](CDialog& d) {
            EXPECT_EQ(Field(d, 1014), "请输入名称:");
            // 1087 and 6084 are the two mark check boxes. They stay hidden when neither show flag
            // is set.
            EXPECT_FALSE(d.GetDlgItem(1087)->IsWindowVisible());
            EXPECT_FALSE(d.GetDlgItem(6084)->IsWindowVisible());
        })
        .Click(IDOK)
        .Message(kReserved, IDOK)
        .Set(1013, "待评审产品数据")
        .Click(IDOK)
        .Message(kReserved, IDOK)
        .Set(1013, "a'b")
        .Click(IDOK)
        .Message(kForbidden, IDOK)
        .Set(1013, "待评审产品数据 ")
        .Click(IDOK);
    // Each refused OK only shows its message box and leaves the dialog open, so IDOK comes back
    // only after the last accepted click.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The value is stored as typed, trailing space included.
    EXPECT_EQ(dlg.m_strValue, "待评审产品数据 ");
}

// Without m_bShowMultiLevel or m_bShowMixed nothing is split off. The edit shows the full text,
// and OK writes it back unchanged.
TEST(InputDlgString, WithoutShowFlagsMarksStayInTheText) {
    CInputStringDlg dlg;
    dlg.m_strValue = "校对[N][M]";
    vq::ScriptedUser user;
    user.Dialog("输入字符串").Do([](CDialog& d) { EXPECT_EQ(Field(d, 1013), "校对[N][M]"); }).Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strValue, "校对[N][M]");
}

// With both show flags set, the trailing [N] and [M] leave the edit and check their boxes. On OK
// only the boxes still checked are appended, so after clearing 1087 the typed "批准" becomes
// "批准[M]".
TEST(InputDlgString, MarksOpenAsCheckBoxesAndAreAppendedOnOk) {
    CInputStringDlg dlg;
    dlg.m_strValue = "审核[N][M]";
    dlg.m_bShowMultiLevel = 1;
    dlg.m_bShowMixed = 1;
    vq::ScriptedUser user;
    user.Dialog("输入字符串")
        .Do([](CDialog& d) {
            EXPECT_EQ(Field(d, 1013), "审核");
            EXPECT_EQ(d.IsDlgButtonChecked(1087), 1u);
            EXPECT_EQ(d.IsDlgButtonChecked(6084), 1u);
            EXPECT_TRUE(d.GetDlgItem(1087)->IsWindowVisible());
        })
        .Check(1087, 0)
        .Set(1013, "批准")
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strValue, "批准[M]");
}

// Only the mixed box is shown. The trailing "[m]" is taken from the edit and checks 6084, while
// "[n]" stays in the text and m_bMultiLevel ends as 0.
TEST(InputDlgString, LowerCaseMixedMarkCountsButLowerCaseMultiLevelDoesNot) {
    CInputStringDlg dlg;
    dlg.m_strValue = "审核[n][m]";
    dlg.m_bShowMixed = 1; // the multi-level box stays hidden and keeps its state
    vq::ScriptedUser user;
    user.Dialog("输入字符串")
        .Do([](CDialog& d) {
            EXPECT_EQ(Field(d, 1013), "审核[n]");
            EXPECT_FALSE(d.GetDlgItem(1087)->IsWindowVisible());
            EXPECT_EQ(d.IsDlgButtonChecked(6084), 1u);
        })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The mark comes back upper-case, appended after whatever the edit held.
    EXPECT_EQ(dlg.m_strValue, "审核[n][M]");
    EXPECT_EQ(dlg.m_bMultiLevel, 0);
}

// A mark that is not at the end is left in the text and does not set m_bMixed.
TEST(InputDlgString, AMarkAtTheStartStaysInTheText) {
    CInputStringDlg dlg;
    dlg.m_strValue = "[M]步骤";
    dlg.m_bShowMixed = 1;
    vq::ScriptedUser user;
    user.Dialog("输入字符串").Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strValue, "[M]步骤");
    EXPECT_EQ(dlg.m_bMixed, 0);
}

TEST(InputDlgFileName, RefusesEmptyAndMissingPathsAndTakesABrowsedFile) {
    vqtest::Workspace ws;
    // OK checks that the file exists, so a real file is written to the workspace.
    const CString markup = ws.WriteFile("marks/a.Rml", "<rml/>");
    vqtest::MessageBoxRecorder rec;
    CInputFileNameDlg dlg;
    dlg.m_strPrompt = "请指定红线批注文件:";
    vq::ScriptedUser user;
    user.Dialog("输入文件名")
        .Do([](CDialog& d) { EXPECT_EQ(Field(d, 1014), "请指定红线批注文件:"); })
        .Click(IDOK)
        .Message("未指定红线批注文件...", IDOK)
        .Set(1182, ws.Root() + "/marks/none.dwf")
        .Click(IDOK)
        .Message("指定的红线批注文件不存在...", IDOK)
        .Click(1056)
        .File("", 1) // cancelled: nothing changes
        .Do([&](CDialog& d) { EXPECT_EQ(Field(d, 1182), ws.Root() + "/marks/none.dwf"); })
        .Click(1056)
        .File(markup, 2)
        .Do([&](CDialog& d) { EXPECT_EQ(Field(d, 1182), markup); })
        .Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Taking the browsed file fills both the path and the extension.
    EXPECT_EQ(dlg.m_strFilePath, markup);
    // The extension is the browsed name's suffix without the dot, with its case kept.
    EXPECT_EQ(dlg.m_strFileExt, "Rml");
}

// A typed path does not derive an extension, so the "old" value set beforehand survives OK.
TEST(InputDlgFileName, TypedPathLeavesTheExtensionAlone) {
    vqtest::Workspace ws;
    const CString markup = ws.WriteFile("b.dwf", "x");
    CInputFileNameDlg dlg;
    dlg.m_strFileExt = "old";
    vq::ScriptedUser user;
    user.Dialog("输入文件名").Set(1182, markup).Click(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strFileExt, "old");
}

} // namespace input_dlg_test
} // namespace
