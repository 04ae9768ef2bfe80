// The script format and the scripted user's rules: what each line means, which lines are
// refused, how a run stops and unwinds, and what the log shows.
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {
namespace scripted_user_test {

namespace {

using Step = vq::ScriptedUser::Step;
using Verb = vq::ScriptedUser::Verb;

// Returns a default Step when parsing fails, after the EXPECT has reported the line and the
// parser's error.
Step Parse(const char* line) {
    Step step;
    CString error;
    EXPECT_TRUE(vq::ParseScriptLine(line, step, error)) << line << ": " << error.c_str();
    return step;
}

// Most callers use only the EXPECT_FALSE; the returned error lets some callers check its wording.
CString Refusal(const char* line) {
    Step step;
    CString error;
    EXPECT_FALSE(vq::ParseScriptLine(line, step, error)) << line;
    return error;
}

// A quoted caption sets byText and target, a leading '~' sets partial, and a bare number sets id.
// A number after select sets hasNumber, while quoted text is an entry to find. A button is given
// by name or number (7 is IDNO), "*" sets any, and a file filter defaults to 1. An empty file path
// gives no paths.
TEST(ScriptedUserTest, LinesMeanWhatTheFormatSays) {
    Step s = Parse("dialog \"用户浏览 - 选择用户\"");
    EXPECT_EQ(s.verb, Verb::Dialog);
    EXPECT_EQ(s.target, "用户浏览 - 选择用户");
    EXPECT_FALSE(s.partial);
    s = Parse("dialog ~\"选择产品\"");
    EXPECT_TRUE(s.partial);
    s = Parse("set 1013 \"text\"");
    EXPECT_EQ(s.id, 1013);
    EXPECT_EQ(s.text, "text");
    s = Parse("set \"负责人:\" \"张三\"");
    EXPECT_TRUE(s.byText);
    EXPECT_EQ(s.target, "负责人:");
    s = Parse("select 1060 \"所有用户...\"");
    EXPECT_FALSE(s.hasNumber);
    EXPECT_EQ(s.text, "所有用户...");
    s = Parse("select 1060 2");
    EXPECT_TRUE(s.hasNumber);
    EXPECT_EQ(s.number, 2);
    s = Parse("message \"是否真的要删除?\" IDYES");
    EXPECT_EQ(s.number, IDYES);
    s = Parse("message * 7");
    EXPECT_TRUE(s.any);
    EXPECT_EQ(s.number, IDNO);
    s = Parse("file \"/tmp/a.csv\" 4");
    EXPECT_EQ(s.paths, (std::vector<CString>{"/tmp/a.csv"}));
    EXPECT_EQ(s.number, 4);
    s = Parse("file \"/tmp/a.csv\"");
    EXPECT_EQ(s.number, 1) << "the first filter when none is named";
    s = Parse("file \"\"");
    EXPECT_TRUE(s.paths.empty()) << "cancel";
    s = Parse("tree 1051 \"产品A [P1]/部件B [B2]\"");
    EXPECT_EQ(s.text, "产品A [P1]/部件B [B2]");
    // As written in the script, the text escapes \n, \t, \" and \\, which are decoded to a
    // newline, a tab, a quote and a backslash.
    s = Parse("set 1 \"第一行\\n第二行\\t\\\"引\\\\号\\\"\"");
    EXPECT_EQ(s.text, "第一行\n第二行\t\"引\\号\"");
    s = Parse("select \"类型\" 2");
    EXPECT_TRUE(s.byText);
    EXPECT_EQ(s.target, "类型");
    EXPECT_EQ(s.number, 2);
    s = Parse("tree * \"a/b\"");
    EXPECT_TRUE(s.byText);
    EXPECT_EQ(s.target, "*") << "the dialog's only tree";
    s = Parse("check \"只读\" 1");
    EXPECT_EQ(s.target, "只读");
    s = Parse("menu \"设为组长(&S)...\"");
    EXPECT_FALSE(s.hasNumber);
    EXPECT_EQ(s.text, "设为组长(&S)...");
    s = Parse("menu 2");
    EXPECT_TRUE(s.hasNumber);
    // Spaces on both sides and a trailing CR are dropped before the verb is read.
    s = Parse("  close  \r");
    EXPECT_EQ(s.verb, Verb::Close);
    s = Parse("type \"工装设计\"");
    EXPECT_EQ(s.verb, Verb::Type);
    EXPECT_EQ(s.text, "工装设计");
}

// Covered here: wrong argument counts, a bare word where quoted text is needed, "*" or a number
// where a tree path goes, an unknown button name, a number as a message's text, and a line that
// does not begin with a verb.
TEST(ScriptedUserTest, LinesThatCannotBeReadAreRefused) {
    EXPECT_NE(Refusal("jump 3").Find("unknown action"), -1);
    Refusal("click");
    Refusal("click 1 2");
    Refusal("check 1087");
    Refusal("check 1087 \"1\""); // a state is a number
    Refusal("tree 1051 *");
    Refusal("select 1060");
    Refusal("message \"text\"");
    Refusal("message \"text\" MAYBE");
    Refusal("message 12 IDOK");
    Refusal("set 1013 plain");
    Refusal("set 1013 \"unterminated");
    Refusal("tree 1051 2");
    Refusal("menu");
    Refusal("close now");
    Refusal("type 1002 \"text\""); // typing goes where the focus is, never to a named field
    Refusal("type");
    Refusal("color 1 2");
    Refusal("\"quoted first\"");
}

// A number that does not fit is refused as any other bad number, never wrapped modulo 2^32:
// 4294967297 would be 1, the OK button, and 4294967296 entry 0.
TEST(ScriptedUserTest, NumbersThatDoNotFitAreRefusedNotWrapped) {
    // The lines cover values past 2^31 and 2^32, signs, trailing letters, hex, check states above
    // 2, colour parts outside 0 to 255, and a message button that would wrap: 4294967302 is 2^32 +
    // 6, which is IDYES.
    for (const char* line : {"click 4294967297",
                             "click 4294967296",
                             "click 2147483648",
                             "click 99999999999999999999",
                             "click -1",
                             "click +1",
                             "click 1x",
                             "click 0x10",
                             "select 1105 4294967296",
                             "select 1105 -1",
                             "select -1105 0",
                             "dblclick * 4294967296",
                             "column * -1",
                             "check 1087 4294967297",
                             "check 1087 3",
                             "menu -2",
                             "menu 4294967298",
                             "file \"/tmp/a.csv\" 4294967297",
                             "message * 4294967302",
                             "message * -1",
                             "color 256 0 0",
                             "color 0 -1 0",
                             "font \"宋体\" 4294967308"})
        EXPECT_NE(Refusal(line).Find("cannot read"), -1) << line;
    // The largest numbers that fit are taken as written.
    EXPECT_EQ(Parse("click 2147483647").id, 2147483647);
    // 2147483647 is INT_MAX, the largest accepted value.
    EXPECT_EQ(Parse("select 1105 2147483647").number, 2147483647);
    EXPECT_EQ(Parse("check 1087 2").number, 2);
    // RGB packs red into the low byte; the step keeps the colour as a long long.
    EXPECT_EQ(Parse("color 255 0 255").color, static_cast<long long>(RGB(255, 0, 255)));
    // Leading zeros are read as decimal: "0007" is 7, IDNO.
    EXPECT_EQ(Parse("message * 0007").number, IDNO);
}

const vq::DialogTemplate kInnerTemplate{"内层",
                                        {vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消")}};
// The "名称:" label lets scripts name edit 8001 by caption. 8002 opens a nested dialog and 8003 asks
// a question.
const vq::DialogTemplate kOuterTemplate{"外层",
                                        {vq::Label("名称:"), vq::EditBox(8001),
                                         vq::PushButton(8002, "打开内层..."), vq::PushButton(8003, "问..."),
                                         vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消")}};

class COuterDlg : public CDialog {
public:
    COuterDlg() : CDialog(kOuterTemplate, nullptr) {}
    // -99 shows that the inner DoModal never returned.
    INT_PTR m_innerResult = -99;
    int m_answer = 0;
    // Counts OnCancel calls: a failing run unwinds without calling it, while "click 2" on a
    // modeless window does call it.
    int m_cancels = 0;

protected:
    // The question after the nested dialog means a failure inside that dialog must also get past
    // this box before the outer dialog can unwind.
    void OnInner() {
        CDialog inner(kInnerTemplate, this);
        m_innerResult = inner.DoModal();
        // Code after a nested dialog asks another question.
        m_answer = AfxMessageBox("继续吗?", MB_YESNOCANCEL);
    }
    // The box's caption "操作提示" is what the error text and the log name.
    void OnAsk() { m_answer = MessageBox("确定吗?", "操作提示", MB_OKCANCEL); }
    void OnCancel() override {
        ++m_cancels;
        CDialog::OnCancel();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COuterDlg, CDialog)
ON_BN_CLICKED(8002, &COuterDlg::OnInner)
ON_BN_CLICKED(8003, &COuterDlg::OnAsk)
END_MESSAGE_MAP()

TEST(ScriptedUserTest, FailureInsideANestedDialogUnwindsEveryLevel) {
    // Id 4711 does not exist, so the run fails in "内层". The inner dialog returns IDCANCEL, the
    // Yes/No/Cancel box after it also gets IDCANCEL, and the outer dialog ends with IDCANCEL. The
    // final Click(IDOK) is never used.
    vq::ScriptedUser user;
    user.Dialog("外层").Click(8002).Dialog("内层").Click(4711).Click(IDOK);
    COuterDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Failed());
    EXPECT_NE(user.Error().Find("内层"), -1) << user.Error().c_str();
    EXPECT_EQ(dlg.m_innerResult, IDCANCEL);
    EXPECT_EQ(dlg.m_answer, IDCANCEL) << "the question after it got the safe answer";
    EXPECT_EQ(dlg.m_cancels, 0) << "the Cancel handler does not run";
    EXPECT_EQ(user.Remaining(), 1) << "what follows the failure stays unused";
}

TEST(ScriptedUserTest, AnswerMeantForAMessageBoxWhileADialogWaits) {
    // The script expects a message box first, but a dialog opens, so the error names both.
    vq::ScriptedUser user;
    user.Message("确定吗?", IDOK);
    COuterDlg dlg;
    dlg.DoModal();
    EXPECT_NE(user.Error().Find("外层"), -1) << "the error names the dialog that is open";
    EXPECT_NE(user.Error().Find("message"), -1) << user.Error().c_str();
}

TEST(ScriptedUserTest, MessageTextMustMatchWholeOrPart) {
    {
        // "确定" is not the whole text "确定吗?", so the box fails and gets IDCANCEL, the safe answer
        // of an OK/Cancel box.
        vq::ScriptedUser user;
        user.Click(8003).Message("确定", IDOK);
        COuterDlg dlg;
        dlg.DoModal();
        EXPECT_TRUE(user.Failed()) << "a whole text must be whole";
        EXPECT_NE(user.Error().Find("操作提示"), -1) << "the error names the box's caption";
        EXPECT_EQ(dlg.m_answer, IDCANCEL);
    }
    {
        vq::ScriptedUser user;
        user.Click(8003).MessageContaining("确定", IDOK).Click(IDOK);
        COuterDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        EXPECT_EQ(dlg.m_answer, IDOK);
        // The log entry shows the caption and the box's full text, not the part that was matched.
        EXPECT_EQ(user.Log()[1], "message \"操作提示\": 确定吗?");
    }
}

TEST(ScriptedUserTest, MessageBoxesWithoutAnyDialog) {
    // The sink receives every log line, including errors. Boxes shown after the failure still get
    // the safe answer and are still logged.
    vq::ScriptedUser user;
    std::vector<CString> printed;
    user.SetLogSink([&printed](const CString& line) { printed.push_back(line); });
    user.AnyMessage(IDNO);
    EXPECT_EQ(vq::ShowMessageBox("提示", "没有对话框", MB_YESNO), IDNO);
    EXPECT_TRUE(user.Succeeded());
    EXPECT_EQ(vq::ShowMessageBox("提示", "又一个", MB_YESNO), IDNO) << "the safe answer of a Yes/No box";
    EXPECT_EQ(vq::ShowMessageBox("提示", "再一个", MB_OK), IDOK);
    EXPECT_TRUE(user.Failed());
    EXPECT_EQ(printed.front(), "message \"提示\": 没有对话框");
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[2], "error: an unexpected message box [提示]: 又一个")
        << "the sink hears the error too";
    EXPECT_EQ(printed[3], "message \"提示\": 再一个") << "boxes after the error are still shown";
}

TEST(ScriptedUserTest, UserInstallsAndRestoresTheViewAndPresenter) {
    // Constructing a user makes it the active view and destroying it restores the previous one, so
    // nested users act like a stack: while the inner one lives it answers boxes, and after it is
    // gone the outer one does.
    vq::DialogView* before = &vq::ActiveDialogView();
    {
        vq::ScriptedUser outer;
        EXPECT_EQ(&vq::ActiveDialogView(), &outer);
        {
            vq::ScriptedUser inner;
            inner.AnyMessage(IDOK);
            EXPECT_EQ(&vq::ActiveDialogView(), &inner);
            vq::ShowMessageBox("提示", "给内层", MB_OK);
            EXPECT_TRUE(inner.Succeeded());
        }
        EXPECT_EQ(&vq::ActiveDialogView(), &outer);
        outer.AnyMessage(IDOK);
        vq::ShowMessageBox("提示", "给外层", MB_OK);
        EXPECT_TRUE(outer.Succeeded());
    }
    EXPECT_EQ(&vq::ActiveDialogView(), before);
}

TEST(ScriptedUserTest, ScriptFilesAreReadWithTheirLineNumbers) {
    const std::string path = testing::TempDir() + "vq_script_test.txt";
    {
        // Binary mode writes the CRLF pairs unchanged.
        std::ofstream out(path, std::ios::binary);
        // The file begins with a UTF-8 byte order mark, a comment line and a blank line; none of
        // them counts as an action, so three remain.
        out << "\xEF\xBB\xBF# 外层的脚本\r\n\r\ndialog \"外层\"\r\nset \"名称:\" \"图纸\"\r\nclick "
               "\"确定\"\r\n";
    }
    vq::ScriptedUser user;
    ASSERT_TRUE(user.LoadFile(path.c_str())) << user.Error().c_str();
    EXPECT_EQ(user.Remaining(), 3);
    COuterDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    std::remove(path.c_str());

    vq::ScriptedUser broken;
    EXPECT_FALSE(broken.Load("dialog \"外层\"\n\nclick\n"));
    EXPECT_NE(broken.Error().Find("line 3"), -1) << broken.Error().c_str();
    // A CR alone ends a line too (an editor's older line ends): three actions, not one line.
    vq::ScriptedUser crOnly;
    // With CR-only line ends: comment, dialog, blank, set, click, which gives three actions.
    ASSERT_TRUE(crOnly.Load("# CR\rdialog \"外层\"\r\rset \"名称:\" \"图纸\"\rclick \"确定\""))
        << crOnly.Error().c_str();
    EXPECT_EQ(crOnly.Remaining(), 3);
    vq::ScriptedUser brokenCr;
    EXPECT_FALSE(brokenCr.Load("dialog \"外层\"\r\rclick\r"));
    EXPECT_NE(brokenCr.Error().Find("line 3"), -1) << brokenCr.Error().c_str();
    vq::ScriptedUser missing;
    EXPECT_FALSE(missing.LoadFile("/nonexistent/script.txt"));
}

TEST(ScriptedUserTest, FailedStepNamesItsScriptLine) {
    vq::ScriptedUser user;
    // A failing step's error gives its script line number and its text.
    ASSERT_TRUE(user.Load("dialog \"外层\"\nset 8001 \"x\"\nclick 9999\n"));
    COuterDlg dlg;
    dlg.DoModal();
    EXPECT_NE(user.Error().Find("script line 3: click 9999"), -1) << user.Error().c_str();
}

TEST(ScriptedUserTest, HiddenControlsCannotBeWorked) {
    vq::ScriptedUser user;
    // Do runs code on the dialog at that point in the script; hiding 8001 there makes the Set step
    // that follows fail.
    user.Do([](CDialog& d) { d.GetDlgItem(8001)->ShowWindow(SW_HIDE); }).Set(8001, "x");
    COuterDlg dlg;
    dlg.DoModal();
    EXPECT_NE(user.Error().Find("hidden"), -1) << user.Error().c_str();
}

} // namespace

namespace {

TEST(ScriptedUserTest, AnswerMustBeAButtonOfTheBox) {
    vq::ScriptedUser user;
    // IDYES is not a button of an MB_OK box, so the box gets IDOK and the step fails. Neither
    // queued step counts as used, so 2 remain.
    user.AnyMessage(IDYES).AnyMessage(IDOK);
    EXPECT_EQ(vq::ShowMessageBox("提示", "只有确定", MB_OK | MB_ICONINFORMATION), IDOK) << "the safe answer";
    EXPECT_NE(user.Error().Find("no such button"), -1) << user.Error().c_str();
    EXPECT_EQ(user.Remaining(), 2);
}

} // namespace

TEST(ScriptedUserTest, WindowLinesWorkModelessWindowsLeftOpen) {
    Step s = Parse("window ~\"外层\"");
    EXPECT_EQ(s.verb, Verb::Window);
    EXPECT_TRUE(s.partial);
    EXPECT_EQ(s.target, "外层");

    vq::ScriptedUser user;
    // The window is created before RunModeless, which works windows that are already open. "click
    // 8003" raises a box that the next line answers, and "click 2" runs OnCancel, which hides the
    // window.
    ASSERT_TRUE(user.Load("window \"外层\"\nset 8001 \"甲\"\nclick 8003\nmessage \"确定吗?\" IDOK\nclick 2\n"));
    COuterDlg window;
    ASSERT_TRUE(window.Create(kOuterTemplate, nullptr));
    EXPECT_TRUE(user.RunModeless()) << user.Error().c_str();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    CString name;
    window.GetDlgItemText(8001, name);
    EXPECT_EQ(name, "甲");
    EXPECT_EQ(window.m_answer, IDOK) << "a box the window raises is answered by the next line";
    EXPECT_EQ(window.m_cancels, 1);
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_EQ(user.Log().front(), "window \"外层\"");

    // A closed (hidden) window, or a caption no window has, is not open.
    vq::ScriptedUser gone;
    gone.Window("外层").Click(IDOK);
    EXPECT_FALSE(gone.RunModeless());
    EXPECT_NE(gone.Error().Find("modeless"), -1) << gone.Error().c_str();

    // Actions for a modeless window need its window line first.
    vq::ScriptedUser bare;
    // No window line comes first, so the click has no window to go to.
    bare.Click(IDOK);
    EXPECT_FALSE(bare.RunModeless());

    // A window line while a modal dialog waits for its own actions is an error.
    vq::ScriptedUser modal;
    modal.Window("外层");
    COuterDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(modal.Error().Find("answers something else"), -1) << modal.Error().c_str();
}

namespace {

// A form whose number is shown for reference, with choices before and after the field a person
// types the name into, and a list below.
const vq::DialogTemplate kTypingTemplate{
    "键入",
    {vq::Label("编号"), vq::EditBox(8101, vq::kNoLayoutFlags, ES_READONLY), vq::Label("类型", vq::kBeside),
     vq::DropDownList(8102, vq::kBeside), vq::CheckBox(8103, "只读(&R)"), vq::RadioButton(8104, "甲", true),
     vq::DateTimePicker(8105), vq::Label("名称"), vq::EditBox(8106), vq::ReportList(8107), vq::Tree(8108),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消")}};

class CTypingDlg : public CDialog {
public:
    // Ids in hidden are hidden during init. A nonzero focus is given the focus, and returning
    // FALSE keeps Windows from moving it.
    explicit CTypingDlg(std::vector<int> hidden = {}, int focus = 0)
        : CDialog(kTypingTemplate, nullptr), m_hidden(std::move(hidden)), m_focus(focus) {}
    int m_kind = -1;
    int m_checked = -1;
    CString m_name;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* kind = static_cast<CComboBox*>(GetDlgItem(8102));
        kind->AddString("工作任务组");
        kind->AddString("工作任务");
        // Selecting entry 1 lets the tests see whether typing changed the choice: 1 means it did
        // not.
        kind->SetCurSel(1);
        SetDlgItemText(8101, "T1#001");
        for (int id : m_hidden)
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        if (!m_focus)
            return TRUE;
        GetDlgItem(m_focus)->SetFocus();
        return FALSE;
    }
    // Reads the control states when the dialog is cancelled, since every typing script ends with
    // Click(IDCANCEL).
    void OnCancel() override {
        m_kind = static_cast<CComboBox*>(GetDlgItem(8102))->GetCurSel();
        m_checked = static_cast<CButton*>(GetDlgItem(8103))->GetCheck();
        GetDlgItemText(8106, m_name);
        CDialog::OnCancel();
    }

private:
    std::vector<int> m_hidden;
    int m_focus;
};

// A dialog opens in its first field a person types a name or number into, past the read-only
// number and every choice before it: a word typed at once lands there and changes no choice.
// Without such a field the first list or tree takes the keys, else a button; a read-only field
// never does.
TEST(ScriptedUserTest, ADialogOpensWhereTypingChoosesNothing) {
    struct Case {
        std::vector<int> hidden;
        int focused;
        const char* logged;
    };
    // Each case hides the previous target, so focus falls to the list, then the tree, and then the
    // OK button (id 1).
    const Case cases[] = {
        {{}, 8106, "typed \"工装设计\" into field 8106"},
        {{8106}, 8107, "typed \"工装设计\" into report list 8107"},
        {{8106, 8107}, 8108, "typed \"工装设计\" into tree 8108"},
        {{8106, 8107, 8108}, IDOK, "typed \"工装设计\" into button 1 \"确定\""},
    };
    for (const Case& c : cases) {
        vq::ScriptedUser user;
        int focused = 0;
        // Records the control holding the focus just before typing, or 0 when nothing has it.
        user.Do([&focused](CDialog&) { focused = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0; })
            .Type("工装设计")
            .Click(IDCANCEL);
        CTypingDlg dlg(c.hidden);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(dlg.m_kind, 1) << c.logged;
        EXPECT_EQ(dlg.m_checked, 0) << c.logged;
        // Only the name edit receives the text; in the other cases it stays empty.
        EXPECT_EQ(dlg.m_name, c.focused == 8106 ? "工装设计" : "") << c.logged;
        EXPECT_EQ(user.Log().back(), c.logged);
    }
}

// What typing does where a dialog put the focus itself: a drop-down list moves to the entry that
// begins with the text (the fault that a first focus on a choice makes), a read-only field loses
// it, a field keeps what it had and gets the text after it.
TEST(ScriptedUserTest, TypingGoesWhereTheFocusIs) {
    {
        vq::ScriptedUser user;
        user.Type("工装设计").Click(IDCANCEL);
        // Both entries begin with "工"; the drop-down moves to the first of them, index 0.
        CTypingDlg dlg({}, 8102);
        dlg.DoModal();
        EXPECT_EQ(dlg.m_kind, 0) << "工作任务组 begins with the first character typed";
        EXPECT_EQ(user.Log().back(), "typed \"工装设计\" into drop-down list 8102");
    }
    {
        vq::ScriptedUser user;
        user.Type("工装").Click(IDCANCEL);
        CTypingDlg dlg({}, 8101);
        dlg.DoModal();
        EXPECT_EQ(user.Log().back(), "typed \"工装\" into read-only field 8101");
    }
    {
        vq::ScriptedUser user;
        // Typing adds after the text already set: "箱体" + "设计".
        user.Set(8106, "箱体").Type("设计").Click(IDCANCEL);
        CTypingDlg dlg;
        dlg.DoModal();
        EXPECT_EQ(dlg.m_name, "箱体设计");
    }
}

} // namespace

} // namespace scripted_user_test
} // namespace
