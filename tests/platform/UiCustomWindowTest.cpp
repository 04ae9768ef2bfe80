// Windows that paint themselves and take the mouse: painted into an image and looked at by
// pixel; mouse capture keeps the drag with the window that started it.
#include "platform/ui/DC.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedUser.h"

#include <gtest/gtest.h>

namespace {
namespace ui_custom_window_test {

namespace {

// A grid of cells; a click selects the cell under it and tells the parent with a user message.
class CCellGrid : public CWnd {
public:
    // -1 means no cell is selected, so every cell paints grey.
    int m_selected = -1;
    // Counts only moves seen while this window holds the capture.
    int m_moves = 0;
    CPoint m_dragEnd;

protected:
    // Paints the whole client area white, then four 20×20 cells across x 0 to 80. Anything below y
    // = 20 stays white, which is where the test samples (45, 25).
    void OnPaint() override {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        for (int i = 0; i < 4; ++i) {
            const CRect cell(i * 20, 0, i * 20 + 20, 20);
            dc.FillSolidRect(&cell, i == m_selected ? RGB(0, 0, 255) : RGB(200, 200, 200));
        }
    }
    // Takes the capture on every press, even outside the cells, so the drag stays with this
    // window. Only a press on a cell selects it: x / 20 turns x = 45 into cell 2. The press then
    // repaints and posts the index to the parent.
    void OnLButtonDown(UINT, CPoint point) override {
        SetCapture();
        if (point.y < 20 && point.x >= 0 && point.x < 80) {
            m_selected = point.x / 20;
            Invalidate();
            // Posted, not sent, so the parent sees the index only after this handler returns and
            // its message queue is dispatched. A window without a parent notifies nobody.
            if (CWnd* parent = GetParent())
                parent->PostMessage(WM_USER + 5, static_cast<WPARAM>(m_selected));
        }
    }
    // Moves while another window, or none, holds the capture are ignored, including any move
    // before the first press.
    void OnMouseMove(UINT, CPoint point) override {
        if (GetCapture() == this) {
            ++m_moves;
            m_dragEnd = point;
        }
    }
    // Releases the capture on any button-up, wherever the pointer is.
    void OnLButtonUp(UINT, CPoint) override { ReleaseCapture(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCellGrid, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

const vq::DialogTemplate kGridTemplate{
    "网格",
    {vq::CustomWindow(5001, vq::kNoLayoutFlags, 0, CRect(10, 10, 90, 40)), vq::DefPushButton(IDOK, "确定")}};

// Dialog that hosts the grid and records the cell index the grid posts to it.
class CGridDlg : public CDialog {
public:
    CGridDlg() : CDialog(kGridTemplate, nullptr) {}
    CCellGrid m_grid;
    int m_reported = -1;

protected:
    // Attaches m_grid to the template's custom window 5001, so that window's messages reach
    // CCellGrid's handlers.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 5001, m_grid); }
    // The grid sends the cell index in WPARAM. LPARAM is unused.
    LRESULT OnCellSelected(WPARAM cell, LPARAM) {
        m_reported = static_cast<int>(cell);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGridDlg, CDialog)
ON_MESSAGE(WM_USER + 5, &CGridDlg::OnCellSelected)
END_MESSAGE_MAP()

LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Renders the grid before and after a press at (45, 5), then checks pixels in cell 2, in cell 1
// and below the cells.
TEST(UiCustomWindowTest, PaintsIntoAnImageAndAnswersTheMouse) {
    vq::ScriptedUser user;
    CBitmap before, after;
    CRect rect;
    user.Do([&](CDialog& d) {
            auto& grid = static_cast<CGridDlg&>(d).m_grid;
            grid.GetClientRect(&rect);
            before = vq::RenderWindow(grid);
            // SendMessage runs OnLButtonDown at once, so the after image already shows the
            // selection. The posted message reaches the dialog later, during the modal loop.
            grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(45, 5));
            after = vq::RenderWindow(grid);
        })
        .Click(IDOK);
    CGridDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The template's size, unless a view (saving screenshots) laid the dialog out wider.
    EXPECT_GE(rect.Width(), 80);
    EXPECT_GE(rect.Height(), 30);
    EXPECT_EQ(before.GetSize(), rect.Size()) << "the image is the client area";
    EXPECT_EQ(before.GetPixel(45, 5), RGB(200, 200, 200));
    EXPECT_EQ(after.GetPixel(45, 5), RGB(0, 0, 255)) << "the clicked cell";
    EXPECT_EQ(after.GetPixel(25, 5), RGB(200, 200, 200));
    EXPECT_EQ(after.GetPixel(45, 25), RGB(255, 255, 255)) << "below the cells";
    // This holds only because the modal loop ran after the press and dispatched the posted WM_USER
    // + 5.
    EXPECT_EQ(dlg.m_reported, 2) << "the posted message reached the dialog";
}

// A grid with no parent, so a press posts nothing.
TEST(UiCustomWindowTest, CaptureKeepsTheDragWithTheWindow) {
    CCellGrid grid;
    ASSERT_TRUE(grid.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 80, 30), nullptr, 1));
    grid.SendMessage(WM_MOUSEMOVE, 0, At(5, 5));
    EXPECT_EQ(grid.m_moves, 0) << "no drag before the button goes down";
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    EXPECT_EQ(CWnd::GetCapture(), &grid);
    // Received only because of the capture. Without it, a move outside the window would not count.
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(300, -4)); // outside the window
    EXPECT_EQ(grid.m_moves, 1);
    EXPECT_EQ(grid.m_dragEnd, CPoint(300, -4)) << "coordinates outside keep their sign";
    grid.SendMessage(WM_LBUTTONUP, 0, At(300, 4));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    grid.DestroyWindow();
    // Destroying the window leaves no capture behind.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

} // namespace

} // namespace ui_custom_window_test
} // namespace
