#pragma once
// Where the screen service of the portal route gets the desktop's pixels from: the latest frames of a
// screen cast, or a screenshot taken for the purpose. Monitors are named by where they lie on the desktop,
// in device pixels, as Qt lists them.

#include "gfx/Raster.h"
#include "gfx/Surface.h"
#include "platform/Types.h"

class IDesktopCapture {
public:
    virtual ~IDesktopCapture() = default;
    // Copies the monitor at area into dst at its origin, as far as both reach; false when there is no
    // picture of it.
    virtual bool Capture(const MonitorArea& area, const gfx::Surface& dst) = 0;
    // Captures as Capture does, then copies the whole of dst into copy, a surface of its size. A route may
    // make both copies in one pass.
    virtual bool CaptureAndCopy(const MonitorArea& area, const gfx::Surface& dst, const gfx::Surface& copy) {
        if (!Capture(area, dst)) return false;
        gfx::BlitRect(copy, 0, 0, dst, 0, 0, dst.nWidth, dst.nHeight);
        return true;
    }
    // Where the pointer is on the desktop, when this route can tell.
    virtual bool PointerOnDesktop(ScreenPoint& pt) = 0;
};
