#pragma once
// A pixel position in screen coordinates.

#include <cstdint>

namespace gfx {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace gfx
