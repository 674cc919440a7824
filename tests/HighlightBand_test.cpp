// The highlight band end to end through the overlay host on the fake platform: the dimmed canvas with
// its clear band, what reaches the window, and the backdrop left as captured.

#include "overlay/effects/HighlightBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "gfx/EffectRect.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;

// Every pixel names its own position, so a shifted or flipped copy shows; none is black or junk.
Pixel ScreenPicture(std::int32_t x, std::int32_t y) {
    return 0x00800000u | (static_cast<Pixel>(y) << 8) | static_cast<Pixel>(x);
}

// The screen with the rows (horizontal band) or columns (vertical band) nFirst to nLast clear and the
// rest dimmed: with an even number of rows the even rows from the top lose their odd columns, with an
// odd number the odd rows do.
PixelFn BandPicture(std::int32_t nHeight, bool bHorizontal, std::int32_t nFirst, std::int32_t nLast) {
    return [=](std::int32_t x, std::int32_t y) {
        const std::int32_t v = bHorizontal ? y : x;
        const bool bClear = v >= nFirst && v <= nLast;
        const bool bDimRow = y % 2 == (nHeight % 2 == 0 ? 0 : 1);
        return !bClear && bDimRow && x % 2 == 1 ? Pixel{0} : ScreenPicture(x, y);
    };
}

// inside within rc, outside elsewhere.
PixelFn Within(const EffectRect& rc, const PixelFn& inside, const PixelFn& outside) {
    return [=](std::int32_t x, std::int32_t y) { return Inside(rc, x, y) ? inside(x, y) : outside(x, y); };
}

class HighlightBand : public EffectHostTest<CHighlightBand, EFFECT_HIGHLIGHT_BAND, ScreenPicture> {};

struct StartCase {
    const char* name;
    std::int32_t w, h, x, y;
    std::int32_t nFirstClear, nLastClear;  // rows
};

TEST_F(HighlightBand, StartDimsAllButTheBandAtTheCursorAndShowsIt) {
    const StartCase kCases[] = {
        {"top row, band {0,-22,W,45}", 40, 30, 7, 0, 0, 22},
        {"last row", 40, 30, 7, 29, 7, 29},
        {"top-left pixel, odd height", 41, 31, 0, 0, 0, 22},
        {"bottom-right pixel, odd height", 41, 31, 40, 30, 8, 30},
        {"inside, odd height", 41, 31, 3, 26, 4, 30},
    };
    for (const StartCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.w, c.h, c.x, c.y));

        ExpectPictures(BandPicture(c.h, true, c.nFirstClear, c.nLastClear));
        EXPECT_EQ(fp.screen.nCursorCount, -1);

        host.End();
        EXPECT_EQ(fp.screen.nCursorCount, 0);
    }
}

TEST_F(HighlightBand, MovesPresentTheWholeCanvasOnceThenOnlyTheOldAndNewBands) {
    ASSERT_NO_FATAL_FAILURE(Open(30, 101, 3, 10));
    ExpectPictures(BandPicture(101, true, 0, 32));

    // The first move repeats Start's whole-canvas present.
    fp.screen.FillWindow(kJunk);
    MoveTo(3, 60);
    ExpectPictures(BandPicture(101, true, 38, 82));

    // Later moves send rows 38..82 (the old band, dimmed again) and 68..100 (the new one), nothing else.
    fp.screen.FillWindow(kJunk);
    MoveTo(3, 90);
    const PixelFn canvas = BandPicture(101, true, 68, 100);
    ExpectPictures(canvas, Within({0, 38, 30, 63}, canvas, [](std::int32_t, std::int32_t) { return kJunk; }));
}

TEST_F(HighlightBand, RemoteButtonsTurnAndThickenTheBandAndEveryPressRedraws) {
    struct Step {
        int n;
        std::int32_t x, y;  // the cursor, moved without a mouse event
        bool bHorizontal;
        std::int32_t nFirstClear, nLastClear;  // rows or columns
    };
    const Step kSteps[] = {
        {2, 0, 0, true, 0, 37},     {2, 0, 0, true, 0, 52},      {2, 0, 0, true, 0, 67},
        {2, 0, 0, true, 0, 82},     {2, 0, 0, true, 0, 22},      {1, 0, 0, false, 0, 22},
        {7, 50, 40, false, 28, 72}, {-1, 60, 40, false, 38, 82}, {1, 50, 40, true, 18, 62},
        {2, 50, 40, true, 3, 77},   {1, 50, 40, false, 13, 85},  {0, 50, 40, false, 13, 85},
    };
    const std::int32_t w = 86, h = 85;
    ASSERT_NO_FATAL_FAILURE(Open(w, h, 0, 0));
    ExpectPictures(BandPicture(h, true, 0, 22));

    for (const Step& s : kSteps) {
        SCOPED_TRACE("n " + std::to_string(s.n) + " at " + std::to_string(s.x) + "," + std::to_string(s.y));
        fp.screen.cursor = ScreenPoint{s.x, s.y};
        EXPECT_EQ(host.OnRemoteButton(s.n), 0);
        // The window matches the canvas everywhere: no clear strip stays where the old band was.
        ExpectPictures(BandPicture(h, s.bHorizontal, s.nFirstClear, s.nLastClear));
    }
}

// The band of thickness level nLevel centred on the cursor coordinate c, as BandPicture's clear span:
// worked out in 64 bits and kept to the rows or columns just around the screen.
PixelFn BandAround(std::int32_t nHeight, bool bHorizontal, std::int64_t c, int nLevel) {
    const std::int64_t nHalf = (nLevel * 30 + 45) / 2;
    const auto Near = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1, 1000));
    };
    return BandPicture(nHeight, bHorizontal, Near(c - nHalf), Near(c + nHalf));
}

// Cursors at the int32 limits: the band is worked out without overflow, whether the effect starts
// there, moves there and back, or turns and thickens the band there.
TEST_F(HighlightBand, CursorsAtTheInt32LimitsClearExactlyTheirBand) {
    const std::int32_t w = 40, h = 31;
    for (const ScreenPoint pt : kExtremeCursors) {
        SCOPED_TRACE("at " + PointName(pt));
        ASSERT_NO_FATAL_FAILURE(Open(w, h, pt.x, pt.y));
        ExpectPictures(BandAround(h, true, pt.y, 0));
        MoveTo(20, 12);
        ExpectPictures(BandAround(h, true, 12, 0));
        MoveTo(pt.x, pt.y);
        ExpectPictures(BandAround(h, true, pt.y, 0));
        host.OnRemoteButton(1);
        ExpectPictures(BandAround(h, false, pt.x, 0));
        for (int nLevel = 1; nLevel <= 4; ++nLevel) {
            host.OnRemoteButton(2);
            ExpectPictures(BandAround(h, false, pt.x, nLevel));
        }
        MoveTo(20, 12);
        ExpectPictures(BandAround(h, false, 20, 4));
        host.End();
    }
}

TEST_F(HighlightBand, StartRedrawsTheWholeCanvasOverAnotherEffectsLeftovers) {
    ASSERT_NO_FATAL_FAILURE(Freeze(41, 30, 20, 29));
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
    ASSERT_EQ(FirstDifference(fp.screen.WindowView(), [](std::int32_t, std::int32_t) { return kJunk; }), "");
    host.ReleaseEffect();

    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);

    ExpectPictures(BandPicture(30, true, 7, 29));
    EXPECT_EQ(fp.screen.nCursorCount, -1);
    host.ReleaseEffect();
    EXPECT_EQ(fp.screen.nCursorCount, 0);
}

}  // namespace
