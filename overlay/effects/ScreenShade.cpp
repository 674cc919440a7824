#include "overlay/effects/ScreenShade.h"

#include <cstdint>

#include "gfx/Color.h"
#include "gfx/Shapes.h"
#include "overlay/EffectPalette.h"

namespace {

constexpr int kDirections = 4;

}  // namespace

CScreenShade::CScreenShade(const EffectContext& ctx) : CEffect(ctx, true) {}

EffectRect CScreenShade::ComputeShadeRect() const {
    const EffectRect rcCanvas = CanvasRect();
    const std::int32_t nW = rcCanvas.width;
    const std::int32_t nH = rcCanvas.height;
    const ScreenPoint pt = CursorPos();
    switch (nDirection) {
        case 0:
            return EffectRect{0, 0, pt.x, nH};
        case 1:
            return EffectRect{0, 0, nW, pt.y};
        case 2:
            return EffectRect{pt.x, 0, nW - pt.x, nH};
        default:
            return EffectRect{0, pt.y, nW, nH - pt.y};
    }
}

void CScreenShade::FillShade(const EffectRect& rect) {
    gfx::FillRect(CanvasPixels(), rect, gfx::PixelFromColorRef(EffectPalette[nColor]));
}

int CScreenShade::OnMouseMove(int, int) {
    RestoreRect(rcLast);
    const EffectRect rcNew = ComputeShadeRect();
    FillShade(rcNew);
    // Presented after the new shade is drawn, so where the two overlap the window gets the new one.
    PresentRect(rcLast);
    PresentRect(rcNew);
    rcLast = rcNew;
    return 0;
}

int CScreenShade::OnRemoteButton(int n) {
    if (n == 1) {
        ++nDirection;
        if (nDirection >= kDirections) nDirection = 0;
    }
    if (n == 2) {
        ++nColor;
        if (nColor >= kPaletteSize) nColor = 0;
    }
    OnMouseMove(0, 0);
    return 0;
}

int CScreenShade::Start() {
    const EffectRect rcCanvas = CanvasRect();
    RestoreRect(rcCanvas);
    const EffectRect rcShade = ComputeShadeRect();
    FillShade(rcShade);
    PresentRect(rcCanvas);
    // The rectangle just drawn, not a second cursor read: a cursor that moved in between would leave
    // part of this shade on the canvas after the next restore.
    rcLast = rcShade;
    return 1;
}
