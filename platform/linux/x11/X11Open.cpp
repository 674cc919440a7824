/*
 * Opens an X connection, retrying for up to a second while the server's connection queue is full,
 * and offers a probe that opens the display and closes it again.
 */
#include "platform/linux/x11/X11Open.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <thread>

_XDisplay* OpenX11Display(const char* pszDisplay) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        // errno is cleared so that a stale EAGAIN from an earlier call cannot cause a retry.
        errno = 0;
        if (Display* pDisplay = XOpenDisplay(pszDisplay)) return pDisplay;
        if (errno != EAGAIN || std::chrono::steady_clock::now() >= end) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool CanOpenX11Display(const char* pszDisplay) {
    Display* pDisplay = OpenX11Display(pszDisplay);
    if (pDisplay == nullptr) return false;
    XCloseDisplay(pDisplay);
    return true;
}
