#pragma once
// Colour values. A ColorRef keeps red in the lowest byte, then green, then blue (the platform's
// colour-value layout); a Pixel keeps blue in the lowest byte (the surfaces' memory layout).

#include <cstdint>

#include "gfx/Surface.h"

namespace gfx {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
constexpr std::uint8_t RedOf(ColorRef c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(ColorRef c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(ColorRef c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

constexpr Pixel MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (static_cast<Pixel>(r) << 16) | (static_cast<Pixel>(g) << 8) | static_cast<Pixel>(b);
}
constexpr Pixel PixelFromColorRef(ColorRef c) { return MakePixel(RedOf(c), GreenOf(c), BlueOf(c)); }

}  // namespace gfx
