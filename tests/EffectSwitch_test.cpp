// The program's own effects behind the key dispatch: switching between them and what persists.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/Color.h"
#include "overlay/EffectPalette.h"
#include "tests/AppTestSupport.h"

namespace {

constexpr std::int32_t kW = 400;
constexpr std::int32_t kH = 301;

gfx::Pixel Picture(std::int32_t x, std::int32_t y) {
    return gfx::MakePixel(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                          static_cast<std::uint8_t>(x + y));
}

struct App : AppOnFakes {
    App() : AppOnFakes(kW, kH, &Picture) { std::strcpy(app.LabelTable()->szText[0], "Thank you"); }
};

// The keys that start each effect from idle.
std::vector<std::uint8_t> KeysFor(int nType) {
    switch (nType) {
        case 1:
            return {0xF3};
        case 2:
            return {0xF7};
        case 3:
            return {0xF2};
        case 4:
            return {0xF8};
        case 5:
            return {0xF3, 0xF3};
        case 6:
            return {0xF7, 0xF7};
        case 7:
            return {0xF2, 0xF2};
        case 8:
            return {0xF8, 0xF8};
        default:
            return {};
    }
}

// The snapshot effects only as targets: their keys write files and load pictures into the backdrop.
const int kEffects[] = {1, 2, 3, 4, 7, 8};
const int kTargets[] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(EffectSwitch, TheNewEffectRedrawsTheWholeCanvasWhateverTheOldOneLeft) {
    for (int nFrom : kEffects) {
        for (int nTo : kTargets) {
            SCOPED_TRACE(testing::Message() << nFrom << " -> " << nTo);
            App direct;
            for (std::uint8_t code : KeysFor(nTo)) direct.app.OnRemoteKey(code);
            ASSERT_EQ(direct.app.Overlay().GetEffectType(), nTo);

            App switched;
            for (std::uint8_t code : KeysFor(nFrom)) switched.app.OnRemoteKey(code);
            // Leave marks of the old effect: moves and setting changes, but nothing that draws into the
            // backdrop (no pen stroke, no stamp).
            switched.MoveTo(37, 211);
            switched.Keys({0x04, 0x06, 0x06});
            switched.MoveTo(350, 20);
            switched.fp.screen.cursor = ScreenPoint{200, 150};
            switched.app.Overlay().ReleaseEffect();
            ASSERT_EQ(switched.app.Overlay().SelectEffect(nTo), 1);

            EXPECT_EQ(switched.fp.screen.windowPixels, direct.fp.screen.windowPixels);
            switched.app.OnRemoteKey(0xF5);
            EXPECT_EQ(switched.fp.screen.nCursorCount, 0);
            EXPECT_EQ(switched.fp.screen.LiveSurfaces(), 0);
            EXPECT_TRUE(switched.fp.badHandles.empty());
        }
    }
}

TEST(EffectSwitch, PenStrokesStayAcrossASwitch) {
    App a;
    a.Keys({0xF2, 0xF2});
    ASSERT_EQ(a.app.Overlay().GetEffectType(), 7);
    a.fp.screen.cursor = ScreenPoint{10, 100};
    a.app.OnMouseButton(1);
    a.MoveTo(120, 100);
    a.app.OnMouseButton(1);
    const gfx::Pixel red = gfx::PixelFromColorRef(EffectPalette[0]);
    ASSERT_EQ(a.Window(60, 100), red);

    // To the band: its clear band around the cursor's row shows the backdrop, stroke included.
    a.MoveTo(300, 100);
    a.Keys({0xF3});
    ASSERT_EQ(a.app.Overlay().GetEffectType(), 1);
    EXPECT_EQ(a.Window(60, 100), red);
    EXPECT_EQ(a.Window(61, 100), red);
}

TEST(EffectSwitch, StampedLabelsStayAndTheFloatingOneGoes) {
    App a;
    a.Keys({0xF8, 0xF8});
    ASSERT_EQ(a.app.Overlay().GetEffectType(), 8);
    const gfx::Pixel red = gfx::PixelFromColorRef(EffectPalette[0]);
    a.MoveTo(20, 40);
    a.app.OnMouseButton(1);  // stamped at (20, 40)
    a.MoveTo(20, 200);       // floating at (20, 200)
    ASSERT_EQ(a.Window(21, 41), red);
    ASSERT_EQ(a.Window(21, 201), red);

    // The band centred on row 200 shows the backdrop undimmed there: the floating label is gone, the
    // stamped one (outside the band, dimmed but for every other pixel) is still there.
    a.Keys({0xF3});
    ASSERT_EQ(a.app.Overlay().GetEffectType(), 1);
    EXPECT_EQ(a.Window(21, 201), Picture(21, 201));
    EXPECT_EQ(a.Window(20, 41), red);
}

}  // namespace
