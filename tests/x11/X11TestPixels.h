#pragma once
// Pixels the X11 suites write and look for: a pattern whose every pixel differs from its neighbours, and
// a marker that nothing under test writes.

#include "gfx/Surface.h"

namespace x11test {

inline constexpr gfx::Pixel kMarker = 0x00ABCDEFu;  // a pixel nothing under test writes

// A picture where every pixel differs from its neighbours in each channel, so a shifted row, a wrong
// stride or swapped channels all show.
inline gfx::Pixel PatternPixel(int x, int y, unsigned seed) {
    const unsigned red = (static_cast<unsigned>(x) * 3 + seed) & 0xFFu;
    const unsigned green = (static_cast<unsigned>(y) * 5 + seed * 7) & 0xFFu;
    const unsigned blue = (static_cast<unsigned>(x ^ y) + seed * 13) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
}

inline void FillPattern(const gfx::Surface& s, unsigned seed) {
    for (int y = 0; y < s.nHeight; ++y)
        for (int x = 0; x < s.nWidth; ++x) s.At(x, y) = PatternPixel(x, y, seed);
}

inline void Fill(const gfx::Surface& s, gfx::Pixel px) {
    for (int y = 0; y < s.nHeight; ++y)
        for (int x = 0; x < s.nWidth; ++x) s.At(x, y) = px;
}

}  // namespace x11test
