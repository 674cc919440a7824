#include "platform/linux/wayland/WaylandOverlayKeyboard.h"

#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <utility>

namespace {

CWaylandOverlayKeyboard::Handlers* HandlersOf(void* pData) {
    return static_cast<CWaylandOverlayKeyboard::Handlers*>(pData);
}

// The keymap comes as a file descriptor that is ours to close, read or not.
void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }

void OnEnter(void* pData, wl_keyboard*, std::uint32_t, wl_surface* pSurface, wl_array*) {
    // Null for a surface destroyed on our side while the event was under way.
    if (pData == nullptr || pSurface == nullptr || !HandlersOf(pData)->onEnter) return;
    HandlersOf(pData)->onEnter(pSurface);
}

void OnLeave(void* pData, wl_keyboard*, std::uint32_t, wl_surface* pSurface) {
    if (pData == nullptr || pSurface == nullptr || !HandlersOf(pData)->onLeave) return;
    HandlersOf(pData)->onLeave(pSurface);
}

void IgnoreKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void IgnoreModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t) {}
void IgnoreRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

}  // namespace

CWaylandOverlayKeyboard::CWaylandOverlayKeyboard(Handlers handlers) : m_handlers(std::move(handlers)) {}

CWaylandOverlayKeyboard::~CWaylandOverlayKeyboard() {
    if (m_pKeyboard != nullptr) wl_keyboard_set_user_data(m_pKeyboard, nullptr);
}

void CWaylandOverlayKeyboard::Follow(wl_keyboard* pKeyboard) {
    if (pKeyboard == m_pKeyboard) return;
    m_pKeyboard = pKeyboard;
    if (pKeyboard == nullptr) return;
    static const wl_keyboard_listener kListener = {OnKeymap,  OnEnter,         OnLeave,
                                                   IgnoreKey, IgnoreModifiers, IgnoreRepeat};
    wl_keyboard_add_listener(pKeyboard, &kListener, &m_handlers);
}
