#include "gfx/Line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/WideInt.h"
#include "tests/GuardedSurface.h"

// Failures print rectangles as left, top, width x height rather than as bytes. Static, so that another
// test file may print them its own way.
static void PrintTo(const EffectRect& rc, std::ostream* os) {
    *os << "{" << rc.left << ", " << rc.top << ", " << rc.width << " x " << rc.height << "}";
}

namespace {

using gfx::Pixel;
using gfx::Point;
using gfx::Surface;

using gfx::Int128;
using gfx::UInt128;

constexpr Pixel kInk = 0x00C0FFEEu;  // no pixel of the background pattern has this value

// The definition, pixel by pixel: the centre of pixel (x, y) lies within nWidth / 2 of the closed
// segment. An odd width runs the segment between the centres of p0 and p1; an even width, which has no
// middle pixel, between their top-left corners, so that a straight stroke is nWidth pixels thick either
// way. In doubled coordinates every centre and every end is a point of the integer grid, and distances
// are compared squared in 128 bits, so the answer is exact for any int32 input.
bool Covers(Point p0, Point p1, std::int32_t nWidth, std::int64_t x, std::int64_t y) {
    if (nWidth <= 0) return false;
    const Int128 s = nWidth % 2 == 0 ? 1 : 0;  // a centre's doubled offset from the corner of its pixel
    const Int128 dx = Int128{p1.x} - p0.x, dy = Int128{p1.y} - p0.y;
    const Int128 vx = 2 * (x - p0.x) + s, vy = 2 * (y - p0.y) + s;
    const Int128 ux = 2 * (x - p1.x) + s, uy = 2 * (y - p1.y) + s;
    const Int128 w2 = Int128{nWidth} * nWidth, l2 = dx * dx + dy * dy, t = vx * dx + vy * dy;
    // The doubled segment is 2 (dx, dy) long, so the centre projects past its ends below 0 and above 2 l2.
    if (t <= 0) return vx * vx + vy * vy <= w2;
    if (t >= 2 * l2) return ux * ux + uy * uy <= w2;
    // Between the ends the doubled distance is |cross product| / length. w2 * l2 stays below 2^127, so a
    // cross product of 2^64 or more is too far, and below that its square fits unsigned.
    const Int128 c = vx * dy - vy * dx;
    const UInt128 a = static_cast<UInt128>(c < 0 ? -c : c);
    if ((a >> 64) != 0) return false;
    return a * a <= static_cast<UInt128>(w2 * l2);
}

struct Segment {
    Point p0, p1;
};

// The picture with ink on every pixel that one of the segments covers.
Picture Expected(Picture pic, const std::vector<Segment>& segments, std::int32_t nWidth) {
    for (std::int32_t y = 0; y < pic.nHeight; ++y)
        for (std::int32_t x = 0; x < pic.nWidth; ++x)
            for (const Segment& s : segments)
                if (Covers(s.p0, s.p1, nWidth, x, y)) pic.At(x, y) = kInk;
    return pic;
}

// Draws the segments in turn on a fresh surface and compares the result with the definition.
void ExpectDrawnAsDefined(std::int32_t nSurfaceWidth, std::int32_t nSurfaceHeight,
                          const std::vector<Segment>& segments, std::int32_t nWidth) {
    for (Layout layout : kLayouts) {
        SCOPED_TRACE(testing::Message() << "width " << nWidth << ", " << nSurfaceWidth << "x"
                                        << nSurfaceHeight << " " << NameOf(layout));
        Guarded g(nSurfaceWidth, nSurfaceHeight, layout);
        const Picture expected = Expected(g.Screen(), segments, nWidth);

        for (const Segment& s : segments) gfx::DrawWideLine(g.View(), s.p0, s.p1, nWidth, kInk);

        EXPECT_TRUE(SamePicture(g.Screen(), expected));
        EXPECT_EQ(g.GuardsBroken(), 0);
    }
}

constexpr std::int32_t kWidths[] = {1, 3, 8, 13, 18};

struct SegmentCase {
    const char* szName;
    Segment s;
};

// Drawn on surfaces of 22 x 15 and 21 x 16 pixels.
const SegmentCase kSegments[] = {
    {"horizontal", {{3, 7}, {17, 7}}},
    {"vertical", {{10, 2}, {10, 13}}},
    {"diagonal", {{2, 2}, {14, 14}}},
    {"anti-diagonal upwards", {{4, 13}, {15, 2}}},
    {"shallow", {{1, 5}, {19, 9}}},
    {"shallow leftwards", {{20, 12}, {2, 6}}},
    {"steep", {{8, 1}, {12, 14}}},
    {"steep upwards", {{14, 14}, {9, 0}}},
    {"slope one half", {{2, 4}, {18, 12}}},
    {"one step", {{9, 8}, {10, 8}}},
    {"knight's move", {{9, 8}, {10, 10}}},
    {"dot", {{11, 7}, {11, 7}}},
    {"dot in a corner", {{0, 0}, {0, 0}}},
    {"off the left edge", {{-12, 4}, {6, 9}}},
    {"off the top edge", {{5, -9}, {11, 6}}},
    {"off the right edge", {{15, 4}, {31, 11}}},
    {"off the bottom edge", {{6, 10}, {12, 27}}},
    {"across every edge", {{-10, -7}, {35, 25}}},
    {"off the surface past a corner", {{-14, 3}, {3, -14}}},
    {"just off the right edge", {{23, 2}, {23, 12}}},
    {"wholly off", {{-30, -30}, {-20, -10}}},
};

TEST(DrawWideLine, MatchesTheDefinitionPixelForPixel) {
    for (const SegmentCase& c : kSegments) {
        for (std::int32_t nWidth : kWidths) {
            SCOPED_TRACE(c.szName);
            ExpectDrawnAsDefined(22, 15, {c.s}, nWidth);
            ExpectDrawnAsDefined(21, 16, {c.s}, nWidth);
        }
    }
}

// Every segment between points of a small grid around and on the surface, at every width up to 18:
// catches rounding slips at slopes and offsets the named cases miss.
TEST(DrawWideLine, MatchesTheDefinitionForEverySmallSegment) {
    const std::int32_t kCoords[] = {-5, 0, 4, 7, 11, 14};
    for (std::int32_t nWidth = 1; nWidth <= 18; ++nWidth) {
        std::int32_t nMismatches = 0, nInked = 0;
        for (std::int32_t x0 : kCoords)
            for (std::int32_t y0 : kCoords)
                for (std::int32_t x1 : kCoords)
                    for (std::int32_t y1 : kCoords) {
                        const Point p0{x0, y0}, p1{x1 + 1, y1 - 2};
                        Guarded g(13, 11, (x0 + y1) % 2 == 0 ? Layout::TopDown : Layout::BottomUp);
                        const Picture before = g.Screen();
                        const Picture expected = Expected(before, {{p0, p1}}, nWidth);
                        gfx::DrawWideLine(g.View(), p0, p1, nWidth, kInk);
                        nMismatches += !SamePicture(g.Screen(), expected) || g.GuardsBroken() != 0;
                        nInked += CountChanged(before, expected) > 0;
                    }
        EXPECT_EQ(nMismatches, 0) << "width " << nWidth;
        EXPECT_GT(nInked, 1296 / 2) << "width " << nWidth;  // most of the 6^4 segments show
    }
}

TEST(DrawWideLine, DrawsNothingWithoutWidth) {
    for (std::int32_t nWidth : {0, -1, -18, kMin}) {
        for (Layout layout : kLayouts) {
            Guarded g(9, 8, layout);
            const Picture before = g.Screen();
            gfx::DrawWideLine(g.View(), {1, 2}, {7, 5}, nWidth, kInk);
            gfx::DrawWideLine(g.View(), {4, 4}, {4, 4}, nWidth, kInk);
            EXPECT_TRUE(SamePicture(g.Screen(), before)) << "width " << nWidth;
            EXPECT_EQ(g.GuardsBroken(), 0);
        }
    }
}

// A horizontal or vertical stroke is exactly nWidth pixels thick: an odd width centred on the row or
// column of its ends, an even one with the extra pixel above or left of it, where the platform's round
// pens put it.
TEST(DrawWideLine, StraightStrokesAreAsThickAsTheWidth) {
    for (std::int32_t nWidth = 1; nWidth <= 18; ++nWidth) {
        SCOPED_TRACE(testing::Message() << "width " << nWidth);
        const std::int32_t nFirst = 20 - nWidth / 2, nLast = 20 + (nWidth - 1) / 2;
        for (Layout layout : kLayouts) {
            Guarded g(41, 41, layout);
            gfx::DrawWideLine(g.View(), {12, 20}, {30, 20}, nWidth, kInk);  // horizontal through (20, 20)
            gfx::DrawWideLine(g.View(), {35, 0}, {35, 10}, nWidth, kInk);   // vertical, clear of it
            const Picture pic = g.Screen();
            for (std::int32_t i = 0; i < 41; ++i) {
                EXPECT_EQ(pic.At(20, i) == kInk, i >= nFirst && i <= nLast) << "row " << i;
                EXPECT_EQ(pic.At(i, 5) == kInk, i - 15 >= nFirst && i - 15 <= nLast) << "column " << i;
            }
        }
    }
}

// Consecutive segments of a stroke share their joint; the join is round, with no notch on either side.
TEST(DrawWideLine, ConsecutiveSegmentsJoinWithoutGaps) {
    struct Stroke {
        const char* szName;
        Point a, b, c;
    };
    const Stroke kStrokes[] = {
        {"right angle", {4, 3}, {15, 3}, {15, 12}}, {"sharp turn", {2, 3}, {18, 8}, {3, 12}},
        {"reversal", {3, 8}, {17, 8}, {8, 8}},      {"slight bend", {1, 10}, {10, 7}, {20, 5}},
        {"steep zigzag", {6, 1}, {9, 14}, {12, 2}}, {"through a dot", {5, 5}, {5, 5}, {16, 9}},
    };
    for (const Stroke& s : kStrokes) {
        for (std::int32_t nWidth : kWidths) {
            SCOPED_TRACE(s.szName);
            ExpectDrawnAsDefined(22, 15, {{s.a, s.b}, {s.b, s.c}}, nWidth);
        }
    }
}

// The inked pixels of a picture, for the connectivity checks below.
struct Inked {
    std::int32_t nWidth, nHeight;
    std::vector<bool> vSet;
    bool At(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < nWidth && y < nHeight &&
               vSet[static_cast<std::size_t>(y * nWidth + x)];
    }
};

Inked InkOf(const Picture& pic) {
    Inked ink{pic.nWidth, pic.nHeight, {}};
    for (Pixel px : pic.vPixels) ink.vSet.push_back(px == kInk);
    return ink;
}

// The set pixels reachable from (x, y) through the eight neighbours of each.
std::int32_t CountReachable(const Inked& ink, std::int32_t x, std::int32_t y) {
    std::vector<bool> vSeen(ink.vSet.size(), false);
    std::vector<Point> vStack{{x, y}};
    std::int32_t n = 0;
    while (!vStack.empty()) {
        const Point p = vStack.back();
        vStack.pop_back();
        const auto k = static_cast<std::size_t>(p.y * ink.nWidth + p.x);
        if (!ink.At(p.x, p.y) || vSeen[k]) continue;
        vSeen[k] = true;
        ++n;
        for (std::int32_t dy = -1; dy <= 1; ++dy)
            for (std::int32_t dx = -1; dx <= 1; ++dx) vStack.push_back({p.x + dx, p.y + dy});
    }
    return n;
}

// Width 1 gives a line of single pixels: both end pixels, all set pixels connected, and one or two
// pixels (two where the line passes exactly between them) across each step along the main direction.
TEST(DrawWideLine, WidthOneIsAThinConnectedLine) {
    const Segment kThin[] = {
        {{1, 1}, {20, 1}},   {{3, 13}, {3, 0}}, {{0, 0}, {14, 14}}, {{20, 1}, {2, 10}}, {{2, 3}, {19, 10}},
        {{18, 14}, {1, 7}},  {{5, 0}, {9, 14}}, {{12, 14}, {7, 1}}, {{1, 13}, {20, 2}}, {{10, 2}, {11, 12}},
        {{17, 11}, {4, 12}}, {{7, 7}, {8, 8}},  {{9, 5}, {9, 5}},
    };
    for (const Segment& s : kThin) {
        SCOPED_TRACE(testing::Message() << s.p0.x << "," << s.p0.y << " to " << s.p1.x << "," << s.p1.y);
        Guarded g(22, 15, Layout::BottomUp);
        gfx::DrawWideLine(g.View(), s.p0, s.p1, 1, kInk);
        const Inked ink = InkOf(g.Screen());

        ASSERT_TRUE(ink.At(s.p0.x, s.p0.y));
        ASSERT_TRUE(ink.At(s.p1.x, s.p1.y));
        const auto nSet = static_cast<std::int32_t>(std::count(ink.vSet.begin(), ink.vSet.end(), true));
        EXPECT_EQ(CountReachable(ink, s.p0.x, s.p0.y), nSet);

        const bool bShallow = std::abs(s.p1.x - s.p0.x) >= std::abs(s.p1.y - s.p0.y);
        const std::int32_t nSteps = bShallow ? ink.nWidth : ink.nHeight;
        const std::int32_t nAcross = bShallow ? ink.nHeight : ink.nWidth;
        for (std::int32_t i = 0; i < nSteps; ++i) {
            std::int32_t n = 0;
            for (std::int32_t j = 0; j < nAcross; ++j) n += bShallow ? ink.At(i, j) : ink.At(j, i);
            const bool bBetweenEnds =
                bShallow ? (i - s.p0.x) * (i - s.p1.x) <= 0 : (i - s.p0.y) * (i - s.p1.y) <= 0;
            EXPECT_EQ(n > 0, bBetweenEnds) << "step " << i;
            EXPECT_LE(n, 2) << "step " << i;
        }
    }
}

// Segments with ends near the limits of int32: exact where they cross the surface and nothing written
// off it. Drawing walks only the rows that show; a walk over a segment's own rows would take minutes.
TEST(DrawWideLine, HugeCoordinatesDrawOnlyWhatShows) {
    struct HugeCase {
        const char* szName;
        Segment s;
        std::int32_t nShowsFrom;  // the least width at which the segment reaches the surface; 0: none does
    };
    const HugeCase kHuge[] = {
        {"corner to corner", {{kMin, kMin}, {kMax, kMax}}, 1},
        {"horizontal across", {{kMin, 5}, {kMax, 5}}, 1},
        {"vertical across", {{7, kMax}, {7, kMin}}, 1},
        {"slope one half through the origin", {{kMin, -(1 << 30)}, {kMax - 1, (1 << 30) - 1}}, 1},
        {"steep through (3, 0)", {{3 - 700000000, -2100000000}, {3 + 700000000, 2100000000}}, 1},
        {"nearly horizontal", {{kMin, 0}, {kMax, 17}}, 1},
        {"nearly vertical between columns", {{3, kMin}, {4, kMax}}, 1},
        {"anti-diagonal past the corner", {{kMin, kMax}, {kMax, kMin}}, 3},
        {"from far off to the middle", {{kMin, kMin}, {10, 8}}, 1},
        {"vertical far left", {{kMin, kMin}, {kMin, kMax}}, 0},
        {"horizontal far above", {{kMax, kMin}, {kMin, kMin}}, 0},
        {"dot far off", {{kMax, kMax}, {kMax, kMax}}, 0},
        {"far off, pointing at the surface", {{kMin, kMin}, {-100, -100}}, 0},
    };
    for (const HugeCase& c : kHuge) {
        for (std::int32_t nWidth : {1, 2, 8, 18}) {
            SCOPED_TRACE(c.szName);
            Guarded g(22, 15, Layout::BottomUp);
            const bool bShows = c.nShowsFrom != 0 && nWidth >= c.nShowsFrom;
            EXPECT_EQ(CountChanged(g.Screen(), Expected(g.Screen(), {c.s}, nWidth)) > 0, bShows);
            ExpectDrawnAsDefined(22, 15, {c.s}, nWidth);
        }
    }
}

// The widest pens, and pens and segments at the sizes where the arithmetic changes width: discs whose
// edge crosses the surface, a band edge through a pixel centre, lines that cover everything.
TEST(DrawWideLine, HugeWidthsAreExact) {
    constexpr std::int32_t kNarrow = 1 << 24;
    struct WideCase {
        const char* szName;
        Segment s;
        std::int32_t nWidth;
        std::int32_t nCovered;  // pixels of the 22 x 15 surface the definition covers, counted independently
    };
    const WideCase kWide[] = {
        {"disc reaching columns 0 to 9", {{-(1 << 30) + 10, 7}, {-(1 << 30) + 10, 7}}, kMax, 10 * 15},
        {"disc just short of the surface", {{-(1 << 30), 0}, {-(1 << 30), 0}}, kMax, 0},
        {"line over everything", {{kMin, 0}, {kMax, 17}}, kMax, 22 * 15},
        {"far corners", {{kMin, kMin}, {kMax, kMax}}, kMax, 22 * 15},
        // The band's right edge runs exactly through the centre of pixel (3, 0): an integer square root
        // one short would drop it.
        {"band edge through a centre", {{3 - (1 << 30), kMin + 1}, {4 - (1 << 30), kMax}}, kMax, 4 * 15},
        {"disc just below 2^24", {{20 - kNarrow / 2, 7}, {20 - kNarrow / 2, 7}}, kNarrow - 1, 20 * 15},
        // An even width centres the disc on a pixel corner: column 20 lies just outside on every row.
        {"disc of 2^24", {{20 - kNarrow / 2, 7}, {20 - kNarrow / 2, 7}}, kNarrow, 20 * 15},
        {"segment and width just below 2^24",
         {{30 - kNarrow, -kNarrow / 2}, {5, kNarrow / 2 - 1}},
         kNarrow - 1,
         22 * 15},
        // Rows the end discs miss, where only the band counts: its edge runs diagonally across.
        {"band of a pen of 2^22",
         {{-(1 << 22), -(1 << 22) - 2965830}, {1 << 22, (1 << 22) - 2965830}},
         1 << 22,
         78},
        {"long segment just below 2^24", {{30 - kNarrow, 3}, {20, 9}}, 18, 22 * 15},
    };
    for (const WideCase& c : kWide) {
        SCOPED_TRACE(c.szName);
        Guarded g(22, 15, Layout::TopDown);
        ASSERT_EQ(CountChanged(g.Screen(), Expected(g.Screen(), {c.s}, c.nWidth)), c.nCovered);
        ExpectDrawnAsDefined(22, 15, {c.s}, c.nWidth);
    }
}

TEST(DrawWideLine, LeavesAnEmptySurfaceAlone) {
    Pixel px = kGuard;
    gfx::DrawWideLine(Surface::TopDown(&px, 0, 1, 4), {0, 0}, {0, 0}, 18, kInk);
    gfx::DrawWideLine(Surface::BottomUp(&px, 1, 0, 4), {0, 0}, {0, 0}, 18, kInk);
    gfx::DrawWideLine(Surface{}, {0, 0}, {0, 0}, 18, kInk);
    EXPECT_EQ(px, kGuard);
}

// The bounding box of every pixel the definition covers, searched over a generous area around the ends.
EffectRect BoxOfCovered(const Segment& s, std::int32_t nWidth) {
    std::int64_t x0 = kMax, y0 = kMax, x1 = kMin, y1 = kMin;
    for (std::int64_t y = std::min(s.p0.y, s.p1.y) - nWidth; y <= std::max(s.p0.y, s.p1.y) + nWidth; ++y) {
        for (std::int64_t x = std::min(s.p0.x, s.p1.x) - nWidth; x <= std::max(s.p0.x, s.p1.x) + nWidth;
             ++x) {
            if (!Covers(s.p0, s.p1, nWidth, x, y)) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (x1 < x0) return EffectRect{};
    return EffectRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                      static_cast<std::int32_t>(x1 - x0 + 1), static_cast<std::int32_t>(y1 - y0 + 1)};
}

// Since DrawWideLine matches the definition, the box of what the definition covers is the box of what
// it draws: the bounds hold every drawn pixel and each of their edges touches one.
TEST(WideLineBounds, IsTheBoxOfEveryCoveredPixel) {
    for (const SegmentCase& c : kSegments) {
        for (std::int32_t nWidth : {1, 2, 3, 4, 8, 13, 18}) {
            SCOPED_TRACE(testing::Message() << c.szName << ", width " << nWidth);
            const EffectRect box = BoxOfCovered(c.s, nWidth);
            ASSERT_FALSE(box.IsEmpty());
            EXPECT_EQ(gfx::WideLineBounds(c.s.p0, c.s.p1, nWidth), box);
        }
    }
}

TEST(WideLineBounds, IsEmptyWithoutWidth) {
    for (std::int32_t nWidth : {0, -1, kMin}) {
        EXPECT_TRUE(gfx::WideLineBounds({2, 3}, {9, 4}, nWidth).IsEmpty()) << nWidth;
    }
}

// Bounds that an EffectRect cannot hold are cut to the coordinates 0 .. INT32_MAX - 1, where every
// surface lies; bounds it can hold are exact however far off they are.
TEST(WideLineBounds, KeepsEveryPixelASurfaceCanShow) {
    struct BoundsCase {
        const char* szName;
        Segment s;
        std::int32_t nWidth;
        EffectRect expected;
    };
    const BoundsCase kCases[] = {
        {"corner to corner", {{kMin, kMin}, {kMax, kMax}}, 18, {0, 0, kMax, kMax}},
        {"full row", {{0, 4}, {kMax, 4}}, 1, {0, 4, kMax, 1}},
        {"wide dot at the far left", {{kMin + 3, 5}, {kMin + 3, 5}}, 18, {}},
        {"wide dot just inside the far left", {{kMin + 9, 0}, {kMin + 9, 0}}, 18, {kMin, -9, 18, 18}},
        {"wide dot at the far bottom right", {{kMax, kMax}, {kMax, kMax}}, 18, {kMax - 9, kMax - 9, 18, 18}},
        {"widest dot at the origin", {{0, 0}, {0, 0}}, kMax, {-kMax / 2, -kMax / 2, kMax, kMax}},
        {"widest dot one further right", {{1, 0}, {1, 0}}, kMax, {-kMax / 2 + 1, -kMax / 2, kMax, kMax}},
        {"widest line across the range", {{kMin, 0}, {kMax, 0}}, kMax, {0, -kMax / 2, kMax, kMax}},
    };
    for (const BoundsCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(gfx::WideLineBounds(c.s.p0, c.s.p1, c.nWidth), c.expected);
    }
}

}  // namespace
