#pragma once
// The screen service in a Wayland session, on the program's own connection to the compositor:
//   - A surface the overlay shows is shared memory the compositor knows as a wl_buffer; a capture is the
//     compositor copying the covered output straight into it, and presenting is the overlay's layer
//     surface showing it, so neither costs a copy on our side. A kept surface, which the compositor never
//     sees, is private memory (CPrivateFrame). The memory of the last shared surface freed waits for
//     the next of its size: fresh memory costs page faults on both sides and the compositor a mapping,
//     and every overlay asks for a surface of the covered output's size.
//   - The covered monitor is an output: the first one until ChooseMonitor finds the one under the
//     pointer, through the overlay's surfaces (a client learns where the pointer is only over its own).
//     Its place on the desktop is the compositor's logical one; its size is the device pixels it shows.

#include <cstdint>
#include <memory>

#include "platform/ScreenService.h"

class CWaylandDisplay;
class IDesktopCapture;
class CWaylandOverlaySurface;
class CWaylandShmBuffer;
struct WaylandOutput;

class CWaylandScreenService : public IScreenService {
public:
    // pCapture: where the desktop's pixels come from instead of the compositor's screencopy (the portals,
    // where the compositor keeps its capture to itself); null for screencopy.
    CWaylandScreenService(CWaylandDisplay& display, CWaylandOverlaySurface& overlay,
                          IDesktopCapture* pCapture = nullptr);
    CWaylandScreenService(const CWaylandScreenService&) = delete;
    CWaylandScreenService& operator=(const CWaylandScreenService&) = delete;

    // Asks the overlay which output holds the pointer and keeps the choice until the next one.
    MonitorArea ChooseMonitor() override;
    ScreenSize ScreenSizePixels() override;
    // The context is a token the overlay hands back; nothing is drawn through it on Linux.
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override;
    void DeleteMemoryContext(DrawContextHandle hDC) override;
    // Shared memory the compositor captures into and shows; the last one freed, when it has this size.
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    // Private memory: the compositor never sees it.
    SurfaceHandle CreateKeptSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    // Frees any surface of the Linux layer, loaded pictures included; the overlay lets go of it first. The
    // memory of a shared surface stays for the next one.
    void DeleteSurface(SurfaceHandle hSurface) override;
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override;
    // The covered output, as far as the surface reaches, goes to the surface's origin; the rest of a
    // larger surface is left as it was; the cursor is not in it. False when the output went away, the
    // compositor offers no capture or fails it, or does not finish in time.
    bool CaptureScreen(SurfaceHandle hSurface) override;
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override;
    // Where the pointer was last seen over the overlay, device pixels from the covered output's corner.
    ScreenPoint CursorPos() override;
    // The same point on the desktop: the output's logical place plus the pointer in logical units.
    ScreenPoint DesktopCursorPos() override;
    // Each time the counter passes between 0 and -1, the overlay blanks or restores its cursor.
    int ShowCursor(bool bShow) override;

private:
    // The output chosen last while it is still there, else null; before any choice, the first output.
    const WaylandOutput* CoveredOutput() const;

    CWaylandDisplay& m_display;
    CWaylandOverlaySurface& m_overlay;
    IDesktopCapture* m_pCapture;
    int m_nCursorCount = 0;
    MonitorArea m_covered;
    std::shared_ptr<CWaylandShmBuffer> m_pSpareShm;
    // The chosen output by its registry name, which no other output takes while the session runs.
    std::uint32_t m_nCoveredGlobal = 0;
    bool m_bChosen = false;
};

// A point of an output, device pixels from its corner, on the desktop: the output's logical place plus
// the point in logical units.
ScreenPoint WaylandDesktopPoint(const WaylandOutput& output, ScreenPoint ptDevice);
// Where an output lies on the desktop: its logical place and the device pixels it shows (its mode,
// turned for a rotation by a quarter).
MonitorArea WaylandOutputArea(const WaylandOutput& output);
