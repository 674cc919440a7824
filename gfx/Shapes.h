#pragma once
// Filled rectangles, the dimmed copy, ellipses and elliptic clipping. Like every raster operation they
// clip to every surface they touch and write nothing outside it.

#include <cstdint>

#include "gfx/EffectRect.h"
#include "gfx/Surface.h"

namespace gfx {

// Fills the part of rc on dst (right column and bottom row excluded, as the rectangle says).
void FillRect(const Surface& dst, const EffectRect& rc, Pixel p);

// Copies src into dst (the part both cover) and blacks out every pixel (x, y) whose column x is odd and
// whose row counted from the bottom of dst (nHeight - 1 - y) is odd: one pixel in four, in a pattern
// anchored at the bottom-left corner, so bottom-up and top-down surfaces show the same picture.
void CopyDimmed(const Surface& dst, const Surface& src);
// The same for rc only: the pixels of rc come out exactly as CopyDimmed would leave them, the rest of
// dst is not touched.
void CopyDimmedRect(const Surface& dst, const Surface& src, const EffectRect& rc);

// The columns [x0, x1) of row y that lie in the ellipse fitting box (right and bottom excluded): a pixel
// belongs when its centre lies inside or on the ellipse. Empty (x0 == x1) when the row misses it.
struct RowSpan {
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;
};
RowSpan EllipseRowSpan(const EffectRect& box, std::int32_t y);

// Fills the ellipse that fits box.
void FillEllipse(const Surface& dst, const EffectRect& box, Pixel p);

// A rim of nWidth pixels centred on the ellipse that fits box: the pixels in the ellipse of box grown by
// nWidth / 2 on every side and not in the ellipse of box shrunk by nWidth - nWidth / 2.
void FrameEllipse(const Surface& dst, const EffectRect& box, std::int32_t nWidth, Pixel p);

// StretchRect (gfx/Raster.h) limited to the destination pixels in the ellipse that fits clipBox.
void StretchRectInEllipse(const Surface& dst, const EffectRect& dstRect, const Surface& src,
                          const EffectRect& srcRect, const EffectRect& clipBox);

}  // namespace gfx
