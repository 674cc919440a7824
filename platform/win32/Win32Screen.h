#pragma once
// The screen service on GDI. The overlay's memory context is a memory DC compatible with the window's
// DC; its surfaces are 32-bit bottom-up DIB sections (Win32Surface.h), which the core sees as views
// with a negative stride. A capture is one BitBlt from the screen DC, presenting one BitBlt to the
// window's DC; the cursor is the system's, with its display counter.
//
// The program is per-monitor DPI aware (its manifest says so), so every coordinate here is in device
// pixels of the virtual screen, where the primary monitor's top-left corner is the origin and the
// other monitors may lie at negative coordinates.

#include "platform/ScreenService.h"

class CWin32ScreenService : public IScreenService {
public:
    // The monitor nearest to the pointer (MonitorFromPoint, GetMonitorInfoA's rcMonitor); the primary
    // when the pointer's position cannot be read.
    MonitorArea ChooseMonitor() override;
    // The covered monitor's size; before any choice the primary's (HORZRES by VERTRES of the screen DC).
    ScreenSize ScreenSizePixels() override;
    // A memory DC compatible with the window's DC; null on failure.
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override;
    void DeleteMemoryContext(DrawContextHandle hDC) override;
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    // Frees any surface of the Win32 layer, loaded pictures included.
    void DeleteSurface(SurfaceHandle hSurface) override;
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override;
    // The covered monitor, as far as the surface reaches, goes to the surface's origin; the rest of a
    // surface larger than the monitor is left as it was. False when GDI copies nothing.
    bool CaptureScreen(SurfaceHandle hSurface) override;
    // hDC is the memory context the surface is selected into for the copy; without one, a context of
    // its own is used.
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override;
    // GetCursorPos less the covered monitor's origin.
    ScreenPoint CursorPos() override;
    // GetCursorPos.
    ScreenPoint DesktopCursorPos() override;
    int ShowCursor(bool bShow) override;

private:
    // The covered monitor; until ChooseMonitor, the primary at the origin (its size read when asked).
    MonitorArea m_covered;
    bool m_bChosen = false;
};
