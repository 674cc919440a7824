/*
 * Builds the X11 backend by filling each service slot of a DisplayBackend.
 */
#include "platform/linux/x11/X11Backend.h"

#include <utility>

#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11MonitorNotices.h"
#include "platform/linux/x11/X11Screen.h"
#include "platform/linux/x11/XTestInput.h"

DisplayBackend MakeX11Backend() {
    DisplayBackend backend;
    auto pScreen = std::make_unique<CX11ScreenService>();
    // Called while the local pointer still holds the service; after the move into backend.pScreen
    // it is empty.
    pScreen->PrepareFramesSoon();
    backend.pScreen = std::move(pScreen);
    backend.pInput = std::make_unique<CXTestInput>();
    backend.pFocus = std::make_unique<CX11FocusKeeper>();
    backend.pMonitorNotices = std::make_unique<CX11MonitorNotices>();
    return backend;
}
