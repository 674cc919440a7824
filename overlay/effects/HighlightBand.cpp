#include "overlay/effects/HighlightBand.h"

#include <cstdint>

#include "gfx/Raster.h"
#include "gfx/Shapes.h"

namespace {

constexpr int kMaxLevel = 4;

// Always odd, so the band has as many pixels on either side of the cursor's row or column.
std::int32_t BandThickness(int nLevel) { return nLevel * 30 + 45; }

}  // namespace

CHighlightBand::CHighlightBand(const EffectContext& ctx) : CEffect(ctx, true) {}

EffectRect CHighlightBand::ComputeBandRect() const {
    const EffectRect rcCanvas = CanvasRect();
    const ScreenPoint pt = CursorPos();
    const std::int32_t nThick = BandThickness(nLevel);
    // In 64 bits: the band around a cursor near the int32 limits reaches past them.
    const std::int64_t nHalf = nThick / 2;
    if (nOrient == 1) return gfx::RectFromWide(0, pt.y - nHalf, rcCanvas.width, nThick);
    return gfx::RectFromWide(pt.x - nHalf, 0, nThick, rcCanvas.height);
}

void CHighlightBand::DimCanvas(const EffectRect& rc) {
    gfx::CopyDimmedRect(CanvasPixels(), BackdropPixels(), rc);
}

int CHighlightBand::OnMouseMove(int, int) {
    const EffectRect rcNew = ComputeBandRect();
    // Outside the last band the canvas already holds the dimmed backdrop (this effect is its only
    // writer), so dimming that band again rebuilds the whole dimmed picture at the cost of one band.
    DimCanvas(rcLast);
    RestoreRect(rcNew);
    // The old place is shown from the freshly dimmed canvas, so no clear strip stays behind; the rest
    // of the window already shows the same dimmed picture.
    PresentRect(rcLast);
    PresentRect(rcNew);
    rcLast = rcNew;
    return 0;
}

int CHighlightBand::OnRemoteButton(int n) {
    if (n == 1) nOrient = nOrient == 0 ? 1 : 0;
    if (n == 2) {
        ++nLevel;
        if (nLevel > kMaxLevel) nLevel = 0;
    }
    OnMouseMove(0, 0);
    return 0;
}

int CHighlightBand::Start() {
    const EffectRect rcBand = ComputeBandRect();
    DimCanvas(CanvasRect());
    RestoreRect(rcBand);
    const EffectRect rcCanvas = CanvasRect();
    PresentRect(rcCanvas);
    // So the first move presents the whole canvas once more.
    rcLast = rcCanvas;
    return 1;
}
