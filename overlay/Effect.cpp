/*
 * Base of every overlay effect: the constructor can hide the cursor and the destructor shows it
 * again. Attach stores the four handles before calling the derived Start, so Start can already
 * draw. Canvas and backdrop pixels are fetched from the platform on every call, and Paint presents
 * the whole client area.
 */
#include "overlay/Effect.h"

#include "gfx/Raster.h"

CEffect::CEffect(const EffectContext& ctx, bool bHidesCursor) : m_ctx(ctx), m_bHidesCursor(bHidesCursor) {
    if (m_bHidesCursor) m_ctx.platform.screen.ShowCursor(false);
}

CEffect::~CEffect() {
    // Pairs with the constructor, so the display counter is balanced across switches of effects.
    if (m_bHidesCursor) m_ctx.platform.screen.ShowCursor(true);
}

// The effect must have been made with new and must not be used after this call.
void CEffect::Release() { delete this; }

int CEffect::OnMouseMove(int, int) { return 0; }

int CEffect::OnMouseButton(int) { return 0; }

int CEffect::Attach(WindowHandle hWnd_, SurfaceHandle hBackdrop_, DrawContextHandle hMemDC_,
                    SurfaceHandle hCanvas_) {
    hWnd = hWnd_;
    hBackdrop = hBackdrop_;
    hMemDC = hMemDC_;
    hCanvas = hCanvas_;
    return Start();
}

void CEffect::RestoreRect(const EffectRect& rect) { gfx::CopyRect(CanvasPixels(), BackdropPixels(), rect); }

void CEffect::PresentRect(const EffectRect& rect) {
    // An empty rect makes no platform call.
    if (rect.IsEmpty()) return;
    m_ctx.platform.screen.PresentRect(hWnd, hMemDC, hCanvas, rect);
}

int CEffect::Paint() {
    // Before Attach there is no window, so nothing is presented.
    if (hWnd == nullptr) return 0;
    // The client area starts at 0, 0, so its right and bottom are its width and height.
    const WinRect rcClient = m_ctx.platform.window.ClientRect(hWnd);
    PresentRect(EffectRect{rcClient.left, rcClient.top, rcClient.right, rcClient.bottom});
    return 0;
}

gfx::Surface CEffect::CanvasPixels() const { return m_ctx.platform.screen.SurfacePixels(hCanvas); }

gfx::Surface CEffect::BackdropPixels() const { return m_ctx.platform.screen.SurfacePixels(hBackdrop); }

EffectRect CEffect::CanvasRect() const {
    const gfx::Surface canvas = CanvasPixels();
    return EffectRect{0, 0, canvas.nWidth, canvas.nHeight};
}
