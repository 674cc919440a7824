#include "platform/linux/x11/X11FocusKeeper.h"

#include <QGuiApplication>
#include <cstdlib>

// After Qt: xcb's and Xlib's names would clash with Qt's.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

QNativeInterface::QX11Application* QtX11() {
    return qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// Qt's xcb connection; null on another platform (offscreen tests).
xcb_connection_t* QtConnection() {
    auto* x11 = QtX11();
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

CX11FocusKeeper::~CX11FocusKeeper() { ForgetQuestion(); }

void CX11FocusKeeper::ForgetQuestion() {
    xcb_connection_t* c = QtConnection();
    if (m_nQuestion != 0 && c != nullptr) xcb_discard_reply(c, m_nQuestion);
    m_nQuestion = 0;
}

void CX11FocusKeeper::RememberFocus() {
    ForgetQuestion();
    xcb_connection_t* c = QtConnection();
    if (c == nullptr) return;
    // Sent now, ahead of the requests that show the window, so the answer names the window before it.
    m_nQuestion = xcb_get_input_focus(c).sequence;
    xcb_flush(c);
}

void CX11FocusKeeper::GiveFocusBack() {
    xcb_connection_t* c = QtConnection();
    if (m_nQuestion == 0 || c == nullptr) return;
    xcb_get_input_focus_reply_t* pReply = xcb_get_input_focus_reply(c, {m_nQuestion}, nullptr);
    m_nQuestion = 0;
    if (pReply == nullptr) return;
    const xcb_window_t focus = pReply->focus;
    std::free(pReply);
    // Another program's window had the keyboard before the overlay took it: it gets it back, also where
    // no window manager would hand it on.
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return;
    Display* d = QtX11()->display();
    XSetInputFocus(d, focus, RevertToPointerRoot, CurrentTime);
    XFlush(d);
}
