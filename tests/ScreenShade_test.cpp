// The screen shade end to end through the overlay host on the fake platform: the covered side of the
// cursor in the palette colour, what reaches the window, and the backdrop left as captured.

#include "overlay/effects/ScreenShade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/EffectRect.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;

constexpr Pixel kRed = 0x00FF0000;

// Every pixel names its own position, so a shifted or flipped copy shows; none is a palette colour or
// junk.
Pixel ScreenPicture(std::int32_t x, std::int32_t y) {
    return 0x00A00000u | (static_cast<Pixel>(y) << 8) | static_cast<Pixel>(x);
}

// inside within every one of rects, outside elsewhere.
PixelFn Within(const std::vector<EffectRect>& rects, const PixelFn& inside, const PixelFn& outside) {
    return [=](std::int32_t x, std::int32_t y) {
        for (const EffectRect& rc : rects)
            if (Inside(rc, x, y)) return inside(x, y);
        return outside(x, y);
    };
}

// The screen with the part under rc covered in colour.
PixelFn ShadePicture(const EffectRect& rc, Pixel colour) {
    return Within({rc}, Solid(colour), ScreenPicture);
}

// The rule itself, pixel by pixel, for any cursor: direction 0 covers the columns left of the cursor,
// 1 the rows above it, 2 its column and those right of it, 3 its row and those below it.
PixelFn RulePicture(int nDirection, ScreenPoint cursor, Pixel colour) {
    const std::int64_t cx = cursor.x, cy = cursor.y;
    return [=](std::int32_t x, std::int32_t y) {
        const bool bCovered = nDirection == 0   ? x < cx
                              : nDirection == 1 ? y < cy
                              : nDirection == 2 ? x >= cx
                                                : y >= cy;
        return bCovered ? colour : ScreenPicture(x, y);
    };
}

const char* const kDirectionNames[] = {"left", "above", "right", "below"};

class ScreenShade : public EffectHostTest<CScreenShade, EFFECT_SCREEN_SHADE, ScreenPicture> {
protected:
    // Starts below the cursor at start, then turns to nDirection with the up key.
    void OpenFacing(int nDirection, ScreenPoint start) {
        ASSERT_NO_FATAL_FAILURE(Open(40, 30, start.x, start.y));
        for (int i = 0; i < (nDirection + 1) % 4; ++i) host.OnRemoteButton(1);
        ExpectPictures(RulePicture(nDirection, start, kRed));
    }
};

struct SideCase {
    const char* name;
    std::int32_t w, h, x, y;
    int nTurns;            // presses of the up key after Start
    EffectRect rcCovered;  // on the screen
};

TEST_F(ScreenShade, CoversTheSideOfTheCursorThatTheUpKeyTurnsTo) {
    const SideCase kCases[] = {
        {"below, from its own row", 40, 30, 13, 9, 0, {0, 9, 40, 21}},
        {"below from row 0: everything", 40, 30, 13, 0, 0, {0, 0, 40, 30}},
        {"below from the bottom-right pixel", 41, 31, 40, 30, 0, {0, 30, 41, 1}},
        {"left, without its own column", 40, 30, 13, 9, 1, {0, 0, 13, 30}},
        {"left from column 0: nothing", 41, 31, 0, 12, 1, {}},
        {"above, without its own row", 41, 31, 13, 9, 2, {0, 0, 41, 9}},
        {"above from row 0: nothing", 40, 30, 5, 0, 2, {}},
        {"right, from its own column", 40, 30, 13, 9, 3, {13, 0, 27, 30}},
        {"right from the bottom-right pixel", 41, 31, 40, 30, 3, {40, 0, 1, 31}},
        {"right from the top-left pixel: everything", 41, 31, 0, 0, 3, {0, 0, 41, 31}},
        {"four turns: below again", 41, 31, 13, 9, 4, {0, 9, 41, 22}},
    };
    for (const SideCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.w, c.h, c.x, c.y));
        EXPECT_EQ(fp.screen.nCursorCount, -1);

        for (int i = 0; i < c.nTurns; ++i) EXPECT_EQ(host.OnRemoteButton(1), 0);

        ExpectPictures(ShadePicture(c.rcCovered, kRed));
        host.End();
        EXPECT_EQ(fp.screen.nCursorCount, 0);
    }
}

TEST_F(ScreenShade, TheDownKeyStepsThroughTheSixteenColoursAndBackToRed) {
    const Pixel kColours[] = {
        0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0x8080FF, 0x808080,
        0xFFFFFF, 0x000000, 0x0080FF, 0xFF8040, 0x800080, 0x000080, 0x808000, 0x800000,
    };
    const EffectRect rcBelow{0, 10, 41, 20};
    ASSERT_NO_FATAL_FAILURE(Open(41, 30, 20, 10));
    ExpectPictures(ShadePicture(rcBelow, kColours[0]));

    for (int i = 1; i <= 16; ++i) {
        SCOPED_TRACE("press " + std::to_string(i));
        EXPECT_EQ(host.OnRemoteButton(2), 0);
        ExpectPictures(ShadePicture(rcBelow, kColours[i % 16]));
    }
}

TEST_F(ScreenShade, AnUpdateShowsOnlyWhatChanged) {
    ASSERT_NO_FATAL_FAILURE(Open(40, 30, 4, 20));
    ExpectPictures(ShadePicture({0, 20, 40, 10}, kRed));

    struct Step {
        const char* name;
        std::int32_t x, y;
        bool bKey;  // a remote key n instead of a mouse move
        int n;
        EffectRect rcCovered;
        Pixel colour;
        // What reaches the window: the strip between the old and the new edge while the shade only
        // moves; the old shade and the new one when it turns or changes colour.
        std::vector<EffectRect> shown;
    };
    constexpr Pixel kYellow = 0x00FFFF00;
    const Step kSteps[] = {
        {"shrink", 4, 25, false, 0, {0, 25, 40, 5}, kRed, {{0, 20, 40, 5}}},
        {"grow", 4, 12, false, 0, {0, 12, 40, 18}, kRed, {{0, 12, 40, 13}}},
        {"stay", 4, 12, false, 0, {0, 12, 40, 18}, kRed, {}},
        {"turn to the left", 9, 12, true, 1, {0, 0, 9, 30}, kRed, {{0, 12, 40, 18}, {0, 0, 9, 30}}},
        {"key 5 follows the cursor", 30, 5, true, 5, {0, 0, 30, 30}, kRed, {{9, 0, 21, 30}}},
        {"key 0 likewise", 2, 5, true, 0, {0, 0, 2, 30}, kRed, {{2, 0, 28, 30}}},
        {"a new colour repaints the shade", 2, 5, true, 2, {0, 0, 2, 30}, kYellow, {{0, 0, 2, 30}}},
        {"and moves by strips again", 6, 5, false, 0, {0, 0, 6, 30}, kYellow, {{2, 0, 4, 30}}},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        fp.screen.FillWindow(kJunk);
        if (s.bKey) {
            fp.screen.cursor = ScreenPoint{s.x, s.y};
            EXPECT_EQ(host.OnRemoteButton(s.n), 0);
        } else {
            MoveTo(s.x, s.y);
        }
        const PixelFn canvas = ShadePicture(s.rcCovered, s.colour);
        ExpectPictures(canvas, Within(s.shown, canvas, Solid(kJunk)));
    }
}

// The cursor leaves the surface past each of its sides and corners and comes back, with the cover on each
// side of it in turn. Canvas and window are held against the rule everywhere after every move: the
// window alone could look right while the canvas, which the next repaint shows, held a wrong cover.
TEST_F(ScreenShade, MovesOffTheSurfaceAndBackKeepTheWholePictureToTheRule) {
    const ScreenPoint kPath[] = {
        {13, 9},  {-6, 9},  {13, 9}, {47, 9},  {20, 12}, {13, -4}, {13, 9},  {13, 35},
        {20, 12}, {50, 40}, {5, 5},  {-7, -7}, {13, 9},  {40, 30}, {39, 29}, {60, 2},
        {-3, 33}, {45, -8}, {0, 0},  {40, 9},  {13, 30}, {-1, -1}, {27, 21},
    };
    for (int nDirection = 0; nDirection < 4; ++nDirection) {
        SCOPED_TRACE(kDirectionNames[nDirection]);
        ASSERT_NO_FATAL_FAILURE(OpenFacing(nDirection, ScreenPoint{13, 9}));
        for (const ScreenPoint pt : kPath) {
            SCOPED_TRACE("to " + PointName(pt));
            MoveTo(pt.x, pt.y);
            ExpectPictures(RulePicture(nDirection, pt, kRed));
        }
        host.End();
    }
}

// Cursors at the int32 limits: the covered side is worked out without overflow, whether the effect
// starts there, moves there and back, or turns or recolours the cover there.
TEST_F(ScreenShade, CursorsAtTheInt32LimitsCoverExactlyTheirSide) {
    constexpr Pixel kYellow = 0xFFFF00;
    for (int nDirection = 0; nDirection < 4; ++nDirection) {
        SCOPED_TRACE(kDirectionNames[nDirection]);
        for (const ScreenPoint pt : kExtremeCursors) {
            SCOPED_TRACE("at " + PointName(pt));
            ASSERT_NO_FATAL_FAILURE(OpenFacing(nDirection, pt));
            MoveTo(20, 12);
            ExpectPictures(RulePicture(nDirection, ScreenPoint{20, 12}, kRed));
            MoveTo(pt.x, pt.y);
            ExpectPictures(RulePicture(nDirection, pt, kRed));
            host.OnRemoteButton(2);
            ExpectPictures(RulePicture(nDirection, pt, kYellow));
            host.OnRemoteButton(1);
            ExpectPictures(RulePicture((nDirection + 1) % 4, pt, kYellow));
            host.End();
        }
    }
}

TEST_F(ScreenShade, StartRedrawsTheWholeCanvasOverAnotherEffectsLeftovers) {
    ASSERT_NO_FATAL_FAILURE(Freeze(41, 31, 7, 19));
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
    ASSERT_EQ(FirstDifference(fp.screen.WindowView(), Solid(kJunk)), "");
    host.ReleaseEffect();

    ASSERT_EQ(host.SelectEffect(EFFECT_SCREEN_SHADE), 1);

    ExpectPictures(ShadePicture({0, 19, 41, 12}, kRed));
    EXPECT_EQ(fp.screen.nCursorCount, -1);
    host.ReleaseEffect();
    EXPECT_EQ(fp.screen.nCursorCount, 0);
}

}  // namespace
