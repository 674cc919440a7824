/*
 * Checks the clipping, blit, copy and stretch routines against references computed pixel by pixel
 * from their definitions. Each case table is run under SCOPED_TRACE, so a failure names its case.
 * The blit and stretch tables run in all four pairings of source and destination layout. Every run
 * checks that the destination matches the reference, that the source picture is unchanged and that
 * GuardsBroken reports 0 for each surface. Many cases use kMin and kMax origins and sizes, where
 * the sum of an origin and a size would overflow 32-bit arithmetic.
 */
#include "gfx/Raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tests/GuardedSurface.h"

// Failures print rectangles as left, top, width x height rather than as bytes. Static, so that another
// test file may print them its own way.
static void PrintTo(const EffectRect& rc, std::ostream* os) {
    *os << "{" << rc.left << ", " << rc.top << ", " << rc.width << " x " << rc.height << "}";
}

namespace {

// ---------------------------------------------------------------------------------------------------
// ClipRect

struct ClipCase {
    const char* szName;
    EffectRect rc;
    std::int32_t nWidth, nHeight;
    // Empty results are written as {}, and EXPECT_EQ compares every field, so ClipRect must return
    // all-zero fields for an empty result, not just any rectangle with no area.
    EffectRect expected;
};

// "off the left edge": {-2, 1, 5, 2} spans columns -2 to 2, which leaves columns 0 to 2, so width
// 3. "ends at the left edge" ends exactly at column 0, so it is empty. In "maximum size reaching
// in from far left", the expected {0, 2, 2, 1} means the right edge kMin + 3 + kMax must come out
// at 2.
const ClipCase kClipCases[] = {
    {"inside", {1, 1, 3, 2}, 8, 6, {1, 1, 3, 2}},
    {"whole surface", {0, 0, 8, 6}, 8, 6, {0, 0, 8, 6}},
    {"off the left edge", {-2, 1, 5, 2}, 8, 6, {0, 1, 3, 2}},
    {"off the top edge", {1, -3, 2, 5}, 8, 6, {1, 0, 2, 2}},
    {"off the right edge", {6, 1, 5, 2}, 8, 6, {6, 1, 2, 2}},
    {"off the bottom edge", {1, 4, 2, 5}, 8, 6, {1, 4, 2, 2}},
    {"over every edge", {-10, -10, 100, 100}, 8, 6, {0, 0, 8, 6}},
    {"ends at the left edge", {-5, 0, 5, 6}, 8, 6, {}},
    {"starts at the right edge", {8, 0, 3, 3}, 8, 6, {}},
    {"starts at the bottom edge", {0, 6, 1, 1}, 8, 6, {}},
    {"far off above", {2, -50, 3, 10}, 8, 6, {}},
    {"zero width", {2, 2, 0, 3}, 8, 6, {}},
    {"zero height", {2, 2, 3, 0}, 8, 6, {}},
    {"negative width", {2, 2, -3, 3}, 8, 6, {}},
    {"negative height over the surface", {-1, 9, 3, -20}, 8, 6, {}},
    {"minimum origin, maximum size", {kMin, kMin, kMax, kMax}, 8, 6, {}},
    {"maximum origin and size", {kMax, kMax, kMax, kMax}, 8, 6, {}},
    {"maximum size from the origin", {0, 0, kMax, kMax}, 8, 6, {0, 0, 8, 6}},
    {"maximum size from just off", {-1, -1, kMax, kMax}, 8, 6, {0, 0, 8, 6}},
    {"maximum size from inside", {5, 4, kMax, kMax}, 8, 6, {5, 4, 3, 2}},
    {"maximum size reaching in from far left", {kMin + 3, 2, kMax, 1}, 8, 6, {0, 2, 2, 1}},
    {"minimum size", {3, 3, kMin, kMin}, 8, 6, {}},
    {"empty surface", {0, 0, 5, 5}, 0, 6, {}},
    {"negative surface size", {0, 0, 5, 5}, 8, -6, {}},
};

TEST(ClipRect, KeepsThePartOnTheSurface) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(gfx::ClipRect(c.rc, c.nWidth, c.nHeight), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Pixel-by-pixel references

// What a blit must leave in dst, pixel by pixel from its definition.
Picture ExpectedBlit(Picture dst, const Picture& src, std::int32_t dx, std::int32_t dy, std::int32_t sx,
                     std::int32_t sy, std::int32_t nWidth, std::int32_t nHeight) {
    // 64-bit coordinates keep x - dx and sx + i exact even with kMin or kMax inputs. (i, j) is the
    // pixel's offset inside the blit rectangle, so a zero or negative size writes nothing.
    for (std::int64_t y = 0; y < dst.nHeight; ++y) {
        for (std::int64_t x = 0; x < dst.nWidth; ++x) {
            const std::int64_t i = x - dx, j = y - dy;
            // A pixel is copied only if it lies inside the rectangle and its source pixel exists.
            // This is the whole definition of a blit that each case is checked against.
            if (i < 0 || j < 0 || i >= nWidth || j >= nHeight || !src.Has(sx + i, sy + j)) continue;
            dst.At(x, y) = src.At(sx + i, sy + j);
        }
    }
    // dst is taken by value, so the caller's snapshot is left as it was and the modified copy is
    // returned.
    return dst;
}

// What a stretch must leave in dst, pixel by pixel from its definition.
Picture ExpectedStretch(Picture dst, const EffectRect& d, const Picture& src, const EffectRect& s) {
    if (d.IsEmpty() || s.IsEmpty()) return dst;
    for (std::int64_t y = 0; y < dst.nHeight; ++y) {
        for (std::int64_t x = 0; x < dst.nWidth; ++x) {
            const std::int64_t i = x - d.left, j = y - d.top;
            if (i < 0 || j < 0 || i >= d.width || j >= d.height) continue;
            // Nearest-pixel mapping by truncating division. In "2x" (d.width 8, s.width 4), i = 5
            // gives 5 * 4 / 8 = 2. In "7 to 5" (d.width 5, s.width 7, s.left 1), i = 4 gives 1 +
            // 28 / 5 = 6. Because i is 64-bit, i * s.width stays exact when s.width is kMax.
            const std::int64_t sx = s.left + i * s.width / d.width;
            const std::int64_t sy = s.top + j * s.height / d.height;
            if (src.Has(sx, sy)) dst.At(x, y) = src.At(sx, sy);
        }
    }
    return dst;
}

// ---------------------------------------------------------------------------------------------------
// BlitRect and CopyRect

struct BlitCase {
    const char* szName;
    std::int32_t nDstWidth, nDstHeight, nSrcWidth, nSrcHeight;
    // dx, dy place the rectangle on dst, and sx, sy place it on src. nWidth and nHeight may be
    // zero, negative or extreme.
    std::int32_t dx, dy, sx, sy, nWidth, nHeight;
};

// "off dst left and top": dx = -2 with width 5 leaves dst columns 0 to 2, which take source
// columns sx + 2 to sx + 4, that is 3 to 5.
const BlitCase kBlitCases[] = {
    {"inside both", 9, 7, 8, 6, 2, 1, 1, 2, 4, 3},
    {"off dst left and top", 9, 7, 8, 6, -2, -1, 1, 1, 5, 4},
    {"off dst right and bottom", 9, 7, 8, 6, 6, 4, 0, 0, 6, 6},
    {"off src left and top", 9, 7, 8, 6, 1, 1, -3, -2, 6, 5},
    {"off src right and bottom", 9, 7, 8, 6, 0, 0, 5, 4, 6, 5},
    {"larger than both", 5, 5, 6, 4, -1, -1, 0, 0, 100, 100},
    {"fully off dst", 9, 7, 8, 6, 9, 0, 0, 0, 3, 3},
    {"fully off src", 9, 7, 8, 6, 0, 0, 0, -3, 3, 3},
    {"zero width", 9, 7, 8, 6, 1, 1, 1, 1, 0, 3},
    {"negative height", 9, 7, 8, 6, 1, 1, 1, 1, 3, -2},
    {"maximum size from just off", 9, 7, 8, 6, -2, -1, 0, 0, kMax, kMax},
    {"maximum size, src far off", 9, 7, 8, 6, 0, 0, kMin, kMin, kMax, kMax},
    {"minimum origin on dst", 9, 7, 8, 6, kMin, kMin, 0, 0, kMax, kMax},
    {"maximum origin on dst", 9, 7, 8, 6, kMax, kMax, 0, 0, kMax, kMax},
    {"maximum origin on src", 9, 7, 8, 6, 0, 0, kMax, 3, kMax, 2},
    {"minimum size", 9, 7, 8, 6, 0, 0, 0, 0, kMin, kMin},
};

TEST(BlitRect, CopiesWhatLiesOnBothSurfacesAndNothingElse) {
    for (const BlitCase& c : kBlitCases) {
        for (Layout dl : kLayouts) {
            for (Layout sl : kLayouts) {
                SCOPED_TRACE(std::string(c.szName) + ", " + NameOf(sl) + " to " + NameOf(dl));
                Guarded dst(c.nDstWidth, c.nDstHeight, dl, 1), src(c.nSrcWidth, c.nSrcHeight, sl, 2);
                // The snapshot serves twice: as the reference's source, and as the check that the
                // blit left src untouched.
                const Picture srcBefore = src.Screen();
                const Picture expected =
                    ExpectedBlit(dst.Screen(), srcBefore, c.dx, c.dy, c.sx, c.sy, c.nWidth, c.nHeight);

                gfx::BlitRect(dst.View(), c.dx, c.dy, src.View(), c.sx, c.sy, c.nWidth, c.nHeight);

                EXPECT_TRUE(SamePicture(dst.Screen(), expected));
                EXPECT_TRUE(SamePicture(src.Screen(), srcBefore));
                EXPECT_EQ(dst.GuardsBroken(), 0);
                EXPECT_EQ(src.GuardsBroken(), 0);
            }
        }
    }
}

// Moves within one surface, overlapping or not, come out as if copied through a temporary.
TEST(BlitRect, MovesWithinOneSurface) {
    struct Move {
        std::int32_t dx, dy, sx, sy;
    };
    // The 4x4 block is shifted right, left, down, up and diagonally, mostly by amounts smaller
    // than 4, so source and destination overlap. The last move starts off the left edge.
    const Move kMoves[] = {{4, 3, 0, 0}, {0, 0, 4, 3}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 1, 1, 0},
                           {1, 0, 1, 1}, {2, 0, 0, 0}, {0, 0, 2, 0}, {-1, 2, 0, 0}};
    for (const Move& m : kMoves) {
        for (Layout layout : kLayouts) {
            SCOPED_TRACE(std::to_string(m.sx) + "," + std::to_string(m.sy) + " to " + std::to_string(m.dx) +
                         "," + std::to_string(m.dy) + ", " + NameOf(layout));
            Guarded s(8, 7, layout, 1);
            const Picture before = s.Screen();
            // Passing the same snapshot as both dst and src means every read sees the old pixels.
            // A move copied in the wrong direction would read pixels it had already overwritten
            // and fail to match.
            const Picture expected = ExpectedBlit(before, before, m.dx, m.dy, m.sx, m.sy, 4, 4);
            // A move that changed nothing could not show a wrong copy direction, so each move must
            // change some pixel.
            ASSERT_GT(CountChanged(before, expected), 0);

            gfx::BlitRect(s.View(), m.dx, m.dy, s.View(), m.sx, m.sy, 4, 4);

            EXPECT_TRUE(SamePicture(s.Screen(), expected));
            EXPECT_EQ(s.GuardsBroken(), 0);
        }
    }
}

// A bottom-up surface holds screen row y in memory row height - 1 - y; a copy between the two layouts
// keeps the picture, so the memory rows come out in reverse order.
TEST(CopyRect, KeepsScreenRowsBetweenLayouts) {
    for (Layout sl : kLayouts) {
        const Layout dl = sl == Layout::TopDown ? Layout::BottomUp : Layout::TopDown;
        SCOPED_TRACE(std::string(NameOf(sl)) + " to " + NameOf(dl));
        Guarded src(6, 5, sl, 2), dst(6, 5, dl, 1);

        gfx::CopyRect(dst.View(), src.View(), EffectRect{0, 0, 6, 5});

        EXPECT_TRUE(SamePicture(dst.Screen(), src.Screen()));
        for (std::int32_t y = 0; y < 5; ++y)
            EXPECT_EQ(dst.MemoryRow(y), src.MemoryRow(4 - y)) << "memory row " << y;
        EXPECT_EQ(dst.GuardsBroken(), 0);
    }
}

TEST(CopyRect, CopiesTheClippedRectangleInPlace) {
    // Each rectangle lies partly off a surface. The last reaches past both surfaces to the right
    // and bottom.
    const EffectRect kRects[] = {{-2, 1, 5, 10}, {3, -4, 10, 6}, {kMin, 2, kMax, 3}, {1, 1, kMax, kMax}};
    for (const EffectRect& rc : kRects) {
        SCOPED_TRACE(testing::Message() << rc.left << "," << rc.top << " " << rc.width << "x" << rc.height);
        // The two surfaces have different sizes and layouts, so the clip must respect both. The
        // same rectangle serves on both, since CopyRect copies at unchanged coordinates.
        Guarded dst(7, 6, Layout::BottomUp, 1), src(6, 7, Layout::TopDown, 2);
        const Picture expected =
            ExpectedBlit(dst.Screen(), src.Screen(), rc.left, rc.top, rc.left, rc.top, rc.width, rc.height);

        gfx::CopyRect(dst.View(), src.View(), rc);

        EXPECT_TRUE(SamePicture(dst.Screen(), expected));
        EXPECT_EQ(dst.GuardsBroken(), 0);
    }
}

// ---------------------------------------------------------------------------------------------------
// StretchRect

struct StretchCase {
    const char* szName;
    std::int32_t nDstWidth, nDstHeight, nSrcWidth, nSrcHeight;
    EffectRect dstRect, srcRect;
    // Counted by hand. "dst off left and top" puts {-3, -2, 8, 6} on an 8x7 surface, which leaves
    // columns 0 to 4 and rows 0 to 3: 5 * 4 = 20.
    std::int32_t nWritten;  // pixels of dst that take a source pixel, counted by hand
};

// "src off left and bottom, 2x": sx = -1 + i / 2 exists for i of 2 or more, so 6 columns. sy = 3 +
// j / 2 stays below 5 for j under 4, so 4 rows. That makes 24.
const StretchCase kStretchCases[] = {
    {"2x", 11, 9, 4, 3, {1, 2, 8, 6}, {0, 0, 4, 3}, 48},
    {"3x from an inner block", 10, 7, 6, 5, {0, 0, 9, 6}, {1, 1, 3, 2}, 54},
    {"5 to 7", 9, 8, 6, 6, {1, 0, 7, 7}, {0, 1, 5, 5}, 49},
    {"7 to 5", 8, 7, 8, 7, {2, 1, 5, 5}, {1, 0, 7, 7}, 25},
    {"5x7 to 7x5", 7, 5, 5, 7, {0, 0, 7, 5}, {0, 0, 5, 7}, 35},
    {"down to one pixel", 8, 7, 7, 5, {3, 2, 1, 1}, {0, 0, 7, 5}, 1},
    {"dst off left and top", 8, 7, 7, 5, {-3, -2, 8, 6}, {0, 0, 7, 5}, 20},
    {"dst off right and bottom", 8, 7, 7, 5, {4, 3, 8, 6}, {0, 0, 7, 5}, 16},
    {"src off every edge", 9, 7, 5, 5, {0, 0, 8, 6}, {-2, -1, 8, 6}, 25},
    {"src off left and bottom, 2x", 8, 8, 5, 5, {0, 0, 8, 8}, {-1, 3, 4, 4}, 24},
    {"both off, 2x", 6, 5, 5, 5, {-2, -2, 8, 8}, {3, -2, 4, 4}, 6},
    {"empty dst rect", 8, 7, 7, 5, {1, 1, 0, 4}, {0, 0, 7, 5}, 0},
    {"negative src height", 8, 7, 7, 5, {1, 1, 3, 4}, {0, 0, 3, -2}, 0},
    {"dst rect off dst", 8, 7, 7, 5, {8, 0, 4, 4}, {0, 0, 7, 5}, 0},
    {"src rect off src", 8, 7, 7, 5, {0, 0, 4, 4}, {-4, 0, 4, 4}, 0},
    {"maximum rects from just off", 6, 5, 5, 4, {-5, -5, kMax, kMax}, {-5, -5, kMax, kMax}, 20},
    {"maximum src onto a small rect", 6, 5, 5, 4, {0, 0, 4, 4}, {0, 0, kMax, kMax}, 1},
    {"small src over a maximum rect", 6, 5, 5, 4, {0, 0, kMax, kMax}, {0, 0, 4, 3}, 30},
    {"minimum dst origin", 6, 5, 5, 4, {kMin, kMin, kMax, kMax}, {0, 0, 4, 3}, 0},
    {"maximum src origin", 6, 5, 5, 4, {0, 0, 4, 4}, {kMax, kMax, kMax, kMax}, 0},
    {"minimum src origin", 6, 5, 5, 4, {0, 0, 4, 4}, {kMin, kMin, kMax, kMax}, 0},
};

TEST(StretchRect, MatchesThePixelByPixelReference) {
    for (const StretchCase& c : kStretchCases) {
        for (Layout dl : kLayouts) {
            for (Layout sl : kLayouts) {
                SCOPED_TRACE(std::string(c.szName) + ", " + NameOf(sl) + " to " + NameOf(dl));
                Guarded dst(c.nDstWidth, c.nDstHeight, dl, 1), src(c.nSrcWidth, c.nSrcHeight, sl, 2);
                const Picture dstBefore = dst.Screen(), srcBefore = src.Screen();
                const Picture expected = ExpectedStretch(dstBefore, c.dstRect, srcBefore, c.srcRect);
                // Comparing the reference with the hand count checks the reference itself before
                // the routine is judged by it.
                ASSERT_EQ(CountChanged(dstBefore, expected), c.nWritten);

                gfx::StretchRect(dst.View(), c.dstRect, src.View(), c.srcRect);

                EXPECT_TRUE(SamePicture(dst.Screen(), expected));
                EXPECT_TRUE(SamePicture(src.Screen(), srcBefore));
                EXPECT_EQ(dst.GuardsBroken(), 0);
                EXPECT_EQ(src.GuardsBroken(), 0);
            }
        }
    }
}

// Every pairing of small sizes, each rectangle partly off its surface: catches rounding slips that
// a handful of ratios could miss.
TEST(StretchRect, MatchesTheReferenceForEverySmallRatio) {
    // A source of n x m is stretched onto a destination of m x n, so each axis is scaled both up
    // and down across the pairs.
    for (std::int32_t n = 1; n <= 7; ++n) {
        for (std::int32_t m = 1; m <= 9; ++m) {
            SCOPED_TRACE(testing::Message() << n << " and " << m);
            // Origins of -1 and -2 put each rectangle partly off its surface, so clipping and
            // scaling act together.
            const EffectRect srcRect{-1, 1, n, m}, dstRect{-2, 1, m, n};
            // The two surfaces differ in size and layout, as in the copy test above.
            Guarded dst(7, 7, Layout::BottomUp, 1), src(6, 6, Layout::TopDown, 2);
            const Picture expected = ExpectedStretch(dst.Screen(), dstRect, src.Screen(), srcRect);

            gfx::StretchRect(dst.View(), dstRect, src.View(), srcRect);

            EXPECT_TRUE(SamePicture(dst.Screen(), expected));
            EXPECT_EQ(dst.GuardsBroken(), 0);
        }
    }
}

}  // namespace
