#pragma once
// A rectangle as left, top, width and height, in screen coordinates (origin top-left, y downwards).
// It covers columns left .. left + width - 1 and rows top .. top + height - 1; it may lie partly or
// wholly off the screen.

#include <cstdint>

struct EffectRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const EffectRect&, const EffectRect&) = default;
};
