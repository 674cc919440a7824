#include "gfx/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gfx/Raster.h"

namespace gfx {

namespace {

// Box edges and ellipse terms are worked out in 64 bits: a box grown around int32 extremes, or the
// doubled offsets below, would wrap in 32.
using Wide = std::int64_t;

struct WideBox {
    Wide l = 0, t = 0, w = 0, h = 0;
};

struct WideSpan {
    Wide x0 = 0, x1 = 0;
};

WideBox Widen(const EffectRect& rc) { return WideBox{rc.left, rc.top, rc.width, rc.height}; }

// The full 128-bit product of two 64-bit words, as high and low words. The membership test squares
// products of box sides, which outgrow 64 bits from sides of 2^16 pixels on.
struct Product {
    std::uint64_t hi = 0, lo = 0;
};

Product Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t kLow = 0xFFFFFFFFu;
    const std::uint64_t ll = (a & kLow) * (b & kLow), lh = (a & kLow) * (b >> 32);
    const std::uint64_t hl = (a >> 32) * (b & kLow), hh = (a >> 32) * (b >> 32);
    const std::uint64_t mid = (ll >> 32) + (lh & kLow) + (hl & kLow);
    return Product{hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & kLow)};
}

bool NotAbove(const Product& a, const Product& b) { return a.hi < b.hi || (a.hi == b.hi && a.lo <= b.lo); }

constexpr std::uint64_t kSmallSide = std::uint64_t{1} << 16;

// The columns of row y in the ellipse of box. With dx = 2x + 1 - 2l - w and dy = 2y + 1 - 2t - h (the
// pixel centre's offset from the ellipse centre, doubled), a pixel belongs when
// dx^2 h^2 + dy^2 w^2 <= w^2 h^2, that is when (|dx| h)^2 <= w^2 (h^2 - dy^2). Within the box every
// factor stays below 2^64 for sides below 2^32, which covers a 32-bit box grown by half a 32-bit width.
WideSpan EllipseSpan(const WideBox& box, Wide y) {
    if (box.w <= 0 || box.h <= 0 || y < box.t || y >= box.t + box.h) return WideSpan{};
    const auto w = static_cast<std::uint64_t>(box.w), h = static_cast<std::uint64_t>(box.h);
    const Wide dy = 2 * (y - box.t) + 1 - box.h;  // |dy| < h on every row of the box
    const auto ady = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    const std::uint64_t r = (h - ady) * (h + ady);
    // Sides below 2^16 keep both products below 2^64, so one 64-bit word holds them; larger boxes
    // compare the full 128-bit products.
    const bool bSmall = w < kSmallSide && h < kSmallSide;
    const std::uint64_t limit64 = bSmall ? w * w * r : 0;
    const Product limit = bSmall ? Product{} : Multiply(w * w, r);

    // Column xMid + k (k >= 0) lies right of the centre, at |dx| = 2k + nOdd; the left half mirrors it.
    const Wide xMid = box.l + box.w / 2;
    const Wide nOdd = 1 - (box.w & 1);
    const Wide kLast = (box.w - 1) / 2;  // the box's right column
    const auto inside = [&](Wide k) {
        const std::uint64_t a = static_cast<std::uint64_t>(2 * k + nOdd) * h;
        return bSmall ? a * a <= limit64 : NotAbove(Multiply(a, a), limit);
    };

    // The square root gives the edge to within a column or so; the exact test settles it.
    const double e = static_cast<double>(w) * std::sqrt(static_cast<double>(r)) / static_cast<double>(h);
    Wide k = std::clamp<Wide>(static_cast<Wide>(std::floor((e - static_cast<double>(nOdd)) / 2)), -1, kLast);
    while (k >= 0 && !inside(k)) --k;
    while (k < kLast && inside(k + 1)) ++k;
    if (k < 0) return WideSpan{};
    return WideSpan{2 * box.l + box.w - 1 - (xMid + k), xMid + k + 1};
}

// Sets n pixels from pOut on. Four at a time: the compiler turns each copy into one 16-byte store,
// several times faster than the pixel-by-pixel loop std::fill becomes at -O2.
void FillPixels(Pixel* pOut, Wide n, Pixel p) {
    const Pixel quad[4] = {p, p, p, p};
    for (; n >= 4; n -= 4, pOut += 4) std::memcpy(pOut, quad, sizeof quad);
    for (; n > 0; --n) *pOut++ = p;
}

// Fills columns [x0, x1) of row y, clipped to dst; y must lie on dst.
void FillSpan(const Surface& dst, std::int32_t y, Wide x0, Wide x1, Pixel p) {
    x0 = std::max<Wide>(x0, 0);
    x1 = std::min<Wide>(x1, dst.nWidth);
    if (x1 > x0) FillPixels(dst.Row(y) + x0, x1 - x0, p);
}

// The rows [y0, y1) of box that lie on dst; empty when y1 <= y0.
void RowsOnSurface(const Surface& dst, const WideBox& box, Wide& y0, Wide& y1) {
    y0 = std::max<Wide>(box.t, 0);
    y1 = std::min<Wide>(box.t + std::max<Wide>(box.h, 0), dst.nHeight);
}

// Source offset of destination offset i when nSrc pixels are spread over nDst: floor(i * nSrc / nDst),
// as StretchRect maps them. Every operand is below 2^31, so the product stays below 2^62.
Wide SourceOffset(Wide i, Wide nSrc, Wide nDst) { return i * nSrc / nDst; }

}  // namespace

void FillRect(const Surface& dst, const EffectRect& rc, Pixel p) {
    if (dst.IsEmpty()) return;
    const EffectRect r = ClipRect(rc, dst.nWidth, dst.nHeight);
    if (r.IsEmpty()) return;
    for (std::int32_t y = r.top; y < r.top + r.height; ++y) FillPixels(dst.Row(y) + r.left, r.width, p);
}

void CopyDimmed(const Surface& dst, const Surface& src) {
    CopyDimmedRect(dst, src, EffectRect{0, 0, dst.nWidth, dst.nHeight});
}

void CopyDimmedRect(const Surface& dst, const Surface& src, const EffectRect& rc) {
    if (dst.IsEmpty() || src.IsEmpty()) return;
    const EffectRect r =
        ClipRect(ClipRect(rc, dst.nWidth, dst.nHeight), std::min(dst.nWidth, src.nWidth), src.nHeight);
    if (r.IsEmpty()) return;
    const auto nRowBytes = static_cast<std::size_t>(r.width) * sizeof(Pixel);
    // Rows are counted from the bottom of the destination, so the pattern does not depend on whether
    // the surface is stored top-down or bottom-up. One pass: a dimmed row is written as it is copied.
    const std::int32_t nDimRowParity = dst.nHeight % 2;  // rows y with (nHeight - 1 - y) odd
    const std::int32_t xFirstOdd = r.left | 1;
    for (std::int32_t y = r.top; y < r.top + r.height; ++y) {
        Pixel* pDst = dst.Row(y);
        const Pixel* pSrc = src.Row(y);
        if (y % 2 != nDimRowParity) {
            std::memcpy(pDst + r.left, pSrc + r.left, nRowBytes);
            continue;
        }
        std::int32_t x = r.left;
        const std::int32_t xEnd = r.left + r.width;
        if (x == xFirstOdd) pDst[x++] = 0;
        for (; x + 1 < xEnd; x += 2) {
            pDst[x] = pSrc[x];
            pDst[x + 1] = 0;
        }
        if (x < xEnd) pDst[x] = pSrc[x];
    }
}

RowSpan EllipseRowSpan(const EffectRect& box, std::int32_t y) {
    const WideSpan s = EllipseSpan(Widen(box), y);
    // A box may reach past the last int32 column; no surface has a pixel there, so the span stops short.
    const Wide x1 = std::min<Wide>(s.x1, std::numeric_limits<std::int32_t>::max());
    if (x1 <= s.x0) return RowSpan{};
    return RowSpan{static_cast<std::int32_t>(s.x0), static_cast<std::int32_t>(x1)};
}

void FillEllipse(const Surface& dst, const EffectRect& box, Pixel p) {
    if (dst.IsEmpty()) return;
    const WideBox b = Widen(box);
    Wide y0 = 0, y1 = 0;
    RowsOnSurface(dst, b, y0, y1);
    for (Wide y = y0; y < y1; ++y) {
        const WideSpan s = EllipseSpan(b, y);
        FillSpan(dst, static_cast<std::int32_t>(y), s.x0, s.x1, p);
    }
}

void FrameEllipse(const Surface& dst, const EffectRect& box, std::int32_t nWidth, Pixel p) {
    if (dst.IsEmpty() || nWidth <= 0) return;
    const Wide g = nWidth / 2, s = nWidth - g;
    const WideBox outer{Wide{box.left} - g, Wide{box.top} - g, Wide{box.width} + 2 * g,
                        Wide{box.height} + 2 * g};
    const WideBox inner{Wide{box.left} + s, Wide{box.top} + s, Wide{box.width} - 2 * s,
                        Wide{box.height} - 2 * s};
    Wide y0 = 0, y1 = 0;
    RowsOnSurface(dst, outer, y0, y1);
    for (Wide y = y0; y < y1; ++y) {
        const WideSpan a = EllipseSpan(outer, y);
        WideSpan hole = EllipseSpan(inner, y);
        if (hole.x1 <= hole.x0) hole = WideSpan{a.x1, a.x1};
        FillSpan(dst, static_cast<std::int32_t>(y), a.x0, std::min(hole.x0, a.x1), p);
        FillSpan(dst, static_cast<std::int32_t>(y), std::max(hole.x1, a.x0), a.x1, p);
    }
}

void StretchRectInEllipse(const Surface& dst, const EffectRect& dstRect, const Surface& src,
                          const EffectRect& srcRect, const EffectRect& clipBox) {
    if (dst.IsEmpty() || src.IsEmpty() || dstRect.IsEmpty() || srcRect.IsEmpty() || clipBox.IsEmpty()) return;
    const Wide dw = dstRect.width, dh = dstRect.height;
    const Wide sw = srcRect.width, sh = srcRect.height;

    // Only the columns and rows in dstRect, on dst and in the box can be written.
    const Wide x0 = std::max<Wide>({dstRect.left, 0, clipBox.left});
    const Wide x1 = std::min<Wide>({dstRect.left + dw, dst.nWidth, Wide{clipBox.left} + clipBox.width});
    const Wide y0 = std::max<Wide>({dstRect.top, 0, clipBox.top});
    const Wide y1 = std::min<Wide>({dstRect.top + dh, dst.nHeight, Wide{clipBox.top} + clipBox.height});
    if (x1 <= x0 || y1 <= y0) return;

    // The source column of every such destination column, worked out once for all rows. Source columns
    // never fall as destination columns grow, so those on src form one unbroken run from xFirst.
    // Kept from call to call, so an update allocates nothing once the table has reached the screen's width.
    static thread_local std::vector<std::int32_t> vColumns;
    vColumns.clear();
    vColumns.reserve(static_cast<std::size_t>(x1 - x0));
    Wide xFirst = x1;
    for (Wide x = x0; x < x1; ++x) {
        const Wide nSrcX = srcRect.left + SourceOffset(x - dstRect.left, sw, dw);
        if (nSrcX < 0) continue;
        if (nSrcX >= src.nWidth) break;
        if (vColumns.empty()) xFirst = x;
        vColumns.push_back(static_cast<std::int32_t>(nSrcX));
    }
    if (vColumns.empty()) return;
    const Wide xEnd = xFirst + static_cast<Wide>(vColumns.size());

    const WideBox box = Widen(clipBox);
    for (Wide y = y0; y < y1; ++y) {
        const Wide nSrcY = srcRect.top + SourceOffset(y - dstRect.top, sh, dh);
        if (nSrcY < 0) continue;
        if (nSrcY >= src.nHeight) break;
        const WideSpan span = EllipseSpan(box, y);
        const Wide a = std::max(span.x0, xFirst), b = std::min(span.x1, xEnd);
        if (b <= a) continue;
        const Pixel* pSrc = src.Row(static_cast<std::int32_t>(nSrcY));
        const std::int32_t* pColumn = vColumns.data() + (a - xFirst);
        Pixel* pDst = dst.Row(static_cast<std::int32_t>(y)) + a;
        for (Pixel* pEnd = pDst + (b - a); pDst != pEnd; ++pDst, ++pColumn) *pDst = pSrc[*pColumn];
    }
}

}  // namespace gfx
