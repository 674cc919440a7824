#pragma once
// The screen service on X11. It keeps an Xlib connection of its own (Qt's xcb connection is Qt's) and
// captures the covered monitor into surfaces the main widget shows:
//   - Where the server has MIT-SHM and the screen stores pixels as blue, green, red, unused, a surface
//     is a shared-memory segment the server writes into, so a capture is one XShmGetImage with no copy
//     (CX11SharedImage). A kept surface, which the server never reads, is private memory
//     (CPrivateFrame). The frames of freed surfaces wait for the next ones (CX11SurfaceSpares).
//   - Otherwise (no MIT-SHM, a remote display, another pixel format) a surface is heap memory and a
//     capture is XGetImage and a copy that converts the pixels where needed.
// The covered monitor is one of the monitors RandR lists (CX11Monitors): the primary until ChooseMonitor
// picks the one under the pointer. Sizes and positions are device pixels, whatever Qt's scale factor.

#include <cstdint>
#include <memory>

#include "gfx/Surface.h"
#include "platform/ScreenService.h"

class CX11SurfaceSpares;
class QTimer;
struct X11Connection;

// How surfaces take their pixels from the server.
enum class X11CaptureMemory {
    SharedWhereAvailable,  // MIT-SHM when the server and the pixel format allow it, else a copy
    Copy,                  // always XGetImage and a copy
};

class CX11ScreenService : public IScreenService {
public:
    // Connects to pszDisplay (null: $DISPLAY). Without a connection every capture fails and surfaces are
    // plain memory.
    explicit CX11ScreenService(X11CaptureMemory memory = X11CaptureMemory::SharedWhereAvailable,
                               const char* pszDisplay = nullptr);
    // Surfaces still alive keep what they need of the connection until they are deleted.
    ~CX11ScreenService() override;
    CX11ScreenService(const CX11ScreenService&) = delete;
    CX11ScreenService& operator=(const CX11ScreenService&) = delete;

    bool IsConnected() const;
    // Whether new surfaces are shared with the server. Once the server has refused one, none are.
    bool SharesMemory() const;
    // Whether this surface is a segment shared with the server.
    static bool IsSharedSurface(SurfaceHandle hSurface);

    // How long the private frames of freed kept surfaces are held for new surfaces of their size before
    // they are given back to the kernel; 0 frees every frame with its surface, shared ones too.
    void SetSpareKeepMs(int nMs);
    // Whether a freed private frame is still held (for tests).
    bool HoldsSparePrivateFrame() const;
    // Makes the frames of a screen-sized overlay ready, so that the first one after the start costs what
    // any other does: a capture through a fresh shared frame maps its pages on both sides. Soon: once
    // the event loop runs.
    void PrepareFrames();
    void PrepareFramesSoon();

    // Asks the server where the pointer and the monitors are now, and keeps the choice until the next one.
    MonitorArea ChooseMonitor() override;
    ScreenSize ScreenSizePixels() override;
    // The context is a token the overlay hands back; nothing is drawn through it on Linux.
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override;
    void DeleteMemoryContext(DrawContextHandle hDC) override;
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    // Private memory: the server never reads it.
    SurfaceHandle CreateKeptSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    // Frees any surface of the Linux layer, loaded pictures included.
    void DeleteSurface(SurfaceHandle hSurface) override;
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override;
    // The covered monitor's rectangle of the root window, as far as the surface reaches, goes to the
    // surface's origin; the rest of a surface larger than the monitor is left as it was. False when the
    // server gives nothing, as it does for a rectangle no longer wholly on the root window (the monitor
    // went away and the screen shrank): nothing is read outside it.
    bool CaptureScreen(SurfaceHandle hSurface) override;
    // Into a shared surface, the copy is made band by band while the server still captures.
    bool CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) override;
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override;
    // Both from the server, on the service's own connection: device pixels whatever Qt's scale factor.
    ScreenPoint CursorPos() override;
    ScreenPoint DesktopCursorPos() override;
    // Each time the counter passes between 0 and -1, every main widget blanks or restores its cursor.
    int ShowCursor(bool bShow) override;

private:
    // The monitor ChooseMonitor chose; the primary as it is now before any choice.
    MonitorArea CoveredArea() const;
    // The pointer on the root window; false when the server cannot say (no connection, or the pointer is
    // on another X screen of the display).
    bool PointerOnRoot(ScreenPoint& pt) const;
    bool CaptureByCopy(SurfaceHandle hSurface, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                       std::int32_t nHeight);

    std::shared_ptr<X11Connection> m_pConnection;
    std::unique_ptr<CX11SurfaceSpares> m_pSpares;
    std::unique_ptr<QTimer> m_pPrepareTimer;
    int m_nCursorCount = 0;
    MonitorArea m_covered;
    bool m_bChosen = false;
};
