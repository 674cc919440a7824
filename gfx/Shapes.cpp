#include "gfx/Shapes.h"

#include <algorithm>

#include "gfx/Raster.h"

namespace gfx {

void FillRect(const Surface& dst, const EffectRect& rc, Pixel p) {
    if (dst.IsEmpty()) return;
    const EffectRect r = ClipRect(rc, dst.nWidth, dst.nHeight);
    if (r.IsEmpty()) return;
    for (std::int32_t y = r.top; y < r.top + r.height; ++y) {
        Pixel* pRow = dst.Row(y) + r.left;
        std::fill(pRow, pRow + r.width, p);
    }
}

void CopyDimmed(const Surface& dst, const Surface& src) {
    if (dst.IsEmpty() || src.IsEmpty()) return;
    const std::int32_t nWidth = std::min(dst.nWidth, src.nWidth);
    const std::int32_t nHeight = std::min(dst.nHeight, src.nHeight);
    CopyRect(dst, src, EffectRect{0, 0, nWidth, nHeight});
    // Rows are counted from the bottom of the destination, so the pattern does not depend on whether
    // the surface is stored top-down or bottom-up.
    for (std::int32_t y = (dst.nHeight - 2) % 2; y < nHeight; y += 2) {
        if (y < 0) continue;
        Pixel* pRow = dst.Row(y);
        for (std::int32_t x = 1; x < nWidth; x += 2) pRow[x] = 0;
    }
}

}  // namespace gfx
