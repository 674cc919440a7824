#include "overlay/effects/Magnifier.h"

#include <algorithm>
#include <cstdint>

#include "gfx/Color.h"
#include "gfx/Raster.h"
#include "gfx/Shapes.h"

namespace {

constexpr gfx::Pixel kLensFill = gfx::MakePixel(255, 255, 255);
constexpr gfx::Pixel kRimColour = gfx::MakePixel(0, 0, 0);
constexpr std::int32_t kRimWidth = 2;

constexpr int kLargestSizeLevel = 2;
constexpr int kSmallestZoom = 2;
constexpr int kLargestZoom = 4;

}  // namespace

CMagnifier::CMagnifier(const EffectContext& ctx) : CEffect(ctx, true) {}

EffectRect CMagnifier::ComputeLensRect() const {
    const std::int32_t nHalf = nSizeLevel * 20 + 60;
    // The lens centre never lies left of or above the screen; clamping the cursor instead of x - R
    // gives the same square and cannot wrap.
    return EffectRect{std::max(ptCursor.x, 0) - nHalf, std::max(ptCursor.y, 0) - nHalf, 2 * nHalf, 2 * nHalf};
}

EffectRect CMagnifier::ComputeSourceRect() const {
    const EffectRect rcLens = ComputeLensRect();
    const std::int32_t nWidth = rcLens.width / nZoom;
    const std::int32_t nHeight = rcLens.height / nZoom;
    return EffectRect{rcLens.left + (rcLens.width - nWidth) / 2, rcLens.top + (rcLens.height - nHeight) / 2,
                      nWidth, nHeight};
}

void CMagnifier::DrawLens() {
    const EffectRect rcLens = ComputeLensRect();
    const EffectRect rcSource = ComputeSourceRect();
    const EffectRect rcBox{rcLens.left + 1, rcLens.top + 1, rcLens.width - 2, rcLens.height - 2};
    const gfx::Surface canvas = CanvasPixels();
    const gfx::Surface backdrop = BackdropPixels();
    // The rim's inner half and the fill are covered by the enlarged picture wherever it has a source
    // pixel; where the source square runs off the backdrop they stay, so nothing is read off the surface.
    // With the whole source on the backdrop the fill would be covered everywhere: it is not drawn then.
    if (gfx::ClipRect(rcSource, backdrop.nWidth, backdrop.nHeight) != rcSource) {
        gfx::FillEllipse(canvas, rcBox, kLensFill);
    }
    gfx::FrameEllipse(canvas, rcBox, kRimWidth, kRimColour);
    gfx::StretchRectInEllipse(canvas, rcLens, backdrop, rcSource, rcBox);
    PresentRect(rcLens);
}

void CMagnifier::ReadCursor() {
    const ScreenPoint pt = CursorPos();
    ptCursor = gfx::Point{pt.x, pt.y};
}

int CMagnifier::OnMouseMove(int, int) {
    ReadCursor();
    RestoreRect(rcLast);
    DrawLens();
    // Presented after the new lens is drawn, so where the two squares overlap the window gets the lens.
    PresentRect(rcLast);
    rcLast = ComputeLensRect();
    return 0;
}

int CMagnifier::OnRemoteButton(int n) {
    if (n == 1) nSizeLevel = nSizeLevel < kLargestSizeLevel ? nSizeLevel + 1 : 0;
    if (n == 2) nZoom = nZoom < kLargestZoom ? nZoom + 1 : kSmallestZoom;
    OnMouseMove(0, 0);
    return 0;
}

int CMagnifier::Start() {
    ReadCursor();
    // The canvas may still hold the previous effect's picture.
    const EffectRect rcCanvas = CanvasRect();
    RestoreRect(rcCanvas);
    DrawLens();
    PresentRect(rcCanvas);
    rcLast = ComputeLensRect();
    return 1;
}
