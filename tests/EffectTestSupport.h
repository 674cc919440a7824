#pragma once
// Shared support for the end-to-end effect tests: pictures, surface checks, exposed effects, a host.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gfx/EffectRect.h"
#include "gfx/Shapes.h"
#include "gfx/Surface.h"
#include "overlay/Effect.h"
#include "overlay/Overlay.h"
#include "tests/GuardedSurface.h"
#include "tests/fakes/FakePlatform.h"

// Cursor positions at and near the int32 limits, on either axis alone and on both, and a figure's own
// reach (a band's half thickness, a label's 500 by 200, a lens's half side) inside them: an effect must
// work its rectangles out from them without overflow and show exactly what its rule puts on the screen.
inline constexpr ScreenPoint kExtremeCursors[] = {
    {kMin, kMin},
    {kMax, kMax},
    {kMin, kMax},
    {kMax, kMin},
    {kMin + 1, kMax - 1},
    {kMax - 1, kMin + 1},
    {kMin + 82, kMin + 200},
    {kMax - 82, kMax - 200},
    {kMax - 500, kMax - 199},
    {kMin + 500, 5},
    {7, kMax - 22},
    {kMax - 22, 7},
    {kMin, 12},
    {12, kMin},
    {kMax, 12},
    {12, kMax},
};

// "x,y" for traces.
inline std::string PointName(ScreenPoint pt) { return std::to_string(pt.x) + "," + std::to_string(pt.y); }

// A picture: the pixel wanted at (x, y).
using PixelFn = std::function<gfx::Pixel(std::int32_t, std::int32_t)>;

// What the junk effect leaves over canvas and window.
inline constexpr gfx::Pixel kJunk = 0x00C0FFEE;

// The picture that is p everywhere.
inline PixelFn Solid(gfx::Pixel p) {
    return [p](std::int32_t, std::int32_t) { return p; };
}

// Whether pixel (x, y) lies in rc.
inline bool Inside(const EffectRect& rc, std::int32_t x, std::int32_t y) {
    return x >= rc.left && x < rc.left + rc.width && y >= rc.top && y < rc.top + rc.height;
}

// "" when s is w x h and matches want everywhere; else where it first differs.
inline std::string FirstDifference(const gfx::Surface& s, std::int32_t w, std::int32_t h,
                                   const PixelFn& want) {
    if (s.IsEmpty() || s.nWidth != w || s.nHeight != h)
        return "size " + std::to_string(s.nWidth) + "x" + std::to_string(s.nHeight);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (s.At(x, y) != want(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + FakeHex(s.At(x, y)) +
                       " instead of " + FakeHex(want(x, y));
    return "";
}

// The effect E with its surfaces in reach of the checks; pLive is the newest one still alive.
template <typename E>
class ExposedEffect : public E {
public:
    explicit ExposedEffect(const EffectContext& ctx) : E(ctx) { pLive = this; }
    ~ExposedEffect() override {
        if (pLive == this) pLive = nullptr;
    }
    ExposedEffect(const ExposedEffect&) = delete;
    ExposedEffect& operator=(const ExposedEffect&) = delete;
    using CEffect::BackdropPixels;
    using CEffect::CanvasPixels;

    static inline ExposedEffect* pLive = nullptr;
};

// An overlay host running an exposed E as type kType and junk as the pen, on a screen showing kScreen.
template <typename E, int kType, gfx::Pixel (*kScreen)(std::int32_t, std::int32_t)>
class EffectHostTest : public testing::Test {
protected:
    using Seen = ExposedEffect<E>;

    // Leaves junk over the whole canvas and window, as an earlier effect may.
    class JunkEffect : public CEffect {
    public:
        explicit JunkEffect(const EffectContext& ctx) : CEffect(ctx, false) {}
        int OnRemoteButton(int) override { return 0; }
        int Start() override {
            gfx::FillRect(CanvasPixels(), CanvasRect(), kJunk);
            PresentRect(CanvasRect());
            return 1;
        }
    };

    static CEffect* CreateTestEffect(int nType, const EffectContext& ctx) {
        if (nType == kType) return new Seen(ctx);
        if (nType == EFFECT_PEN) return new JunkEffect(ctx);
        return nullptr;
    }

    // Freezes a screen of w x h with the cursor at (x, y) and starts the effect on it.
    void Open(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
        Freeze(w, h, x, y);
        ASSERT_EQ(host.SelectEffect(kType), 1);
    }
    void Freeze(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
        fp.screen.SetScreenSize(w, h);
        fp.screen.FillScreen(kScreen);
        fp.screen.cursor = ScreenPoint{x, y};
        ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    }
    // The event's own coordinates are nonsense on purpose: the cursor position is what counts.
    void MoveTo(std::int32_t x, std::int32_t y) {
        fp.screen.cursor = ScreenPoint{x, y};
        host.OnMouseMove(-7, 9999);
    }

    // "" when s is screen-sized and matches want everywhere; else where it first differs.
    std::string FirstDifference(const gfx::Surface& s, const PixelFn& want) const {
        return ::FirstDifference(s, fp.screen.nScreenWidth, fp.screen.nScreenHeight, want);
    }

    // The canvas holds canvas, the window shows window and the backdrop is still the captured screen.
    void ExpectPictures(const PixelFn& canvas, const PixelFn& window) {
        ASSERT_NE(Seen::pLive, nullptr);
        EXPECT_EQ(FirstDifference(Seen::pLive->CanvasPixels(), canvas), "");
        EXPECT_EQ(FirstDifference(fp.screen.WindowView(), window), "");
        EXPECT_EQ(FirstDifference(Seen::pLive->BackdropPixels(), kScreen), "");
        EXPECT_TRUE(fp.badHandles.empty());
    }
    void ExpectPictures(const PixelFn& both) { ExpectPictures(both, both); }

    FakePlatform fp;
    EffectContext ctx{fp.platform, nullptr};
    COverlay host{ctx, &CreateTestEffect};
};
