#include "overlay/effects/ZoomView.h"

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
    // The cursor is the corner, not the centre: the part ends just before its column and row.
    std::int32_t nLeft = pt.x - nSourceW;
    std::int32_t nTop = pt.y - nSourceH;
    if (nLeft < 0) nLeft = 0;
    if (nTop < 0) nTop = 0;
    if (nLeft + nSourceW > rcCanvas.width) nLeft = rcCanvas.width - nSourceW;
    if (nTop + nSourceH > rcCanvas.height) nTop = rcCanvas.height - nSourceH;
    return EffectRect{nLeft, nTop, nSourceW, nSourceH};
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
