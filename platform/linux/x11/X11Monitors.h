#pragma once
// The monitors of an X screen, as the server's RandR extension lists them (version 1.5: each monitor an
// area of the root window, one of them marked primary), and which of them the overlay covers for a
// pointer position. Areas are device pixels of the root window.

#include <vector>

#include "platform/Types.h"

struct _XDisplay;  // Xlib's Display

struct X11Monitor {
    MonitorArea area;
    bool bPrimary = false;
};

class CX11Monitors {
public:
    // The active monitors of the display's default screen, in the server's order. A server without
    // RandR 1.5, or one that lists no monitor, gives the whole X screen as the one monitor; a server that
    // cannot even say its size, none.
    static CX11Monitors Query(_XDisplay* pDisplay);

    // Monitors of no size are left out.
    explicit CX11Monitors(const std::vector<X11Monitor>& monitors);

    const std::vector<X11Monitor>& List() const { return m_monitors; }
    // The monitor that holds pt (the primary, where mirrored monitors both do); where none does (a gap
    // of an uneven desktop), the primary; without a primary, the first. An empty area without monitors.
    MonitorArea Holding(ScreenPoint pt) const;
    // The primary monitor; without one, the first. An empty area without monitors.
    MonitorArea Primary() const;

private:
    std::vector<X11Monitor> m_monitors;
};
