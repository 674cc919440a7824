#pragma once
// Wide lines with round ends. A segment covers every pixel whose centre lies within nWidth / 2 of it, so
// its ends are round and consecutive segments of a stroke join round. An odd width runs the segment
// between the centres of its end pixels; an even width, which has no middle pixel, between their top-left
// corners, as the platform's round pens lie: a straight stroke is exactly nWidth pixels thick either way.

#include <cstdint>

#include "gfx/EffectRect.h"
#include "gfx/Point.h"
#include "gfx/Surface.h"

namespace gfx {

// Draws the segment from p0 to p1 (a dot when they are equal) into dst, clipped to it.
void DrawWideLine(const Surface& dst, Point p0, Point p1, std::int32_t nWidth, Pixel p);

// The smallest rectangle holding every pixel DrawWideLine may set for these arguments.
EffectRect WideLineBounds(Point p0, Point p1, std::int32_t nWidth);

namespace detail {
// DrawWideLine with every segment filled in the portable two-word integer type, for tests that hold it
// against the native one.
void DrawWideLineInWideInt(const Surface& dst, Point p0, Point p1, std::int32_t nWidth, Pixel p);
}  // namespace detail

}  // namespace gfx
