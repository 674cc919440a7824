#include "overlay/Overlay.h"

#include "platform/Messages.h"

COverlay::COverlay(const EffectContext& ctx, EffectFactory pfnFactory)
    : m_ctx(ctx), m_pfnFactory(pfnFactory) {}

COverlay::~COverlay() { End(); }

int COverlay::Begin(WindowHandle hWnd_) {
    const Platform& p = m_ctx.platform;
    hWnd = hWnd_;
    hPrevActive = p.window.ActiveWindow();

    // The overlay covers the monitor the presenter points at; the rest of the core sees it as the screen.
    const MonitorArea area = p.screen.ChooseMonitor();
    const ScreenSize size = area.size;
    if (!CreateSurfaces(size.cx, size.cy)) {
        End();
        return 0;
    }
    // The screen is taken while the window is still hidden, so both copies show what the user saw.
    // A screen that cannot be read would put a blank picture over the presentation: give up instead.
    if (!p.screen.CaptureScreenAndCopy(hCanvas, hBackdrop)) {
        End();
        return 0;
    }
    p.screen.PresentRect(hWnd, hMemDC, hCanvas, EffectRect{0, 0, size.cx, size.cy});

    p.window.PlaceTopmost(hWnd, area.origin.x, area.origin.y, size.cx, size.cy);
    p.window.ShowMainWindow(hWnd, SW_SHOW);
    return 1;
}

int COverlay::CreateSurfaces(int nWidth, int nHeight) {
    IScreenService& screen = m_ctx.platform.screen;
    hMemDC = screen.CreateMemoryContext(hWnd);
    if (hMemDC == nullptr) return 0;
    hCanvas = screen.CreateSurface(hMemDC, nWidth, nHeight);
    hBackdrop = screen.CreateKeptSurface(hMemDC, nWidth, nHeight);
    // Whatever was created is freed by the End that follows a failure.
    return hCanvas != nullptr && hBackdrop != nullptr ? 1 : 0;
}

void COverlay::End() {
    // The effect goes first: it draws on the surfaces and may have hidden the cursor.
    ReleaseEffect();
    IScreenService& screen = m_ctx.platform.screen;
    if (hMemDC != nullptr) {
        screen.DeleteMemoryContext(hMemDC);
        hMemDC = nullptr;
    }
    if (hCanvas != nullptr) {
        screen.DeleteSurface(hCanvas);
        hCanvas = nullptr;
    }
    if (hBackdrop != nullptr) {
        screen.DeleteSurface(hBackdrop);
        hBackdrop = nullptr;
    }
    // With no window there is nothing to hide and no activation to give back: a second End changes nothing.
    if (hWnd != nullptr) {
        m_ctx.platform.window.ShowMainWindow(hWnd, SW_HIDE);
        m_ctx.platform.window.ActivateWindow(hPrevActive);
    }
    hWnd = nullptr;
    hPrevActive = nullptr;
}

int COverlay::SelectEffect(int nType) {
    if (pEffect != nullptr) return 0;
    nEffect = nType;
    CEffect* pNew = m_pfnFactory(nType, m_ctx);
    if (pNew == nullptr) return 0;
    pEffect = pNew;
    if (pEffect->Attach(hWnd, hBackdrop, hMemDC, hCanvas) != 0) return 1;
    pEffect->Release();
    pEffect = nullptr;
    return 0;
}

void COverlay::ReleaseEffect() {
    if (pEffect != nullptr) {
        pEffect->Release();
        pEffect = nullptr;
    }
    nEffect = 0;
}

int COverlay::Paint() {
    if (pEffect != nullptr) pEffect->Paint();
    return 0;
}

int COverlay::OnMouseMove(int x, int y) { return pEffect != nullptr ? pEffect->OnMouseMove(x, y) : 0; }

int COverlay::OnRemoteButton(int n) { return pEffect != nullptr ? pEffect->OnRemoteButton(n) : 0; }

int COverlay::OnMouseButton(int down) { return pEffect != nullptr ? pEffect->OnMouseButton(down) : 0; }
