// The zoom view end to end through the overlay host on the fake platform: the part of the screen that
// ends at the cursor, enlarged over the whole canvas and window, and the backdrop left as captured.

#include "overlay/effects/ZoomView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "gfx/EffectRect.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;

// Every pixel names its own position, so each enlarged pixel tells where it came from; none is junk.
Pixel ScreenPicture(std::int32_t x, std::int32_t y) {
    return 0x00800000u | (static_cast<Pixel>(y) << 8) | static_cast<Pixel>(x);
}

// The part src of the screen spread over a whole w x h picture, pixels repeated: picture pixel i of a
// row shows screen pixel src.left + floor(i * src.width / w), rows likewise.
PixelFn ZoomPicture(std::int32_t w, std::int32_t h, const EffectRect& src) {
    return [=](std::int32_t x, std::int32_t y) {
        return ScreenPicture(src.left + x * src.width / w, src.top + y * src.height / h);
    };
}

class ZoomView : public EffectHostTest<CZoomView, EFFECT_ZOOM_VIEW, ScreenPicture> {};

struct SourceCase {
    const char* name;
    std::int32_t w, h;
    int nZoom;
    std::int32_t x, y;  // the cursor
    EffectRect rcSource;
};

TEST_F(ZoomView, ShowsThePartEndingAtTheCursorEnlarged) {
    const SourceCase kCases[] = {
        {"top-left pixel", 40, 30, 2, 0, 0, {0, 0, 20, 15}},
        {"last pixel of the top-left area", 40, 30, 2, 19, 14, {0, 0, 20, 15}},
        {"first pixel past that area", 40, 30, 2, 21, 16, {1, 1, 20, 15}},
        {"pushed down only", 40, 30, 2, 30, 3, {10, 0, 20, 15}},
        {"bottom-right pixel", 40, 30, 2, 39, 29, {19, 14, 20, 15}},
        {"bottom-right pixel, odd size", 41, 31, 2, 40, 30, {20, 15, 20, 15}},
        {"inside, zoom 3, odd size", 41, 31, 3, 20, 20, {7, 10, 13, 10}},
        {"bottom-right pixel, zoom 3", 41, 31, 3, 40, 30, {27, 20, 13, 10}},
        {"top-left area, zoom 4", 40, 30, 4, 9, 6, {0, 0, 10, 7}},
        {"bottom-right pixel, zoom 4", 40, 30, 4, 39, 29, {29, 22, 10, 7}},
        {"past the bottom-right corner", 40, 30, 2, 200, 100, {20, 15, 20, 15}},
        {"left of and above the screen", 41, 31, 3, -5, -9, {0, 0, 13, 10}},
    };
    for (const SourceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.w, c.h, c.x, c.y));
        EXPECT_EQ(fp.screen.nCursorCount, -1);

        for (int nZoom = 2; nZoom < c.nZoom; ++nZoom) host.OnRemoteButton(1);

        ExpectPictures(ZoomPicture(c.w, c.h, c.rcSource));
        host.End();
        EXPECT_EQ(fp.screen.nCursorCount, 0);
    }
}

TEST_F(ZoomView, EveryUpdateRedrawsTheWholeWindow) {
    struct Step {
        const char* name;
        bool bKey;  // a remote key n instead of a mouse move
        int n;
        std::int32_t x, y;
        EffectRect rcSource;
    };
    const Step kSteps[] = {
        {"move", false, 0, 33, 22, {13, 7, 20, 15}},
        {"up key: zoom 3", true, 1, 40, 30, {27, 20, 13, 10}},
        {"down key: zoom 4", true, 2, 40, 30, {30, 23, 10, 7}},
        {"key 9: back to zoom 2", true, 9, 40, 30, {20, 15, 20, 15}},
        {"key 0: zoom 3, cursor followed", true, 0, 15, 12, {2, 2, 13, 10}},
        {"move at zoom 3", false, 0, 5, 30, {0, 20, 13, 10}},
    };
    ASSERT_NO_FATAL_FAILURE(Open(41, 31, 0, 0));
    ExpectPictures(ZoomPicture(41, 31, {0, 0, 20, 15}));

    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        fp.screen.FillWindow(kJunk);
        fp.screen.cursor = ScreenPoint{s.x, s.y};
        // The event's own coordinates are nonsense on purpose: the cursor position is what counts.
        EXPECT_EQ(s.bKey ? host.OnRemoteButton(s.n) : host.OnMouseMove(-7, 9999), 0);
        ExpectPictures(ZoomPicture(41, 31, s.rcSource));
    }
}

// The source part for the cursor at zoom nZoom, worked out in 64 bits: it ends just before the cursor,
// kept on the screen.
EffectRect SourceFor(std::int32_t w, std::int32_t h, int nZoom, ScreenPoint pt) {
    const std::int32_t sw = w / nZoom, sh = h / nZoom;
    const std::int64_t nLeft = std::clamp<std::int64_t>(std::int64_t{pt.x} - sw, 0, w - sw);
    const std::int64_t nTop = std::clamp<std::int64_t>(std::int64_t{pt.y} - sh, 0, h - sh);
    return EffectRect{static_cast<std::int32_t>(nLeft), static_cast<std::int32_t>(nTop), sw, sh};
}

// Cursors at the int32 limits: the source part is worked out without overflow at every zoom, whether the
// effect starts there or moves there and back.
TEST_F(ZoomView, CursorsAtTheInt32LimitsShowTheScreensNearestPart) {
    const std::int32_t w = 41, h = 31;
    for (const ScreenPoint pt : kExtremeCursors) {
        SCOPED_TRACE("at " + PointName(pt));
        ASSERT_NO_FATAL_FAILURE(Open(w, h, pt.x, pt.y));
        ExpectPictures(ZoomPicture(w, h, SourceFor(w, h, 2, pt)));
        for (int nZoom = 3; nZoom <= 4; ++nZoom) {
            host.OnRemoteButton(1);
            ExpectPictures(ZoomPicture(w, h, SourceFor(w, h, nZoom, pt)));
        }
        MoveTo(20, 12);
        ExpectPictures(ZoomPicture(w, h, SourceFor(w, h, 4, ScreenPoint{20, 12})));
        MoveTo(pt.x, pt.y);
        ExpectPictures(ZoomPicture(w, h, SourceFor(w, h, 4, pt)));
        host.End();
    }
}

TEST_F(ZoomView, StartCoversAnotherEffectsLeftovers) {
    ASSERT_NO_FATAL_FAILURE(Freeze(40, 31, 39, 30));
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
    ASSERT_EQ(FirstDifference(fp.screen.WindowView(), Solid(kJunk)), "");
    host.ReleaseEffect();

    ASSERT_EQ(host.SelectEffect(EFFECT_ZOOM_VIEW), 1);

    ExpectPictures(ZoomPicture(40, 31, {19, 15, 20, 15}));
    EXPECT_EQ(fp.screen.nCursorCount, -1);
    host.ReleaseEffect();
    EXPECT_EQ(fp.screen.nCursorCount, 0);
}

}  // namespace
