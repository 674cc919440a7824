#include "overlay/effects/PenTool.h"

#include "gfx/Color.h"
#include "gfx/EffectRect.h"
#include "gfx/Line.h"
#include "overlay/EffectPalette.h"

namespace {

constexpr std::int32_t kFirstWidth = 3;
constexpr std::int32_t kWidthStep = 5;
constexpr std::int32_t kWidthLimit = 23;  // 3, 8, 13, 18, then 3 again

// The sample line and the corner square that holds it at every width.
constexpr gfx::Point kSampleFrom{30, 30};
constexpr gfx::Point kSampleTo{110, 30};
constexpr EffectRect kSampleSquare{0, 0, 150, 150};

}  // namespace

CPenTool::CPenTool(const EffectContext& ctx) : CEffect(ctx, false) {}

void CPenTool::Release() { delete this; }

int CPenTool::OnMouseMove(int, int) {
    if (bPenDown == 0) return 0;
    const gfx::Point p = CursorPoint();
    const gfx::Pixel px = PenPixel();
    // The backdrop gets the segment too, so restores (the sample's erasing, the next effect) keep it.
    gfx::DrawWideLine(CanvasPixels(), ptLast, p, nPenWidth, px);
    gfx::DrawWideLine(BackdropPixels(), ptLast, p, nPenWidth, px);
    PresentRect(gfx::WideLineBounds(ptLast, p, nPenWidth));
    ptLast = p;
    ShowPenSample(false);
    return 0;
}

int CPenTool::OnRemoteButton(int n) {
    if (n == 1) {
        nPenWidth += kWidthStep;
        if (nPenWidth >= kWidthLimit) nPenWidth = kFirstWidth;
    } else if (n == 2) {
        ++nColor;
        if (nColor >= kPaletteSize) nColor = 0;
    }
    ShowPenSample(true);
    return 0;
}

int CPenTool::Start() {
    // The client area starts at 0, 0, so its right and bottom are its width and height.
    const WinRect rc = m_ctx.platform.window.ClientRect(hWnd);
    const EffectRect rcClient{0, 0, rc.right, rc.bottom};
    RestoreRect(rcClient);
    PresentRect(rcClient);
    ptLast = CursorPoint();
    ShowPenSample(true);
    return 1;
}

int CPenTool::OnMouseButton(int down) {
    if (down == 0) return 0;
    if (bPenDown != 0) {
        bPenDown = 0;
        return 0;
    }
    // A new stroke starts where the button went down, not where the last one ended.
    ptLast = CursorPoint();
    bPenDown = 1;
    return 0;
}

void CPenTool::ShowPenSample(bool bShow) {
    if (!bShow) {
        if (bSampleShown == 0) return;
        bSampleShown = 0;
        RestoreRect(kSampleSquare);
        PresentRect(kSampleSquare);
        return;
    }
    // The square is restored first whether or not a sample showed, so no older sample shows through.
    bSampleShown = 1;
    ShowPenSample(false);
    bSampleShown = 1;
    // Canvas only: the sample is temporary and must never reach the backdrop.
    gfx::DrawWideLine(CanvasPixels(), kSampleFrom, kSampleTo, nPenWidth, PenPixel());
    PresentRect(gfx::WideLineBounds(kSampleFrom, kSampleTo, nPenWidth));
}

gfx::Pixel CPenTool::PenPixel() const { return gfx::PixelFromColorRef(EffectPalette[nColor]); }

gfx::Point CPenTool::CursorPoint() const {
    const ScreenPoint cursor = CursorPos();
    return gfx::Point{cursor.x, cursor.y};
}
