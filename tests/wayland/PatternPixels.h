#pragma once
// The picture the pattern window shows, in which every pixel tells where it is: red is x mod 256, green
// is y mod 256, and blue holds the 256-pixel block, (x / 256) * 16 + y / 256, so no two pixels of a
// window up to 4096 x 4096 look alike. Coordinates are the window's own, which on an output the window
// fills are the output's. The second look inverts every channel, so each pixel differs from the first
// look too: a window that switches shows at once whether what is on screen is live or frozen.
// Pixels are 0x00RRGGBB, the value a B, G, R, X pixel in memory has as a 32-bit little-endian word.

#include <cstdint>

namespace pattern_pixels {

inline std::uint32_t PatternPixel(int x, int y, int nLook = 0) {
    const auto r = static_cast<std::uint32_t>(x & 0xFF);
    const auto g = static_cast<std::uint32_t>(y & 0xFF);
    const auto b = static_cast<std::uint32_t>(((x >> 8) & 0xF) << 4 | ((y >> 8) & 0xF));
    const std::uint32_t pixel = r << 16 | g << 8 | b;
    return nLook == 0 ? pixel : pixel ^ 0xFFFFFFu;
}

}  // namespace pattern_pixels
