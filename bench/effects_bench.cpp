// One mouse-move update of each effect, on a frozen screen of each frame size, against the floor of one
// memcpy of a frame of that size (registered by the raster benchmarks under "<size>/memcpy"). The
// platform presents nothing, so the figures are the core's own work.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "labels/LabelTable.h"
#include "overlay/Overlay.h"
#include "tests/fakes/QuietPlatform.h"

namespace {

const WindowHandle kWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1000});

struct EffectCase {
    const char* pszName;
    int nType;
    bool bPenDown;   // the pen draws only while it is down
    int nSizeLevel;  // up-key presses before measuring (the lens's largest size is two presses away)
};

const EffectCase kCases[] = {
    {"band_move", EFFECT_HIGHLIGHT_BAND, false, 0},
    {"shade_move", EFFECT_SCREEN_SHADE, false, 0},
    {"lens200_move", EFFECT_MAGNIFIER, false, 2},
    {"zoom_move", EFFECT_ZOOM_VIEW, false, 0},
    {"pen18_move", EFFECT_PEN, true, 3},
    {"stamp_move", EFFECT_TEXT_STAMP, false, 0},
};

void EffectMove(benchmark::State& state, ScreenSize size, EffectCase c) {
    QuietPlatform qp(size);
    CLabelTable table;
    std::strcpy(table.szText[0], "Thank you for your attention");
    const EffectContext ctx{qp.platform, &table};
    COverlay host(ctx);
    qp.screen.cursor = ScreenPoint{size.cx / 2, size.cy / 2};
    if (host.Begin(kWindow) == 0 || host.SelectEffect(c.nType) == 0) {
        state.SkipWithError("the effect did not start");
        return;
    }
    for (int i = 0; i < c.nSizeLevel; ++i) host.OnRemoteButton(1);
    if (c.bPenDown) host.OnMouseButton(1);
    std::int32_t nStep = 0;
    for (auto _ : state) {
        // A short hop as a hand moves the mouse, back and forth around the middle.
        nStep = (nStep + 1) % 32;
        qp.screen.cursor = ScreenPoint{size.cx / 2 + nStep * 4 - 64, size.cy / 2 + nStep * 2 - 32};
        host.OnMouseMove(qp.screen.cursor.x, qp.screen.cursor.y);
        benchmark::ClobberMemory();
    }
}

const bool kRegistered = [] {
    for (const ScreenSize size : {ScreenSize{1920, 1080}, ScreenSize{3840, 2160}}) {
        const std::string prefix = std::to_string(size.cx) + "x" + std::to_string(size.cy) + "/";
        for (const EffectCase& c : kCases) {
            benchmark::RegisterBenchmark((prefix + c.pszName).c_str(), EffectMove, size, c)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace
