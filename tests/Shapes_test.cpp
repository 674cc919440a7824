#include "gfx/Shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gfx/WideInt.h"
#include "tests/GuardedSurface.h"

namespace {

using gfx::Pixel;
using Wide = std::int64_t;

constexpr Pixel kInk = 0x00123456u;

std::string Describe(const EffectRect& rc) {
    // Appended piece by piece: a chain of `+` makes the same text, but optimising GCC 12 then warns of an
    // overlapping copy inside the string that cannot happen.
    std::string text = "{";
    text += std::to_string(rc.left);
    text += ", ";
    text += std::to_string(rc.top);
    text += ", ";
    text += std::to_string(rc.width);
    text += " x ";
    text += std::to_string(rc.height);
    text += '}';
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Reference membership, straight from the definition: the centre of pixel (x, y) lies inside or on the
// ellipse of box when dx^2 h^2 + dy^2 w^2 <= w^2 h^2, dx and dy being its doubled offsets from the
// ellipse centre. Boxes are 64-bit so that grown boxes fit; sides stay below 2^32.

using Big = gfx::UInt128;

struct Box {
    Wide l, t, w, h;
};

Box BoxOf(const EffectRect& rc) { return Box{rc.left, rc.top, rc.width, rc.height}; }

bool InEllipse(const Box& b, Wide x, Wide y) {
    // A pixel outside the box has |dx| > w or |dy| > h and so is outside; inside it every term below
    // stays under 2^128.
    if (b.w <= 0 || b.h <= 0 || x < b.l || y < b.t || x >= b.l + b.w || y >= b.t + b.h) return false;
    const Wide dx = 2 * x + 1 - 2 * b.l - b.w, dy = 2 * y + 1 - 2 * b.t - b.h;
    const Big ax = static_cast<Big>(dx < 0 ? -dx : dx), ay = static_cast<Big>(dy < 0 ? -dy : dy);
    const Big w = static_cast<Big>(b.w), h = static_cast<Big>(b.h);
    const Big a = ax * ax * h * h, c = w * w * h * h;
    return a <= c && ay * ay * w * w <= c - a;
}

// ---------------------------------------------------------------------------------------------------
// FillRect

struct FillRectCase {
    const char* szName;
    EffectRect rc;
    std::int32_t nFilled;  // on a 7 x 5 surface, counted by hand
};

const FillRectCase kFillRectCases[] = {
    {"inside", {1, 1, 3, 2}, 6},
    {"one pixel", {6, 4, 1, 1}, 1},
    {"off the left edge", {-2, 1, 4, 2}, 4},
    {"off the top edge", {2, -3, 2, 5}, 4},
    {"off the right edge", {5, 0, 4, 2}, 4},
    {"off the bottom edge", {0, 3, 3, 9}, 6},
    {"negative origin, over every edge", {-1, -1, 100, 100}, 35},
    {"ends at the left edge", {-3, 0, 3, 5}, 0},
    {"starts at the bottom edge", {0, 5, 7, 2}, 0},
    {"zero width", {2, 2, 0, 2}, 0},
    {"negative height", {2, 4, 2, -3}, 0},
    {"maximum size from the origin", {0, 0, kMax, kMax}, 35},
    {"maximum size from just off", {-3, -2, kMax, kMax}, 35},
    {"minimum origin, maximum size", {kMin, kMin, kMax, kMax}, 0},
    {"maximum origin", {kMax, kMax, kMax, kMax}, 0},
};

TEST(FillRect, FillsTheClippedRectangleWithoutItsRightColumnAndBottomRow) {
    for (const FillRectCase& c : kFillRectCases) {
        for (Layout layout : kLayouts) {
            SCOPED_TRACE(std::string(c.szName) + ", " + NameOf(layout));
            Guarded dst(7, 5, layout, 1);
            Picture expected = dst.Screen();
            for (Wide y = 0; y < 5; ++y)
                for (Wide x = 0; x < 7; ++x)
                    if (x >= c.rc.left && y >= c.rc.top && x < Wide{c.rc.left} + c.rc.width &&
                        y < Wide{c.rc.top} + c.rc.height)
                        expected.At(x, y) = kInk;
            ASSERT_EQ(CountChanged(dst.Screen(), expected), c.nFilled);

            gfx::FillRect(dst.View(), c.rc, kInk);

            EXPECT_TRUE(SamePicture(dst.Screen(), expected));
            EXPECT_EQ(dst.GuardsBroken(), 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// CopyDimmed

struct DimCase {
    std::int32_t nDstWidth, nDstHeight, nSrcWidth, nSrcHeight;
};

const DimCase kDimCases[] = {
    {5, 4, 5, 4}, {5, 5, 5, 5}, {6, 7, 6, 7}, {4, 1, 4, 1},
    {1, 3, 1, 3}, {2, 2, 2, 2}, {6, 5, 4, 3},  // dst larger: only the part src covers changes
    {4, 3, 6, 5},                              // src larger: dst is covered
};

TEST(CopyDimmed, BlacksOutOddColumnsOfOddRowsCountedFromTheBottom) {
    for (const DimCase& c : kDimCases) {
        SCOPED_TRACE(testing::Message()
                     << c.nSrcWidth << "x" << c.nSrcHeight << " to " << c.nDstWidth << "x" << c.nDstHeight);
        std::vector<Picture> results;
        for (Layout dl : kLayouts) {
            for (Layout sl : kLayouts) {
                SCOPED_TRACE(std::string(NameOf(sl)) + " to " + NameOf(dl));
                Guarded dst(c.nDstWidth, c.nDstHeight, dl, 1), src(c.nSrcWidth, c.nSrcHeight, sl, 2);
                const Picture srcPicture = src.Screen();
                Picture expected = dst.Screen();
                std::int32_t nBlack = 0;
                for (std::int32_t y = 0; y < std::min(c.nDstHeight, c.nSrcHeight); ++y) {
                    for (std::int32_t x = 0; x < std::min(c.nDstWidth, c.nSrcWidth); ++x) {
                        const bool bBlack = x % 2 == 1 && (c.nDstHeight - 1 - y) % 2 == 1;
                        expected.At(x, y) = bBlack ? 0 : srcPicture.At(x, y);
                        nBlack += bBlack;
                    }
                }

                gfx::CopyDimmed(dst.View(), src.View());

                const Picture actual = dst.Screen();
                EXPECT_TRUE(SamePicture(actual, expected));
                EXPECT_TRUE(SamePicture(src.Screen(), srcPicture));
                EXPECT_EQ(dst.GuardsBroken(), 0);
                EXPECT_EQ(src.GuardsBroken(), 0);
                const std::int32_t nBlackCount =
                    static_cast<std::int32_t>(std::count(actual.vPixels.begin(), actual.vPixels.end(), 0u));
                EXPECT_EQ(nBlackCount, nBlack);
                EXPECT_NE(actual.At(0, c.nDstHeight - 1), 0u) << "bottom-left pixel";
                results.push_back(actual);
            }
        }
        // Both layouts show one picture; the pattern depends on screen rows only.
        for (const Picture& p : results) EXPECT_EQ(p.vPixels, results.front().vPixels);
    }
}

// The black pixels drawn by hand, screen rows top first: the pattern sits on the bottom row.
TEST(CopyDimmed, BlacksOutTheHandPickedPixels) {
    const std::vector<std::string> kMasks[] = {
        {".#.#", "....", ".#.#", "...."},
        {".#.#.", "....."},
        {".#.#.", ".....", ".#.#.", "....."},
        {".....", ".#.#.", "....."},
    };
    for (const std::vector<std::string>& mask : kMasks) {
        const auto nWidth = static_cast<std::int32_t>(mask[0].size());
        const auto nHeight = static_cast<std::int32_t>(mask.size());
        Guarded dst(nWidth, nHeight, Layout::BottomUp, 1), src(nWidth, nHeight, Layout::TopDown, 2);
        gfx::CopyDimmed(dst.View(), src.View());
        const Picture p = dst.Screen();
        std::vector<std::string> actual(mask.size());
        for (std::int32_t y = 0; y < nHeight; ++y)
            for (std::int32_t x = 0; x < nWidth; ++x)
                actual[static_cast<std::size_t>(y)] += p.At(x, y) == 0 ? '#' : '.';
        EXPECT_EQ(actual, mask);
    }
}

// ---------------------------------------------------------------------------------------------------
// EllipseRowSpan

struct SpanCase {
    EffectRect box;
    std::vector<gfx::RowSpan> rows;  // rows box.top - 1 .. box.top + box.height, worked out by hand
};

std::vector<SpanCase> HandSpans() {
    return {
        {{0, 0, 1, 1}, {{0, 0}, {0, 1}, {0, 0}}},
        {{0, 0, 2, 2}, {{0, 0}, {0, 2}, {0, 2}, {0, 0}}},
        {{0, 0, 3, 3}, {{0, 0}, {0, 3}, {0, 3}, {0, 3}, {0, 0}}},
        {{0, 0, 4, 4}, {{0, 0}, {1, 3}, {0, 4}, {0, 4}, {1, 3}, {0, 0}}},
        {{-3, 10, 4, 4}, {{0, 0}, {-2, 0}, {-3, 1}, {-3, 1}, {-2, 0}, {0, 0}}},
        {{2, -1, 5, 5}, {{0, 0}, {3, 6}, {2, 7}, {2, 7}, {2, 7}, {3, 6}, {0, 0}}},
        {{0, 0, 6, 6}, {{0, 0}, {1, 5}, {0, 6}, {0, 6}, {0, 6}, {0, 6}, {1, 5}, {0, 0}}},
        {{0, 0, 7, 3}, {{0, 0}, {1, 6}, {0, 7}, {1, 6}, {0, 0}}},
        {{-1, 0, 8, 2}, {{0, 0}, {0, 6}, {0, 6}, {0, 0}}},
        {{7, -2, 1, 5}, {{0, 0}, {7, 8}, {7, 8}, {7, 8}, {7, 8}, {7, 8}, {0, 0}}},
        {{0, 0, 2, 100}, {{0, 0}, {0, 0}}},  // the first row of a tall thin box misses the ellipse
        {{5, 5, 0, 4}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {{5, 5, 3, -2}, {{0, 0}}},
    };
}

TEST(EllipseRowSpan, GivesTheHandCountedSpans) {
    for (const SpanCase& c : HandSpans()) {
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const std::int32_t y = c.box.top - 1 + static_cast<std::int32_t>(k);
            const gfx::RowSpan s = gfx::EllipseRowSpan(c.box, y);
            EXPECT_EQ(s.x0, c.rows[k].x0) << Describe(c.box) << " row " << y;
            EXPECT_EQ(s.x1, c.rows[k].x1) << Describe(c.box) << " row " << y;
        }
    }
}

// The span of a small box's row by scanning every column of the box and beyond; the columns inside
// must form one run.
gfx::RowSpan ScannedSpan(const EffectRect& box, std::int32_t y) {
    const Box b = BoxOf(box);
    Wide x0 = 0, x1 = 0;
    for (Wide x = b.l - 2; x < b.l + std::max<Wide>(b.w, 0) + 2; ++x) {
        if (!InEllipse(b, x, y)) continue;
        if (x1 == x0) {
            x0 = x;
        } else {
            EXPECT_EQ(x1, x) << "row " << y << " has a gap before column " << x;
        }
        x1 = x + 1;
    }
    return gfx::RowSpan{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1)};
}

TEST(EllipseRowSpan, MatchesAPixelByPixelScanOfSmallBoxes) {
    const std::int32_t kLefts[] = {-7, 0, 3}, kTops[] = {-5, 0, 2};
    std::int32_t nRowsHit = 0;
    for (std::int32_t w = -1; w <= 13; ++w) {
        for (std::int32_t h = -1; h <= 13; ++h) {
            for (std::int32_t l : kLefts) {
                for (std::int32_t t : kTops) {
                    const EffectRect box{l, t, w, h};
                    for (std::int32_t y = t - 2; y < t + std::max(h, 0) + 2; ++y) {
                        const gfx::RowSpan expected = ScannedSpan(box, y);
                        const gfx::RowSpan s = gfx::EllipseRowSpan(box, y);
                        ASSERT_TRUE(s.x0 == expected.x0 && s.x1 == expected.x1)
                            << Describe(box) << " row " << y << ": [" << s.x0 << ", " << s.x1
                            << "), expected [" << expected.x0 << ", " << expected.x1 << ")";
                        nRowsHit += expected.x1 > expected.x0;
                    }
                }
            }
        }
    }
    EXPECT_GT(nRowsHit, 1000);
}

// For boxes too large to scan, the run is found by bisection on each side of the centre column(s),
// then cut at the last int32 column, past which no surface reaches.
gfx::RowSpan SearchedSpan(const EffectRect& box, std::int32_t y) {
    const Box b = BoxOf(box);
    const Wide xc = b.l + (b.w - 1) / 2;  // a column nearest the centre
    if (!InEllipse(b, xc, y)) return gfx::RowSpan{};
    Wide lo = b.l, hi = xc;  // first column inside: in [lo, hi]
    while (lo < hi) {
        const Wide m = lo + (hi - lo) / 2;
        if (InEllipse(b, m, y))
            hi = m;
        else
            lo = m + 1;
    }
    const Wide x0 = lo;
    lo = xc, hi = b.l + b.w - 1;  // last column inside: in [lo, hi]
    while (lo < hi) {
        const Wide m = lo + (hi - lo + 1) / 2;
        if (InEllipse(b, m, y))
            lo = m;
        else
            hi = m - 1;
    }
    const Wide x1 = std::min<Wide>(lo + 1, kMax);
    if (x1 <= x0) return gfx::RowSpan{};
    return gfx::RowSpan{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1)};
}

// Rows whose edge lies closer to a pixel centre than a square root in doubles can tell: an estimate of
// the edge from the root alone is a column out on each of them, too far or too short.
struct EdgeRow {
    EffectRect box;
    std::int32_t nRow;  // counted from the top of the box
};

const EdgeRow kCloseEdges[] = {
    {{0, 0, 1067171799, 26955433}, 22220514},
    {{-700000000, 5, 1475199323, 886855152}, 840201534},
    {{-3, -900000000, 1340550065, 986400484}, 348791508},
    {{12, 0, 946452744, 463744172}, 215864313},
    {{-1075600856, 0, 1075600856, 291480260}, 41956433},
    {{0, -880468174, 1206022171, 880468174}, 432914561},
    {{-1991324776, 2, 1991324776, 1451613146}, 1317286475},
};

// Rows of boxes with sides between 2^16 and 2^17 whose edge test gives the wrong answer when the
// squared products are taken modulo 2^64.
const EdgeRow kWrappingEdges[] = {
    {{-51000, 0, 102497, 102664}, 50273},
    {{0, -60000, 119828, 123150}, 26617},
    {{7, 7, 90761, 116695}, 51601},
    {{-112961, -91489, 112961, 91489}, 28848},
};

TEST(EllipseRowSpan, MatchesTheDefinitionOnLargeAndExtremeBoxes) {
    std::int32_t nRowsHit = 0;
    const auto check = [&](const EffectRect& box, Wide y) {
        if (y < box.top || y > kMax) return;
        const auto row = static_cast<std::int32_t>(y);
        const gfx::RowSpan expected = SearchedSpan(box, row);
        const gfx::RowSpan s = gfx::EllipseRowSpan(box, row);
        EXPECT_TRUE(s.x0 == expected.x0 && s.x1 == expected.x1)
            << Describe(box) << " row " << row << ": [" << s.x0 << ", " << s.x1 << "), expected ["
            << expected.x0 << ", " << expected.x1 << ")";
        nRowsHit += expected.x1 > expected.x0;
    };
    for (const EdgeRow& e : kCloseEdges) check(e.box, Wide{e.box.top} + e.nRow);
    for (const EdgeRow& e : kWrappingEdges) check(e.box, Wide{e.box.top} + e.nRow);

    std::vector<EffectRect> boxes = {
        {0, 0, 1920, 1080},       {-500, 300, 3001, 2999},
        {kMin, kMin, kMax, kMax}, {kMax - 4, 0, 10, 10},
        {kMax, kMax, kMax, kMax}, {-100, kMin, 201, kMax},
        {0, 0, 1, kMax},          {0, 0, kMax, 1},
        {kMin, 0, kMax, 2},       {kMax - 1000, -20, kMax, 40},
    };
    std::mt19937_64 rng(20240611);
    const auto pick = [&](Wide lo, Wide hi) {
        return static_cast<std::int32_t>(lo +
                                         static_cast<Wide>(rng() % static_cast<std::uint64_t>(hi - lo + 1)));
    };
    for (int n = 0; n < 200; ++n) {
        boxes.push_back(EffectRect{pick(kMin, kMax), pick(kMin, kMax), pick(1, kMax), pick(1, kMax)});
        boxes.push_back(EffectRect{pick(-5000, 5000), pick(-5000, 5000), pick(1, 70000), pick(1, 70000)});
        // Sides from 2^15 to 2^18, either side of where squared products of sides outgrow 64 bits.
        boxes.push_back(
            EffectRect{pick(-300000, 0), pick(-300000, 0), pick(32768, 262144), pick(32768, 262144)});
    }
    for (const EffectRect& box : boxes) {
        const Wide t = box.top, h = box.height;
        for (Wide y : {t, t + 1, t + 2, t + h / 2, t + h - 3, t + h - 2, t + h - 1}) check(box, y);
        for (int k = 0; k < 8; ++k) check(box, t + static_cast<Wide>(rng() % static_cast<std::uint64_t>(h)));
    }
    EXPECT_GT(nRowsHit, 3000);
}

// An ellipse is symmetric about both axes of its box, and transposing the box transposes the pixels.
TEST(EllipseRowSpan, IsSymmetricAboutBothAxesAndUnderTransposition) {
    constexpr std::int32_t l = -3, t = 4;
    for (std::int32_t w = 1; w <= 40; w += 3) {
        for (std::int32_t h = 1; h <= 40; h += 2) {
            const EffectRect box{l, t, w, h}, transposed{t, l, h, w};
            for (std::int32_t y = t; y < t + h; ++y) {
                const gfx::RowSpan s = gfx::EllipseRowSpan(box, y);
                const gfx::RowSpan mirrored = gfx::EllipseRowSpan(box, 2 * t + h - 1 - y);
                ASSERT_EQ(s.x0, mirrored.x0) << Describe(box) << " row " << y;
                ASSERT_EQ(s.x1, mirrored.x1) << Describe(box) << " row " << y;
                if (s.x1 > s.x0) {
                    ASSERT_EQ(s.x0 - l, l + w - s.x1) << Describe(box) << " row " << y;
                }
                for (std::int32_t x = l; x < l + w; ++x) {
                    const gfx::RowSpan column = gfx::EllipseRowSpan(transposed, x);
                    const bool bRow = x >= s.x0 && x < s.x1, bColumn = y >= column.x0 && y < column.x1;
                    ASSERT_EQ(bRow, bColumn) << Describe(box) << " pixel " << x << ", " << y;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// FillEllipse and FrameEllipse

// Pictures drawn by hand: '#' for ink, '.' for the pixel left as it was.
struct HandPicture {
    const char* szName;
    EffectRect box;
    std::int32_t nWidth;  // rim width; 0 fills
    std::vector<std::string> mask;
};

const HandPicture kHandPictures[] = {
    {"5 x 5 filled", {1, 0, 5, 5}, 0, {"..###..", ".#####.", ".#####.", ".#####.", "..###.."}},
    {"7 x 3 filled", {0, 0, 7, 3}, 0, {".#####.", "#######", ".#####."}},
    {"8 x 2 filled, off the left edge", {-1, 1, 8, 2}, 0, {".......", "######.", "######.", "......."}},
    {"rim 1 of 5 x 5", {0, 0, 5, 5}, 1, {".###.", "#...#", "#...#", "#...#", ".###."}},
    {"rim 2 of 4 x 4", {1, 1, 4, 4}, 2, {".####.", "######", "##..##", "##..##", "######", ".####."}},
    {"rim 3 of 5 x 5",
     {1, 1, 5, 5},
     3,
     {"..###..", ".#####.", "#######", "###.###", "#######", ".#####.", "..###.."}},
};

TEST(FillAndFrameEllipse, DrawTheHandDrawnPictures) {
    for (const HandPicture& c : kHandPictures) {
        for (Layout layout : kLayouts) {
            SCOPED_TRACE(std::string(c.szName) + ", " + NameOf(layout));
            const auto nHeight = static_cast<std::int32_t>(c.mask.size());
            const auto nWidth = static_cast<std::int32_t>(c.mask[0].size());
            Guarded dst(nWidth, nHeight, layout, 1);
            Picture expected = dst.Screen();
            for (std::int32_t y = 0; y < nHeight; ++y)
                for (std::int32_t x = 0; x < nWidth; ++x)
                    if (c.mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                        expected.At(x, y) = kInk;

            if (c.nWidth == 0)
                gfx::FillEllipse(dst.View(), c.box, kInk);
            else
                gfx::FrameEllipse(dst.View(), c.box, c.nWidth, kInk);

            EXPECT_TRUE(SamePicture(dst.Screen(), expected));
            EXPECT_EQ(dst.GuardsBroken(), 0);
        }
    }
}

const EffectRect kDrawBoxes[] = {
    {1, 1, 7, 5},                                       // inside
    {0, 0, 9, 7},                                       // the whole surface
    {3, 2, 1, 1},                                       // one pixel
    {4, 3, 2, 2},                                       // two by two
    {-4, 1, 8, 5},                                      // off the left edge
    {2, -3, 6, 6},                                      // off the top edge
    {5, 1, 8, 4},                                       // off the right edge
    {1, 4, 5, 9},                                       // off the bottom edge
    {-6, -5, 20, 17},                                   // over every edge, the rim crossing the surface
    {-30, -30, 70, 70},                                 // the surface well inside
    {-200, 3, 400, 3},                                  // flat and wide
    {2, -1000000000, 3, 2000000000},                    // tall and narrow
    {3, -1000000000, 2000000000, 2000000000},           // a huge disc's left edge
    {-1999999990, -999999997, 2000000000, 2000000000},  // a huge disc's right edge
    {kMin, kMin, kMax, kMax},
    {-5, -5, kMax, kMax},
    {kMax, kMax, kMax, kMax},
    {3, 2, 0, 3},
    {3, 2, -4, -4},
    {-1, -1, 2, 2},  // only its bottom-right quarter on the surface
    {9, 0, 4, 4},    // just off the right edge
};

TEST(FillEllipse, MatchesTheDefinitionAndWritesNothingOffTheSurface) {
    std::int32_t nDrawn = 0;
    for (const EffectRect& box : kDrawBoxes) {
        for (Layout layout : kLayouts) {
            SCOPED_TRACE(Describe(box) + ", " + NameOf(layout));
            Guarded dst(9, 7, layout, 1);
            Picture expected = dst.Screen();
            for (Wide y = 0; y < 7; ++y)
                for (Wide x = 0; x < 9; ++x)
                    if (InEllipse(BoxOf(box), x, y)) expected.At(x, y) = kInk;

            nDrawn += CountChanged(dst.Screen(), expected) > 0;

            gfx::FillEllipse(dst.View(), box, kInk);

            EXPECT_TRUE(SamePicture(dst.Screen(), expected));
            EXPECT_EQ(dst.GuardsBroken(), 0);
        }
    }
    EXPECT_GT(nDrawn, 25);
}

TEST(FrameEllipse, InksTheRingBetweenTheGrownAndTheShrunkEllipse) {
    const std::int32_t kWidths[] = {-3, 0, 1, 2, 3, 4, 7, kMax};
    std::int32_t nDrawn = 0;
    for (const EffectRect& box : kDrawBoxes) {
        for (std::int32_t nWidth : kWidths) {
            for (Layout layout : kLayouts) {
                SCOPED_TRACE(Describe(box) + " width " + std::to_string(nWidth) + ", " + NameOf(layout));
                Guarded dst(9, 8, layout, 1);
                Picture expected = dst.Screen();
                if (nWidth > 0) {
                    const Wide g = nWidth / 2, s = nWidth - g;
                    const Box b = BoxOf(box);
                    const Box outer{b.l - g, b.t - g, b.w + 2 * g, b.h + 2 * g};
                    const Box inner{b.l + s, b.t + s, b.w - 2 * s, b.h - 2 * s};
                    for (Wide y = 0; y < 8; ++y)
                        for (Wide x = 0; x < 9; ++x)
                            if (InEllipse(outer, x, y) && !InEllipse(inner, x, y)) expected.At(x, y) = kInk;
                }
                nDrawn += CountChanged(dst.Screen(), expected) > 0;

                gfx::FrameEllipse(dst.View(), box, nWidth, kInk);

                EXPECT_TRUE(SamePicture(dst.Screen(), expected));
                EXPECT_EQ(dst.GuardsBroken(), 0);
            }
        }
    }
    EXPECT_GT(nDrawn, 150);
}

// ---------------------------------------------------------------------------------------------------
// StretchRectInEllipse

// What the clipped stretch must leave in dst: StretchRect's mapping, only inside the ellipse of clipBox.
Picture ExpectedStretchInEllipse(Picture dst, const EffectRect& d, const Picture& src, const EffectRect& s,
                                 const EffectRect& clipBox) {
    if (d.IsEmpty() || s.IsEmpty()) return dst;
    for (Wide y = 0; y < dst.nHeight; ++y) {
        for (Wide x = 0; x < dst.nWidth; ++x) {
            const Wide i = x - d.left, j = y - d.top;
            if (i < 0 || j < 0 || i >= d.width || j >= d.height || !InEllipse(BoxOf(clipBox), x, y)) continue;
            const Wide sx = s.left + i * s.width / d.width, sy = s.top + j * s.height / d.height;
            if (src.Has(sx, sy)) dst.At(x, y) = src.At(sx, sy);
        }
    }
    return dst;
}

struct LensCase {
    const char* szName;
    std::int32_t nDstWidth, nDstHeight, nSrcWidth, nSrcHeight;
    EffectRect dstRect, srcRect, clipBox;
    bool bWrites;  // whether any pixel is to change
};

const LensCase kLensCases[] = {
    {"2x lens", 12, 11, 9, 8, {1, 1, 10, 10}, {2, 2, 5, 5}, {2, 2, 8, 8}, true},
    {"box is the destination", 11, 11, 9, 8, {0, 1, 11, 9}, {1, 0, 7, 7}, {0, 1, 11, 9}, true},
    {"3 to 7, odd box", 10, 9, 9, 8, {1, 1, 7, 7}, {3, 3, 3, 3}, {1, 1, 7, 7}, true},
    {"shrinking", 8, 8, 12, 12, {0, 0, 8, 8}, {0, 0, 12, 12}, {1, 0, 7, 8}, true},
    {"src off left and top", 11, 10, 8, 8, {1, 1, 9, 9}, {-3, -2, 5, 5}, {1, 1, 9, 9}, true},
    {"src off right and bottom", 11, 10, 8, 8, {0, 0, 10, 10}, {5, 6, 5, 5}, {0, 0, 10, 10}, true},
    {"src wholly off", 9, 9, 8, 8, {0, 0, 8, 8}, {8, 0, 4, 4}, {0, 0, 8, 8}, false},
    {"dst off left and top", 9, 8, 8, 8, {-4, -3, 10, 10}, {0, 0, 5, 5}, {-3, -2, 8, 8}, true},
    {"dst off right and bottom", 9, 8, 8, 8, {4, 3, 10, 10}, {0, 0, 5, 5}, {4, 3, 10, 10}, true},
    {"box larger than dst rect", 10, 10, 8, 8, {2, 2, 5, 5}, {0, 0, 5, 5}, {-1, -1, 12, 12}, true},
    {"box partly over dst rect", 10, 10, 8, 8, {0, 0, 8, 8}, {0, 0, 4, 4}, {4, 3, 8, 8}, true},
    {"box beside dst rect", 10, 10, 8, 8, {0, 0, 4, 4}, {0, 0, 4, 4}, {5, 0, 4, 4}, false},
    {"one-pixel box", 9, 8, 8, 8, {0, 0, 8, 8}, {0, 0, 4, 4}, {3, 5, 1, 1}, true},
    {"empty box", 9, 8, 8, 8, {0, 0, 8, 8}, {0, 0, 4, 4}, {3, 3, 0, 5}, false},
    {"negative src size", 9, 8, 8, 8, {0, 0, 8, 8}, {4, 4, -4, -4}, {0, 0, 8, 8}, false},
    {"maximum rects from just off",
     7,
     6,
     6,
     5,
     {-5, -5, kMax, kMax},
     {-5, -5, kMax, kMax},
     {-5, -5, 20, 20},
     true},
    {"maximum box from just off", 7, 6, 6, 5, {0, 0, 7, 6}, {0, 0, 7, 6}, {-5, -5, kMax, kMax}, false},
    {"maximum box", 7, 6, 6, 5, {0, 0, 7, 6}, {0, 0, 3, 3}, {kMin, kMin, kMax, kMax}, false},
    {"huge box round the surface", 7, 6, 6, 5, {0, 0, 7, 6}, {0, 0, 3, 3}, {-1000, -1000, 2007, 2006}, true},
    {"maximum src onto a small rect", 7, 6, 6, 5, {0, 0, 5, 5}, {0, 0, kMax, kMax}, {-1, -1, 3, 3}, true},
    {"minimum dst origin", 7, 6, 6, 5, {kMin, kMin, kMax, kMax}, {0, 0, 3, 3}, {0, 0, 7, 6}, false},
    {"minimum src origin", 7, 6, 6, 5, {0, 0, 5, 5}, {kMin, kMin, kMax, kMax}, {0, 0, 5, 5}, false},
};

TEST(StretchRectInEllipse, MatchesTheStretchLimitedToTheEllipse) {
    for (const LensCase& c : kLensCases) {
        for (Layout dl : kLayouts) {
            for (Layout sl : kLayouts) {
                SCOPED_TRACE(std::string(c.szName) + ", " + NameOf(sl) + " to " + NameOf(dl));
                Guarded dst(c.nDstWidth, c.nDstHeight, dl, 1), src(c.nSrcWidth, c.nSrcHeight, sl, 2);
                const Picture dstBefore = dst.Screen(), srcBefore = src.Screen();
                const Picture expected =
                    ExpectedStretchInEllipse(dstBefore, c.dstRect, srcBefore, c.srcRect, c.clipBox);
                ASSERT_EQ(CountChanged(dstBefore, expected) > 0, c.bWrites);

                gfx::StretchRectInEllipse(dst.View(), c.dstRect, src.View(), c.srcRect, c.clipBox);

                EXPECT_TRUE(SamePicture(dst.Screen(), expected));
                EXPECT_TRUE(SamePicture(src.Screen(), srcBefore));
                EXPECT_EQ(dst.GuardsBroken(), 0);
                EXPECT_EQ(src.GuardsBroken(), 0);
            }
        }
    }
}

// The lens as the overlay draws it: a white disc, a two-pixel black rim, the enlarged backdrop on top.
// What shows of the rim is the ring between the ellipse of B grown by one and the ellipse of B. Where
// the backdrop has no source pixel, the disc shows: white, but black on the rim's inner half.
TEST(StretchRectInEllipse, DrawsTheLensOverItsDiscAndRim) {
    constexpr Pixel kWhite = 0x00FFFFFFu;
    const EffectRect lens{1, 0, 10, 10}, box{2, 1, 8, 8}, grown{1, 0, 10, 10}, shrunk{3, 2, 6, 6};
    const EffectRect kSources[] = {{2, 2, 5, 5}, {-2, 3, 5, 5}};
    for (const EffectRect& source : kSources) {
        SCOPED_TRACE(Describe(source));
        Guarded canvas(12, 11, Layout::BottomUp, 1), backdrop(12, 11, Layout::BottomUp, 2);
        const Picture canvasBefore = canvas.Screen(), back = backdrop.Screen();
        Picture expected = canvasBefore;
        std::int32_t nRim = 0, nWhite = 0;
        for (Wide y = 0; y < 11; ++y) {
            for (Wide x = 0; x < 12; ++x) {
                const Wide sx = source.left + (x - lens.left) / 2, sy = source.top + (y - lens.top) / 2;
                if (InEllipse(BoxOf(box), x, y)) {
                    const bool bDisc = InEllipse(BoxOf(shrunk), x, y);
                    expected.At(x, y) = back.Has(sx, sy) ? back.At(sx, sy) : bDisc ? kWhite : 0;
                    nWhite += !back.Has(sx, sy) && bDisc;
                } else if (InEllipse(BoxOf(grown), x, y)) {
                    expected.At(x, y) = 0;
                    ++nRim;
                }
            }
        }
        ASSERT_GT(nRim, 0);

        gfx::FillEllipse(canvas.View(), box, kWhite);
        gfx::FrameEllipse(canvas.View(), box, 2, 0);
        gfx::StretchRectInEllipse(canvas.View(), lens, backdrop.View(), source, box);

        EXPECT_TRUE(SamePicture(canvas.Screen(), expected));
        EXPECT_EQ(nWhite > 0, source.left < 0);
        EXPECT_EQ(canvas.GuardsBroken(), 0);
    }
}

}  // namespace
