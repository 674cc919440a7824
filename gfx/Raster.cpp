#include "gfx/Raster.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace gfx {

namespace {

// Rectangle edges are summed in 64 bits: left + width of two int32 values cannot overflow there.
using Wide = std::int64_t;

// The half-open span [nBegin, nEnd) of block offsets that stay on a surface of nSize pixels when the
// block starts at nOrigin; the span is narrowed in place.
void KeepOnSurface(Wide& nBegin, Wide& nEnd, Wide nOrigin, Wide nSize) {
    nBegin = std::max(nBegin, -nOrigin);
    nEnd = std::min(nEnd, nSize - nOrigin);
}

// Source offset of destination offset i when nSrc pixels are spread over nDst: floor(i * nSrc / nDst).
// Every operand is below 2^31, so the product stays below 2^62.
Wide SourceOffset(Wide i, Wide nSrc, Wide nDst) { return i * nSrc / nDst; }

constexpr Wide kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr Wide kInt32Max = std::numeric_limits<std::int32_t>::max();

bool FitsInt32(Wide v) { return v >= kInt32Min && v <= kInt32Max; }

// One axis of RectFromWide: [nStart, nStart + nSize) as a 32-bit start and size; false when nothing of it
// is left.
bool FitAxis(Wide nStart, Wide nSize, std::int32_t& nOutStart, std::int32_t& nOutSize) {
    if (!FitsInt32(nStart) || !FitsInt32(nSize)) {
        const Wide nEnd = std::min(nStart + nSize, kInt32Max);
        nStart = std::max<Wide>(nStart, 0);
        if (nEnd <= nStart) return false;
        nSize = nEnd - nStart;
    }
    nOutStart = static_cast<std::int32_t>(nStart);
    nOutSize = static_cast<std::int32_t>(nSize);
    return true;
}

template <int Z>
void RepeatEach(Pixel* pDst, const Pixel* pSrc, std::int32_t nCount) {
    for (std::int32_t i = 0; i < nCount; ++i, pDst += Z) {
        const Pixel v = pSrc[i];
        for (int r = 0; r < Z; ++r) pDst[r] = v;
    }
}

// Writes every one of nCount source pixels nFactor (2 to 4) times.
void RepeatPixels(Pixel* pDst, const Pixel* pSrc, std::int32_t nCount, std::int32_t nFactor) {
    switch (nFactor) {
        case 2:
            RepeatEach<2>(pDst, pSrc, nCount);
            break;
        case 3:
            RepeatEach<3>(pDst, pSrc, nCount);
            break;
        default:
            RepeatEach<4>(pDst, pSrc, nCount);
            break;
    }
}

}  // namespace

EffectRect ClipRect(const EffectRect& rc, std::int32_t nWidth, std::int32_t nHeight) {
    const Wide nLeft = std::max<Wide>(rc.left, 0);
    const Wide nTop = std::max<Wide>(rc.top, 0);
    const Wide nRight = std::min<Wide>(Wide{rc.left} + rc.width, nWidth);
    const Wide nBottom = std::min<Wide>(Wide{rc.top} + rc.height, nHeight);
    if (nRight <= nLeft || nBottom <= nTop) return EffectRect{};
    // Each value now lies within 0 .. the surface size, so it fits back into 32 bits.
    return EffectRect{static_cast<std::int32_t>(nLeft), static_cast<std::int32_t>(nTop),
                      static_cast<std::int32_t>(nRight - nLeft), static_cast<std::int32_t>(nBottom - nTop)};
}

EffectRect RectFromWide(std::int64_t nLeft, std::int64_t nTop, std::int64_t nWidth, std::int64_t nHeight) {
    EffectRect rc;
    if (!FitAxis(nLeft, nWidth, rc.left, rc.width) || !FitAxis(nTop, nHeight, rc.top, rc.height)) {
        return EffectRect{};
    }
    return rc;
}

void BlitRect(const Surface& dst, std::int32_t dx, std::int32_t dy, const Surface& src, std::int32_t sx,
              std::int32_t sy, std::int32_t nWidth, std::int32_t nHeight) {
    if (dst.IsEmpty() || src.IsEmpty() || nWidth <= 0 || nHeight <= 0) return;

    // Offsets into the block that land on both surfaces.
    Wide x0 = 0, x1 = nWidth, y0 = 0, y1 = nHeight;
    KeepOnSurface(x0, x1, dx, dst.nWidth);
    KeepOnSurface(x0, x1, sx, src.nWidth);
    KeepOnSurface(y0, y1, dy, dst.nHeight);
    KeepOnSurface(y0, y1, sy, src.nHeight);
    if (x1 <= x0 || y1 <= y0) return;

    const auto nDstX = static_cast<std::int32_t>(dx + x0);
    const auto nSrcX = static_cast<std::int32_t>(sx + x0);
    const auto nDstY = static_cast<std::int32_t>(dy + y0);
    const auto nSrcY = static_cast<std::int32_t>(sy + y0);
    const auto nRows = static_cast<std::int32_t>(y1 - y0);
    const std::size_t nRowBytes = static_cast<std::size_t>(x1 - x0) * sizeof(Pixel);

    std::uint8_t* pDst = reinterpret_cast<std::uint8_t*>(dst.Row(nDstY) + nDstX);
    const std::uint8_t* pSrc = reinterpret_cast<const std::uint8_t*>(src.Row(nSrcY) + nSrcX);
    std::ptrdiff_t nDstStep = dst.nStride;
    std::ptrdiff_t nSrcStep = src.nStride;

    // Within one view, a block moved to higher addresses is copied from its highest row down, so
    // that no row is overwritten before it has been read; memmove does the same within a row.
    const bool bDstHigher = std::greater<const std::uint8_t*>{}(pDst, pSrc);
    if (bDstHigher == (nDstStep > 0)) {
        pDst += static_cast<std::ptrdiff_t>(nRows - 1) * nDstStep;
        pSrc += static_cast<std::ptrdiff_t>(nRows - 1) * nSrcStep;
        nDstStep = -nDstStep;
        nSrcStep = -nSrcStep;
    }
    for (std::int32_t y = 0; y < nRows; ++y, pDst += nDstStep, pSrc += nSrcStep) {
        std::memmove(pDst, pSrc, nRowBytes);
    }
}

void CopyRect(const Surface& dst, const Surface& src, const EffectRect& rc) {
    BlitRect(dst, rc.left, rc.top, src, rc.left, rc.top, rc.width, rc.height);
}

void StretchRect(const Surface& dst, const EffectRect& dstRect, const Surface& src,
                 const EffectRect& srcRect) {
    if (dst.IsEmpty() || src.IsEmpty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
    const Wide dw = dstRect.width, dh = dstRect.height;
    const Wide sw = srcRect.width, sh = srcRect.height;

    // Destination offsets that land on dst. Source offsets never fall as destination offsets grow, so
    // the destination offsets whose source pixel is on src form one unbroken run: the loops below skip
    // the misses before it and stop at its end.
    Wide i0 = 0, i1 = dw, j0 = 0, j1 = dh;
    KeepOnSurface(i0, i1, dstRect.left, dst.nWidth);
    KeepOnSurface(j0, j1, dstRect.top, dst.nHeight);
    if (i1 <= i0 || j1 <= j0) return;

    // The source column of every destination column on dst, worked out once for all rows.
    // Kept from call to call, so an update allocates nothing once the table has reached the screen's width.
    static thread_local std::vector<std::int32_t> vColumns;
    vColumns.clear();
    vColumns.reserve(static_cast<std::size_t>(i1 - i0));
    Wide nFirstOnSrc = i1;  // first destination offset whose source column is on src
    for (Wide i = i0; i < i1; ++i) {
        const Wide nSrcX = srcRect.left + SourceOffset(i, sw, dw);
        if (nSrcX < 0) continue;
        if (nSrcX >= src.nWidth) break;
        if (vColumns.empty()) nFirstOnSrc = i;
        vColumns.push_back(static_cast<std::int32_t>(nSrcX));
    }
    if (vColumns.empty()) return;

    const auto nColumns = static_cast<std::ptrdiff_t>(vColumns.size());
    const std::size_t nRowBytes = static_cast<std::size_t>(nColumns) * sizeof(Pixel);
    const auto nDstX = static_cast<std::int32_t>(dstRect.left + nFirstOnSrc);
    const std::int32_t* pColumns = vColumns.data();

    // A whole-row enlargement by 2, 3 or 4 (the zoom view's) repeats every source pixel that many times;
    // it is written in one sweep instead of through the column table.
    const bool bWholeRows = i0 == 0 && i1 == dw && srcRect.left >= 0 && srcRect.left + sw <= src.nWidth;
    const std::int32_t nWholeFactor =
        bWholeRows && dw % sw == 0 && dw / sw >= 2 && dw / sw <= 4 ? static_cast<std::int32_t>(dw / sw) : 0;

    const Pixel* pLastRow = nullptr;  // the destination row last written, and its source row
    Wide nLastSrcY = -1;
    for (Wide j = j0; j < j1; ++j) {
        const Wide nSrcY = srcRect.top + SourceOffset(j, sh, dh);
        if (nSrcY < 0) continue;
        if (nSrcY >= src.nHeight) break;
        Pixel* pDst = dst.Row(static_cast<std::int32_t>(dstRect.top + j)) + nDstX;
        if (pLastRow != nullptr && nSrcY == nLastSrcY) {
            // An enlarged row repeats: the row just written already holds these pixels.
            std::memcpy(pDst, pLastRow, nRowBytes);
        } else {
            const Pixel* pSrc = src.Row(static_cast<std::int32_t>(nSrcY));
            if (nWholeFactor != 0) {
                RepeatPixels(pDst, pSrc + srcRect.left, static_cast<std::int32_t>(sw), nWholeFactor);
            } else {
                for (std::ptrdiff_t k = 0; k < nColumns; ++k) pDst[k] = pSrc[pColumns[k]];
            }
        }
        pLastRow = pDst;
        nLastSrcY = nSrcY;
    }
}

}  // namespace gfx
