// The pen end to end through an overlay host on the fake platform: strokes in canvas, backdrop and window,
// the sample line and its erasing, width and colour steps, pen down and up, and strokes that outlive the pen.

#include "overlay/effects/PenTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/EffectRect.h"
#include "gfx/Line.h"
#include "gfx/Point.h"
#include "gfx/Surface.h"
#include "overlay/Effect.h"
#include "overlay/EffectPalette.h"
#include "overlay/Overlay.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;
using gfx::Point;

constexpr Pixel kScreenTag = 0x01;
constexpr Pixel kJunkTag = 0x7A;
constexpr EffectRect kSampleSquare{0, 0, 150, 150};

// Every pixel names its position and its picture; no palette colour has red 0x01 or 0x7A.
PixelFn Picture(Pixel tag) {
    return [tag](std::int32_t x, std::int32_t y) {
        return (tag << 16) | (static_cast<Pixel>(y & 0xFF) << 8) | static_cast<Pixel>(x & 0xFF);
    };
}

Pixel PenPixel(int nColor) { return gfx::PixelFromColorRef(EffectPalette[nColor]); }

// An expected picture, top-down, drawn into with the same line rule the pen relies on.
struct Image {
    Image(std::int32_t w, std::int32_t h, const PixelFn& fn) : nWidth(w), nHeight(h), pixels(w * h) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) pixels[y * w + x] = fn(x, y);
    }
    gfx::Surface View() { return gfx::Surface::TopDown(pixels.data(), nWidth, nHeight, nWidth * 4); }
    Pixel At(std::int32_t x, std::int32_t y) const { return pixels[y * nWidth + x]; }
    Image& Stroke(Point a, Point b, std::int32_t nWidth_, int nColor) {
        gfx::DrawWideLine(View(), a, b, nWidth_, PenPixel(nColor));
        return *this;
    }

    std::int32_t nWidth;
    std::int32_t nHeight;
    std::vector<Pixel> pixels;
};

Image WithSample(Image img, std::int32_t nWidth, int nColor) {
    return img.Stroke(Point{30, 30}, Point{110, 30}, nWidth, nColor);
}

// "" when s matches want everywhere; else where it first differs.
std::string FirstDifference(const gfx::Surface& s, const Image& want) {
    if (s.IsEmpty() || s.nWidth != want.nWidth || s.nHeight != want.nHeight)
        return "size " + std::to_string(s.nWidth) + "x" + std::to_string(s.nHeight);
    for (std::int32_t y = 0; y < want.nHeight; ++y)
        for (std::int32_t x = 0; x < want.nWidth; ++x)
            if (s.At(x, y) != want.At(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + FakeHex(s.At(x, y)) +
                       " instead of " + FakeHex(want.At(x, y));
    return "";
}

// How many pixels of column x have colour p.
int CountInColumn(const gfx::Surface& s, std::int32_t x, Pixel p) {
    int n = 0;
    for (std::int32_t y = 0; y < s.nHeight; ++y) n += s.At(x, y) == p ? 1 : 0;
    return n;
}

// The pen with its surfaces in reach of the test.
using ExposedPen = ExposedEffect<CPenTool>;
ExposedPen*& g_pPen = ExposedPen::pLive;

// Another effect that leaves its own picture on the canvas and the window.
class JunkEffect : public CEffect {
public:
    explicit JunkEffect(const EffectContext& ctx) : CEffect(ctx, true) {}
    int OnRemoteButton(int) override { return 0; }
    int Start() override {
        const gfx::Surface canvas = CanvasPixels();
        const PixelFn junk = Picture(kJunkTag);
        for (std::int32_t y = 0; y < canvas.nHeight; ++y)
            for (std::int32_t x = 0; x < canvas.nWidth; ++x) canvas.At(x, y) = junk(x, y);
        PresentRect(CanvasRect());
        return 1;
    }
};

CEffect* CreateTestEffect(int nType, const EffectContext& ctx) {
    if (nType == EFFECT_PEN) return new ExposedPen(ctx);
    if (nType == EFFECT_HIGHLIGHT_BAND) return new JunkEffect(ctx);
    return nullptr;
}

class PenTool : public testing::Test {
protected:
    ~PenTool() override { g_pPen = nullptr; }

    void BeginPen(std::int32_t w = 200, std::int32_t h = 160) {
        fp.screen.SetScreenSize(w, h);
        fp.screen.FillScreen(Picture(kScreenTag));
        fp.screen.cursor = ScreenPoint{w / 2, h / 2};
        ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
        ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
        ASSERT_NE(g_pPen, nullptr);
        canvas = g_pPen->CanvasPixels();
        backdrop = g_pPen->BackdropPixels();
    }
    Image Screen() const {
        return Image(fp.screen.nScreenWidth, fp.screen.nScreenHeight, Picture(kScreenTag));
    }

    void MoveTo(std::int32_t x, std::int32_t y) {
        fp.screen.cursor = ScreenPoint{x, y};
        // The pen reads the cursor itself; the coordinates handed in are not its business.
        host.OnMouseMove(0, 0);
    }
    void ButtonAt(std::int32_t x, std::int32_t y, int down) {
        fp.screen.cursor = ScreenPoint{x, y};
        host.OnMouseButton(down);
    }
    void Remote(int n, int nTimes = 1) {
        for (int i = 0; i < nTimes; ++i) host.OnRemoteButton(n);
    }

    // Canvas and window show `shown`; the backdrop holds `kept`.
    void ExpectPictures(const Image& shown, const Image& kept) {
        EXPECT_EQ(FirstDifference(canvas, shown), "") << "canvas";
        EXPECT_EQ(FirstDifference(fp.screen.WindowView(), shown), "") << "window";
        EXPECT_EQ(FirstDifference(backdrop, kept), "") << "backdrop";
    }

    FakePlatform fp;
    EffectContext ctx{fp.platform, nullptr};
    COverlay host{ctx, &CreateTestEffect};
    gfx::Surface canvas;
    gfx::Surface backdrop;
};

// --- Width, colour and the sample line ---------------------------------------------------------------

TEST_F(PenTool, RemoteButtonsStepWidthOrColourAndShowTheSampleOnlyOnScreen) {
    struct Step {
        int n;
        std::int32_t nWidth;  // after the step
        int nColor;
    };
    const Step kSteps[] = {
        {1, 8, 0}, {1, 13, 0}, {1, 18, 0}, {1, 3, 0},  {2, 3, 1},  {3, 3, 1},
        {1, 8, 1}, {0, 8, 1},  {2, 8, 2},  {-1, 8, 2}, {1, 13, 2}, {1, 18, 2},
    };
    BeginPen();
    ExpectPictures(WithSample(Screen(), 3, 0), Screen());

    for (const Step& s : kSteps) {
        SCOPED_TRACE("n " + std::to_string(s.n) + " -> width " + std::to_string(s.nWidth));
        Remote(s.n);
        ExpectPictures(WithSample(Screen(), s.nWidth, s.nColor), Screen());
        // The sample is as thick as the pen.
        EXPECT_EQ(CountInColumn(canvas, 70, PenPixel(s.nColor)), s.nWidth);
    }
}

TEST_F(PenTool, SixteenColourStepsComeBackToTheFirstColour) {
    BeginPen(200, 151);
    for (int k = 1; k <= kPaletteSize; ++k) {
        SCOPED_TRACE("press " + std::to_string(k));
        Remote(2);
        EXPECT_EQ(canvas.At(70, 30), PenPixel(k % kPaletteSize));
        ExpectPictures(WithSample(Screen(), 3, k % kPaletteSize), Screen());
    }
}

TEST_F(PenTool, AnyOtherButtonShowsTheSampleAgainWithTheSamePen) {
    for (const int n : {3, 0, -1, 100}) {
        SCOPED_TRACE("n " + std::to_string(n));
        BeginPen();
        Remote(1);
        Remote(2);
        ButtonAt(160, 100, 1);
        MoveTo(185, 140);
        const Image kept = Screen().Stroke({160, 100}, {185, 140}, 8, 1);
        ExpectPictures(kept, kept);

        Remote(n);

        ExpectPictures(WithSample(kept, 8, 1), kept);
        host.End();
    }
}

// The indices i from nFrom to nTo whose pixel at(i) has colour p.
template <typename At>
std::vector<std::int32_t> Inked(std::int32_t nFrom, std::int32_t nTo, Pixel p, At at) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = nFrom; i <= nTo; ++i)
        if (at(i) == p) v.push_back(i);
    return v;
}

// The indices nFirst .. nLast.
std::vector<std::int32_t> Span(std::int32_t nFirst, std::int32_t nLast) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = nFirst; i <= nLast; ++i) v.push_back(i);
    return v;
}

struct ThicknessCase {
    std::int32_t nWidth;
    int nSteps;                    // presses of the up key from the first width
    std::int32_t nBefore, nAfter;  // pixels above (left of) and below (right of) the cursor's row (column)
    std::int32_t nDiagonals;       // pixels of a row across a 45-degree stroke
};

// Even widths have no middle row: their extra pixel lies above and left of the cursor, as the platform's
// round pens put it. Across a 45-degree stroke the pixel centres lie on diagonals 1/sqrt(2) apart, and the
// stroke takes every diagonal within width / 2 of its axis: the thickness across it is then the width to
// within one such step, which is as close as the grid allows.
const ThicknessCase kThickness[] = {
    {3, 0, 1, 1, 5},
    {8, 1, 4, 3, 11},
    {13, 2, 6, 6, 19},
    {18, 3, 9, 8, 25},
};

TEST_F(PenTool, StraightStrokesAreExactlyAsThickAsThePen) {
    for (const ThicknessCase& c : kThickness) {
        SCOPED_TRACE("width " + std::to_string(c.nWidth));
        ASSERT_LT(std::abs(c.nDiagonals / std::sqrt(2.0) - c.nWidth), 1 / std::sqrt(2.0));
        BeginPen(200, 160);
        Remote(1, c.nSteps);
        const Point kStrokes[][2] = {
            {{20, 140}, {120, 140}}, {{180, 10}, {180, 110}}, {{20, 10}, {120, 110}}};
        for (const auto& stroke : kStrokes) {
            ButtonAt(stroke[0].x, stroke[0].y, 1);
            MoveTo(stroke[1].x, stroke[1].y);
            ButtonAt(stroke[1].x, stroke[1].y, 1);
        }

        const Pixel ink = PenPixel(0);
        const std::int32_t m = c.nDiagonals / 2;
        for (const gfx::Surface& s : {canvas, backdrop, fp.screen.WindowView()}) {
            EXPECT_EQ(Inked(120, 159, ink, [&](std::int32_t y) { return s.At(70, y); }),
                      Span(140 - c.nBefore, 140 + c.nAfter));
            EXPECT_EQ(Inked(150, 199, ink, [&](std::int32_t x) { return s.At(x, 60); }),
                      Span(180 - c.nBefore, 180 + c.nAfter));
            EXPECT_EQ(Inked(40, 100, ink, [&](std::int32_t x) { return s.At(x, 60); }), Span(70 - m, 70 + m));
        }
        host.End();
    }
}

// Strokes to and from cursors at the int32 limits: only what crosses the screen is drawn, exactly as the
// line rule puts it, in canvas, backdrop and window, and nothing overflows on the way.
TEST_F(PenTool, StrokesToCursorsAtTheInt32LimitsDrawWhatCrossesTheScreen) {
    for (const ScreenPoint pt : kExtremeCursors) {
        SCOPED_TRACE("at " + PointName(pt));
        BeginPen();
        Remote(1, 3);
        const Point far{pt.x, pt.y}, a{100, 80}, b{150, 40};
        ButtonAt(a.x, a.y, 1);
        MoveTo(far.x, far.y);
        Image kept = Screen().Stroke(a, far, 18, 0);
        ExpectPictures(kept, kept);

        MoveTo(b.x, b.y);
        kept.Stroke(far, b, 18, 0);
        ExpectPictures(kept, kept);

        ButtonAt(b.x, b.y, 1);
        ButtonAt(far.x, far.y, 1);
        MoveTo(far.x, far.y);
        ExpectPictures(kept, kept);
        host.End();
    }
}

// --- Pen up and down ---------------------------------------------------------------------------------

TEST_F(PenTool, MovesWithThePenUpDrawNothingAndLeaveTheSample) {
    BeginPen();
    const Point kPath[] = {{10, 10}, {70, 30}, {190, 150}, {-5, 200}, {60, 60}};
    for (const Point& p : kPath) {
        MoveTo(p.x, p.y);
        ExpectPictures(WithSample(Screen(), 3, 0), Screen());
    }

    // Lifted after a stroke, with a fresh sample showing.
    ButtonAt(160, 20, 1);
    MoveTo(190, 60);
    ButtonAt(190, 60, 1);
    Remote(2);
    const Image kept = Screen().Stroke({160, 20}, {190, 60}, 3, 0);
    for (const Point& p : kPath) {
        MoveTo(p.x, p.y);
        ExpectPictures(WithSample(kept, 3, 1), kept);
    }
}

TEST_F(PenTool, ReleasesAndRightPressesChangeNothing) {
    for (const bool bDownFirst : {false, true}) {
        SCOPED_TRACE(bDownFirst ? "pen down" : "pen up");
        BeginPen();
        const Point a{160, 20}, b{100, 140}, c{190, 120};
        if (bDownFirst) ButtonAt(a.x, a.y, 1);
        const std::vector<Pixel> window = fp.screen.windowPixels;
        ButtonAt(b.x, b.y, 0);
        ButtonAt(b.x, b.y, 0);
        EXPECT_EQ(fp.screen.windowPixels, window);

        MoveTo(c.x, c.y);

        // Had a release lifted the pen, nothing would be drawn; had it moved the start, the line would
        // begin at b.
        if (bDownFirst) {
            const Image kept = Screen().Stroke(a, c, 3, 0);
            ExpectPictures(kept, kept);
        } else {
            ExpectPictures(WithSample(Screen(), 3, 0), Screen());
        }
        host.End();
    }
}

struct StrokeCase {
    const char* name;
    std::int32_t nScreenWidth, nScreenHeight;
    int nWidthSteps, nColorSteps;
    std::int32_t nWidth;  // after the width steps
    int nColor;
    std::vector<Point> path;  // press at the first point, then a move to each of the others
};

void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

class PenStroke : public PenTool, public testing::WithParamInterface<StrokeCase> {};

TEST_P(PenStroke, DrawsFromThePressPointToTheCursorInCanvasBackdropAndWindow) {
    const StrokeCase& c = GetParam();
    BeginPen(c.nScreenWidth, c.nScreenHeight);
    Remote(1, c.nWidthSteps);
    Remote(2, c.nColorSteps);
    MoveTo(c.path.front().x + 3, c.path.front().y);  // ignored: the pen is up
    ButtonAt(c.path.front().x, c.path.front().y, 1);

    Image kept = Screen();
    for (std::size_t i = 1; i < c.path.size(); ++i) {
        MoveTo(c.path[i].x, c.path[i].y);
        kept.Stroke(c.path[i - 1], c.path[i], c.nWidth, c.nColor);
    }

    ExpectPictures(kept, kept);
    const Point end = c.path.back();
    if (end.x < c.nScreenWidth && end.y < c.nScreenHeight) {
        EXPECT_EQ(canvas.At(end.x, end.y), PenPixel(c.nColor));
        EXPECT_EQ(backdrop.At(end.x, end.y), PenPixel(c.nColor));
    }
    EXPECT_EQ(backdrop.At(c.path.front().x, c.path.front().y), PenPixel(c.nColor));
}

const StrokeCase kStrokes[] = {
    {"ThinRed", 200, 160, 0, 0, 3, 0, {{160, 20}, {190, 150}}},
    {"WideOrangeOddHeight", 200, 151, 3, 11, 18, 11, {{170, 140}, {120, 60}}},
    {"PastTheBottomRightEdge", 200, 160, 2, 4, 13, 4, {{185, 150}, {215, 175}}},
    {"JoinedSegments", 200, 157, 1, 14, 8, 14, {{155, 10}, {190, 40}, {160, 90}, {195, 130}}},
    {"DotWhereTheCursorStayed", 200, 160, 1, 9, 8, 9, {{175, 80}, {175, 80}}},
};

INSTANTIATE_TEST_SUITE_P(PenTool, PenStroke, testing::ValuesIn(kStrokes),
                         [](const testing::TestParamInfo<StrokeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PenTool, AMoveShowsOnlyTheSegmentAndOnceTheSampleSquare) {
    BeginPen();
    const Point a{170, 100}, b{190, 20}, c{120, 155};
    ButtonAt(a.x, a.y, 1);
    const Image junk(200, 160, Picture(kJunkTag));
    Image kept = Screen();

    // First move: the segment and the erased sample; second: the segment alone.
    const struct {
        Point from, to;
        bool bSquare;
    } kMoves[] = {{a, b, true}, {b, c, false}};
    for (const auto& m : kMoves) {
        fp.screen.windowPixels = junk.pixels;
        MoveTo(m.to.x, m.to.y);
        kept.Stroke(m.from, m.to, 3, 0);
        const EffectRect rcSeg = gfx::WideLineBounds(m.from, m.to, 3);
        const Image want(200, 160, [&](std::int32_t x, std::int32_t y) {
            const bool bShown = Inside(rcSeg, x, y) || (m.bSquare && Inside(kSampleSquare, x, y));
            return bShown ? kept.At(x, y) : junk.At(x, y);
        });
        EXPECT_EQ(FirstDifference(fp.screen.WindowView(), want), "");
        EXPECT_EQ(fp.screen.WindowAt(m.to.x, m.to.y), PenPixel(0));
    }
}

TEST_F(PenTool, ANewStrokeStartsAtTheNewPressPoint) {
    BeginPen();
    const Point a{160, 10}, b{190, 40}, c{160, 140}, d{195, 150};
    ButtonAt(a.x, a.y, 1);
    MoveTo(b.x, b.y);
    ButtonAt(b.x, b.y, 1);  // lifted at b
    MoveTo(120, 100);
    ButtonAt(c.x, c.y, 1);  // down again at c

    MoveTo(d.x, d.y);

    const Image kept = Screen().Stroke(a, b, 3, 0).Stroke(c, d, 3, 0);
    ExpectPictures(kept, kept);
    // Halfway between the end of the first stroke and the new press point: no joining line.
    EXPECT_EQ(canvas.At(175, 90), Screen().At(175, 90));
}

TEST_F(PenTool, TheFirstSegmentErasesTheSampleButAStrokeInTheCornerStays) {
    BeginPen();
    Remote(1);  // the sample at width 8
    ButtonAt(10, 60, 1);

    MoveTo(60, 10);  // crosses the sample at (40, 30)

    const Image kept = Screen().Stroke({10, 60}, {60, 10}, 8, 0);
    ExpectPictures(kept, kept);
    EXPECT_EQ(canvas.At(40, 30), PenPixel(0));
    EXPECT_EQ(fp.screen.WindowAt(40, 30), PenPixel(0));
    EXPECT_EQ(canvas.At(100, 30), Screen().At(100, 30));

    // Once erased, the sample stays away: a second segment restores nothing over the first.
    MoveTo(20, 20);
    const Image more = Image(kept).Stroke({60, 10}, {20, 20}, 8, 0);
    ExpectPictures(more, more);
}

// --- Lifetime ----------------------------------------------------------------------------------------

TEST_F(PenTool, TheCursorCounterIsNeverTouched) {
    BeginPen();
    Remote(1);
    ButtonAt(160, 20, 1);
    MoveTo(180, 90);
    ButtonAt(180, 90, 1);
    host.ReleaseEffect();
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
    host.End();

    EXPECT_EQ(fp.screen.nCursorCount, 0);
    EXPECT_TRUE(fp.LogMatching("ShowCursor").empty());
}

TEST_F(PenTool, ANewPenStartsWithTheFirstWidthAndColour) {
    BeginPen();
    Remote(1, 2);
    Remote(2, 3);
    host.ReleaseEffect();

    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
    ExpectPictures(WithSample(Screen(), 3, 0), Screen());

    ButtonAt(160, 30, 1);
    MoveTo(190, 140);
    const Image kept = Screen().Stroke({160, 30}, {190, 140}, 3, 0);
    ExpectPictures(kept, kept);
}

TEST_F(PenTool, StrokesOutliveThePenAndTheNextPenShowsThemAgain) {
    BeginPen(200, 157);
    Remote(1);
    Remote(2, 2);
    ButtonAt(20, 140, 1);
    MoveTo(180, 40);
    host.ReleaseEffect();
    const Image kept = Screen().Stroke({20, 140}, {180, 40}, 8, 2);

    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);
    ASSERT_EQ(FirstDifference(canvas, Image(200, 157, Picture(kJunkTag))), "");
    host.ReleaseEffect();
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);

    ExpectPictures(WithSample(kept, 3, 0), kept);
}

}  // namespace
