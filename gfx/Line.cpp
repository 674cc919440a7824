#include "gfx/Line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "gfx/Raster.h"
#include "gfx/WideInt.h"

namespace gfx {

namespace {

// Coordinate differences of int32 values take 33 bits, their products 66 and the band test squares
// those: in general every exact quantity below needs 128 bits. Segments and widths below 2^24 pixels,
// as every pen stroke on a screen is, keep their per-row values below 2^53 and run in 64 bits.
using Wide = std::int64_t;
using UWide = std::uint64_t;
constexpr Wide kNarrowLimit = Wide{1} << 24;

// The largest r with r * r <= n, for n below 2^127. While the root is below 2^53 (n below 2^106), the
// rounded root of the double nearest n lies between the integer roots of the squares either side of n,
// so the estimate is the answer or one above. Beyond, it may be off by a few parts in 2^52 either way;
// an integer Newton step from any positive guess lands on the answer or above it, and from this guess
// at most one above. The first loop takes off the one. Where doubles are computed in wider registers
// (x87 code for 32-bit x86), the root of an exact square above 2^53 need not round back up to the
// integer and may come out one short; the second loop puts it back.
template <typename UInt>
UInt ISqrt(UInt n) {
    if (n == 0) return 0;
    auto r = static_cast<UInt>(std::sqrt(static_cast<double>(n)));
    if constexpr (sizeof(UInt) > 8) {
        if ((n >> 106) != 0) r = (r + n / r) / 2;
    }
    while (r * r > n) --r;
    while (n - r * r > 2 * r) r = r + 1;  // (r + 1)^2 <= n, without forming a square that may overflow
    return r;
}

// Exact row arithmetic in Int, with UInt its unsigned twin.
template <typename Int, typename UInt>
struct RowMath {
    // The columns nFirst .. nLast of one row, both included; empty when nFirst > nLast.
    struct Run {
        Int nFirst;
        Int nLast;
        bool IsEmpty() const { return nFirst > nLast; }
    };

    static constexpr Int kFar = Int{1} << (sizeof(Int) * 8 - 4);  // beyond every value a run can take
    static constexpr Run kAll{-kFar, kFar};
    static constexpr Run kNone{1, 0};

    static Int ISqrtOf(Int n) { return n <= 0 ? 0 : static_cast<Int>(ISqrt(static_cast<UInt>(n))); }

    // Floor and ceiling of n / d for d > 0 (integer division truncates towards zero).
    static Int FloorDiv(Int n, Int d) {
        const Int q = n / d;
        return q - (q * d != n && n < 0);
    }
    static Int CeilDiv(Int n, Int d) {
        const Int q = n / d;
        return q + (q * d != n && n > 0);
    }

    // The integers e with nLow <= a * e <= nHigh.
    static Run Solve(Int a, Int nLow, Int nHigh) {
        if (a == 0) return nLow <= 0 && 0 <= nHigh ? kAll : kNone;
        if (a < 0) {
            a = -a;
            std::swap(nLow, nHigh);
            nLow = -nLow;
            nHigh = -nHigh;
        }
        return Run{CeilDiv(nLow, a), FloorDiv(nHigh, a)};
    }

    // The two runs as one, knowing that together they are one unbroken run (both lie in one convex
    // shape).
    static Run Unite(const Run& a, const Run& b) {
        if (a.IsEmpty()) return b;
        if (b.IsEmpty()) return a;
        return Run{std::min(a.nFirst, b.nFirst), std::max(a.nLast, b.nLast)};
    }
};

// The segment in doubled coordinates, where every pixel centre and every end is a point of the integer
// grid: pixel (x, y) is the point (2x, 2y). An odd width runs the segment between the centres of its end
// pixels; an even width, which has no middle pixel, between their top-left corners, half a pixel up and
// left, so that a straight stroke is nWidth pixels thick either way. A point lies in the shape when it
// lies in the disc of either end or in the band: within nWidth (doubled nWidth / 2) of the segment's line
// and projecting onto the segment. All distances are compared squared, so the comparisons are exact.
template <typename Int, typename UInt>
struct Stroke {
    using M = RowMath<Int, UInt>;
    using Run = typename M::Run;

    Int ax, ay, bx, by;  // the end pixels
    Int s;               // a pixel centre's doubled offset from the corner of its pixel: 1 for even widths
    Int dx, dy;          // b - a: the segment's direction, undoubled
    Int nLength2;        // dx^2 + dy^2
    Int nWidth2;         // nWidth^2
    Int nReach;          // largest |u * dy - v * dx| in the band (below): isqrt(nWidth^2 * nLength2)

    // The one product that outgrows the row values is taken in 128 bits whatever Int is.
    using Big = std::conditional_t<(sizeof(Int) > 8), Int, Int128>;
    using UBig = std::conditional_t<(sizeof(Int) > 8), UInt, UInt128>;

    Stroke(Point p0, Point p1, std::int32_t nWidth)
        : ax(p0.x), ay(p0.y), bx(p1.x), by(p1.y), s(nWidth % 2 == 0 ? 1 : 0), dx(bx - ax), dy(by - ay) {
        nLength2 = dx * dx + dy * dy;
        nWidth2 = Int{nWidth} * nWidth;
        nReach = static_cast<Int>(ISqrt(static_cast<UBig>(Big{nWidth2} * Big{nLength2})));
    }

    // The pixels of row y in the disc of the end (cx, cy): with the doubled offsets u = 2 (x - cx) + s and
    // v = 2 (y - cy) + s, those with u^2 + v^2 <= nWidth^2.
    Run DiscRun(Int cx, Int cy, Int y) const {
        const Int v = 2 * (y - cy) + s;
        const Int nRoom = nWidth2 - v * v;  // u^2 may be up to this
        if (nRoom < 0) return M::kNone;
        const Int q = M::ISqrtOf(nRoom);  // -q <= u <= q
        return Run{cx + M::CeilDiv(-q - s, 2), cx + M::FloorDiv(q - s, 2)};
    }

    // The band on row y, with e = x - ax and the doubled offsets u = 2e + s, v = 2 (y - ay) + s from the
    // first end: |u * dy - v * dx| <= nReach, and 0 <= u * dx + v * dy <= 2 * nLength2 (the doubled
    // segment is twice as long as (dx, dy)).
    Run BandRun(Int y) const {
        if (nLength2 == 0) return M::kNone;
        const Int v = 2 * (y - ay) + s;
        const Int nAcross = v * dx - s * dy;
        const Run across = M::Solve(2 * dy, nAcross - nReach, nAcross + nReach);
        const Int nAlong = v * dy + s * dx;
        const Run along = M::Solve(2 * dx, -nAlong, 2 * nLength2 - nAlong);
        const Run both{std::max(across.nFirst, along.nFirst), std::min(across.nLast, along.nLast)};
        if (both.IsEmpty()) return M::kNone;
        return Run{ax + both.nFirst, ax + both.nLast};
    }

    Run RowRun(Int y) const { return M::Unite(M::Unite(DiscRun(ax, ay, y), DiscRun(bx, by, y)), BandRun(y)); }
};

// Fills the shape's run of every row of rc, a rectangle on dst that holds the rows the shape reaches.
template <typename Int, typename UInt>
void FillStroke(const Surface& dst, const EffectRect& rc, Point p0, Point p1, std::int32_t nWidth, Pixel p) {
    const Stroke<Int, UInt> stroke(p0, p1, nWidth);
    const Int nLeft = rc.left, nRight = Int{rc.left} + rc.width - 1;
    for (std::int32_t y = rc.top; y < rc.top + rc.height; ++y) {
        const auto run = stroke.RowRun(y);
        const Int nFirst = std::max(run.nFirst, nLeft), nLast = std::min(run.nLast, nRight);
        if (nFirst > nLast) continue;
        Pixel* pRow = dst.Row(y);
        std::fill(pRow + static_cast<std::int32_t>(nFirst), pRow + static_cast<std::int32_t>(nLast) + 1, p);
    }
}

// The rows and columns of dst the segment may touch; empty when it draws nothing there. Limiting the
// walk to them first means far-off or huge segments cost nothing beyond the part that shows.
EffectRect StrokeRect(const Surface& dst, Point p0, Point p1, std::int32_t nWidth) {
    if (dst.IsEmpty() || nWidth <= 0) return EffectRect{};
    return ClipRect(WideLineBounds(p0, p1, nWidth), dst.nWidth, dst.nHeight);
}

}  // namespace

void DrawWideLine(const Surface& dst, Point p0, Point p1, std::int32_t nWidth, Pixel p) {
    const EffectRect rc = StrokeRect(dst, p0, p1, nWidth);
    if (rc.IsEmpty()) return;
    const bool bNarrow = std::abs(Wide{p1.x} - p0.x) < kNarrowLimit &&
                         std::abs(Wide{p1.y} - p0.y) < kNarrowLimit && nWidth < kNarrowLimit;
    if (bNarrow) {
        FillStroke<Wide, UWide>(dst, rc, p0, p1, nWidth, p);
    } else {
        FillStroke<Int128, UInt128>(dst, rc, p0, p1, nWidth, p);
    }
}

namespace detail {

// DrawWideLine with every segment, narrow or not, filled in the portable two-word type, so that a test
// on a compiler with a native 128-bit type can hold the two against each other.
void DrawWideLineInWideInt(const Surface& dst, Point p0, Point p1, std::int32_t nWidth, Pixel p) {
    const EffectRect rc = StrokeRect(dst, p0, p1, nWidth);
    if (!rc.IsEmpty()) FillStroke<WideInt, UWideInt>(dst, rc, p0, p1, nWidth, p);
}

}  // namespace detail

EffectRect WideLineBounds(Point p0, Point p1, std::int32_t nWidth) {
    if (nWidth <= 0) return EffectRect{};
    // The extreme pixels are the end pixels moved straight out as far as their discs reach: nWidth / 2
    // up and left, (nWidth - 1) / 2 down and right (the same for odd widths; an even width's disc is
    // centred on the pixel's top-left corner).
    const Wide nBefore = nWidth / 2, nAfter = (nWidth - 1) / 2;
    const Wide nLeft = Wide{std::min(p0.x, p1.x)} - nBefore, nTop = Wide{std::min(p0.y, p1.y)} - nBefore;
    return RectFromWide(nLeft, nTop, Wide{std::max(p0.x, p1.x)} + nAfter + 1 - nLeft,
                        Wide{std::max(p0.y, p1.y)} + nAfter + 1 - nTop);
}

}  // namespace gfx
