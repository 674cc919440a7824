#pragma once
// What every text service keeps of the clip rectangle: whatever the rectangle, on or off the surface,
// nothing outside it changes, and where it meets the surface the text shows. tests/contracts/TextContract.h
// draws these cases on each platform's own surfaces.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/EffectRect.h"

namespace textcases {

inline bool Inside(const EffectRect& rc, std::int32_t x, std::int32_t y) {
    return x >= rc.left && y >= rc.top && std::int64_t{x} < std::int64_t{rc.left} + rc.width &&
           std::int64_t{y} < std::int64_t{rc.top} + rc.height;
}

struct ClipCase {
    const char* pszName;
    EffectRect rc;
    bool bShows;  // on a 160 x 60 surface, a line of large letters at the rectangle's corner
};

inline std::vector<ClipCase> ClipRectangleCases() {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    return {
        {"inside, narrower and lower than the text", {20, 10, 50, 25}, true},
        {"across the left and top edges", {-10, -5, 45, 30}, true},
        {"across the right and bottom edges", {130, 40, 100, 100}, true},
        {"right of the surface", {160, 0, 50, 50}, false},
        {"above the surface", {0, -100, 50, 100}, false},
        {"empty", {10, 10, 0, 20}, false},
        {"negative size", {40, 30, -20, -10}, false},
        {"far off, reaching over the surface", {-2000000000, -2000000000, 2100000000, 2100000000}, false},
        {"far right", {2147483000, 0, 600, 20}, false},
        {"reaching past the largest coordinate", {100, 10, kMax, kMax}, true},
        {"starting at the smallest coordinate", {kMin, kMin, 10, 10}, false},
    };
}

// The number of inked pixels inside rc. A pixel outside it that `touched` finds changed fails the test,
// named by its place, and ends the count there.
template <class Canvas, class Touched>
std::int32_t InkedInsideOnly(const Canvas& canvas, const EffectRect& rc, Touched touched) {
    std::int32_t nInked = 0;
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
        for (std::int32_t x = 0; x < canvas.Width(); ++x) {
            if (!Inside(rc, x, y)) {
                if (touched(x, y)) {
                    ADD_FAILURE() << "changed outside the clip rectangle at " << x << "," << y;
                    return nInked;
                }
            } else if (canvas.Inked(x, y)) {
                ++nInked;
            }
        }
    }
    return nInked;
}

}  // namespace textcases
