#pragma once
// The seat's keyboard as the overlay needs it: whether it is on one of the connection's surfaces, and when
// it goes to another program. Keys themselves are not read here. The seat may lose its keyboard and gain
// a new one; Follow takes each new one.

#include <functional>

struct wl_keyboard;
struct wl_surface;

class CWaylandOverlayKeyboard {
public:
    struct Handlers {
        std::function<void(wl_surface* pSurface)> onEnter;
        std::function<void(wl_surface* pSurface)> onLeave;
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
    Handlers m_handlers;
    wl_keyboard* m_pKeyboard = nullptr;
};
