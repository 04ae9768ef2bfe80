// The drawing viewer of our own: markup files written and read back, pictures shown, zoomed,
// turned and marked up with the mouse, painted into an image.
#include "platform/com/DrawingViewer.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/Workspace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace redline_markup_test {

namespace {

// A picture of 40 by 30 pixels: red on the left half, blue on the right.
CString WritePicture(vqtest::Workspace& ws, const CString& name) {
    CBitmap picture;
    picture.CreateBitmap(40, 30);
    CDC dc(picture);
    dc.FillSolidRect(0, 0, 20, 30, RGB(255, 0, 0));
    dc.FillSolidRect(20, 0, 20, 30, RGB(0, 0, 255));
    const CString path = ws.TempDir() + "/" + name;
    // The EXPECT marks a failed save without stopping the caller, which still gets the path and
    // then fails on its own ShowFile.
    EXPECT_TRUE(picture.SavePng(path));
    return path;
}

// Each field is chosen to test the markup file format: a name with a space and quotes, drawing
// bytes with an embedded NUL, fractional, tiny and negative coordinates, and a text with escapes.
vq::MarkupDocument SampleDocument() {
    vq::MarkupDocument doc;
    doc.drawingName = "底座 \"A\".png";
    // The length argument keeps the bytes after the embedded "\0", which a plain C-string
    // constructor would drop; the size written for these bytes is what the damaged-file test
    // changes from 16 to 17.
    doc.drawingBytes = std::string("\x89PNG\0\r\n\x1a binary", 16);
    vq::MarkupItem line{vq::MarkupKind::Line, 0.1, 0.2, 100.25, 1e-7, RGB(255, 0, 0), 2, ""};
    vq::MarkupItem rect{vq::MarkupKind::Rectangle, -5, 3.5, 7, 9, RGB(1, 2, 3), 1, ""};
    vq::MarkupItem cloud{vq::MarkupKind::Cloud, 10, 10, 20, 30, RGB(0, 128, 255), 3, ""};
    // Tab, quotes, backslash and newline in the text must come back unchanged, so the writer has
    // to escape every one of them and the reader has to undo each.
    vq::MarkupItem text{vq::MarkupKind::Text, 4, 5, 0, 12.5, RGB(255, 0, 0), 2, "尺寸\t\"30\"\\偏大\n请核对"};
    doc.items = {line, rect, cloud, text};
    return doc;
}

TEST(RedlineMarkupFileTest, SavedMarkupLoadsBackEqual) {
    vqtest::Workspace ws;
    const vq::MarkupDocument doc = SampleDocument();
    const CString path = ws.TempDir() + "/review.dwf";
    ASSERT_TRUE(vq::WriteMarkupFile(path, doc));
    EXPECT_TRUE(vq::IsMarkupFile(path));
    vq::MarkupDocument back;
    ASSERT_TRUE(vq::ReadMarkupFile(path, back));
    EXPECT_EQ(back.drawingName, doc.drawingName);
    EXPECT_EQ(back.drawingBytes, doc.drawingBytes);
    // Items are compared field by field with exact doubles, so values such as 100.25 and 1e-7 must
    // be written with full precision.
    EXPECT_EQ(back.items, doc.items);

    // Markup without a drawing, and a drawing without markup.
    vq::MarkupDocument bare;
    // `back` still holds the drawing from the first read, so the empty name and bytes checked
    // below show that a read clears those fields rather than keeping the old ones.
    bare.items = doc.items;
    ASSERT_TRUE(vq::WriteMarkupFile(path, bare));
    ASSERT_TRUE(vq::ReadMarkupFile(path, back));
    EXPECT_TRUE(back.drawingName.IsEmpty());
    EXPECT_TRUE(back.drawingBytes.empty());
    EXPECT_EQ(back.items, doc.items);
}

TEST(RedlineMarkupFileTest, DamagedOrForeignFilesAreRefusedWhole) {
    vqtest::Workspace ws;
    const CString good = ws.TempDir() + "/good.rml";
    ASSERT_TRUE(vq::WriteMarkupFile(good, SampleDocument()));
    // The raw text of a good file is the base from which each damaged variant below is built by
    // cutting or replacing a few bytes.
    const std::string content = ws.ReadFile(good);
    vq::MarkupDocument untouched;
    untouched.drawingName = "keep";

    const std::vector<std::string> damaged = {
        content.substr(0, content.size() - 4),                           // the end line is missing
        std::string(content).replace(content.find("rect"), 4, "oval"),   // an unknown item
        std::string(content).replace(content.find(" 16\n"), 4, " 17\n"), // wrong drawing size
        "AC1015 a drawing of another program\n",
        "",
    };
    for (const std::string& bytes : damaged) {
        const CString path = ws.WriteFile("tmp/bad.rml", bytes);
        // Each attempt starts from a document named "keep" with no items, so a refused file must
        // leave the name alone and append no item, even when most of it parses.
        vq::MarkupDocument doc = untouched;
        EXPECT_FALSE(vq::ReadMarkupFile(path, doc)) << bytes.substr(0, 40);
        EXPECT_EQ(doc.drawingName, "keep");
        EXPECT_TRUE(doc.items.empty());
    }
    vq::MarkupDocument doc;
    // A missing file is refused on reading, and a missing folder is refused on writing; both
    // return false rather than throwing.
    EXPECT_FALSE(vq::ReadMarkupFile(ws.TempDir() + "/missing.rml", doc));
    EXPECT_FALSE(vq::WriteMarkupFile(ws.TempDir() + "/no/such/folder/a.rml", SampleDocument()));
}

class DrawingViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The viewer has a 200 by 150 client area and no parent; if creation fails, the ASSERT
        // ends the test before any test body runs.
        ASSERT_TRUE(viewer.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 1));
    }
    vq::ScriptedUser user; // no widgets: the viewer paints into images only
    vqtest::Workspace ws;
    CDrawingViewer viewer;
};

TEST_F(DrawingViewerTest, PictureIsShownWholeAndPaintedWithTheMarkupOverIt) {
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "part.png")));
    ASSERT_TRUE(viewer.HasPicture());
    EXPECT_EQ(viewer.GetPictureSize(), CSize(40, 30));
    EXPECT_DOUBLE_EQ(viewer.GetScale(), 5.0); // 40 by 30 fits 200 by 150 five times
    double l, t, r, b;
    // Extents are in drawing units; since 40 by 30 has the window's 4:3 shape, the picture fills
    // the view exactly, from 0,0 to 40,30.
    viewer.GetViewExtents(l, t, r, b);
    EXPECT_NEAR(l, 0, 1e-9);
    EXPECT_NEAR(t, 0, 1e-9);
    EXPECT_NEAR(r, 40, 1e-9);
    EXPECT_NEAR(b, 30, 1e-9);

    viewer.AddMarkup({vq::MarkupKind::Rectangle, 2, 2, 38, 28, RGB(0, 255, 0), 2, ""});
    CBitmap image = vq::RenderWindow(viewer);
    // At scale 5, client x 50 is drawing x 10, which is in the red half; client x 150 is drawing x
    // 30, which is in the blue half.
    EXPECT_EQ(image.GetPixel(50, 75), RGB(255, 0, 0));
    EXPECT_EQ(image.GetPixel(150, 75), RGB(0, 0, 255));
    // Drawing point 2,2 times scale 5 with the origin at 0,0 gives client point 10,10, which is
    // where the rectangle's left edge is painted.
    const CPoint corner = viewer.DrawingToClient(2, 2);
    EXPECT_EQ(corner, CPoint(10, 10));
    EXPECT_EQ(image.GetPixel(10, 75), RGB(0, 255, 0)); // the left side of the redline rectangle

    // With the second flag false the markup is no longer painted while the picture still is, so
    // the pixel falls back to the red underneath.
    viewer.SetLayerVisible(true, false);
    image = vq::RenderWindow(viewer);
    EXPECT_EQ(image.GetPixel(10, 75), RGB(255, 0, 0));
}

TEST_F(DrawingViewerTest, ZoomToAreaAndViewExtentsAgreeAlsoAfterATurn) {
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "part.png")));
    for (int turn = 0; turn < 4; ++turn) {
        // 16 by 12 matches the window's 4:3 shape, so at scale 12.5 the area fills the view with
        // no extra margin.
        viewer.ZoomToArea(10, 5, 26, 17); // 16 by 12: the window's shape
        double l, t, r, b;
        viewer.GetViewExtents(l, t, r, b);
        // An odd number of quarter turns swaps which drawing axis runs across the screen, so the
        // area then fits by another side.
        const bool across = viewer.GetQuarterTurns() % 2 == 1;
        if (!across) {
            EXPECT_NEAR(l, 10, 1e-9);
            EXPECT_NEAR(t, 5, 1e-9);
            EXPECT_NEAR(r, 26, 1e-9);
            EXPECT_NEAR(b, 17, 1e-9);
        } else { // turned on its side the area fits by its height and shows more across
            // The centre 18,11 is the midpoint of the area, x from 10 to 26 and y from 5 to 17.
            EXPECT_NEAR((l + r) / 2, 18, 1e-9);
            EXPECT_NEAR((t + b) / 2, 11, 1e-9);
            EXPECT_NEAR(r - l, 16, 1e-9);
        }
        double x, y;
        // Client points are whole pixels, so converting there and back can be off by a fraction of
        // a unit; the 0.2 tolerance allows for that.
        viewer.ClientToDrawing(viewer.DrawingToClient(13, 7), x, y);
        EXPECT_NEAR(x, 13, 0.2);
        EXPECT_NEAR(y, 7, 0.2);
        // Four single turns must bring the count back to 0, which the check after the loop relies
        // on.
        viewer.Turn(1);
    }
    EXPECT_EQ(viewer.GetQuarterTurns(), 0);
    // Home goes back to the whole picture, whose width is 40 drawing units.
    viewer.SendMessage(WM_KEYDOWN, VK_HOME, 0);
    double l, t, r, b;
    viewer.GetViewExtents(l, t, r, b);
    EXPECT_NEAR(r - l, 40, 1e-9);
}

TEST_F(DrawingViewerTest, SketchingWithTheMouseAddsMarkupInDrawingCoordinates) {
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "part.png")));
    auto drag = [&](UINT flags, CPoint from, CPoint to) {
        // A drag is down, one move and up; the up message has no MK_LBUTTON, as when the button
        // has been released.
        viewer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(from.x, from.y));
        viewer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | flags, MAKELPARAM(to.x, to.y));
        viewer.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(to.x, to.y));
    };
    drag(0, CPoint(10, 10), CPoint(60, 40)); // "Select": nothing
    EXPECT_TRUE(viewer.GetMarkup().empty());

    viewer.SetCommand("Sketch");
    // A plain drag makes a rectangle: client 10,10 to 60,40 at scale 5 gives drawing 2,2 to 12,8,
    // as checked below.
    drag(0, CPoint(10, 10), CPoint(60, 40));
    drag(MK_SHIFT, CPoint(0, 0), CPoint(100, 50));
    drag(MK_CONTROL, CPoint(20, 20), CPoint(40, 45));
    drag(0, CPoint(20, 20), CPoint(21, 22)); // too small to count
    ASSERT_EQ(viewer.GetMarkup().size(), 3u);
    const vq::MarkupItem& rect = viewer.GetMarkup()[0];
    EXPECT_EQ(rect.kind, vq::MarkupKind::Rectangle);
    EXPECT_DOUBLE_EQ(rect.x1, 2);
    EXPECT_DOUBLE_EQ(rect.y1, 2);
    EXPECT_DOUBLE_EQ(rect.x2, 12);
    EXPECT_DOUBLE_EQ(rect.y2, 8);
    EXPECT_EQ(viewer.GetMarkup()[1].kind, vq::MarkupKind::Line);
    EXPECT_EQ(viewer.GetMarkup()[2].kind, vq::MarkupKind::Cloud);

    // Saved with its drawing, the markup brings the drawing back by itself.
    const CString markup = ws.TempDir() + "/review.dwf";
    ASSERT_TRUE(viewer.SaveMarkup(markup));
    const auto saved = viewer.GetMarkup();
    EXPECT_TRUE(viewer.ClearMarkup());
    EXPECT_TRUE(viewer.GetMarkup().empty());
    // An empty name unloads the picture and still returns true.
    ASSERT_TRUE(viewer.ShowFile(""));
    EXPECT_FALSE(viewer.HasPicture());
    // The markup file carries the drawing bytes, so showing it alone brings the picture back
    // together with the saved items.
    ASSERT_TRUE(viewer.ShowFile(markup));
    EXPECT_TRUE(viewer.HasPicture());
    EXPECT_EQ(viewer.GetMarkup(), saved);
}

TEST_F(DrawingViewerTest, MarkupWithoutDrawingIsLaidOverTheDrawingShown) {
    vq::MarkupDocument doc;
    doc.items = {{vq::MarkupKind::Line, 0, 0, 40, 30, RGB(255, 0, 0), 1, ""}};
    const CString markup = ws.TempDir() + "/bare.rml";
    ASSERT_TRUE(vq::WriteMarkupFile(markup, doc));
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "part.png")));
    // A markup file without a drawing keeps the picture already shown and replaces only the
    // markup.
    ASSERT_TRUE(viewer.ShowFile(markup));
    EXPECT_TRUE(viewer.HasPicture());
    EXPECT_EQ(viewer.GetMarkup(), doc.items);
    // A new drawing drops the markup of the old one.
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "other.png")));
    EXPECT_TRUE(viewer.GetMarkup().empty());
}

TEST_F(DrawingViewerTest, FormatsItCannotShowAreNamedInTheWindow) {
    const CString dwg = ws.WriteFile("tmp/bracket.dwg", "AC1015\x01\x02 not a picture");
    // ShowFile returns true for a file it cannot draw: the file counts as shown, and the window
    // holds a notice with the file's name instead of a picture.
    EXPECT_TRUE(viewer.ShowFile(dwg));
    EXPECT_FALSE(viewer.HasPicture());
    EXPECT_EQ(viewer.GetNotice(), "不能显示此格式的图形文件: bracket.dwg");
    EXPECT_EQ(viewer.GetShownFile(), dwg);
    CBitmap image = vq::RenderWindow(viewer);
    bool dark = false; // the notice is written in the window
    for (int y = 0; y < 150 && !dark; ++y)
        for (int x = 0; x < 200 && !dark; ++x)
            dark = image.GetPixel(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(dark);

    // A missing file, by contrast, returns false and leaves no picture.
    EXPECT_FALSE(viewer.ShowFile(ws.TempDir() + "/missing.png"));
    EXPECT_FALSE(viewer.HasPicture());
}

TEST_F(DrawingViewerTest, PanAndZoomFollowTheMouse) {
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "part.png")));
    viewer.SetCommand("Pan");
    viewer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 75));
    viewer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 75));
    viewer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 75));
    double l, t, r, b;
    viewer.GetViewExtents(l, t, r, b);
    // A pan of 50 pixels to the right at 5 pixels per unit moves the view 10 units, so the left
    // edge goes from 0 to -10.
    EXPECT_NEAR(l, -10, 1e-9); // 50 pixels at 5 per unit

    viewer.SetCommand("Zoom");
    const double before = viewer.GetScale();
    // The drag goes from y 100 up to y 0, which is 100 pixels upward.
    viewer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    viewer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 0));
    viewer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 0));
    EXPECT_NEAR(viewer.GetScale(), before * 2, 1e-9); // 100 pixels up doubles
}

TEST_F(DrawingViewerTest, TextOrbitAndZoomWindowCommandsWorkByClicks) {
    ASSERT_TRUE(viewer.ShowFile(WritePicture(ws, "part.png")));
    auto click = [&](UINT flags, CPoint at) {
        viewer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, MAKELPARAM(at.x, at.y));
        viewer.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(at.x, at.y));
    };
    viewer.SetCommand("Text");
    // The scripted answer is queued before the click that opens the text dialog; the click at
    // 50,25 is drawing point 10,5 at scale 5.
    user.Dialog("文字批注").Set(1001, "此处倒角").Click(IDOK);
    click(0, CPoint(50, 25));
    user.Dialog("文字批注").Click(IDCANCEL); // cancelled: no text
    click(0, CPoint(60, 25));
    ASSERT_EQ(viewer.GetMarkup().size(), 1u);
    const vq::MarkupItem& text = viewer.GetMarkup()[0];
    EXPECT_EQ(text.kind, vq::MarkupKind::Text);
    EXPECT_EQ(text.text, "此处倒角");
    EXPECT_DOUBLE_EQ(text.x1, 10);
    EXPECT_DOUBLE_EQ(text.y1, 5);
    EXPECT_DOUBLE_EQ(text.y2, 16.0 / 5); // 16 pixels high at the scale it was placed

    viewer.SetCommand("Orbit");
    click(0, CPoint(100, 75));
    EXPECT_EQ(viewer.GetQuarterTurns(), 1);
    click(MK_SHIFT, CPoint(100, 75));
    click(MK_SHIFT, CPoint(100, 75));
    EXPECT_EQ(viewer.GetQuarterTurns(), 3);
    // The markup stays on its place of the drawing whatever the turn.
    double x, y;
    viewer.ClientToDrawing(viewer.DrawingToClient(text.x1, text.y1), x, y);
    EXPECT_NEAR(x, 10, 0.2);
    EXPECT_NEAR(y, 5, 0.2);

    // Three turns plus one is four, which the earlier loop showed returns to 0; the picture is
    // then upright again, and ZoomExtents restores scale 5.
    viewer.Turn(1);
    viewer.ZoomExtents();
    viewer.SetCommand("ZoomToRect");
    // Client 0,0 to 100,75 at scale 5 is drawing 0,0 to 20,15, which has the window's shape, so
    // the new extents equal it exactly.
    viewer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    viewer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 75));
    viewer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 75));
    double l, t, r, b;
    viewer.GetViewExtents(l, t, r, b);
    EXPECT_NEAR(l, 0, 1e-9);
    EXPECT_NEAR(t, 0, 1e-9);
    EXPECT_NEAR(r, 20, 1e-9);
    EXPECT_NEAR(b, 15, 1e-9);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

} // namespace

} // namespace redline_markup_test
} // namespace
