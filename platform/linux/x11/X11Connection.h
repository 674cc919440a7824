#pragma once
// The screen service's own Xlib connection (Qt's xcb connection is Qt's). The service and every
// shared-memory image it made hold it, so it closes once the last of them is gone.

struct _XDisplay;  // Xlib's Display
struct _XGC;       // Xlib's graphics context

struct X11Connection {
    _XDisplay* pDisplay = nullptr;
    bool bSharedMemory = false;  // the server has MIT-SHM and we mean to use it
    _XGC* gc = nullptr;          // for putting surfaces into windows; made at first use

    X11Connection() = default;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection();

    // The root window of the default screen.
    unsigned long Root() const;
    _XGC* CopyGC();
};
