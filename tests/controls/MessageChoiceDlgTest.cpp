// The message box with the caller's buttons: results of clicks, Enter, Escape and the close box,
// and a size that holds the whole message and the widest caption.
#include "controls/MessageChoiceDlg.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
namespace message_choice_dlg_test {

namespace {

// The Qt view (used while screenshots are taken) lays dialogs out itself.
bool QtLaysOut() {
    // Only whether the variable exists counts; its value, even an empty one, is never read.
    return std::getenv("VQ_SCREENSHOT_DIR") != nullptr;
}

// The cast gives null for any other dialog, and callers use the result unchecked, so they rely on
// the scripted user handing them the box under test.
CMessageChoiceDlg* AsChoice(CDialog& d) {
    return dynamic_cast<CMessageChoiceDlg*>(&d);
}

// Only 103 (取消) has both flags set, and the tests below show it is the button that Escape, the
// close box and Enter on the focused default all return.
void ThreeButtons(CMessageChoiceDlg& dlg) {
    dlg.m_strCaption = "评审结果";
    dlg.SetMessageText("请选择评审结果");
    dlg.AddButton(101, FALSE, FALSE, "通过");
    dlg.AddButton(102, FALSE, FALSE, "不通过");
    dlg.AddButton(103, TRUE, TRUE, "取消");
}

} // namespace

TEST(MessageChoice, AClickReturnsTheButtonsId) {
    CMessageChoiceDlg dlg;
    ThreeButtons(dlg);
    vq::ScriptedUser user;
    // The button is found by its caption, and the result is its id, 102, not its position 1.
    user.Dialog("评审结果").Click("不通过");
    EXPECT_EQ(dlg.DoModal(), 102);
    // Succeeded turns false when a scripted step could not be carried out, and Error then says
    // which step failed.
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST(MessageChoice, EscapeCloseBoxAndEnterOnTheDefaultAllGiveItsId) {
    // Way 0 presses Escape, way 1 uses the close box, and way 2 presses Enter on whatever has the
    // focus; each way gets a fresh box and script.
    for (int way = 0; way < 3; ++way) {
        CMessageChoiceDlg dlg;
        ThreeButtons(dlg);
        vq::ScriptedUser user;
        user.Dialog("评审结果");
        if (way == 0)
            user.Do([](CDialog& d) { vq::PressKey(d, VK_ESCAPE); });
        else if (way == 1)
            user.Close();
        else
            user.Do([](CDialog& d) {
                // The default button has the focus when the box opens.
                CWnd* focus = CWnd::GetFocus();
                // An ASSERT inside the lambda leaves only the lambda, so without a focused window
                // the id check and the key press are skipped.
                ASSERT_NE(focus, nullptr);
                EXPECT_EQ(focus->GetDlgCtrlID(), 103);
                vq::PressKey(*focus, VK_RETURN);
            });
        // Streaming the way names the failing pass of the loop.
        EXPECT_EQ(dlg.DoModal(), 103) << way;
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    }
}

TEST(MessageChoice, EnterOnAnotherFocusedButtonGivesThatButtonsId) {
    CMessageChoiceDlg dlg;
    ThreeButtons(dlg);
    vq::ScriptedUser user;
    user.Dialog("评审结果").Do([](CDialog& d) {
        // Button 0 is the first one added, id 101, which has neither flag, so Enter must follow
        // the focus rather than the default.
        CWnd* button = AsChoice(d)->GetButton(0);
        button->SetFocus();
        vq::PressKey(*button, VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), 101);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Neither button has the second flag, so the box has no cancel id.
TEST(MessageChoice, WithoutACancelIdThereIsNoCloseBoxAndEscapeDoesNothing) {
    CMessageChoiceDlg dlg;
    dlg.SetMessageText("存储类型?");
    dlg.AddButton(1, FALSE, FALSE, "临时");
    dlg.AddButton(2, FALSE, FALSE, "正式");
    vq::ScriptedUser user;
    user.Dialog("duzovara")
        .Do([](CDialog& d) {
            // Without WS_SYSMENU the caption bar shows no close box.
            EXPECT_EQ(d.GetStyle() & WS_SYSMENU, 0u);
            vq::PressKey(d, VK_ESCAPE);
        })
        .Close()
        .Do([](CDialog& d) { EXPECT_FALSE(d.HasEnded()); })
        .Click("正式");
    // Escape and the scripted Close leave the box open, so only the click on 正式 ends it, with id
    // 2.
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST(MessageChoice, EnterWithoutADefaultGivesMinusOne) {
    CMessageChoiceDlg dlg;
    dlg.SetMessageText("?");
    // Even the id IDOK is not returned for Enter, because no button is marked as the default.
    dlg.AddButton(IDOK, FALSE, FALSE, "好");
    vq::ScriptedUser user;
    user.Dialog("duzovara").Do([](CDialog& d) { vq::PressKey(d, VK_RETURN); });
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST(MessageChoice, ButtonsShareTheWidthOfTheLongestCaption) {
    if (QtLaysOut())
        GTEST_SKIP() << "the Qt view places the controls";
    CMessageChoiceDlg shortDlg;
    // Button 1 carries the second flag, so the scripted Close ends each box with 1.
    shortDlg.AddButton(1, FALSE, TRUE, "是");
    shortDlg.AddButton(2, FALSE, FALSE, "否");
    CMessageChoiceDlg longDlg;
    longDlg.AddButton(1, FALSE, TRUE, "是");
    longDlg.AddButton(2, FALSE, FALSE, "保存到临时区并且通知所有的评审人员");
    // The first box's width is kept for the second, so the two Dialog steps must meet the boxes in
    // the order DoModal opens them.
    int shortWidth = 0;
    vq::ScriptedUser user;
    user.Dialog("duzovara")
        .Do([&](CDialog& d) {
            auto* c = AsChoice(d);
            // Short captions get the minimum of 40 dialog units plus the margins.
            EXPECT_EQ(c->m_buttonSize.cx, c->DluX(40) + 2 * c->DluX(7));
            // For example, if DluX(40) were 60 and DluX(7) were 10, the expected width would be
            // 80.
            shortWidth = c->m_buttonSize.cx;
        })
        .Close()
        .Dialog("duzovara")
        .Do([&](CDialog& d) {
            auto* c = AsChoice(d);
            CRect a;
            CRect b;
            c->GetButton(0)->GetWindowRect(&a);
            c->GetButton(1)->GetWindowRect(&b);
            EXPECT_GT(a.Width(), shortWidth);
            // Both buttons take the width the long caption needs, even the one labelled 是.
            EXPECT_EQ(a.Width(), b.Width());
            EXPECT_EQ(a.top, b.top);
            // The gap between the buttons is 7 horizontal dialog units, the same as each side
            // margin inside a button.
            EXPECT_EQ(b.left - a.right, c->DluX(7));
            CRect client;
            d.GetClientRect(&client);
            // The client area must hold both buttons, the gap between them and 20 more horizontal
            // dialog units.
            EXPECT_GE(client.Width(), 2 * a.Width() + c->DluX(7) + c->DluX(20));
        })
        .Close();
    EXPECT_EQ(shortDlg.DoModal(), 1);
    EXPECT_EQ(longDlg.DoModal(), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST(MessageChoice, TheMessageGetsRoomForAllItsLines) {
    if (QtLaysOut())
        GTEST_SKIP() << "the Qt view places the controls";
    CMessageChoiceDlg oneLine;
    oneLine.SetMessageText("短");
    oneLine.AddButton(1, TRUE, TRUE, "确定");
    CMessageChoiceDlg manyLines;
    // The four lines are split by newline characters, and the first is wider than a single button.
    manyLines.SetMessageText(
        "第一行说明文字比按钮更宽一些，第一行说明文字比按钮更宽一些\n第二行\n第三行\n第四行");
    manyLines.AddButton(1, TRUE, TRUE, "确定");
    CRect small;
    vq::ScriptedUser user;
    user.Dialog("duzovara")
        .Do([&](CDialog& d) { d.GetClientRect(&small); })
        .Click(IDCANCEL)
        .Dialog("duzovara")
        .Do([&](CDialog& d) {
            auto* c = AsChoice(d);
            CRect client;
            d.GetClientRect(&client);
            EXPECT_GT(client.Width(), small.Width());
            EXPECT_GT(client.Height(), small.Height());
            // The message sits above the buttons, at the margins, and is as big as measured.
            CRect message;
            CRect button;
            c->m_message.GetWindowRect(&message);
            c->GetButton(0)->GetWindowRect(&button);
            d.ScreenToClient(&message);
            d.ScreenToClient(&button);
            EXPECT_EQ(message.left, c->DluX(10));
            EXPECT_EQ(message.top, c->DluY(10));
            // The static control takes exactly the size measured for the text.
            EXPECT_EQ(message.Size(), c->m_messageSize);
            EXPECT_LE(message.bottom + c->DluY(7), button.top);
            // Four lines at no less than 10 pixels each.
            EXPECT_GE(c->m_messageSize.cy, 4 * 10);
            CString text;
            c->m_message.GetWindowText(text);
            // Left(9) takes 9 character units; matching 第一行 means each of its three characters
            // takes three units, as in UTF-8.
            EXPECT_EQ(text.Left(9), "第一行");
        })
        .Click(IDCANCEL);
    // The scripted IDCANCEL ends each box with 1, the id of its only button, which has both flags
    // set.
    EXPECT_EQ(oneLine.DoModal(), 1);
    EXPECT_EQ(manyLines.DoModal(), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

} // namespace message_choice_dlg_test
} // namespace
