#pragma once
// The screen service where the desktop's pixels come through the portals (GNOME, KDE Plasma): the
// overlay is the main widget, shown full screen on the covered monitor, and its pixels are the program's
// own memory that Qt paints from. Monitors are Qt's screens. Where the pointer is, only the capture route
// may know (a screen cast's cursor data); otherwise the program learns it from its own windows, where Qt
// saw the pointer last.
//
// An overlay takes two monitor-sized surfaces at every start and frees them at its end; their frames stay
// for the next overlay, given back to the kernel meanwhile, which takes the pages only when it needs them.

#include <memory>
#include <vector>

#include "platform/ScreenService.h"

class CPrivateFrame;
class IDesktopCapture;

class CPortalScreenService : public IScreenService {
public:
    explicit CPortalScreenService(IDesktopCapture& capture);
    ~CPortalScreenService() override;
    CPortalScreenService(const CPortalScreenService&) = delete;
    CPortalScreenService& operator=(const CPortalScreenService&) = delete;

    MonitorArea ChooseMonitor() override;
    ScreenSize ScreenSizePixels() override;
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override;
    void DeleteMemoryContext(DrawContextHandle hDC) override;
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    // Frees any surface of the Linux layer, loaded pictures included.
    void DeleteSurface(SurfaceHandle hSurface) override;
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override;
    // The covered monitor from the capture route; false when it has no picture.
    bool CaptureScreen(SurfaceHandle hSurface) override;
    // Both copies in one pass where the capture route can.
    bool CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) override;
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override;
    ScreenPoint CursorPos() override;
    ScreenPoint DesktopCursorPos() override;
    int ShowCursor(bool bShow) override;

private:
    // The monitor ChooseMonitor chose while it is still there; else the primary as it is now.
    MonitorArea CoveredArea() const;
    // The pointer on the desktop: from the capture route, else where Qt saw it last.
    ScreenPoint PointerOnDesktop() const;

    IDesktopCapture& m_capture;
    std::vector<std::shared_ptr<CPrivateFrame>> m_spares;
    int m_nCursorCount = 0;
    MonitorArea m_covered;
    bool m_bChosen = false;
};

// The monitors as Qt lists them, device pixels; the primary first.
std::vector<MonitorArea> QtMonitorAreas();
