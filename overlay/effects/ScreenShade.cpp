#include "overlay/effects/ScreenShade.h"

#include <cstdint>

#include "gfx/Color.h"
#include "gfx/Raster.h"
#include "gfx/Shapes.h"
#include "overlay/EffectPalette.h"

namespace {

constexpr int kDirections = 4;

}  // namespace

CScreenShade::CScreenShade(const EffectContext& ctx) : CEffect(ctx, true) {}

EffectRect CScreenShade::ComputeShadeRect() const {
    const EffectRect rcCanvas = CanvasRect();
    // In 64 bits: the size of the part right of or below a cursor near the int32 limits does not fit in 32.
    const std::int64_t nW = rcCanvas.width;
    const std::int64_t nH = rcCanvas.height;
    const ScreenPoint pt = CursorPos();
    switch (nDirection) {
        case 0:
            return gfx::RectFromWide(0, 0, pt.x, nH);
        case 1:
            return gfx::RectFromWide(0, 0, nW, pt.y);
        case 2:
            return gfx::RectFromWide(pt.x, 0, nW - pt.x, nH);
        default:
            return gfx::RectFromWide(0, pt.y, nW, nH - pt.y);
    }
}

void CScreenShade::FillShade(const EffectRect& rect) {
    gfx::FillRect(CanvasPixels(), rect, gfx::PixelFromColorRef(EffectPalette[nColor]));
}

namespace {

// The part of a outside b, for two rectangles on the canvas that share three edges (two shades of one
// direction): a strip along the one edge where they differ, or nothing. An empty shade (the cursor at or
// past the edge it covers from) has been clipped to the all-zero rectangle and shares no edge: then all
// of a lies outside it.
EffectRect Beyond(const EffectRect& a, const EffectRect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a;
    const std::int32_t aRight = a.left + a.width, aBottom = a.top + a.height;
    const std::int32_t bRight = b.left + b.width, bBottom = b.top + b.height;
    if (b.left > a.left) return EffectRect{a.left, a.top, b.left - a.left, a.height};
    if (bRight < aRight) return EffectRect{bRight, a.top, aRight - bRight, a.height};
    if (b.top > a.top) return EffectRect{a.left, a.top, a.width, b.top - a.top};
    if (bBottom < aBottom) return EffectRect{a.left, bBottom, a.width, aBottom - bBottom};
    return EffectRect{};
}

}  // namespace

int CScreenShade::OnMouseMove(int, int) {
    const EffectRect rcNew = ComputeShadeRect();
    if (nColor == nDrawnColor && nDirection == nDrawnDirection) {
        // The same shade moved: only the strip between its old and new edge changes, so the work, on the
        // canvas and on the screen, is the size of the movement, not of the screen.
        const EffectRect rcCanvas = CanvasRect();
        const EffectRect rcOld = gfx::ClipRect(rcLast, rcCanvas.width, rcCanvas.height);
        const EffectRect rcNow = gfx::ClipRect(rcNew, rcCanvas.width, rcCanvas.height);
        const EffectRect rcUncovered = Beyond(rcOld, rcNow);
        const EffectRect rcCovered = Beyond(rcNow, rcOld);
        RestoreRect(rcUncovered);
        FillShade(rcCovered);
        PresentRect(rcUncovered);
        PresentRect(rcCovered);
    } else {
        RestoreRect(rcLast);
        FillShade(rcNew);
        // Presented after the new shade is drawn, so where the two overlap the window gets the new one.
        PresentRect(rcLast);
        PresentRect(rcNew);
    }
    nDrawnColor = nColor;
    nDrawnDirection = nDirection;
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
    nDrawnColor = nColor;
    nDrawnDirection = nDirection;
    PresentRect(rcCanvas);
    // The rectangle just drawn, not a second cursor read: a cursor that moved in between would leave
    // part of this shade on the canvas after the next restore.
    rcLast = rcShade;
    return 1;
}
