#include "platform/win32/Win32Screen.h"

#include <windows.h>

#include <algorithm>

#include "gfx/Raster.h"
#include "platform/win32/Win32GdiContext.h"
#include "platform/win32/Win32Surface.h"

namespace {

HWND FromWindowHandle(WindowHandle h) { return reinterpret_cast<HWND>(h); }

// A device context of the whole screen (or of a window's client area) for one operation.
class CWindowDC {
public:
    explicit CWindowDC(HWND hWnd) : m_hWnd(hWnd), m_hDC(GetDC(hWnd)) {}
    ~CWindowDC() {
        if (m_hDC != nullptr) ReleaseDC(m_hWnd, m_hDC);
    }
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;

    HDC Get() const { return m_hDC; }

private:
    HWND m_hWnd;
    HDC m_hDC;
};

ScreenSize SizeOf(HDC hScreen) {
    if (hScreen == nullptr) return ScreenSize{};
    return ScreenSize{GetDeviceCaps(hScreen, HORZRES), GetDeviceCaps(hScreen, VERTRES)};
}

ScreenSize PrimarySize() {
    const CWindowDC screen(nullptr);
    return SizeOf(screen.Get());
}

}  // namespace

MonitorArea CWin32ScreenService::ChooseMonitor() {
    // Where the pointer cannot be read, (0, 0) stands for it: the primary's top-left corner.
    POINT pt{};
    if (!GetCursorPos(&pt)) pt = POINT{};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR hMonitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
    if (hMonitor != nullptr && GetMonitorInfoA(hMonitor, &info)) {
        const RECT& rc = info.rcMonitor;
        m_covered =
            MonitorArea{ScreenPoint{rc.left, rc.top}, ScreenSize{rc.right - rc.left, rc.bottom - rc.top}};
    } else {
        m_covered = MonitorArea{ScreenPoint{}, PrimarySize()};
    }
    m_bChosen = true;
    return m_covered;
}

ScreenSize CWin32ScreenService::ScreenSizePixels() { return m_bChosen ? m_covered.size : PrimarySize(); }

DrawContextHandle CWin32ScreenService::CreateMemoryContext(WindowHandle hWnd) {
    const CWindowDC window(FromWindowHandle(hWnd));
    if (window.Get() == nullptr) return nullptr;
    return ToDrawContextHandle(CreateCompatibleDC(window.Get()));
}

void CWin32ScreenService::DeleteMemoryContext(DrawContextHandle hDC) {
    if (hDC != nullptr) DeleteDC(FromDrawContextHandle(hDC));
}

SurfaceHandle CWin32ScreenService::CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) {
    return ToSurfaceHandle(CreateSurfaceBitmap(FromDrawContextHandle(hDC), nWidth, nHeight));
}

void CWin32ScreenService::DeleteSurface(SurfaceHandle hSurface) {
    if (hSurface != nullptr) DeleteObject(FromSurfaceHandle(hSurface));
}

gfx::Surface CWin32ScreenService::SurfacePixels(SurfaceHandle hSurface) {
    return SurfaceBitmapPixels(FromSurfaceHandle(hSurface));
}

bool CWin32ScreenService::CaptureScreen(SurfaceHandle hSurface) {
    const gfx::Surface pixels = SurfacePixels(hSurface);
    if (pixels.IsEmpty()) return false;
    const ScreenSize size = ScreenSizePixels();
    const CWindowDC screen(nullptr);
    const int nWidth = std::min(pixels.nWidth, size.cx);
    const int nHeight = std::min(pixels.nHeight, size.cy);
    if (nWidth <= 0 || nHeight <= 0) return false;
    const CGdiSurfaceContext target(nullptr, FromSurfaceHandle(hSurface));
    if (target.Get() == nullptr) return false;
    // The screen DC spans the virtual screen: the covered monitor lies at its own origin there.
    const ScreenPoint at = m_covered.origin;
    return BitBlt(target.Get(), 0, 0, nWidth, nHeight, screen.Get(), at.x, at.y, SRCCOPY) != FALSE;
}

void CWin32ScreenService::PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                                      const EffectRect& rect) {
    const gfx::Surface pixels = SurfacePixels(hSurface);
    // GDI clips to the window; the surface's edge is ours to keep.
    const EffectRect rc = gfx::ClipRect(rect, pixels.nWidth, pixels.nHeight);
    if (hWnd == nullptr || rc.IsEmpty()) return;
    const CWindowDC window(FromWindowHandle(hWnd));
    const CGdiSurfaceContext source(FromDrawContextHandle(hDC), FromSurfaceHandle(hSurface));
    if (window.Get() == nullptr || source.Get() == nullptr) return;
    BitBlt(window.Get(), rc.left, rc.top, rc.width, rc.height, source.Get(), rc.left, rc.top, SRCCOPY);
}

ScreenPoint CWin32ScreenService::CursorPos() {
    POINT pt{};
    if (!GetCursorPos(&pt)) return ScreenPoint{};
    return ScreenPoint{pt.x - m_covered.origin.x, pt.y - m_covered.origin.y};
}

ScreenPoint CWin32ScreenService::DesktopCursorPos() {
    POINT pt{};
    if (!GetCursorPos(&pt)) return ScreenPoint{};
    return ScreenPoint{pt.x, pt.y};
}

int CWin32ScreenService::ShowCursor(bool bShow) { return ::ShowCursor(bShow ? TRUE : FALSE); }
