#pragma once
// The seat's keyboard as the overlay needs it: whether it is on one of the connection's surfaces, when
// it goes to another program, and the window's accelerators among the keys pressed there. The seat may
// lose its keyboard and gain a new one; Follow takes each new one.

#include <functional>

#include "platform/Types.h"
#include "platform/linux/wayland/WaylandKeyReader.h"

struct wl_keyboard;
struct wl_surface;

class CWaylandOverlayKeyboard {
public:
    struct Handlers {
        std::function<void(wl_surface* pSurface)> onEnter;
        std::function<void(wl_surface* pSurface)> onLeave;
        // A key pressed on a surface of the connection gave this command (ID_ABOUT).
        std::function<void(WParam nCommand)> onCommand;
    };

    explicit CWaylandOverlayKeyboard(Handlers handlers);
    // Its events are ignored from then on.
    ~CWaylandOverlayKeyboard();
    CWaylandOverlayKeyboard(const CWaylandOverlayKeyboard&) = delete;
    CWaylandOverlayKeyboard& operator=(const CWaylandOverlayKeyboard&) = delete;

    // Listens to pKeyboard (null: the seat has none). The one before is not touched: the seat's owner may
    // have destroyed it.
    void Follow(wl_keyboard* pKeyboard);

private:
    // The listener's functions: they reach the handlers and the keymap through the listener's data.
    struct Events;

    Handlers m_handlers;
    CWaylandKeyReader m_keys;
    wl_keyboard* m_pKeyboard = nullptr;
};
