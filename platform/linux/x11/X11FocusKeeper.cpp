#include "platform/linux/x11/X11FocusKeeper.h"

#include <QGuiApplication>

// Xlib last: its macros (None, Bool, Status, CursorShape, ...) would clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// The X display of Qt's own connection; null on another platform (offscreen tests).
Display* QtX11Display() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

void CX11FocusKeeper::RememberFocus() {
    m_focusBefore = 0;
    Display* d = QtX11Display();
    if (d == nullptr) return;
    Window focus = None;
    int nRevert = 0;
    XGetInputFocus(d, &focus, &nRevert);
    m_focusBefore = focus;
}

void CX11FocusKeeper::GiveFocusBack() {
    // Another program's window had the keyboard before the overlay took it: it gets it back, also where
    // no window manager would hand it on.
    Display* d = QtX11Display();
    const Window focus = static_cast<Window>(m_focusBefore);
    m_focusBefore = 0;
    if (d == nullptr || focus == None || focus == PointerRoot) return;
    XSetInputFocus(d, focus, RevertToPointerRoot, CurrentTime);
    XFlush(d);
}
