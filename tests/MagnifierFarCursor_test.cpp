// The magnifier with the cursor at and near the int32 limits. A negative cursor coordinate counts as 0,
// and a lens centred further right of or below the screen than its largest half side shows nothing; so a
// far cursor must draw exactly what its nearest ordinary stand-in draws (whose pictures the lens's own
// tests check), without overflow on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Surface.h"
#include "overlay/effects/Magnifier.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;

constexpr std::int32_t kW = 301;
constexpr std::int32_t kH = 221;
constexpr std::int32_t kLargestHalfSide = 100;

Pixel ScreenPicture(std::int32_t x, std::int32_t y) {
    return 0x00400000u | (static_cast<Pixel>(y) << 10) | static_cast<Pixel>(x);
}

// The ordinary cursor that draws what pt draws.
ScreenPoint StandIn(ScreenPoint pt) {
    return ScreenPoint{std::clamp(pt.x, 0, kW + kLargestHalfSide),
                       std::clamp(pt.y, 0, kH + kLargestHalfSide)};
}

std::vector<Pixel> Pixels(const gfx::Surface& s) {
    std::vector<Pixel> v;
    for (std::int32_t y = 0; y < s.nHeight; ++y)
        for (std::int32_t x = 0; x < s.nWidth; ++x) v.push_back(s.At(x, y));
    return v;
}

class MagnifierFarCursor : public EffectHostTest<CMagnifier, EFFECT_MAGNIFIER, ScreenPicture> {
protected:
    // Canvas and window after each step of one run with the cursor at pt: the lens started there, moved
    // there from the middle, stepped through its sizes and zooms there, and moved away again.
    std::vector<std::vector<Pixel>> Run(ScreenPoint pt) {
        std::vector<std::vector<Pixel>> shots;
        const auto Shoot = [&] {
            shots.push_back(Pixels(Seen::pLive->CanvasPixels()));
            shots.push_back(Pixels(fp.screen.WindowView()));
        };
        Open(kW, kH, pt.x, pt.y);
        Shoot();
        host.End();
        Open(kW, kH, 150, 110);
        MoveTo(pt.x, pt.y);
        Shoot();
        for (int i = 0; i < 2; ++i) {
            host.OnRemoteButton(1);
            Shoot();
            host.OnRemoteButton(2);
            Shoot();
        }
        MoveTo(40, 30);
        Shoot();
        host.End();
        return shots;
    }
};

TEST_F(MagnifierFarCursor, DrawsWhatTheNearestOrdinaryCursorDraws) {
    std::vector<Pixel> screen;
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x) screen.push_back(ScreenPicture(x, y));
    for (const ScreenPoint pt : kExtremeCursors) {
        SCOPED_TRACE("at " + PointName(pt));
        const auto shots = Run(pt);
        const auto want = Run(StandIn(pt));
        ASSERT_EQ(shots.size(), want.size());
        for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_TRUE(shots[i] == want[i]) << "step " << i / 2;
        // Where the stand-in lies on the screen (a far cursor left of or above it) the lens shows.
        EXPECT_EQ(shots.front() != screen, StandIn(pt).x < kW && StandIn(pt).y < kH);
        EXPECT_TRUE(fp.badHandles.empty());
    }
}

}  // namespace
