/*
 * Turns a seat's keyboard events into the overlay's handlers. Keymap and modifier events feed a
 * key reader, enter and leave pass their surface on, and each key press is looked up in that
 * reader as a command. The listener's data is this object, so the destructor clears it and every
 * event checks it for null, which makes events that arrive afterwards do nothing. Follow switches
 * keyboards: it forgets the old keymap, so that no key is read through another keyboard's map, and
 * it attaches one shared static listener to the new keyboard.
 */
#include "platform/linux/wayland/WaylandOverlayKeyboard.h"

#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <utility>

struct CWaylandOverlayKeyboard::Events {
    static CWaylandOverlayKeyboard* Of(void* pData) { return static_cast<CWaylandOverlayKeyboard*>(pData); }

    // The keymap comes as a file descriptor that is ours to close, read or not.
    static void OnKeymap(void* pData, wl_keyboard*, std::uint32_t nFormat, std::int32_t fd,
                         std::uint32_t nSize) {
        if (pData != nullptr) Of(pData)->m_keys.LoadKeymap(nFormat, fd, nSize);
        // Closed whether the keymap loaded or not; the reader's mapping of it already ended inside
        // LoadKeymap.
        if (fd >= 0) close(fd);
    }

    static void OnEnter(void* pData, wl_keyboard*, std::uint32_t, wl_surface* pSurface, wl_array*) {
        // Null for a surface destroyed on our side while the event was under way.
        if (pData == nullptr || pSurface == nullptr || !Of(pData)->m_handlers.onEnter) return;
        Of(pData)->m_handlers.onEnter(pSurface);
    }

    static void OnLeave(void* pData, wl_keyboard*, std::uint32_t, wl_surface* pSurface) {
        if (pData == nullptr || pSurface == nullptr || !Of(pData)->m_handlers.onLeave) return;
        Of(pData)->m_handlers.onLeave(pSurface);
    }

    // Only presses: the accelerators act as a key goes down.
    static void OnKey(void* pData, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t nKey,
                      std::uint32_t nState) {
        if (pData == nullptr || nState != WL_KEYBOARD_KEY_STATE_PRESSED) return;
        // Gives 0 until a keymap has loaded, and also for any press without Alt.
        const WParam nCommand = Of(pData)->m_keys.CommandOfKey(nKey);
        if (nCommand != 0 && Of(pData)->m_handlers.onCommand) Of(pData)->m_handlers.onCommand(nCommand);
    }

    static void OnModifiers(void* pData, wl_keyboard*, std::uint32_t, std::uint32_t nDepressed,
                            std::uint32_t nLatched, std::uint32_t nLocked, std::uint32_t nGroup) {
        if (pData != nullptr) Of(pData)->m_keys.UpdateModifiers(nDepressed, nLatched, nLocked, nGroup);
    }

    static void IgnoreRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
};

CWaylandOverlayKeyboard::CWaylandOverlayKeyboard(Handlers handlers) : m_handlers(std::move(handlers)) {}

CWaylandOverlayKeyboard::~CWaylandOverlayKeyboard() {
    // Events still queued for this keyboard then reach the handlers with null data.
    if (m_pKeyboard != nullptr) wl_keyboard_set_user_data(m_pKeyboard, nullptr);
}

void CWaylandOverlayKeyboard::Follow(wl_keyboard* pKeyboard) {
    // The same keyboard again keeps the keymap it already sent.
    if (pKeyboard == m_pKeyboard) return;
    m_pKeyboard = pKeyboard;
    // The new keyboard sends a keymap of its own before any key.
    m_keys.Forget();
    if (pKeyboard == nullptr) return;
    static const wl_keyboard_listener kListener = {Events::OnKeymap,    Events::OnEnter,
                                                   Events::OnLeave,     Events::OnKey,
                                                   Events::OnModifiers, Events::IgnoreRepeat};
    // this is the data that Of casts back in every event.
    wl_keyboard_add_listener(pKeyboard, &kListener, this);
}
