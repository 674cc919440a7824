#pragma once
// Raster operations on surfaces. Every operation clips to every surface it touches and reads and
// writes nothing outside them.

#include <cstdint>

#include "gfx/EffectRect.h"
#include "gfx/Surface.h"

namespace gfx {

// The part of rc that lies on a surface of the given size. When nothing of rc lies on it, the result
// is the all-zero rectangle, so empty results compare equal whatever rc was.
EffectRect ClipRect(const EffectRect& rc, std::int32_t nWidth, std::int32_t nHeight);

// The rectangle nLeft, nTop, nWidth, nHeight, worked out in 64 bits from coordinates that may lie near the
// int32 limits (a figure around a cursor there reaches past them). Exact when each of the four fits in 32
// bits; otherwise cut to the coordinates 0 .. INT32_MAX - 1, where every surface lies, so that nothing a
// surface can show is lost. The all-zero rectangle when the cut leaves nothing.
EffectRect RectFromWide(std::int64_t nLeft, std::int64_t nTop, std::int64_t nWidth, std::int64_t nHeight);

// Copies a width x height block from (sx, sy) of src to (dx, dy) of dst. Parts of the block that fall
// outside either surface are skipped. src and dst may be the same surface, even with overlapping blocks:
// the block comes out as if copied through a temporary.
void BlitRect(const Surface& dst, std::int32_t dx, std::int32_t dy, const Surface& src, std::int32_t sx,
              std::int32_t sy, std::int32_t nWidth, std::int32_t nHeight);

// Copies rc of src to the same place of dst.
void CopyRect(const Surface& dst, const Surface& src, const EffectRect& rc);

// Stretches srcRect of src over dstRect of dst by pixel repetition: destination pixel i of a row takes
// source pixel floor(i * sw / dw), rows likewise; no smoothing. Destination pixels whose source pixel
// lies off src are left as they are.
void StretchRect(const Surface& dst, const EffectRect& dstRect, const Surface& src,
                 const EffectRect& srcRect);

}  // namespace gfx
