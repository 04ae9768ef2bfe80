// Painting through CDC into images, checked at pixels.
#include "platform/ui/DC.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
namespace paint_test {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Pixel checks compare COLORREF values exactly, so each expectation must use the very value passed
// to the fill; kGreen is RGB(0, 128, 0), not full green.
constexpr COLORREF kGreen = RGB(0, 128, 0);

// A white canvas and a context drawing into it.
struct Canvas {
    // Declared before dc, so by the language's rule it is destroyed after the context that draws
    // into it.
    CBitmap bitmap;
    // Held by pointer so the context can be built in the constructor body, once the bitmap has
    // been created.
    std::unique_ptr<CDC> dc;
    Canvas(int w, int h) {
        bitmap.CreateBitmap(w, h);
        dc = std::make_unique<CDC>(bitmap);
        // Every canvas starts all white, so the helpers below can treat any non-white pixel as
        // drawn ink; for example, a 20×20 canvas with 8 black pixels has Ink 400 − 392 = 8.
        dc->FillSolidRect(0, 0, w, h, kWhite);
    }
    // Reads the bitmap directly in device pixels, so the context's viewport origin does not apply
    // here, unlike CDC::GetPixel.
    COLORREF At(int x, int y) const { return bitmap.GetPixel(x, y); }
    // Pixels of this colour inside the rectangle.
    int Count(COLORREF c, const CRect& r) const {
        // The rectangle is half-open: rows run top..bottom−1 and columns left..right−1, so
        // CRect(0, 0, 20, 20) visits exactly 400 pixels.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += At(x, y) == c;
        return n;
    }
    // Pixels where red clearly dominates (antialiased text blends its edges).
    int Reddish(const CRect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF p = At(x, y);
                // A pixel counts only if red is above 160 and green and blue are both below 120,
                // so white, black and pale blended edges are left out.
                n += GetRValue(p) > 160 && GetGValue(p) < 120 && GetBValue(p) < 120;
            }
        return n;
    }
    // Pixels that are not white inside the rectangle.
    int Ink(const CRect& r) const { return r.Width() * r.Height() - Count(kWhite, r); }
};

TEST(PaintRectangles, FillCoversLeftTopButNotRightBottom) {
    Canvas c(20, 20);
    CRect r(2, 3, 8, 9);
    c.dc->FillSolidRect(&r, kRed);
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(7, 8), kRed);
    EXPECT_EQ(c.At(8, 8), kWhite);
    EXPECT_EQ(c.At(7, 9), kWhite);
    EXPECT_EQ(c.Count(kRed, CRect(0, 0, 20, 20)), 6 * 6);
}

TEST(PaintRectangles, RectangleOutlinesWithPenAndFillsWithBrush) {
    Canvas c(20, 20);
    CPen pen(PS_SOLID, 1, kBlue);
    CBrush brush(kRed);
    CPen* oldPen = c.dc->SelectObject(&pen);
    // SelectObject returns the object it replaces; both are kept so that the defaults can be
    // selected again below.
    CBrush* oldBrush = c.dc->SelectObject(&brush);
    // The pen outlines inside the bounds: the right and bottom edges are drawn at 9, not 10, and
    // the brush fills the interior.
    c.dc->Rectangle(2, 2, 10, 10);
    EXPECT_EQ(c.At(2, 2), kBlue);
    EXPECT_EQ(c.At(9, 9), kBlue);
    EXPECT_EQ(c.At(9, 5), kBlue);
    EXPECT_EQ(c.At(10, 5), kWhite);
    EXPECT_EQ(c.At(5, 5), kRed);
    // Restoring the old objects gives the defaults back: black pen, white brush.
    EXPECT_EQ(c.dc->SelectObject(oldPen), &pen);
    EXPECT_EQ(c.dc->SelectObject(oldBrush), &brush);
    // After the defaults are back, the outline is black and the fill white, so (12, 12) is black
    // and (14, 14) stays white.
    c.dc->Rectangle(12, 12, 18, 18);
    EXPECT_EQ(c.At(12, 12), kBlack);
    EXPECT_EQ(c.At(14, 14), kWhite);
}

TEST(PaintRectangles, NullPenAndNullBrushDrawNothingOfTheirOwn) {
    Canvas c(20, 20);
    c.dc->SelectStockObject(NULL_PEN);
    c.dc->SelectStockObject(NULL_BRUSH);
    c.dc->Rectangle(2, 2, 18, 18);
    c.dc->Ellipse(2, 2, 18, 18);
    // An Ink of zero over the whole canvas shows that neither an outline nor a fill touched any
    // pixel.
    EXPECT_EQ(c.Ink(CRect(0, 0, 20, 20)), 0);
}

TEST(PaintLines, LineToLeavesTheEndPointOut) {
    Canvas c(20, 20);
    c.dc->MoveTo(2, 5);
    // Colours x 2..9 on row 5, which is 8 pixels; (10, 5) is excluded, and the current position
    // moves to it so the next LineTo starts there.
    c.dc->LineTo(10, 5);
    EXPECT_EQ(c.At(2, 5), kBlack);
    EXPECT_EQ(c.At(9, 5), kBlack);
    EXPECT_EQ(c.At(10, 5), kWhite);
    EXPECT_EQ(c.Ink(CRect(0, 0, 20, 20)), 8);
    EXPECT_EQ(c.dc->GetCurrentPosition(), CPoint(10, 5));
    // A vertical line going up, from the current position.
    c.dc->LineTo(10, 1);
    EXPECT_EQ(c.At(10, 5), kBlack);
    EXPECT_EQ(c.At(10, 2), kBlack);
    EXPECT_EQ(c.At(10, 1), kWhite);
}

TEST(PaintLines, PolygonIsFilledAndDashedPenLeavesGaps) {
    Canvas c(40, 40);
    CBrush brush(kGreen);
    c.dc->SelectObject(&brush);
    c.dc->SelectStockObject(NULL_PEN);
    // The right angle is at (5, 5) and the hypotenuse runs along x + y = 40, so (8, 8) is inside
    // and (33, 33) is outside.
    const POINT triangle[] = {{5, 5}, {35, 5}, {5, 35}};
    c.dc->Polygon(triangle, 3);
    EXPECT_EQ(c.At(8, 8), kGreen);
    EXPECT_EQ(c.At(33, 33), kWhite);

    Canvas d(60, 10);
    CPen dash(PS_DASH, 1, kBlack);
    d.dc->SelectObject(&dash);
    d.dc->MoveTo(0, 5);
    d.dc->LineTo(60, 5);
    // Only row 5 is measured. More than 10 inked pixels shows the line is drawn, and fewer than 55
    // of 60 shows the dashes leave gaps.
    const int ink = d.Ink(CRect(0, 5, 60, 6));
    EXPECT_GT(ink, 10);
    EXPECT_LT(ink, 55);
}

TEST(PaintShapes, PieFillsTheSectorCounterclockwiseFromStartToEnd) {
    Canvas c(41, 41);
    CBrush brush(kRed);
    c.dc->SelectObject(&brush);
    // The null pen keeps the outline out, so only the brush's fill decides each pixel checked.
    c.dc->SelectStockObject(NULL_PEN);
    // From the radial pointing right (3 o'clock) counterclockwise to the one pointing up: the
    // upper right quarter.
    c.dc->Pie(0, 0, 41, 41, 40, 20, 20, 0);
    // The centre of the 41×41 box is (20, 20). The start radial passes through (40, 20) to the
    // right, and the end radial through (20, 0) above; sweeping counterclockwise between them
    // covers only the upper-right quarter.
    EXPECT_EQ(c.At(30, 10), kRed);
    EXPECT_EQ(c.At(10, 10), kWhite);
    EXPECT_EQ(c.At(10, 30), kWhite);
    EXPECT_EQ(c.At(30, 30), kWhite);
    // The same radials the other way round: three quarters.
    Canvas d(41, 41);
    d.dc->SelectObject(&brush);
    d.dc->SelectStockObject(NULL_PEN);
    // With start (20, 0) and end (40, 20), the counterclockwise sweep passes left, then down, then
    // right, and covers three quarters of the disc.
    d.dc->Pie(0, 0, 41, 41, 20, 0, 40, 20);
    EXPECT_EQ(d.At(30, 10), kWhite);
    EXPECT_EQ(d.At(10, 10), kRed);
    EXPECT_EQ(d.At(30, 30), kRed);
}

TEST(PaintShapes, PieWithEqualRadialsIsTheWholeDisc) {
    Canvas c(41, 41);
    CBrush brush(kBlue);
    c.dc->SelectObject(&brush);
    c.dc->SelectStockObject(NULL_PEN);
    // When the start and end points are equal, the sector is the whole disc; (0, 0) lies in the
    // box's corner, outside the circle.
    c.dc->Pie(0, 0, 41, 41, 40, 20, 40, 20);
    EXPECT_EQ(c.At(10, 20), kBlue);
    EXPECT_EQ(c.At(30, 20), kBlue);
    EXPECT_EQ(c.At(0, 0), kWhite);
}

TEST(PaintInversion, FocusAndDragFramesDrawnTwiceLeaveNoTrace) {
    Canvas c(40, 40);
    c.dc->FillSolidRect(10, 10, 10, 10, kRed);
    // The snapshot is taken after the red fill, so the final loop compares every pixel against the
    // picture as it was before any inverting frame.
    CBitmap before = c.bitmap.Clone();
    CRect r(5, 5, 30, 30);
    c.dc->DrawFocusRect(&r);
    EXPECT_GT(c.Ink(CRect(0, 0, 40, 40)), 100);
    // Drawing the same focus rectangle a second time inverts the same pixels back; the Ink check
    // above confirms that the first call changed more than 100 pixels.
    c.dc->DrawFocusRect(&r);

    // A drag frame moved twice, then erased: the picture is back as it was.
    CRect first(2, 2, 20, 20), second(11, 11, 35, 35);
    c.dc->DrawDragRect(&first, CSize(1, 1), nullptr, CSize(1, 1));
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0)); // white inverted
    // Passing the previous rectangle and its size erases the old frame while drawing the new one.
    // (2, 2) returns to white, and (11, 11), which lies inside the red square, inverts to cyan.
    c.dc->DrawDragRect(&second, CSize(2, 2), &first, CSize(1, 1));
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(c.At(11, 11), RGB(0, 255, 255)); // red inverted
    // A null new rectangle only erases the last frame, after which every pixel must equal the
    // snapshot.
    c.dc->DrawDragRect(nullptr, CSize(0, 0), &second, CSize(2, 2));
    // ASSERT stops at the first differing pixel and prints its x,y instead of reporting up to 1600
    // failures.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(c.At(x, y), before.GetPixel(x, y)) << x << "," << y;
}

TEST(PaintInversion, InvertRectFlipsColours) {
    Canvas c(10, 10);
    CRect r(0, 0, 5, 10);
    // Only columns 0..4 are inverted, so white becomes black there and column 5 stays white.
    c.dc->InvertRect(&r);
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(5, 0), kWhite);
}

TEST(PaintClipping, IntersectClipRectLimitsDrawing) {
    Canvas c(20, 20);
    c.dc->IntersectClipRect(5, 5, 10, 10);
    c.dc->FillSolidRect(0, 0, 20, 20, kRed);
    // Although the fill covers the whole canvas, only the 5×5 clip area, x and y from 5 to 9,
    // turns red: 25 pixels.
    EXPECT_EQ(c.Count(kRed, CRect(0, 0, 20, 20)), 25);
    CRect box;
    EXPECT_EQ(c.dc->GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(5, 5, 10, 10));
}

TEST(PaintClipping, RegionLessAHoleIsFilledAroundIt) {
    // The zoom window fills its client area less the picture rectangle.
    Canvas c(30, 30);
    CRgn all, hole, rest;
    all.CreateRectRgn(0, 0, 30, 30);
    hole.CreateRectRgn(10, 10, 20, 20);
    // Created empty, it only serves as the destination of CombineRgn. The difference of a square
    // and an inner hole is not one rectangle, so the result is COMPLEXREGION.
    rest.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(rest.CombineRgn(&all, &hole, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(rest.PtInRegion(15, 15));
    EXPECT_TRUE(rest.PtInRegion(5, 15));
    CBrush brush(kBlue);
    c.dc->FillRgn(&rest, &brush);
    EXPECT_EQ(c.At(15, 15), kWhite);
    EXPECT_EQ(c.At(0, 0), kBlue);
    EXPECT_EQ(c.At(29, 29), kBlue);
    // 30×30 = 900 pixels, less the 10×10 hole, gives 800 blue pixels.
    EXPECT_EQ(c.Count(kBlue, CRect(0, 0, 30, 30)), 900 - 100);
}

TEST(PaintClipping, SaveAndRestoreBringBackClipAndObjects) {
    Canvas c(20, 20);
    CPen red(PS_SOLID, 1, kRed);
    // RestoreDC(saved) undoes everything done after this call: the pen selection, the 2×2 clip and
    // the blue text colour.
    const int saved = c.dc->SaveDC();
    c.dc->SelectObject(&red);
    c.dc->IntersectClipRect(0, 0, 2, 2);
    c.dc->SetTextColor(kBlue);
    EXPECT_TRUE(c.dc->RestoreDC(saved));
    EXPECT_NE(c.dc->GetCurrentPen(), &red);
    EXPECT_EQ(c.dc->GetTextColor(), kBlack);
    c.dc->FillSolidRect(0, 0, 20, 20, kGreen);
    // Because the clip was restored, the fill reaches all 400 pixels rather than only the 2×2
    // corner.
    EXPECT_EQ(c.Count(kGreen, CRect(0, 0, 20, 20)), 400);
    // -1 asks for the most recently saved state; the only one was consumed above, so there is none
    // to restore.
    EXPECT_FALSE(c.dc->RestoreDC(-1)); // nothing saved any more
}

TEST(PaintMemory, MemoryContextDrawsOffScreenAndBlitsIntoPlace) {
    Canvas screen(30, 30);
    CDC mem;
    // A compatible context starts without a bitmap, and until one is selected its drawing has no
    // target.
    mem.CreateCompatibleDC(screen.dc.get());
    EXPECT_FALSE(mem.HasTarget());
    mem.FillSolidRect(0, 0, 5, 5, kRed); // no bitmap selected: nothing happens
    CBitmap off;
    off.CreateCompatibleBitmap(screen.dc.get(), 10, 10);
    // Selecting the bitmap gives mem somewhere to draw; the returned object is kept so it can be
    // selected back.
    CBitmap* old = mem.SelectObject(&off);
    mem.FillSolidRect(0, 0, 10, 10, kBlue);
    mem.SetPixel(9, 9, kRed);
    EXPECT_EQ(screen.At(0, 0), kWhite); // nothing on screen yet
    // Copies mem's 10×10 from its origin to (15, 15), covering 15..24. mem's red (9, 9) therefore
    // lands at (24, 24), and (25, 25) and (14, 14) stay outside.
    screen.dc->BitBlt(15, 15, 10, 10, &mem, 0, 0, SRCCOPY);
    EXPECT_EQ(screen.At(15, 15), kBlue);
    EXPECT_EQ(screen.At(24, 24), kRed);
    EXPECT_EQ(screen.At(25, 25), kWhite);
    EXPECT_EQ(screen.At(14, 14), kWhite);
    // Puts back the object selected before off; off is declared after mem, so it is destroyed
    // first when the scope ends.
    mem.SelectObject(old);
    // The bitmap keeps what was drawn into it.
    EXPECT_EQ(off.GetPixel(0, 0), kBlue);
}

TEST(PaintMemory, AnAttachedContextDrawsThroughTheOther) {
    Canvas c(10, 10);
    CDC* handle = c.dc->GetSafeHdc();
    CDC dc;
    // FromHandle turns the canvas context's handle into a context that dc can attach to; a second
    // Attach is refused while one is attached.
    ASSERT_TRUE(dc.Attach(CDC::FromHandle(handle)));
    EXPECT_FALSE(dc.Attach(handle)); // already attached
    dc.FillSolidRect(0, 0, 3, 3, kRed);
    dc.SetTextColor(kBlue);
    EXPECT_EQ(c.At(1, 1), kRed);
    // Both objects work on one state, so a text colour set through dc is read back through c.dc.
    EXPECT_EQ(c.dc->GetTextColor(), kBlue); // one state
    // Detach returns the handle it held; afterwards dc has no target and its drawing is dropped.
    EXPECT_EQ(dc.Detach(), handle);
    EXPECT_FALSE(dc.HasTarget());
    dc.FillSolidRect(0, 0, 10, 10, kGreen); // no longer reaches the canvas
    EXPECT_EQ(c.At(5, 5), kWhite);
}

TEST(PaintMemory, ViewportOriginMovesDrawingAndPixelReads) {
    Canvas c(20, 20);
    // The origin (5, 5) maps logical (0, 0) to device (5, 5). The context's GetPixel uses logical
    // coordinates, while At reads device pixels.
    c.dc->SetViewportOrg(5, 5);
    c.dc->FillSolidRect(0, 0, 2, 2, kRed);
    EXPECT_EQ(c.At(5, 5), kRed);
    EXPECT_EQ(c.dc->GetPixel(0, 0), kRed);
    EXPECT_EQ(c.At(0, 0), kWhite);
}

TEST(PaintText, ExtentsGrowWithTheTextAndTheFont) {
    Canvas c(10, 10);
    const CSize one = c.dc->GetTextExtent("审");
    const CSize two = c.dc->GetTextExtent("审查");
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(two.cx, one.cx);
    // Extents of one and two characters share a height, and the two-character text is wider; the
    // empty string has width 0.
    EXPECT_EQ(one.cy, two.cy);
    EXPECT_EQ(c.dc->GetTextExtent("").cx, 0);
    CFont big;
    // The negative height -30 is stored as given, as GetLogFont shows below, and the bold 30-pixel
    // font must measure taller than the default one.
    big.CreateFont(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    c.dc->SelectObject(&big);
    EXPECT_GT(c.dc->GetTextExtent("审").cy, one.cy);
    TEXTMETRIC tm;
    ASSERT_TRUE(c.dc->GetTextMetrics(&tm));
    // The font's height is exactly its ascent plus its descent, with no extra leading counted in.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    LOGFONT lf;
    EXPECT_GT(big.GetLogFont(&lf), 0);
    EXPECT_EQ(lf.lfHeight, -30);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST(PaintText, ChineseTextIsDrawnInTheTextColour) {
    Canvas c(120, 30);
    c.dc->SetTextColor(kRed);
    // Transparent mode draws no background box, so Reddish counts only glyph pixels. Columns
    // 100..119 must stay untouched, which bounds the text's width.
    c.dc->SetBkMode(TRANSPARENT);
    c.dc->TextOut(2, 2, "任务执行情况");
    EXPECT_GT(c.Reddish(CRect(0, 0, 120, 30)), 20);
    EXPECT_EQ(c.Ink(CRect(100, 0, 120, 30)), 0);
}

TEST(PaintText, DrawTextAlignsAndMeasures) {
    Canvas c(200, 40);
    c.dc->SetBkMode(TRANSPARENT);
    CRect r(0, 0, 200, 40);
    // The single line is pushed to the right edge and centred vertically, so columns 0..149 stay
    // empty and 180..199 get ink.
    c.dc->DrawText("右", &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    EXPECT_EQ(c.Ink(CRect(0, 0, 150, 40)), 0);
    EXPECT_GT(c.Ink(CRect(180, 0, 200, 40)), 0);

    CRect calc(10, 10, 10, 10);
    // DT_CALCRECT measures without drawing: it grows calc from its fixed left and top and returns
    // the height, and the width equals the text extent.
    const int height = c.dc->DrawText("计算", &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.Height(), height);
    EXPECT_EQ(calc.Width(), c.dc->GetTextExtent("计算").cx);
    EXPECT_EQ(calc.left, 10);

    // A long text with an ellipsis stays inside its rectangle.
    Canvas d(200, 20);
    d.dc->SetBkMode(TRANSPARENT);
    CRect narrow(0, 0, 60, 20);
    // Even with DT_NOCLIP, the ellipsis shortens the text to fit 60 pixels; the check starts at
    // column 61, so nothing may lie beyond it.
    d.dc->DrawText("一段很长很长很长很长的说明文字", &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_GT(d.Ink(CRect(0, 0, 60, 20)), 0);
    EXPECT_EQ(d.Ink(CRect(61, 0, 200, 20)), 0);
}

TEST(PaintText, PrefixMarksAreNotDrawnUnlessAsked) {
    Canvas a(100, 20), b(100, 20);
    CRect r(0, 0, 100, 20);
    a.dc->DrawText("&A", &r, DT_SINGLELINE | DT_CALCRECT);
    CRect r2(0, 0, 100, 20);
    // Without DT_NOPREFIX, "&" only marks the next letter and is not measured, so the first
    // rectangle ends up narrower than the second.
    b.dc->DrawText("&A", &r2, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_LT(r.Width(), r2.Width());
}

TEST(PaintText, OpaqueBackgroundFillsTheTextCell) {
    Canvas c(100, 30);
    c.dc->SetBkColor(kBlue);
    // The mode is still opaque here, so the text cell is filled with the background colour from
    // its top-left, (0, 0); after TRANSPARENT, (50, 0) stays white.
    c.dc->TextOut(0, 0, "x");
    EXPECT_EQ(c.At(0, 0), kBlue);
    c.dc->SetBkMode(TRANSPARENT);
    c.dc->TextOut(50, 0, "x");
    EXPECT_EQ(c.At(50, 0), kWhite);
}

TEST(PaintEdges, ThreeDimensionalFramesUseTheirTwoColours) {
    Canvas c(20, 20);
    // Width and height are 10, so the frame spans 2..11. The top and left edges take the first
    // colour; the right and bottom edges take the second, including the corners (11, 2) and (2,
    // 11).
    c.dc->Draw3dRect(2, 2, 10, 10, kRed, kBlue);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(10, 2), kRed);
    EXPECT_EQ(c.At(11, 2), kBlue); // the top right corner belongs to the right edge
    EXPECT_EQ(c.At(2, 11), kBlue);
    EXPECT_EQ(c.At(11, 11), kBlue);
    EXPECT_EQ(c.At(5, 5), kWhite);

    CRect edge(0, 0, 20, 20);
    // BF_ADJUST shrinks the rectangle by the width of the edge drawn: a sunken edge is two lines
    // on each side, so (0, 0, 20, 20) becomes (2, 2, 18, 18).
    c.dc->DrawEdge(&edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(edge, CRect(2, 2, 18, 18)); // two lines taken off each side
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(19, 19), GetSysColor(COLOR_3DLIGHT));
}

TEST(PaintEdges, FrameRectDrawsOnlyTheBorder) {
    Canvas c(10, 10);
    CBrush red(kRed);
    CRect r(1, 1, 9, 9);
    // A one-pixel border around the 8×8 rectangle (1..8): 4 × 8 − 4 shared corners = 28 pixels.
    c.dc->FrameRect(&r, &red);
    EXPECT_EQ(c.At(1, 1), kRed);
    EXPECT_EQ(c.At(8, 8), kRed);
    EXPECT_EQ(c.At(4, 4), kWhite);
    EXPECT_EQ(c.Count(kRed, CRect(0, 0, 10, 10)), 28);
}

TEST(PaintRasterOps, XorPenDrawnTwiceRestoresThePicture) {
    Canvas c(20, 20);
    c.dc->FillSolidRect(0, 0, 10, 20, kBlue);
    CBitmap before = c.bitmap.Clone();
    CPen white(PS_SOLID, 1, kWhite);
    c.dc->SelectObject(&white);
    // SetROP2 returns the previous mode; a fresh context uses R2_COPYPEN.
    EXPECT_EQ(c.dc->SetROP2(R2_XORPEN), R2_COPYPEN);
    c.dc->MoveTo(0, 5);
    c.dc->LineTo(20, 5);
    // XOR with white inverts each channel: blue (0, 0, 255) becomes (255, 255, 0), and white
    // becomes black.
    EXPECT_EQ(c.At(2, 5), RGB(255, 255, 0)); // blue xor white
    EXPECT_EQ(c.At(15, 5), kBlack);          // white xor white
    c.dc->MoveTo(0, 5);
    c.dc->LineTo(20, 5);
    // The second, identical XOR line inverts the same pixels back, so the whole of row 5 matches
    // the snapshot.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.At(x, 5), before.GetPixel(x, 5));
}

TEST(PaintRasterOps, BitBltCombinesSourceAndDestination) {
    Canvas src(4, 4), dst(4, 4);
    src.dc->FillSolidRect(0, 0, 4, 4, RGB(0x0F, 0xF0, 0x00));
    dst.dc->FillSolidRect(0, 0, 4, 4, RGB(0xFF, 0x00, 0x0F));
    // src is (0x0F, 0xF0, 0x00) and dst is (0xFF, 0x00, 0x0F). AND gives (0x0F, 0x00, 0x00), OR
    // gives (0xFF, 0xF0, 0x0F), and XOR gives (0xF0, 0xF0, 0x0F), each on its own 1×1 pixel.
    dst.dc->BitBlt(0, 0, 1, 1, src.dc.get(), 0, 0, SRCAND);
    dst.dc->BitBlt(1, 0, 1, 1, src.dc.get(), 0, 0, SRCPAINT);
    dst.dc->BitBlt(2, 0, 1, 1, src.dc.get(), 0, 0, SRCINVERT);
    // DSTINVERT reads no source, so a null source context is accepted; inverting (0xFF, 0x00,
    // 0x0F) gives (0x00, 0xFF, 0xF0).
    dst.dc->BitBlt(3, 0, 1, 1, nullptr, 0, 0, DSTINVERT);
    EXPECT_EQ(dst.At(0, 0), RGB(0x0F, 0x00, 0x00));
    EXPECT_EQ(dst.At(1, 0), RGB(0xFF, 0xF0, 0x0F));
    EXPECT_EQ(dst.At(2, 0), RGB(0xF0, 0xF0, 0x0F));
    EXPECT_EQ(dst.At(3, 0), RGB(0x00, 0xFF, 0xF0));
    EXPECT_EQ(dst.At(0, 1), RGB(0xFF, 0x00, 0x0F)); // outside the blits
}

TEST(PaintRasterOps, StretchBltScalesAndBlitWithinOneImageCopiesFirst) {
    Canvas c(20, 20);
    c.dc->FillSolidRect(0, 0, 2, 2, kRed);
    // The 2×2 red corner is scaled to 8×8 at (10, 10), covering 10..17; (18, 18) stays white.
    c.dc->StretchBlt(10, 10, 8, 8, c.dc.get(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(c.At(10, 10), kRed);
    EXPECT_EQ(c.At(17, 17), kRed);
    EXPECT_EQ(c.At(18, 18), kWhite);
    // An overlapping copy within the same picture (scrolling) moves the old pixels.
    c.dc->BitBlt(1, 0, 19, 20, c.dc.get(), 0, 0, SRCCOPY);
    // The copy shifts everything right by one within the same bitmap. Because the source is read
    // before it is overwritten, red columns 0..1 become 1..2 and column 3 stays white; copying
    // pixel by pixel in place would smear red along the row.
    EXPECT_EQ(c.At(2, 1), kRed);
    EXPECT_EQ(c.At(3, 1), kWhite);
}

// A drawing shrunk for the viewer keeps its thin lines when scaled in halftone mode: every line
// of one pixel in a picture eight times the target's size still darkens its column.
TEST(PaintRasterOps, HalftoneStretchKeepsThinLinesOfAShrunkPicture) {
    Canvas picture(160, 160);
    // Black lines stand at x = 3, 11, …, 155: 20 lines, one in each 8-pixel block that shrinks to
    // a single target column.
    for (int x = 3; x < 160; x += 8)
        picture.dc->FillSolidRect(x, 0, 1, 160, RGB(0, 0, 0));
    auto darkColumns = [](Canvas& c) {
        int dark = 0;
        // A column counts as darkened when its red channel at row 10 is below 0xF0.
        for (int x = 0; x < 20; ++x)
            if (GetRValue(c.At(x, 10)) < 0xF0)
                ++dark;
        return dark;
    };
    Canvas halftone(20, 20);
    EXPECT_EQ(halftone.dc->GetStretchBltMode(), BLACKONWHITE);
    // The default mode is BLACKONWHITE, and SetStretchBltMode returns the mode it replaces.
    EXPECT_EQ(halftone.dc->SetStretchBltMode(HALFTONE), BLACKONWHITE);
    halftone.dc->StretchBlt(0, 0, 20, 20, picture.dc.get(), 0, 0, 160, 160, SRCCOPY);
    EXPECT_EQ(darkColumns(halftone), 20);
    // Enlarged, a one-pixel step is blended rather than repeated as a block.
    Canvas small(2, 1);
    small.dc->FillSolidRect(0, 0, 1, 1, RGB(0, 0, 0));
    Canvas large(20, 1);
    large.dc->SetStretchBltMode(HALFTONE);
    // The source is black then white. In halftone mode the enlarged middle pixel is blended
    // strictly between 0 and 0xFF, not copied as a block of either.
    large.dc->StretchBlt(0, 0, 20, 1, small.dc.get(), 0, 0, 2, 1, SRCCOPY);
    const int middle = GetRValue(large.At(10, 0));
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 0xFF);
}

TEST(PaintMemory, MemDcCopiesBackWhenItGoes) {
    Canvas c(20, 20);
    CRect area(5, 5, 15, 15);
    {
        // Drawing goes to an off-screen copy of area in the target's own coordinates; it reaches c
        // only when mem is destroyed at the end of the block.
        CMemDC mem(c.dc.get(), &area);
        mem.FillSolidRect(5, 5, 5, 5, kGreen); // the target's coordinates
        EXPECT_EQ(c.At(5, 5), kWhite);         // not yet on the target
    }
    // The 5×5 fill covers 5..9 on the target; (10, 10) and (4, 4) lie outside it.
    EXPECT_EQ(c.At(5, 5), kGreen);
    EXPECT_EQ(c.At(9, 9), kGreen);
    EXPECT_EQ(c.At(10, 10), kWhite);
    EXPECT_EQ(c.At(4, 4), kWhite);
}

TEST(PaintObjects, CopiesShareAndDeleteObjectDetachesOnlyOne) {
    CPen pen(PS_DOT, 2, kRed);
    CPen copy = pen;
    // Copies share the handle. DeleteObject clears only the deleted object's handle, a second
    // delete fails, and the copy keeps its style and width.
    EXPECT_EQ(copy.GetSafeHandle(), pen.GetSafeHandle());
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_FALSE(pen.GetSafeHandle());
    EXPECT_FALSE(pen.DeleteObject());
    EXPECT_EQ(copy.GetStyle(), PS_DOT);
    EXPECT_EQ(copy.GetWidth(), 2);
    // Selecting a pen that was never created leaves the current one.
    Canvas c(4, 4);
    CPen* current = c.dc->GetCurrentPen();
    // Selecting a pen with no handle returns the current pen and keeps it selected.
    EXPECT_EQ(c.dc->SelectObject(&pen), current);
    EXPECT_EQ(c.dc->GetCurrentPen(), current);

    CBitmap missing;
    // Loading an id that was never registered fails, and reading a pixel of the empty bitmap gives
    // CLR_INVALID.
    EXPECT_FALSE(missing.LoadBitmap(424242));
    EXPECT_EQ(missing.GetPixel(0, 0), CLR_INVALID);
    CBitmap tooBig;
    // A 100000×100000 bitmap is refused rather than created.
    EXPECT_FALSE(tooBig.CreateBitmap(100000, 100000));
    // Each 32-bit value is laid out as 0x00RRGGBB, so the first pixel is red and the second blue,
    // while COLORREF orders its bytes the other way.
    const std::uint32_t bits[] = {0x00FF0000, 0x000000FF};
    CBitmap fromBits;
    ASSERT_TRUE(fromBits.CreateBitmap(2, 1, 1, 32, bits));
    EXPECT_EQ(fromBits.GetPixel(0, 0), kRed);
    EXPECT_EQ(fromBits.GetPixel(1, 0), kBlue);
}

TEST(PaintObjects, FaceNamesAreCutAtACharacterBoundary) {
    CFont font;
    // 11 three-byte characters do not fit into 31 bytes; the cut keeps whole characters.
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体宋体宋体宋体宋体宋");
    LOGFONT lf;
    font.GetLogFont(&lf);
    EXPECT_EQ(std::string(lf.lfFaceName), "宋体宋体宋体宋体宋体");
    CFont points;
    // The size is given in tenths of a point: 90 is 9 points, and 9 × 96 / 72 = 12 pixels, stored
    // as a negative height.
    points.CreatePointFont(90, "Arial");
    points.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -12); // 9 points at 96 pixels per inch
}

TEST(PaintText, WordBreakMeasuresSeveralLines) {
    Canvas c(10, 10);
    CRect one(0, 0, 60, 0);
    const int lineHeight = c.dc->DrawText("短", &one, DT_CALCRECT | DT_WORDBREAK);
    CRect many(0, 0, 60, 0);
    // A zero-height rectangle 60 wide grows downward while measuring. The long text needs at least
    // three lines, the returned height equals the rectangle's height, and the width never exceeds
    // 60.
    const int height =
        c.dc->DrawText("一段很长的文字需要折成好几行才能放下", &many, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(height, 3 * lineHeight);
    EXPECT_EQ(many.Height(), height);
    EXPECT_LE(many.Width(), 60);
}

// ---- Image lists -----------------------------------------------------------------------------

// Two 16-pixel cells: a red square on magenta, a blue square on magenta.
const bool kArrowsRegistered = [] {
    // Registered during static initialisation, before any test runs. The 32×16 bitmap is painted
    // by the lambda, and each square lies at 4..11 within its own 16-pixel cell.
    vq::RegisterBitmapResource(9344, 32, 16, [](CDC& dc) {
        dc.FillSolidRect(0, 0, 32, 16, RGB(255, 0, 255));
        dc.FillSolidRect(4, 4, 8, 8, RGB(255, 0, 0));
        dc.FillSolidRect(20, 4, 8, 8, RGB(0, 0, 255));
    });
    // Returns true so tests can assert it, which also makes every test using id 9344 depend on
    // this initialiser.
    return true;
}();

TEST(ImageLists, CellsAreCutFromTheBitmapWithTheMaskColourTransparent) {
    ASSERT_TRUE(kArrowsRegistered);
    CImageList list;
    // 16-pixel cells cut from a 32-pixel-wide bitmap give 2 images; magenta pixels become
    // transparent.
    ASSERT_TRUE(list.Create(9344, 16, 10, RGB(255, 0, 255)));
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.GetImageSize(), CSize(16, 16));
    CBitmap first = list.GetImage(0);
    EXPECT_TRUE(first.IsTransparent(0, 0));
    EXPECT_FALSE(first.IsTransparent(5, 5));
    EXPECT_EQ(first.GetPixel(5, 5), kRed);
    EXPECT_EQ(list.GetImage(1).GetPixel(5, 5), kBlue);
    // Indices past either end give a bitmap with no handle instead of failing.
    EXPECT_FALSE(list.GetImage(2).GetSafeHandle());
    EXPECT_FALSE(list.GetImage(-1).GetSafeHandle());
}

TEST(ImageLists, DrawShowsWhatLiesBelowOrTheBackgroundColour) {
    CImageList list;
    ASSERT_TRUE(list.Create(9344, 16, 0, RGB(255, 0, 255)));
    Canvas c(40, 20);
    c.dc->FillSolidRect(0, 0, 40, 20, kGreen);
    // ILD_TRANSPARENT leaves masked pixels showing what is already there, so (0, 0) stays green.
    list.Draw(c.dc.get(), 1, CPoint(0, 0), ILD_TRANSPARENT);
    EXPECT_EQ(c.At(0, 0), kGreen);
    EXPECT_EQ(c.At(5, 5), kBlue);
    list.SetBkColor(kWhite);
    // With a background colour set, ILD_NORMAL paints masked pixels in that colour rather than
    // leaving them unchanged.
    list.Draw(c.dc.get(), 0, CPoint(20, 0), ILD_NORMAL);
    EXPECT_EQ(c.At(20, 0), kWhite);
    EXPECT_EQ(c.At(25, 5), kRed);
    // Selected images are blended with the highlight colour.
    list.Draw(c.dc.get(), 0, CPoint(20, 0), ILD_SELECTED);
    EXPECT_NE(c.At(25, 5), kRed);
}

TEST(ImageLists, AddRemoveAndMissingResources) {
    CImageList missing;
    // Creating from an unregistered id fails, leaves no images, and Draw then returns false even
    // with a null context.
    EXPECT_FALSE(missing.Create(1, 16, 0, kBlack)); // no such bitmap
    EXPECT_EQ(missing.GetImageCount(), 0);
    EXPECT_FALSE(missing.Draw(nullptr, 0, CPoint(0, 0), ILD_NORMAL));

    CImageList list;
    ASSERT_TRUE(list.Create(8, 8, ILC_COLOR24 | ILC_MASK, 0, 4));
    CBitmap strip;
    // 20 / 8 gives 2 whole cells, and the 4 leftover columns are dropped; Add returns the index of
    // the first image added.
    strip.CreateBitmap(20, 8); // two whole cells; the rest is dropped
    EXPECT_EQ(list.Add(&strip, CLR_NONE), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    CBitmap narrow;
    narrow.CreateBitmap(4, 8);
    // A bitmap narrower than one cell adds nothing and returns -1.
    EXPECT_EQ(list.Add(&narrow, CLR_NONE), -1);
    // The version grows with each change, so a caller can tell that the list differs from the one
    // it last saw.
    const auto version = list.GetVersion();
    EXPECT_TRUE(list.Remove(0));
    EXPECT_GT(list.GetVersion(), version);
    EXPECT_EQ(list.GetImageCount(), 1);
    EXPECT_FALSE(list.Remove(5));
    // Out of range, 5 is refused, while -1 removes every image.
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST(ImageLists, IconsAreScaledToTheListSize) {
    // The 32×32 icon has a green square at 8..23; put into 16-pixel cells it is halved, and the
    // list pixel (8, 8) falls inside the scaled square.
    vq::RegisterIconResource(
        9148, 32, 32, [](CDC& dc) { dc.FillSolidRect(8, 8, 16, 16, kGreen); }, kWhite);
    HICON icon = vq::LoadIconResource(9148);
    ASSERT_NE(icon, nullptr);
    // Loading again gives back the same handle, and an unregistered id gives null.
    EXPECT_EQ(vq::LoadIconResource(9148), icon); // loaded once
    EXPECT_EQ(vq::LoadIconResource(9149), nullptr);
    CImageList list;
    list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    EXPECT_EQ(list.Add(icon), 0);
    CBitmap image = list.GetImage(0);
    EXPECT_EQ(image.Width(), 16);
    EXPECT_TRUE(image.IsTransparent(0, 0));
    EXPECT_EQ(image.GetPixel(8, 8), kGreen);
}

TEST(ImageLists, TheResourcesTheDialogsNameAreThereInTheirShapes) {
    // Sort arrows: two cells, black transparent; the ascending arrow is wider at the bottom.
    CImageList arrows;
    // Black is the mask colour here, so the corner reads as transparent; width counts the opaque
    // pixels of one row.
    ASSERT_TRUE(arrows.Create(344, 16, 10, RGB(0, 0, 0)));
    ASSERT_EQ(arrows.GetImageCount(), 2);
    CBitmap up = arrows.GetImage(0), down = arrows.GetImage(1);
    EXPECT_TRUE(up.IsTransparent(0, 0));
    auto width = [](const CBitmap& b, int y) {
        int n = 0;
        for (int x = 0; x < 16; ++x)
            n += !b.IsTransparent(x, y);
        return n;
    };
    EXPECT_LT(width(up, 6), width(up, 9));
    EXPECT_GT(width(down, 7), width(down, 10));
    // Tree node images come in pairs up to index 23; review steps are three faces.
    CImageList nodes;
    // Each list's image count follows from its bitmap's width divided by the cell size given.
    ASSERT_TRUE(nodes.Create(130, 16, 0, RGB(255, 0, 255)));
    EXPECT_EQ(nodes.GetImageCount(), 24);
    CImageList steps;
    ASSERT_TRUE(steps.Create(182, 16, 0, RGB(255, 0, 255)));
    EXPECT_EQ(steps.GetImageCount(), 3);
    CImageList users;
    ASSERT_TRUE(users.Create(160, 19, 0, RGB(0xC0, 0xFF, 0xC0)));
    EXPECT_EQ(users.GetImageCount(), 2);
    EXPECT_TRUE(users.GetImage(0).IsTransparent(0, 0));
    // Each icon must load and have a transparent top-left pixel.
    for (UINT icon : {148u, 158u, 6007u}) {
        HICON handle = vq::LoadIconResource(icon);
        ASSERT_NE(handle, nullptr) << icon;
        EXPECT_TRUE(handle->IsTransparent(0, 0)) << icon;
    }
}

// ---- Windows that paint themselves -----------------------------------------------------------

// A window that paints a frame, a filled box at the last click and a label.
class BoxWindow : public CWnd {
public:
    // (-1, -1) means no click yet; OnPaint then draws only the frame.
    CPoint box{-1, -1};
    // Counts paints, so a test can tell how many times OnPaint ran.
    int paints = 0;
    void OnPaint() override {
        ++paints;
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        CBrush frame(kBlack);
        // A one-pixel black border on the client edge, so in a 60×40 client both (0, 0) and (59,
        // 39) are black.
        dc.FrameRect(&client, &frame);
        // The red box is 10×10 with its top-left at the click, so a click at (20, 15) covers
        // 20..29 and 15..24.
        if (box.x >= 0)
            dc.FillSolidRect(box.x, box.y, 10, 10, kRed);
    }
    void OnLButtonDown(UINT, CPoint point) override {
        box = point;
        // Capture lasts from press to release, and Invalidate makes the next render show the moved
        // box.
        SetCapture();
        Invalidate();
    }
    void OnLButtonUp(UINT, CPoint) override { ReleaseCapture(); }
    DECLARE_MESSAGE_MAP()
};

// Routes the three messages to the overrides above; without an entry, SendMessage would not reach
// them.
BEGIN_MESSAGE_MAP(BoxWindow, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST(PaintWindows, AWindowPaintsIntoItsPictureAtItsClientSize) {
    BoxWindow window;
    ASSERT_TRUE(window.Create(nullptr, "box", WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    // The picture takes the client size; a single paint so far shows one render painted once.
    CBitmap picture = vq::RenderWindow(window);
    EXPECT_EQ(picture.GetSize(), CSize(60, 40));
    EXPECT_EQ(picture.GetPixel(0, 0), kBlack);
    EXPECT_EQ(picture.GetPixel(59, 39), kBlack);
    EXPECT_EQ(picture.GetPixel(30, 20), GetSysColor(COLOR_WINDOW)); // erased background
    EXPECT_EQ(window.paints, 1);

    // A click moves the box; the next paint shows it, and nothing of the old picture stays.
    window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 15));
    EXPECT_EQ(CWnd::GetCapture(), &window);
    window.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 15));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    picture = vq::RenderWindow(window);
    EXPECT_EQ(picture.GetPixel(20, 15), kRed);
    EXPECT_EQ(picture.GetPixel(29, 24), kRed);
    EXPECT_EQ(picture.GetPixel(30, 25), GetSysColor(COLOR_WINDOW));

    // A client context draws straight onto the picture, outside any repaint.
    {
        CClientDC dc(&window);
        CRect drag(5, 5, 15, 15);
        // The context draws directly onto the window's surface, and WindowSurface reads it back;
        // the inverted white at (5, 5) becomes black.
        dc.DrawDragRect(&drag, CSize(1, 1), nullptr, CSize(1, 1));
    }
    EXPECT_EQ(vq::WindowSurface(window).GetPixel(5, 5), kBlack); // white inverted
    window.DestroyWindow();
}

TEST(PaintWindows, PicturesFollowSizeChanges) {
    BoxWindow window;
    ASSERT_TRUE(window.Create(nullptr, "box", WS_VISIBLE, CRect(0, 0, 30, 30), nullptr, 0));
    EXPECT_EQ(vq::RenderWindow(window).GetSize(), CSize(30, 30));
    // The next render follows the new 50×20 size, with the frame at its new bottom-right corner
    // (49, 19).
    window.MoveWindow(0, 0, 50, 20);
    CBitmap picture = vq::RenderWindow(window);
    EXPECT_EQ(picture.GetSize(), CSize(50, 20));
    EXPECT_EQ(picture.GetPixel(49, 19), kBlack);
    // The PNG goes to the temporary directory and is removed straight after the check.
    EXPECT_TRUE(
        picture.SavePng(CString((std::filesystem::temp_directory_path() / "vq-paint-test.png").string())));
    std::filesystem::remove(std::filesystem::temp_directory_path() / "vq-paint-test.png");
    window.DestroyWindow();
}

} // namespace

} // namespace paint_test
} // namespace
