#include "overlay/effects/ZoomView.h"

#include <algorithm>
#include <cstdint>

#include "gfx/Raster.h"

namespace {

constexpr int kMinZoom = 2;
constexpr int kMaxZoom = 4;

}  // namespace

CZoomView::CZoomView(const EffectContext& ctx) : CEffect(ctx, true) {}

EffectRect CZoomView::ComputeSourceRect() const {
    const EffectRect rcCanvas = CanvasRect();
    const std::int32_t nSourceW = rcCanvas.width / nZoom;
    const std::int32_t nSourceH = rcCanvas.height / nZoom;
    const ScreenPoint pt = CursorPos();
    // The cursor is the corner, not the centre: the part ends just before its column and row, and is
    // pushed back onto the screen where it would start before it or run past it. Worked out in 64 bits,
    // where a cursor near the int32 limits cannot wrap around.
    const std::int64_t nLeft =
        std::clamp<std::int64_t>(std::int64_t{pt.x} - nSourceW, 0, rcCanvas.width - nSourceW);
    const std::int64_t nTop =
        std::clamp<std::int64_t>(std::int64_t{pt.y} - nSourceH, 0, rcCanvas.height - nSourceH);
    return EffectRect{static_cast<std::int32_t>(nLeft), static_cast<std::int32_t>(nTop), nSourceW, nSourceH};
}

void CZoomView::DrawZoom() {
    const EffectRect rcSource = ComputeSourceRect();
    const EffectRect rcCanvas = CanvasRect();
    gfx::StretchRect(CanvasPixels(), rcCanvas, BackdropPixels(), rcSource);
    PresentRect(rcCanvas);
}

int CZoomView::OnMouseMove(int, int) {
    DrawZoom();
    return 0;
}

int CZoomView::OnRemoteButton(int) {
    ++nZoom;
    if (nZoom > kMaxZoom) nZoom = kMinZoom;
    OnMouseMove(0, 0);
    return 0;
}

int CZoomView::Start() {
    DrawZoom();
    return 1;
}
