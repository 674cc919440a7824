/*
 * Releases the connection's display and the graphics context made on it.
 */
#include "platform/linux/x11/X11Connection.h"

#include <X11/Xlib.h>

X11Connection::~X11Connection() {
    if (pDisplay == nullptr) return;
    // The GC belongs to the display, so it is freed first.
    if (gc != nullptr) XFreeGC(pDisplay, gc);
    XCloseDisplay(pDisplay);
}

unsigned long X11Connection::Root() const { return DefaultRootWindow(pDisplay); }

_XGC* X11Connection::CopyGC() {
    if (gc == nullptr) gc = XCreateGC(pDisplay, Root(), 0, nullptr);
    return gc;
}
