// The magnifier lens end to end through the overlay host on the fake platform: where the lens and its
// source square lie, what every lens pixel shows, what an update restores and presents, and the cursor.

#include "overlay/effects/Magnifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/EffectRect.h"
#include "gfx/Surface.h"
#include "overlay/Overlay.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;

constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kBlack = 0x000000;

// Every screen pixel names its own position, so an enlarged pixel can be traced to where it came from;
// none is black or white, so neither rim nor fill can pass for picture.
Pixel Code(std::int32_t x, std::int32_t y) {
    return (static_cast<Pixel>(x + 1) << 12) | static_cast<Pixel>(y + 1);
}
// Pictures no update may produce: left behind where nothing was meant to be drawn.
Pixel CanvasJunk(std::int32_t x, std::int32_t y) { return 0x800000 | Code(x, y); }
Pixel WindowJunk(std::int32_t x, std::int32_t y) { return 0x400000 | Code(x, y); }

struct Size {
    std::int32_t w, h;
};
const Size kScreens[] = {{300, 220}, {301, 221}};

// A screen-sized picture, row by row from the top.
struct Frame {
    std::int32_t w = 0, h = 0;
    std::vector<Pixel> px;
    Pixel& At(std::int32_t x, std::int32_t y) { return px[static_cast<std::size_t>(y) * w + x]; }
    Pixel At(std::int32_t x, std::int32_t y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

template <typename Fn>
Frame Painted(Size s, Fn fn) {
    Frame f{s.w, s.h, std::vector<Pixel>(static_cast<std::size_t>(s.w) * s.h)};
    for (std::int32_t y = 0; y < s.h; ++y)
        for (std::int32_t x = 0; x < s.w; ++x) f.At(x, y) = fn(x, y);
    return f;
}

Frame Grab(const gfx::Surface& s) {
    return Painted(Size{s.nWidth, s.nHeight}, [&](std::int32_t x, std::int32_t y) { return s.At(x, y); });
}

void Paint(const gfx::Surface& s, const Frame& f) {
    for (std::int32_t y = 0; y < f.h; ++y)
        for (std::int32_t x = 0; x < f.w; ++x) s.At(x, y) = f.At(x, y);
}

// "" when got equals want; else the first pixel where they differ.
std::string FirstDifference(const Frame& got, const Frame& want) {
    if (got.w != want.w || got.h != want.h)
        return "size " + std::to_string(got.w) + "x" + std::to_string(got.h);
    for (std::int32_t y = 0; y < want.h; ++y)
        for (std::int32_t x = 0; x < want.w; ++x)
            if (got.At(x, y) != want.At(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + FakeHex(got.At(x, y)) +
                       " instead of " + FakeHex(want.At(x, y));
    return "";
}

// --- The reference lens, worked out from the geometry rather than from the effect ---------------------

// Lens side 2R per size level; source side s and its inset d from the lens edges per zoom 2, 3, 4.
struct Shape {
    std::int32_t nSide, nSource, nInset;
};
const Shape kShapes[3][3] = {
    {{120, 60, 30}, {120, 40, 40}, {120, 30, 45}},
    {{160, 80, 40}, {160, 53, 53}, {160, 40, 60}},
    {{200, 100, 50}, {200, 66, 67}, {200, 50, 75}},
};

struct Setting {
    int nLevel = 0;  // 0 to 2
    int nZoom = 2;   // 2 to 4
    const Shape& Of() const { return kShapes[nLevel][nZoom - 2]; }
};

EffectRect LensAt(ScreenPoint pt, Setting st) {
    const std::int32_t nSide = st.Of().nSide;
    return EffectRect{std::max(pt.x, 0) - nSide / 2, std::max(pt.y, 0) - nSide / 2, nSide, nSide};
}

EffectRect SourceAt(ScreenPoint pt, Setting st) {
    const EffectRect rcLens = LensAt(pt, st);
    const Shape& sh = st.Of();
    return EffectRect{rcLens.left + sh.nInset, rcLens.top + sh.nInset, sh.nSource, sh.nSource};
}

EffectRect Shrunk(const EffectRect& rc) {
    return EffectRect{rc.left + 1, rc.top + 1, rc.width - 2, rc.height - 2};
}

// A pixel is in the ellipse that fits a box when its centre lies inside or on the ellipse.
bool InEllipse(const EffectRect& box, std::int32_t x, std::int32_t y) {
    const std::int64_t w = box.width, h = box.height;
    const std::int64_t dx = 2 * (std::int64_t{x} - box.left) + 1 - w;
    const std::int64_t dy = 2 * (std::int64_t{y} - box.top) + 1 - h;
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

// The canvas once the lens at pt is drawn over `prior`: outside the lens ellipse the prior stays; a
// one-pixel black ring lies just inside the lens square's ellipse; within it each pixel repeats the
// backdrop pixel it maps to, and where that lies off the backdrop the white fill shows, ringed by the
// inner half of the rim.
Frame WithLens(Frame f, const Frame& backdrop, ScreenPoint pt, Setting st) {
    const EffectRect rcLens = LensAt(pt, st);
    const EffectRect rcSrc = SourceAt(pt, st);
    const EffectRect rcBox = Shrunk(rcLens);
    const EffectRect rcInner = Shrunk(rcBox);
    for (std::int32_t y = std::max(rcLens.top, 0); y < std::min(rcLens.top + rcLens.height, f.h); ++y) {
        for (std::int32_t x = std::max(rcLens.left, 0); x < std::min(rcLens.left + rcLens.width, f.w); ++x) {
            if (!InEllipse(rcLens, x, y)) continue;
            Pixel p = kBlack;
            if (InEllipse(rcBox, x, y)) {
                const std::int32_t sx = rcSrc.left + (x - rcLens.left) * rcSrc.width / rcLens.width;
                const std::int32_t sy = rcSrc.top + (y - rcLens.top) * rcSrc.height / rcLens.height;
                if (sx >= 0 && sx < f.w && sy >= 0 && sy < f.h)
                    p = backdrop.At(sx, sy);
                else
                    p = InEllipse(rcInner, x, y) ? kWhite : kBlack;
            }
            f.At(x, y) = p;
        }
    }
    return f;
}

// `before` with rc copied from `from`.
Frame WithRect(Frame before, const Frame& from, const EffectRect& rc) {
    for (std::int32_t y = 0; y < before.h; ++y)
        for (std::int32_t x = 0; x < before.w; ++x)
            if (Inside(rc, x, y)) before.At(x, y) = from.At(x, y);
    return before;
}

// --- The host and the lens --------------------------------------------------------------------------

// The lens with its protected parts in reach of the tests.
class LensUnderTest : public CMagnifier {
public:
    explicit LensUnderTest(const EffectContext& ctx);
    ~LensUnderTest() override;
    LensUnderTest(const LensUnderTest&) = delete;
    LensUnderTest& operator=(const LensUnderTest&) = delete;

    using CEffect::BackdropPixels;
    using CEffect::CanvasPixels;
    using CMagnifier::ComputeLensRect;
    using CMagnifier::ComputeSourceRect;
};

LensUnderTest* g_pLens = nullptr;

LensUnderTest::LensUnderTest(const EffectContext& ctx) : CMagnifier(ctx) { g_pLens = this; }
LensUnderTest::~LensUnderTest() {
    if (g_pLens == this) g_pLens = nullptr;
}

CEffect* CreateLens(int nType, const EffectContext& ctx) {
    return nType == EFFECT_MAGNIFIER ? new LensUnderTest(ctx) : nullptr;
}

// One screen of the position-coded picture under an overlay host.
struct Rig {
    explicit Rig(Size s) : size(s), picture(Painted(s, Code)) {
        fp.screen.SetScreenSize(s.w, s.h);
        fp.screen.FillScreen(Code);
    }

    // Begins the overlay with the cursor at pt and selects the lens, stepped to st.
    void Open(ScreenPoint pt, Setting st) {
        fp.screen.cursor = pt;
        ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
        ASSERT_EQ(host.SelectEffect(EFFECT_MAGNIFIER), 1);
        ASSERT_NE(g_pLens, nullptr);
        for (int i = 0; i < st.nLevel; ++i) host.OnRemoteButton(1);
        for (int i = 2; i < st.nZoom; ++i) host.OnRemoteButton(2);
    }

    LensUnderTest& Lens() const { return *g_pLens; }
    Frame Canvas() const { return Grab(Lens().CanvasPixels()); }
    Frame Backdrop() const { return Grab(Lens().BackdropPixels()); }
    Frame Window() { return Grab(fp.screen.WindowView()); }
    // The lens drawn over the untouched picture: what the canvas holds after Start.
    Frame Expected(ScreenPoint pt, Setting st) const { return WithLens(picture, picture, pt, st); }

    // Junk over the window, so a later check sees exactly what the next update presents.
    void JunkWindow() { Paint(fp.screen.WindowView(), Painted(size, WindowJunk)); }

    Size size;
    Frame picture;
    FakePlatform fp;
    EffectContext ctx{fp.platform, nullptr};
    COverlay host{ctx, &CreateLens};
};

// The window after one update over junk: the canvas in the old and the new lens squares, junk elsewhere.
Frame PresentedOver(const Frame& canvas, Size s, const EffectRect& rcOld, const EffectRect& rcNew) {
    return WithRect(WithRect(Painted(s, WindowJunk), canvas, rcOld), canvas, rcNew);
}

// --- Geometry ---------------------------------------------------------------------------------------

TEST(Magnifier, LensAndSourceSquaresForEverySizeAndZoom) {
    for (const Size s : kScreens) {
        for (int nLevel = 0; nLevel < 3; ++nLevel) {
            for (int nZoom = 2; nZoom <= 4; ++nZoom) {
                SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " level " +
                             std::to_string(nLevel) + " zoom " + std::to_string(nZoom));
                Rig rig(s);
                const ScreenPoint pt{150, 110};
                const Setting st{nLevel, nZoom};
                rig.Open(pt, st);

                EXPECT_EQ(rig.Lens().ComputeLensRect(), LensAt(pt, st));
                EXPECT_EQ(rig.Lens().ComputeSourceRect(), SourceAt(pt, st));
                const Frame canvas = rig.Canvas();
                EXPECT_EQ(FirstDifference(canvas, rig.Expected(pt, st)), "");
                EXPECT_EQ(FirstDifference(rig.Window(), canvas), "");
                EXPECT_EQ(FirstDifference(rig.Backdrop(), rig.picture), "");
            }
        }
    }
}

TEST(Magnifier, Zoom3OnThe160LensEnlargesA53SquareInset53) {
    Rig rig(kScreens[0]);
    rig.Open(ScreenPoint{150, 110}, Setting{1, 3});

    EXPECT_EQ(rig.Lens().ComputeLensRect(), (EffectRect{70, 30, 160, 160}));
    EXPECT_EQ(rig.Lens().ComputeSourceRect(), (EffectRect{123, 83, 53, 53}));
    // Across the lens's middle row, just inside the rim, the picture runs from the source square's
    // first column to its last.
    const Frame canvas = rig.Canvas();
    EXPECT_EQ(canvas.At(70, 110), kBlack);
    EXPECT_EQ(canvas.At(71, 110), Code(123, 109));
    EXPECT_EQ(canvas.At(228, 110), Code(175, 109));
    EXPECT_EQ(canvas.At(229, 110), kBlack);
    EXPECT_EQ(canvas.At(230, 110), Code(230, 110));
}

TEST(Magnifier, ThePixelUnderTheCursorShowsAtTheLensCentre) {
    const Size s = kScreens[1];
    const ScreenPoint kCursors[] = {{150, 110}, {3, 5}, {s.w - 1, s.h - 1}};
    for (int nLevel = 0; nLevel < 3; ++nLevel) {
        for (int nZoom = 2; nZoom <= 4; ++nZoom) {
            for (const ScreenPoint pt : kCursors) {
                SCOPED_TRACE("level " + std::to_string(nLevel) + " zoom " + std::to_string(nZoom) + " at " +
                             std::to_string(pt.x) + "," + std::to_string(pt.y));
                Rig rig(s);
                rig.Open(pt, Setting{nLevel, nZoom});
                // An odd source side (53 on the 160 lens) has no middle pixel at the cursor: the square
                // leans one pixel up and left.
                const std::int32_t nLean = (nLevel == 1 && nZoom == 3) ? 1 : 0;
                EXPECT_EQ(rig.Canvas().At(pt.x, pt.y), Code(pt.x - nLean, pt.y - nLean));
            }
        }
    }
}

// --- Edges of the screen ----------------------------------------------------------------------------

struct EdgeCase {
    const char* name;
    ScreenPoint pt;  // for the screen's right and bottom edges, counted from them when negative
    bool bFromFarEdge;
    Setting st;
};

const EdgeCase kEdges[] = {
    {"Origin", {0, 0}, false, {0, 2}},
    {"NegativeCountsAsZero", {-15, -40}, false, {0, 2}},
    {"OriginOddSource", {0, 0}, false, {1, 3}},
    {"LeftEdge", {0, 110}, false, {2, 3}},
    {"TopEdgeLargest", {150, -3}, false, {2, 4}},
    {"BottomRight", {-1, -1}, true, {0, 2}},
    {"BottomRightLargest", {-1, -1}, true, {2, 3}},
    {"PastBottomRight", {20, 20}, true, {0, 2}},
};

TEST(Magnifier, NearTheEdgesOnlyTheOnScreenPartIsDrawn) {
    for (const Size s : kScreens) {
        for (const EdgeCase& c : kEdges) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
            const ScreenPoint pt = c.bFromFarEdge ? ScreenPoint{s.w + c.pt.x, s.h + c.pt.y} : c.pt;
            Rig rig(s);
            rig.Open(pt, c.st);

            EXPECT_EQ(rig.Lens().ComputeLensRect(), LensAt(pt, c.st));
            const Frame canvas = rig.Canvas();
            EXPECT_EQ(FirstDifference(canvas, rig.Expected(pt, c.st)), "");
            EXPECT_EQ(FirstDifference(rig.Window(), canvas), "");
            EXPECT_EQ(FirstDifference(rig.Backdrop(), rig.picture), "");
            EXPECT_TRUE(rig.fp.badHandles.empty());
        }
    }
}

TEST(Magnifier, AtTheOriginOnlyTheLowerRightQuarterIsOnScreen) {
    for (const ScreenPoint pt : {ScreenPoint{0, 0}, ScreenPoint{-15, -40}}) {
        SCOPED_TRACE(std::to_string(pt.x) + "," + std::to_string(pt.y));
        Rig rig(kScreens[0]);
        rig.Open(pt, Setting{0, 2});

        EXPECT_EQ(rig.Lens().ComputeLensRect(), (EffectRect{-60, -60, 120, 120}));
        const Frame canvas = rig.Canvas();
        int nChangedOutside = 0, nChangedInside = 0;
        for (std::int32_t y = 0; y < canvas.h; ++y)
            for (std::int32_t x = 0; x < canvas.w; ++x)
                if (canvas.At(x, y) != Code(x, y)) ++(x < 60 && y < 60 ? nChangedInside : nChangedOutside);
        EXPECT_EQ(nChangedOutside, 0);
        EXPECT_GT(nChangedInside, 0);
        EXPECT_EQ(canvas.At(0, 0), Code(0, 0));
        EXPECT_EQ(canvas.At(59, 0), kBlack);  // the rim crosses the screen's top row
    }
}

TEST(Magnifier, WhereTheSourceRunsOffTheBackdropTheLensShowsWhite) {
    // At the origin the odd 53 source square starts 27 pixels off the screen, so the lens centre's
    // first two columns and rows map to column or row -1.
    Rig rig(kScreens[0]);
    rig.Open(ScreenPoint{0, 0}, Setting{1, 3});

    const Frame canvas = rig.Canvas();
    EXPECT_EQ(canvas.At(0, 20), kWhite);
    EXPECT_EQ(canvas.At(1, 20), kWhite);
    EXPECT_EQ(canvas.At(2, 20), Code(0, 6));
    EXPECT_EQ(canvas.At(20, 1), kWhite);
    EXPECT_EQ(canvas.At(20, 2), Code(6, 0));
}

// --- Updates ----------------------------------------------------------------------------------------

struct MoveCase {
    const char* name;
    ScreenPoint from, to;
};

const MoveCase kMoves[] = {
    {"FarApart", {70, 70}, {220, 150}},      {"Overlapping", {100, 100}, {130, 90}},
    {"SamePlace", {150, 110}, {150, 110}},   {"IntoTheCorner", {150, 110}, {0, 0}},
    {"PastTheEdge", {240, 160}, {400, 300}},
};

TEST(Magnifier, AMoveRestoresTheOldSquareAndDrawsTheNewLensOverTheCanvas) {
    for (const Size s : kScreens) {
        for (const MoveCase& c : kMoves) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(s.w) + "x" + std::to_string(s.h));
            const Setting st{1, 2};
            Rig rig(s);
            rig.Open(c.from, st);
            // Junk all around the old lens square shows which canvas pixels the move leaves alone,
            // the corners of the new lens square among them.
            const EffectRect rcOld = LensAt(c.from, st);
            const Frame before = WithRect(Painted(s, CanvasJunk), rig.Canvas(), rcOld);
            Paint(rig.Lens().CanvasPixels(), before);
            rig.JunkWindow();

            rig.fp.screen.cursor = c.to;
            rig.host.OnMouseMove(-7, 900);  // the position comes from the cursor, not the arguments

            const Frame want = WithLens(WithRect(before, rig.picture, rcOld), rig.picture, c.to, st);
            const Frame canvas = rig.Canvas();
            EXPECT_EQ(FirstDifference(canvas, want), "");
            EXPECT_EQ(FirstDifference(rig.Window(), PresentedOver(canvas, s, rcOld, LensAt(c.to, st))), "");
            EXPECT_EQ(FirstDifference(rig.Backdrop(), rig.picture), "");
        }
    }
}

TEST(Magnifier, RemoteButtonsStepSizeAndZoomAndAlwaysRedraw) {
    struct Step {
        int n;
        ScreenPoint pt;  // where the cursor is when the button comes
        Setting after;
    };
    const Step kSteps[] = {
        {1, {150, 110}, {1, 2}},  {1, {140, 100}, {2, 2}}, {1, {150, 110}, {0, 2}}, {2, {160, 120}, {0, 3}},
        {2, {150, 110}, {0, 4}},  {2, {140, 120}, {0, 2}}, {3, {90, 70}, {0, 2}},   {0, {210, 150}, {0, 2}},
        {-1, {100, 100}, {0, 2}}, {2, {100, 100}, {0, 3}}, {1, {100, 100}, {1, 3}}, {3, {200, 140}, {1, 3}},
    };
    const Size s = kScreens[1];
    Rig rig(s);
    ScreenPoint ptLast{100, 80};
    Setting stLast;
    rig.Open(ptLast, stLast);
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        const Step& step = kSteps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ", button " + std::to_string(step.n));
        rig.JunkWindow();
        rig.fp.screen.cursor = step.pt;

        EXPECT_EQ(rig.host.OnRemoteButton(step.n), 0);

        const Frame canvas = rig.Canvas();
        EXPECT_EQ(FirstDifference(canvas, rig.Expected(step.pt, step.after)), "");
        EXPECT_EQ(FirstDifference(rig.Window(), PresentedOver(canvas, s, LensAt(ptLast, stLast),
                                                              LensAt(step.pt, step.after))),
                  "");
        ptLast = step.pt;
        stLast = step.after;
    }
    EXPECT_EQ(FirstDifference(rig.Backdrop(), rig.picture), "");
}

TEST(Magnifier, ShrinkingFrom200To120ClearsTheWholeOldSquareInOneUpdate) {
    Rig rig(kScreens[0]);
    const ScreenPoint pt{150, 110};
    rig.Open(pt, Setting{2, 4});
    const EffectRect rcOld = LensAt(pt, Setting{2, 4});
    ASSERT_EQ(rcOld, (EffectRect{50, 10, 200, 200}));
    rig.JunkWindow();

    rig.host.OnRemoteButton(1);

    const EffectRect rcNew = LensAt(pt, Setting{0, 4});
    const Frame canvas = rig.Canvas();
    const Frame window = rig.Window();
    int nOldOnly = 0;
    for (std::int32_t y = rcOld.top; y < rcOld.top + rcOld.height; ++y) {
        for (std::int32_t x = rcOld.left; x < rcOld.left + rcOld.width; ++x) {
            if (Inside(rcNew, x, y)) continue;
            ++nOldOnly;
            ASSERT_EQ(canvas.At(x, y), Code(x, y)) << x << "," << y;
            ASSERT_EQ(window.At(x, y), Code(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(nOldOnly, 200 * 200 - 120 * 120);
    EXPECT_EQ(FirstDifference(canvas, rig.Expected(pt, Setting{0, 4})), "");
}

TEST(Magnifier, StartRedrawsTheWholeCanvasOverThePreviousPicture) {
    for (const Size s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Rig rig(s);
        rig.Open(ScreenPoint{40, 30}, Setting{});
        // What a previous effect left on the canvas and in the window.
        Paint(rig.Lens().CanvasPixels(), Painted(s, CanvasJunk));
        rig.JunkWindow();
        rig.host.ReleaseEffect();
        const ScreenPoint pt{200, 150};
        rig.fp.screen.cursor = pt;

        ASSERT_EQ(rig.host.SelectEffect(EFFECT_MAGNIFIER), 1);

        const Frame canvas = rig.Canvas();
        EXPECT_EQ(FirstDifference(canvas, rig.Expected(pt, Setting{})), "");
        EXPECT_EQ(FirstDifference(rig.Window(), canvas), "");
        EXPECT_EQ(FirstDifference(rig.Backdrop(), rig.picture), "");
    }
}

// --- Cursor -----------------------------------------------------------------------------------------

TEST(Magnifier, HidesTheCursorForItsLifetime) {
    Rig rig(kScreens[0]);
    EXPECT_EQ(rig.fp.screen.nCursorCount, 0);
    rig.Open(ScreenPoint{150, 110}, Setting{1, 3});
    EXPECT_EQ(rig.fp.screen.nCursorCount, -1);
    rig.host.OnMouseMove(0, 0);
    EXPECT_EQ(rig.fp.screen.nCursorCount, -1);

    rig.host.ReleaseEffect();
    EXPECT_EQ(rig.fp.screen.nCursorCount, 0);
    ASSERT_EQ(rig.host.SelectEffect(EFFECT_MAGNIFIER), 1);
    EXPECT_EQ(rig.fp.screen.nCursorCount, -1);
    rig.host.End();
    EXPECT_EQ(rig.fp.screen.nCursorCount, 0);
    EXPECT_EQ(g_pLens, nullptr);
}

}  // namespace
