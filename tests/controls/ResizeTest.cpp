// The dialog resizer: shares of a size change, remainders that never drift, the minimum size.
#include "controls/ResizeCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUser.h"

#include "tests/support/NoScreenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {
namespace resize_test {

namespace {

using vqtest::NoScreenshots;

// Control 101 starts at (10, 10, 110, 60) and control 102 at (120, 10, 220, 60). Every expected
// rectangle below is derived from these.
const vq::DialogTemplate kResizeTemplate{
    "可变大小",
    {vq::CustomWindow(101, vq::kNoLayoutFlags, 0, CRect(10, 10, 110, 60)),
     vq::CustomWindow(102, vq::kNoLayoutFlags, 0, CRect(120, 10, 220, 60)), vq::DefPushButton(IDOK, "确定")},
    CSize(300, 200)};

// A dialog with a resizer, which sees its messages through the window layer's hook.
class CResizeDlg : public CDialog {
public:
    CResizeDlg() : CDialog(kResizeTemplate, nullptr) {}
    CResizeCtrl m_resize;
    // This counts the dialog's own OnSize calls, to show that the resizer's hook passes size
    // changes on rather than consuming them.
    int m_ownSizes = 0;

    void OnSize(UINT, int, int) override { ++m_ownSizes; }
    // The rectangle is in the dialog's client coordinates, which is what the resizer adjusts.
    CRect Child(int id) const { return GetDlgItem(id)->GetRectInParent(); }
    // The top-left corner is kept and only the outer size changes. The expected results assume the
    // client area changes by the same dx and dy.
    void Grow(int dx, int dy) {
        CRect r;
        GetWindowRect(&r);
        MoveWindow(r.left, r.top, r.Width() + dx, r.Height() + dy);
    }
};

// Runs the checks on the open dialog (so its controls exist) and closes it.
void WithDialog(CResizeDlg& dlg, std::function<void(CResizeDlg&)> check) {
    // The checks run inside the modal loop, where the controls exist. The scripted OK click then
    // ends DoModal, so every test closes the dialog the same way.
    NoScreenshots noScreenshots;
    vq::ScriptedUser user;
    // The cast is needed because the scripted user passes the dialog as a CDialog reference, while
    // the checks need the CResizeDlg members.
    user.Do([&](CDialog& d) { check(static_cast<CResizeDlg&>(d)); }).Click(IDOK);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

} // namespace

// The arguments after the id are percentage shares of a size change: how far the left and top
// edges move, then how much the width and height grow. Control 101 (0, 0, 100, 100) grows from
// 110, 60 to 150, 90. Control 102 (100, 0, 0, 0) moves 40 pixels and keeps its width of 100.
TEST(ResizeCtrlTest, FullSharesFollowTheRightAndBottomEdgesAndFullLeftShareMoves) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) {
        ASSERT_TRUE(d.m_resize.Create(&d));
        ASSERT_TRUE(d.m_resize.Add(101, 0, 0, 100, 100));
        ASSERT_TRUE(d.m_resize.Add(102, 100, 0, 0, 0));
        d.Grow(40, 30);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 150, 90));
        EXPECT_EQ(d.Child(102), CRect(160, 10, 260, 60));
        EXPECT_EQ(d.m_ownSizes, 1) << "the dialog's own size handler still runs";
        d.Grow(-40, -30);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 110, 60));
        EXPECT_EQ(d.Child(102), CRect(120, 10, 220, 60));
    });
}

// Each one-pixel step gives half a pixel per share. The expected 115 and 125 after ten steps show
// that the remainders accumulate rather than being dropped (10 * 50% = 5).
TEST(ResizeCtrlTest, HalfSharesOfSinglePixelsAddUpWithoutDrift) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) {
        d.m_resize.Create(&d);
        d.m_resize.Add(101, 0, 0, 50, 0);
        d.m_resize.Add(102, 50, 0, 50, 0);
        for (int i = 0; i < 10; ++i)
            d.Grow(1, 0);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 115, 60));
        EXPECT_EQ(d.Child(102), CRect(125, 10, 230, 60));
        // Odd steps back and forth leave every control where it started.
        for (int i = 0; i < 7; ++i)
            d.Grow(-3, 0);
        for (int i = 0; i < 7; ++i)
            d.Grow(3, 0);
        for (int i = 0; i < 10; ++i)
            d.Grow(-1, 0);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 110, 60));
        EXPECT_EQ(d.Child(102), CRect(120, 10, 220, 60));
    });
}

// A share must lie between 0 and 100, and the move share plus the size share on an axis must not
// pass 100; 60 + 50 and 70 + 40 are both refused.
TEST(ResizeCtrlTest, RefusesSharesBeyondTheScaleAndASecondCreate) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) {
        EXPECT_FALSE(d.m_resize.Add(101, 0, 0, 100, 100)) << "nothing can be added before Create";
        EXPECT_TRUE(d.m_resize.Create(&d));
        EXPECT_FALSE(d.m_resize.Create(&d));
        EXPECT_FALSE(d.m_resize.Add(101, 60, 0, 50, 0));
        EXPECT_FALSE(d.m_resize.Add(101, 0, 70, 0, 40));
        EXPECT_FALSE(d.m_resize.Add(101, -1, 0, 0, 0));
        EXPECT_FALSE(d.m_resize.Add(101, 0, 0, 101, 0));
        EXPECT_FALSE(d.m_resize.Add(999, 0, 0, 10, 10)) << "no such control";
        d.Grow(50, 50);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 110, 60)) << "the refused entries were not added";
    });
}

// The control starts 100 wide with a full width share. Shrinking by 150 clamps it at 0 and leaves
// 50 owed. After +30, 20 are still owed. After +25, those 20 are paid and 5 pixels show. After
// +95, the width is 100 again.
TEST(ResizeCtrlTest, ShrinkingBelowZeroWidthKeepsTheDeficitUntilItIsRegained) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) {
        d.m_resize.Create(&d);
        d.m_resize.Add(101, 0, 0, 100, 0); // 100 pixels wide
        d.Grow(-150, 0);
        EXPECT_EQ(d.Child(101).Width(), 0);
        d.Grow(30, 0);
        EXPECT_EQ(d.Child(101).Width(), 0) << "20 of the 50 pixels owed are paid back";
        d.Grow(25, 0);
        EXPECT_EQ(d.Child(101).Width(), 5);
        d.Grow(95, 0);
        EXPECT_EQ(d.Child(101).Width(), 100);
    });
}

// Before Create there is no minimum. With no argument, the current window size becomes the
// minimum; with an argument, that size is used.
TEST(ResizeCtrlTest, MinimumTrackingSizeIsTheSizeItWasTakenAt) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) {
        EXPECT_EQ(vq::MinTrackSize(d), CSize(0, 0));
        d.m_resize.Create(&d);
        d.m_resize.SetMinimumTrackingSize();
        CRect window;
        d.GetWindowRect(&window);
        EXPECT_EQ(vq::MinTrackSize(d), CSize(window.Width(), window.Height()));
        d.m_resize.SetMinimumTrackingSize(CSize(120, 90));
        EXPECT_EQ(vq::MinTrackSize(d), CSize(120, 90));
    });
}

// A resizer created disabled is not hooked into the window. SetEnabled returns FALSE when the
// state does not change. Enabling adds the sizing frame and disabling removes it, and a disabled
// resizer leaves controls where they are.
TEST(ResizeCtrlTest, DisablingUnhooksAndTheWindowsDestructionDisables) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) {
        d.m_resize.Create(&d, FALSE);
        d.m_resize.Add(101, 0, 0, 100, 100);
        EXPECT_EQ(CResizeCtrl::FromWindow(&d), nullptr);
        EXPECT_FALSE(d.m_resize.SetEnabled(FALSE)) << "already disabled";
        EXPECT_TRUE(d.m_resize.SetEnabled(TRUE));
        EXPECT_TRUE(d.GetStyle() & WS_THICKFRAME);
        d.Grow(10, 10);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 120, 70));
        EXPECT_TRUE(d.m_resize.SetEnabled(FALSE));
        EXPECT_FALSE(d.GetStyle() & WS_THICKFRAME);
        d.Grow(10, 10);
        EXPECT_EQ(d.Child(101), CRect(10, 10, 120, 70));
        // Enabled again just before the dialog closes, so the checks after it show that closing
        // the window, not this test, unhooks and disables it.
        d.m_resize.SetEnabled(TRUE);
    });
    EXPECT_EQ(CResizeCtrl::FromWindow(&dlg), nullptr) << "closing the dialog unhooked it";
    EXPECT_FALSE(dlg.m_resize.GetEnabled());
}

// The same dialog object is opened twice. The second Create succeeds because closing the first run
// reset the resizer, and the control grows by 10 as expected.
TEST(ResizeCtrlTest, ADialogOpenedAgainCanCreateItsResizerAgain) {
    CResizeDlg dlg;
    WithDialog(dlg, [](CResizeDlg& d) { EXPECT_TRUE(d.m_resize.Create(&d)); });
    WithDialog(dlg, [](CResizeDlg& d) {
        EXPECT_TRUE(d.m_resize.Create(&d));
        EXPECT_TRUE(d.m_resize.Add(101, 0, 0, 100, 0));
        d.Grow(10, 0);
        EXPECT_EQ(d.Child(101).Width(), 110);
    });
}

} // namespace resize_test
} // namespace
