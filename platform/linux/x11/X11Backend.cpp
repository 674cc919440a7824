#include "platform/linux/x11/X11Backend.h"

#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11Screen.h"
#include "platform/linux/x11/XTestInput.h"

DisplayBackend MakeX11Backend() {
    DisplayBackend backend;
    backend.pScreen = std::make_unique<CX11ScreenService>();
    backend.pInput = std::make_unique<CXTestInput>();
    backend.pFocus = std::make_unique<CX11FocusKeeper>();
    return backend;
}
