// The redline viewer window: the viewer the settings choose, files and markup files handed to it,
// the right-button menu of viewing commands, and its picture through the Qt view.
#include "controls/RedlineViewDlg.h"
#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScriptedUser.h"
#include "platform/ui/View.h"
#include "platform/ui/qt/QtDialogView.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
namespace redline_view_dlg_test {

namespace {

// A small drawing: a white sheet with a black frame and a blue part outline.
CString WriteDrawing(vqtest::Workspace& ws, const CString& name, int width = 120, int height = 90) {
    // With the default 120 by 90 sheet, the blue rectangle spans x 24 to 72 and y 22 to 67 (90*3/4
    // rounds down to 67). The ellipse is centred on that rectangle's right edge at (72, 45) with a
    // radius of 90/8 = 11, so it spans x 61 to 83 and y 34 to 56. The black frame sits 4 pixels
    // inside the sheet edge.
    CBitmap picture;
    picture.CreateBitmap(width, height);
    CDC dc(picture);
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    CPen black(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&black);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(4, 4, width - 4, height - 4);
    CPen blue(PS_SOLID, 3, RGB(0, 0, 255));
    dc.SelectObject(&blue);
    dc.Rectangle(width / 5, height / 4, width * 3 / 5, height * 3 / 4);
    dc.Ellipse(width * 3 / 5 - height / 8, height / 2 - height / 8, width * 3 / 5 + height / 8,
               height / 2 + height / 8);
    // Putting the first pen back means the device context no longer holds either local pen when
    // they are destroyed at the end of the function.
    dc.SelectObject(old);
    const CString path = ws.TempDir() + "/" + name;
    // A failed save fails the test, but the path is still returned, so the caller goes on with a
    // file that may not exist.
    EXPECT_TRUE(picture.SavePng(path));
    return path;
}

// Remembers each popup menu before the scripted user answers it.
class MenuWatcher : public vq::ScriptedUser {
public:
    // Each call clears the list first, so after a right click only the most recent menu's entries
    // are kept. The base class then gives the answer scripted with Menu(n), where 0 means no
    // command is chosen.
    UINT TrackPopupMenu(const CMenu& menu, CPoint point, CWnd* owner) override {
        items.clear();
        for (const auto& item : menu.Items())
            items.push_back({item.id, item.text, item.flags});
        // This is the screen point the menu was opened at; the orbit test checks it against the
        // viewer's window rectangle.
        at = point;
        return ScriptedUser::TrackPopupMenu(menu, point, owner);
    }
    // Only id, text and flags are copied out, so the record stays valid after the menu object is
    // gone.
    struct Item {
        UINT id;
        CString text;
        UINT flags;
    };
    std::vector<Item> items;
    CPoint at;
};

class RedlineViewDlgTest : public ::testing::Test {
protected:
    // ASSERT inside a helper returns only from the helper, so a failed Create still lets the
    // calling test go on against an unopened dialog.
    void Open() { ASSERT_TRUE(dlg.Create(CRedlineViewDlg::IDD, nullptr)); }
    // Client coordinates are packed into the message; the dialog is expected to turn them into
    // screen coordinates before opening the menu.
    void RightClick(int x, int y) {
        dlg.m_VoloViewer.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    }
    // Separators are skipped because the orbit test maps them to id 0 and their ids are not
    // meaningful. If the id is absent, a non-fatal failure is recorded and 0 is returned, so a
    // following "not grayed" or "not checked" check passes but the test has already failed.
    UINT FlagsOf(UINT id) const {
        for (const auto& item : user.items)
            if (item.id == id && !(item.flags & MF_SEPARATOR))
                return item.flags;
        ADD_FAILURE() << "no menu item " << id;
        return 0;
    }

    // Members are built in declaration order and destroyed in reverse, so the workspace exists
    // before the dialog is created and outlives it.
    vqtest::Workspace ws;
    MenuWatcher user;
    CRedlineViewDlg dlg;
};

// No tool setting is written, so the dialog falls back to tool 0: the first viewer is visible and
// the second is hidden and inactive.
TEST_F(RedlineViewDlgTest, MissingToolSettingChoosesTheTemplateViewer) {
    Open();
    EXPECT_EQ(dlg.m_nViewerTool, 0);
    EXPECT_EQ(dlg.m_bViewerReady, 1);
    EXPECT_TRUE(dlg.m_VoloViewer.IsWindowVisible());
    EXPECT_FALSE(dlg.m_AutoVueViewer.IsWindowVisible());
    EXPECT_FALSE(dlg.m_AutoVueViewer.IsActive());

    const CString drawing = WriteDrawing(ws, "part.png");
    EXPECT_EQ(dlg.ShowFile(drawing), 1);
    EXPECT_EQ(dlg.m_VoloViewer.GetDrawingFile(), drawing);
    EXPECT_TRUE(dlg.m_VoloViewer.HasPicture());
    EXPECT_TRUE(dlg.m_AutoVueViewer.GetShownFile().IsEmpty());
    // A missing file returns 0 and leaves the previously shown drawing in place rather than
    // clearing it.
    EXPECT_EQ(dlg.ShowFile(ws.TempDir() + "/missing.png"), 0);
    EXPECT_EQ(dlg.m_VoloViewer.GetDrawingFile(), drawing);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_F(RedlineViewDlgTest, SecondToolShowsFilesAndMarkupInTheViewerMadeWithTheWindow) {
    // The setting has to be written before Open, because the tool choice is already in effect once
    // the window is created.
    ws.WriteSetting("设计过程管理", "红线批注工具", "1");
    Open();
    EXPECT_EQ(dlg.m_nViewerTool, 1);
    EXPECT_EQ(dlg.m_bViewerReady, 1);
    EXPECT_FALSE(dlg.m_VoloViewer.IsWindowVisible());
    EXPECT_TRUE(dlg.m_AutoVueViewer.IsWindowVisible());
    EXPECT_TRUE(dlg.m_AutoVueViewer.IsActive());

    const CString drawing = WriteDrawing(ws, "part.png");
    vq::MarkupDocument markup;
    markup.items = {{vq::MarkupKind::Cloud, 10, 10, 50, 40, RGB(255, 0, 0), 2, ""}};
    const CString markupPath = ws.TempDir() + "/review.xml"; // any type: this viewer reads its own files
    ASSERT_TRUE(vq::WriteMarkupFile(markupPath, markup));
    // With tool 1, the markup file itself goes to the second viewer together with the drawing, and
    // the first viewer gets nothing.
    EXPECT_EQ(dlg.OpenMarkupFile(markupPath, drawing), 1);
    EXPECT_EQ(dlg.m_AutoVueViewer.GetShownFile(), markupPath);
    EXPECT_TRUE(dlg.m_AutoVueViewer.HasPicture()); // the markup lies over the drawing
    // The items read back must equal the ones written, which shows the viewer parsed the file
    // rather than only showing it.
    EXPECT_EQ(dlg.m_AutoVueViewer.GetMarkup(), markup.items);
    EXPECT_TRUE(dlg.m_VoloViewer.GetDrawingFile().IsEmpty());
    EXPECT_EQ(dlg.m_bDisplayFailed, 0);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// The markup file is built by drawing, adding one rectangle and saving. The markup and drawing are
// then cleared, so anything that appears later can only have come from the saved file.
TEST_F(RedlineViewDlgTest, LowerCaseDwfMarkupOpensAsMarkup) {
    Open();
    const CString drawing = WriteDrawing(ws, "part.png");
    dlg.ShowFile(drawing);
    dlg.m_VoloViewer.AddMarkup({vq::MarkupKind::Rectangle, 10, 10, 60, 50, RGB(255, 0, 0), 2, ""});
    const CString markup = ws.TempDir() + "/t_vq_1_审核.dwf";
    dlg.m_VoloViewer.SaveMarkupFile(markup);
    dlg.m_VoloViewer.ClearMarkupFile();
    dlg.m_VoloViewer.SetDrawingFile("");

    // The file name has a lower-case dwf extension. It is opened as markup without the design
    // file, and the viewer's drawing file becomes the markup path itself.
    EXPECT_EQ(dlg.OpenMarkupFile(markup, ws.TempDir() + "/gone.png"), 1); // the design file is not needed
    EXPECT_EQ(dlg.m_VoloViewer.GetDrawingFile(), markup);
    EXPECT_TRUE(dlg.m_VoloViewer.HasPicture());
    EXPECT_EQ(dlg.m_VoloViewer.GetMarkup().size(), 1u);
    // A missing markup file returns 0 but does not set m_bDisplayFailed; that flag is only set
    // after a design file fails to display.
    EXPECT_EQ(dlg.OpenMarkupFile(ws.TempDir() + "/missing.rml", drawing), 0);
    EXPECT_EQ(dlg.m_bDisplayFailed, 0);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// A file that is not markup shows a message and then falls back to the design file. The call
// returns 1 in both runs; only the flag tells that the design file also failed.
TEST_F(RedlineViewDlgTest, MarkupOfAnotherTypeShowsTheDesignFileAfterTheMessage) {
    Open();
    const CString drawing = WriteDrawing(ws, "part.png");
    const CString other = ws.WriteFile("tmp/review.pdf", "%PDF-1.4");
    // Expected message boxes are queued before the call that raises them, in the order they
    // appear, each answered with IDOK.
    user.Message("非Autodesk Volo View批注格式，不能正常打开...", IDOK);
    EXPECT_EQ(dlg.OpenMarkupFile(other, drawing), 1);
    EXPECT_EQ(dlg.m_VoloViewer.GetDrawingFile(), drawing);
    EXPECT_EQ(dlg.m_bDisplayFailed, 0);

    user.Message("非Autodesk Volo View批注格式，不能正常打开...", IDOK)
        .Message("不能正常显示设计文件，请与系统管理员联系...", IDOK);
    EXPECT_EQ(dlg.OpenMarkupFile(other, ws.TempDir() + "/gone.png"), 1);
    EXPECT_EQ(dlg.m_bDisplayFailed, 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// In Orbit mode the menu checks item 5 and grays items 4, 6, 7 and 8. Dismissing it without a
// choice leaves the viewer in Select mode, not Orbit.
TEST_F(RedlineViewDlgTest, MenuInOrbitModeChecksOrbitAndGreysTheViewCommands) {
    Open();
    dlg.ShowFile(WriteDrawing(ws, "part.png"));
    dlg.m_VoloViewer.SetViewMode("Orbit");
    user.Menu(0);
    RightClick(30, 40);
    ASSERT_TRUE(user.Succeeded()) << user.Error().c_str();

    std::vector<UINT> ids;
    // Separators become 0 so the expected vector shows the layout: five single items separated
    // from each other, then 6, 7 and 8 together, 13 entries in all. That puts item 8 at index 12.
    for (const auto& item : user.items)
        ids.push_back((item.flags & MF_SEPARATOR) ? 0 : item.id);
    EXPECT_EQ(ids, (std::vector<UINT>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 7, 8}));
    EXPECT_EQ(user.items[0].text, "平移(&P)...");
    EXPECT_EQ(user.items[12].text, "布局(&O)...");
    EXPECT_TRUE(FlagsOf(5) & MF_CHECKED);
    for (UINT id : {4u, 6u, 7u, 8u})
        EXPECT_TRUE(FlagsOf(id) & MF_GRAYED) << id;
    for (UINT id : {1u, 2u, 3u, 5u})
        EXPECT_FALSE(FlagsOf(id) & MF_GRAYED) << id;
    for (UINT id : {1u, 2u, 3u, 4u})
        EXPECT_FALSE(FlagsOf(id) & MF_CHECKED) << id;
    CRect viewer;
    dlg.m_VoloViewer.GetWindowRect(&viewer);
    // For a click at (30, 40) in the viewer, the menu opens at the viewer's screen origin plus
    // (30, 40).
    EXPECT_EQ(user.at, CPoint(viewer.left + 30, viewer.top + 40));
    EXPECT_EQ(dlg.m_VoloViewer.GetViewMode(), "Select"); // no choice
}

// Each mode marks one item: Zoom marks 2, ZoomToRect marks 3, and Pan, Select and Sketch all mark
// 1. Item 4 stays enabled outside Orbit.
TEST_F(RedlineViewDlgTest, MenuMarksTheCurrentCommandAndSetsTheChosenOne) {
    Open();
    dlg.ShowFile(WriteDrawing(ws, "part.png"));
    const std::vector<std::pair<CString, UINT>> marks = {
        {"Zoom", 2}, {"ZoomToRect", 3}, {"Pan", 1}, {"Select", 1}, {"Sketch", 1}};
    for (const auto& [mode, mark] : marks) {
        dlg.m_VoloViewer.SetViewMode(mode);
        // Every right click uses up one scripted menu answer, so a new one is queued on each pass.
        user.Menu(0);
        RightClick(5, 5);
        EXPECT_TRUE(FlagsOf(mark) & MF_CHECKED) << mode.c_str();
        EXPECT_FALSE(FlagsOf(4) & MF_GRAYED) << mode.c_str();
    }
    const std::vector<std::pair<UINT, CString>> choices = {
        {1, "Pan"}, {2, "Zoom"}, {3, "ZoomToRect"}, {5, "Orbit"}};
    // Choosing commands 1, 2, 3 and 5 sets the modes Pan, Zoom, ZoomToRect and Orbit.
    for (const auto& [command, mode] : choices) {
        user.Menu(command);
        RightClick(5, 5);
        EXPECT_EQ(dlg.m_VoloViewer.GetViewMode(), mode);
    }
    // A left button press is no menu.
    dlg.m_VoloViewer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    dlg.m_VoloViewer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_F(RedlineViewDlgTest, MaximiseShowsTheWholeDrawingAndLayersHideTheMarkup) {
    Open();
    dlg.ShowFile(WriteDrawing(ws, "part.png"));
    // The view is narrowed first, so the extents checked below can only cover the whole sheet
    // because command 4 took effect.
    dlg.m_VoloViewer.ZoomToArea(10, 10, 20, 20);
    user.Menu(4);
    RightClick(5, 5);
    vq::DispatchPostedMessages(); // the Home key is posted to the viewer
    double l, t, r, b;
    // The extents must reach at least 0 to 120 by 0 to 90, the default drawing size.
    dlg.m_VoloViewer.GetViewExtents(l, t, r, b);
    EXPECT_TRUE(l <= 0 && t <= 0 && r >= 120 && b >= 90) << l << " " << t << " " << r << " " << b;

    // Command 6 opens the layer dialog. Unchecking control 1002 there hides the markup layer while
    // the picture layer stays visible.
    user.Menu(6).Dialog("图层").Check(1002, 0).Click(IDOK);
    RightClick(5, 5);
    EXPECT_TRUE(dlg.m_VoloViewer.IsPictureLayerVisible());
    EXPECT_FALSE(dlg.m_VoloViewer.IsMarkupLayerVisible());
    // Command 8 opens the layout dialog, which is only confirmed.
    user.Menu(8).Dialog("布局").Click(IDOK);
    RightClick(5, 5);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// After the window is resized to 800 by 600, both viewers are given the same rectangle filling it,
// whether or not they are shown.
TEST_F(RedlineViewDlgTest, ViewerFollowsTheWindowSize) {
    Open();
    dlg.MoveWindow(0, 0, 800, 600);
    CRect rect = dlg.m_VoloViewer.GetRectInParent();
    EXPECT_EQ(rect, CRect(0, 0, 800, 600));
    EXPECT_EQ(dlg.m_AutoVueViewer.GetRectInParent(), rect);
}

// WM_CLOSE hides the window instead of destroying it. The handle stays valid and the loaded
// drawing is still there when the window is shown again.
TEST_F(RedlineViewDlgTest, ClosingHidesTheWindowForItsOwnerToShowAgain) {
    Open();
    const CString drawing = WriteDrawing(ws, "part.png");
    dlg.ShowFile(drawing);
    dlg.SendMessage(WM_CLOSE);
    EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.m_VoloViewer.GetDrawingFile(), drawing);
}

// Through the Qt view, off screen: the picture of the window shows the drawing with its redline,
// in whichever of the two viewers the settings choose.
class RedlineViewQtTest : public ::testing::TestWithParam<const char*> {};

// The parameter is written as the tool setting before the dialog is created. The viewer is then
// chosen by m_nViewerTool and used through its CDrawingViewer base, so the same markup calls reach
// either viewer.
TEST_P(RedlineViewQtTest, PictureOpenedInTheViewerIsRenderedWithItsRedline) {
    vqtest::Workspace ws;
    vqtest::MessageBoxRecorder boxes;
    ws.WriteSetting("设计过程管理", "红线批注工具", GetParam());
    // At 400 by 300, the blue rectangle spans x 80 to 240 and y 75 to 225. The first red rectangle
    // (70, 65, 250, 235) therefore lies 10 pixels outside it on every side, so both colours stay
    // visible.
    const CString drawing = WriteDrawing(ws, "bracket.png", 400, 300);
    CRedlineViewDlg dlg;
    ASSERT_TRUE(dlg.Create(CRedlineViewDlg::IDD, nullptr));
    ASSERT_EQ(dlg.ShowFile(drawing), 1);
    CDrawingViewer& viewer = dlg.m_nViewerTool == 0 ? static_cast<CDrawingViewer&>(dlg.m_VoloViewer)
                                                    : static_cast<CDrawingViewer&>(dlg.m_AutoVueViewer);
    viewer.AddMarkup({vq::MarkupKind::Rectangle, 70, 65, 250, 235, RGB(255, 0, 0), 3, ""});
    viewer.AddMarkup({vq::MarkupKind::Cloud, 270, 110, 350, 190, RGB(255, 0, 0), 2, ""});
    viewer.AddMarkup({vq::MarkupKind::Text, 260, 40, 0, 16, RGB(255, 0, 0), 2, "孔位偏移"});

    const CBitmap picture = vq::RenderDialogInQt(dlg);
    ASSERT_GT(picture.Width(), 300);
    ASSERT_GT(picture.Height(), 200);
    // Only every second pixel of every second row is sampled, a quarter of the picture. A colour
    // counts only on an exact match, so anti-aliased edges add to no counter.
    int red = 0, blue = 0, white = 0;
    for (int y = 0; y < picture.Height(); y += 2)
        for (int x = 0; x < picture.Width(); x += 2) {
            const COLORREF c = picture.GetPixel(x, y);
            red += c == RGB(255, 0, 0);
            blue += c == RGB(0, 0, 255);
            white += c == RGB(255, 255, 255);
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_GT(white, 1000);

    // An empty value of the variable counts as unset, so the picture goes to the temporary
    // directory, for example as redline-viewer-1.png.
    const char* dir = std::getenv("VQ_SCREENSHOT_DIR");
    const CString shot =
        CString(dir && *dir ? dir : ws.TempDir().c_str()) + "/redline-viewer-" + GetParam() + ".png";
    EXPECT_TRUE(picture.SavePng(shot));
    // The recorder watches the whole test, so no step, rendering included, may raise a message
    // box.
    EXPECT_EQ(boxes.Shown().size(), 0u);
}

// One instance per tool setting, 0 and 1, so each viewer is rendered once.
INSTANTIATE_TEST_SUITE_P(BothViewers, RedlineViewQtTest, ::testing::Values("0", "1"));

} // namespace

} // namespace redline_view_dlg_test
} // namespace
