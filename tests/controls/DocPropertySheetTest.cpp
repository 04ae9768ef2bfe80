// The document viewer sheet with its pages, and the zoom window of the picture page.
#include "controls/DocPropertySheet.h"
#include "controls/ImageZoomWnd.h"
#include "platform/base/Folders.h"
#include "platform/base/TextCodec.h"
#include "platform/os/ShellOpen.h"
#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
namespace doc_property_sheet_test {

namespace {

// Returns a bitmap of the given size filled with one colour; it serves as the zoom window's image
// and, once saved as PNG, as a document.
CBitmap Picture(int width, int height, COLORREF color) {
    CBitmap picture;
    picture.CreateBitmap(width, height);
    CDC dc(picture);
    dc.FillSolidRect(0, 0, width, height, color);
    return picture;
}

// Records each item of the shown menu, with separators as 0, and the id of the checked item, then
// lets the scripted user make the choice set up by Menu().
class MenuWatcher : public vq::ScriptedUser {
public:
    UINT TrackPopupMenu(const CMenu& menu, CPoint point, CWnd* owner) override {
        ids.clear();
        checked = 0;
        for (const auto& item : menu.Items()) {
            ids.push_back((item.flags & MF_SEPARATOR) ? 0 : item.id);
            if (item.flags & MF_CHECKED)
                checked = item.id;
        }
        return ScriptedUser::TrackPopupMenu(menu, point, owner);
    }
    std::vector<UINT> ids;
    UINT checked = 0;
};

class ImageZoomWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is 100 by 100 with no parent. The three cursor ids are the ones it then
        // reports per mode: 219 for the fit and stretch modes, 220 for real-time zoom and 308 for
        // window zoom.
        ASSERT_TRUE(zoom.Create(CRect(0, 0, 100, 100), nullptr, 1));
        zoom.SetCursors(219, 220, 308);
    }
    void RightClick() {
        // A right button press and release at the centre brings up the context menu through
        // TrackPopupMenu.
        zoom.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
        zoom.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
    }
    MenuWatcher user;
    CImageZoomWnd zoom;
};

// A 200 by 100 image in a 100 by 100 window: at actual size it is centred at left (100 - 200) / 2
// = -50. Fit whole scales by the smaller of 100/200 and 100/100, giving 100 by 50 at top 25. Fit
// height scales to 100 high, the same as actual size here. Fit width gives 100 by 50, and stretch
// fills the window.
TEST_F(ImageZoomWndTest, FitModesSizeAndCentreTheImage) {
    EXPECT_EQ(zoom.GetMode(), CImageZoomWnd::kActualSize);
    EXPECT_EQ(zoom.GetCursorId(), 0u); // no image: the arrow
    zoom.SetImage(Picture(200, 100, RGB(0, 0, 255)));
    EXPECT_EQ(zoom.GetImageRect(), CRect(-50, 0, 150, 100));
    zoom.SetMode(CImageZoomWnd::kFitWhole);
    EXPECT_EQ(zoom.GetImageRect(), CRect(0, 25, 100, 75));
    zoom.SetMode(CImageZoomWnd::kFitHeight);
    EXPECT_EQ(zoom.GetImageRect(), CRect(-50, 0, 150, 100));
    zoom.SetMode(CImageZoomWnd::kFitWidth);
    EXPECT_EQ(zoom.GetImageRect(), CRect(0, 25, 100, 75));
    zoom.SetMode(CImageZoomWnd::kStretch);
    EXPECT_EQ(zoom.GetImageRect(), CRect(0, 0, 100, 100));
    EXPECT_EQ(zoom.GetCursorId(), 219u);

    // The zoom modes change the cursor only.
    zoom.SetMode(CImageZoomWnd::kWindowZoom);
    EXPECT_EQ(zoom.GetCursorId(), 308u);
    EXPECT_EQ(zoom.GetImageRect(), CRect(0, 0, 100, 100));
    zoom.SetMode(CImageZoomWnd::kRealTimeZoom);
    EXPECT_EQ(zoom.GetCursorId(), 220u);
    EXPECT_EQ(zoom.GetImageRect(), CRect(0, 0, 100, 100));
}

// With no image the window shows COLOR_WINDOW. Once the image is fitted, the bands above y 25 and
// from y 75 down show the background colour set here.
TEST_F(ImageZoomWndTest, PaintsTheImageOnTheBackground) {
    CBitmap image = vq::RenderWindow(zoom);
    EXPECT_EQ(image.GetPixel(50, 50), GetSysColor(COLOR_WINDOW));
    zoom.SetBkColor(RGB(0, 255, 0));
    zoom.SetImage(Picture(200, 100, RGB(0, 0, 255)));
    zoom.SetMode(CImageZoomWnd::kFitWhole);
    image = vq::RenderWindow(zoom);
    EXPECT_EQ(image.GetPixel(50, 10), RGB(0, 255, 0));
    EXPECT_EQ(image.GetPixel(50, 50), RGB(0, 0, 255));
    EXPECT_EQ(image.GetPixel(50, 90), RGB(0, 255, 0));
}

TEST_F(ImageZoomWndTest, WindowZoomEnlargesTheDraggedRectangleUpToFiveTimes) {
    zoom.SetImage(Picture(100, 100, RGB(0, 0, 255)));
    zoom.SetMode(CImageZoomWnd::kWindowZoom);
    auto drag = [&](CPoint from, CPoint to) {
        zoom.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        zoom.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        zoom.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    };
    // The 50-pixel square fills the 100-pixel window, so the 100-pixel image doubles to 200, and
    // the square's centre (50, 50) stays at the window centre, giving -50 to 150.
    drag(CPoint(25, 25), CPoint(75, 75));
    EXPECT_EQ(zoom.GetImageRect(), CRect(-50, -50, 150, 150));
    drag(CPoint(40, 40), CPoint(60, 60)); // five times as large again: 1000 by 1000
    EXPECT_EQ(zoom.GetImageRect().Width(), 1000);
    const CRect large = zoom.GetImageRect();
    drag(CPoint(40, 40), CPoint(60, 60)); // already five times the image: no further
    EXPECT_EQ(zoom.GetImageRect(), large);
}

// Without an image the menu offers only 3000. With one, the mode items appear as well, and the
// checked item, recorded before the choice, is 3004 for the starting actual-size mode; choosing
// 3007 turns on window zoom.
TEST_F(ImageZoomWndTest, ContextMenuOffersTheModesOnlyWithAnImage) {
    user.Menu(0);
    RightClick();
    EXPECT_EQ(user.ids, std::vector<UINT>{3000});

    zoom.SetImage(Picture(50, 50, RGB(0, 0, 255)));
    user.Menu(3007);
    RightClick();
    EXPECT_EQ(user.ids, (std::vector<UINT>{3001, 3002, 3003, 3004, 3005, 0, 3006, 3007, 0, 3000}));
    EXPECT_EQ(user.checked, 3004u);
    EXPECT_EQ(zoom.GetMode(), CImageZoomWnd::kWindowZoom);
    user.Menu(3007); // chosen again while active: the plain mode
    RightClick();
    EXPECT_EQ(user.checked, 3007u);
    EXPECT_EQ(zoom.GetMode(), CImageZoomWnd::kPlain);

    // 3000 opens the colour dialog for the background; Color(-1) cancels it.
    user.Menu(3000).Color(RGB(10, 20, 30));
    RightClick();
    EXPECT_EQ(zoom.GetBkColor(), RGB(10, 20, 30));
    user.Menu(3000).Color(-1); // cancelled: unchanged
    RightClick();
    EXPECT_EQ(zoom.GetBkColor(), RGB(10, 20, 30));
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

using vqtest::RecordingShell;

// The page is chosen by the extension, whatever its case; a name without an extension goes to the
// other page.
TEST(DocPropertySheetTest, DocumentsGoToThePageOfTheirKind) {
    EXPECT_EQ(CDocPropertySheet::PageFor("a.DWG"), CDocPropertySheet::kDrawing);
    EXPECT_EQ(CDocPropertySheet::PageFor("a.jpeg"), CDocPropertySheet::kPicture);
    EXPECT_EQ(CDocPropertySheet::PageFor("a.sldprt"), CDocPropertySheet::kModel);
    EXPECT_EQ(CDocPropertySheet::PageFor("a.txt"), CDocPropertySheet::kText);
    EXPECT_EQ(CDocPropertySheet::PageFor("a.doc"), CDocPropertySheet::kOther);
    EXPECT_EQ(CDocPropertySheet::PageFor("README"), CDocPropertySheet::kOther);
}

TEST(DocPropertySheetTest, PagesShowTheirDocumentsWithTheStandIns) {
    vqtest::Workspace ws;
    // These settings are read by the sheet: the first becomes the drawing viewer's
    // DisableRightClickMenu option, and the second names doc.
    ws.WriteSetting("浏览器配置", "屏蔽DWG右键菜单", "1");
    ws.WriteSetting("浏览器配置", "直接浏览文档格式", "doc");
    const CString picture = ws.TempDir() + "/photo.png";
    ASSERT_TRUE(Picture(40, 20, RGB(255, 0, 0)).SavePng(picture));
    const CString text = ws.WriteFile(
        "tmp/notes.txt", vq::Utf8ToGbk("第一行\r\nsecond\r\n")); // text files are in code page 936
    const CString doc = ws.WriteFile("tmp/manual.doc", "word");
    const CString utf8 = ws.WriteFile("tmp/utf8.txt", "\xEF\xBB\xBF第二行\r第三行\r");
    const CString fifo = ws.Root() + "/tmp/fifo.txt";
    // Opening a FIFO for reading blocks until a writer appears, so the sheet has to report it in a
    // message box instead of waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With no drawing given, the drawing page loads this file from the workspace install folder
    // the first time it opens.
    const CString acad = ws.WriteFile("install/qent/spt/acad.dwg", "AC1015");

    vq::ScriptedUser user;
    // The shell only records the paths it is asked to open, so the open button can be checked
    // without launching anything.
    RecordingShell shell;
    CDocPropertySheet sheet;
    sheet.m_strDocument = picture;
    user.Dialog("文档浏览")
        .Do([&](CDialog&) {
            EXPECT_EQ(sheet.GetActivePage(), CDocPropertySheet::kPicture);
            EXPECT_TRUE(sheet.m_picturePage.m_zoom.HasImage());
            EXPECT_TRUE(sheet.m_picturePage.m_zoom.IsWindowVisible());
            EXPECT_FALSE(sheet.m_dwgPage.m_viewer.IsWindowVisible());
            EXPECT_EQ(sheet.m_picturePage.m_zoom.GetCursorId(), 219u);
        })
        .Select(CDocPropertySheet::kTabId, 1) // the drawing page, opened for the first time
        .Do([&](CDialog&) {
            EXPECT_EQ(sheet.GetActivePage(), CDocPropertySheet::kDrawing);
            EXPECT_TRUE(sheet.m_dwgPage.m_viewer.IsWindowVisible());
            EXPECT_FALSE(sheet.m_picturePage.m_zoom.IsWindowVisible());
            EXPECT_EQ(vq::NativePath(sheet.m_dwgPage.m_strDrawing), acad);
            EXPECT_EQ(sheet.m_dwgPage.m_viewer.GetDrawingFile(), sheet.m_dwgPage.m_strDrawing);
            EXPECT_EQ(sheet.m_dwgPage.m_viewer.GetOptionText(), "DisableRightClickMenu");
            // ShowDocument switches to the page for the file's kind and returns false when the
            // file cannot be shown.
            EXPECT_TRUE(sheet.ShowDocument(text));
            EXPECT_EQ(sheet.GetActivePage(), CDocPropertySheet::kText);
            CString shown;
            sheet.m_textPage.m_text.GetWindowText(shown);
            EXPECT_EQ(shown, "第一行\nsecond");
            // A text saved in UTF-8 with CR line ends is shown as what it is; a FIFO in place of a
            // text is said, naming it, without waiting for a writer.
            EXPECT_TRUE(sheet.ShowDocument(utf8));
            sheet.m_textPage.m_text.GetWindowText(shown);
            EXPECT_EQ(shown, "第二行\n第三行");
            {
                vqtest::MessageBoxRecorder boxes;
                boxes.Expect("文档不能作为文本显示: " + fifo);
                EXPECT_FALSE(sheet.ShowDocument(fifo));
                EXPECT_EQ(boxes.Pending(), 0);
            }
            // The doc file goes to the other page; the open button then hands exactly that path to
            // the shell.
            EXPECT_TRUE(sheet.ShowDocument(doc));
        })
        .Click("打开(&O)...")
        .Click(IDOK);
    sheet.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(shell.opened, std::vector<CString>{doc});
}

} // namespace

} // namespace doc_property_sheet_test
} // namespace
