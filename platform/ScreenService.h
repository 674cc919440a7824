#pragma once
// The screen: its size, surfaces of screen pixels, capture, presenting a surface in the window, and
// the mouse cursor.
//
// The overlay covers one monitor, the covered monitor, and sees it as the whole screen: its size, its
// pixels, and positions relative to its top-left corner. ChooseMonitor picks it; until then it is the
// primary monitor.

#include <cstdint>

#include "gfx/EffectRect.h"
#include "gfx/Raster.h"
#include "gfx/Surface.h"
#include "platform/Types.h"

class IScreenService {
public:
    virtual ~IScreenService() = default;

    // Makes the monitor that holds the pointer the covered one (the primary where none does) and says
    // where it lies on the desktop.
    virtual MonitorArea ChooseMonitor() = 0;
    // Size of the covered monitor in device pixels.
    virtual ScreenSize ScreenSizePixels() = 0;

    // The drawing context that the overlay and its effect share; null on failure.
    virtual DrawContextHandle CreateMemoryContext(WindowHandle hWnd) = 0;
    virtual void DeleteMemoryContext(DrawContextHandle hDC) = 0;

    // A 32-bit surface (blue, green, red, unused) of the given size that the window can show; null
    // on failure. Its rows may be stored bottom-up.
    virtual SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) = 0;
    // A surface that is never captured into or shown, only drawn from and into (the overlay's untouched
    // copy of the screen), so it may live in memory the display never sees. Its pixels are unspecified
    // until written. Where the platform makes no difference, an ordinary surface.
    virtual SurfaceHandle CreateKeptSurface(DrawContextHandle hDC, int nWidth, int nHeight) {
        return CreateSurface(hDC, nWidth, nHeight);
    }
    virtual void DeleteSurface(SurfaceHandle hSurface) = 0;
    // The pixels of a surface; an empty view for a null handle.
    virtual gfx::Surface SurfacePixels(SurfaceHandle hSurface) = 0;

    // Copies the whole covered monitor, as the user sees it, into the surface at its origin.
    virtual bool CaptureScreen(SurfaceHandle hSurface) = 0;
    // Copies the screen into hSurface as CaptureScreen does, then the whole of hSurface into hCopy, a
    // surface of the same size. A platform may overlap the copy with the capture.
    virtual bool CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) {
        if (!CaptureScreen(hSurface)) return false;
        const gfx::Surface source = SurfacePixels(hSurface);
        gfx::CopyRect(SurfacePixels(hCopy), source, EffectRect{0, 0, source.nWidth, source.nHeight});
        return true;
    }
    // Shows a rectangle of the surface at the same place of the window (client coordinates). The
    // rectangle is clipped to the surface and the window.
    virtual void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                             const EffectRect& rect) = 0;

    // The pointer relative to the covered monitor's top-left corner; outside its size while the
    // pointer is on another monitor.
    virtual ScreenPoint CursorPos() = 0;
    // The pointer on the desktop, as the system places menus.
    virtual ScreenPoint DesktopCursorPos() = 0;
    // Raises (bShow) or lowers the cursor display counter; the cursor shows while it is 0 or more.
    // Returns the new counter.
    virtual int ShowCursor(bool bShow) = 0;
};
