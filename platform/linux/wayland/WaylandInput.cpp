#include "platform/linux/wayland/WaylandInput.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <ctime>

#include "platform/Messages.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandKeymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct ButtonEvent {
    std::uint32_t dwFlag;
    std::uint32_t nButton;
    std::uint32_t nState;
};

// In the order the flags are taken, so a click given in one call is a press before its release.
constexpr ButtonEvent kButtonEvents[] = {
    {MOUSEEVENTF_LEFTDOWN, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED},
    {MOUSEEVENTF_LEFTUP, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED},
    {MOUSEEVENTF_RIGHTDOWN, BTN_RIGHT, WL_POINTER_BUTTON_STATE_PRESSED},
    {MOUSEEVENTF_RIGHTUP, BTN_RIGHT, WL_POINTER_BUTTON_STATE_RELEASED},
};

// Input events carry milliseconds of the monotonic clock; the count wraps, as everyone's does.
std::uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace

CWaylandInput::CWaylandInput(CWaylandDisplay& display) : m_display(display) {
    MakeKeyboard();
    MakePointer();
    m_display.Flush();
}

CWaylandInput::~CWaylandInput() {
    if (m_pKeyboard != nullptr) zwp_virtual_keyboard_v1_destroy(m_pKeyboard);
    if (m_pPointer != nullptr) zwlr_virtual_pointer_v1_destroy(m_pPointer);
    m_display.Flush();
}

// A key before the keymap is a protocol error, and it would end the whole connection, the overlay's
// included: without a keymap there is no keyboard.
void CWaylandInput::MakeKeyboard() {
    zwp_virtual_keyboard_manager_v1* pManager = m_display.VirtualKeyboards();
    if (pManager == nullptr || m_display.Seat() == nullptr) return;
    const CSealedKeymap keymap;
    if (!keymap.IsValid()) return;
    m_pKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(pManager, m_display.Seat());
    if (m_pKeyboard == nullptr) return;
    // The request keeps a duplicate of the descriptor until it is sent; ours may close at once.
    zwp_virtual_keyboard_v1_keymap(m_pKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap.Fd(), keymap.Size());
}

void CWaylandInput::MakePointer() {
    zwlr_virtual_pointer_manager_v1* pManager = m_display.VirtualPointers();
    if (pManager == nullptr) return;
    m_pPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pManager, nullptr);
}

void CWaylandInput::KeyEvent(std::uint8_t bVk, std::uint8_t /*bScan*/, std::uint32_t dwFlags,
                             std::uintptr_t /*dwExtraInfo*/) {
    if (m_pKeyboard == nullptr) return;
    const std::uint32_t nKey = EvdevKeyOfVirtualKey(bVk);
    if (nKey == 0) return;
    const bool bPress = (dwFlags & KEYEVENTF_KEYUP) == 0;
    zwp_virtual_keyboard_v1_key(m_pKeyboard, NowMs(), nKey,
                                bPress ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // Now, not when the event loop next waits: the focused window is to turn its page at once.
    m_display.Flush();
}

void CWaylandInput::MouseEvent(std::uint32_t dwFlags, std::int32_t /*dx*/, std::int32_t /*dy*/,
                               std::int32_t /*dwData*/, std::uintptr_t /*dwExtraInfo*/) {
    if (m_pPointer == nullptr) return;
    bool bSent = false;
    for (const ButtonEvent& event : kButtonEvents) {
        if ((dwFlags & event.dwFlag) == 0) continue;
        zwlr_virtual_pointer_v1_button(m_pPointer, NowMs(), event.nButton, event.nState);
        zwlr_virtual_pointer_v1_frame(m_pPointer);
        bSent = true;
    }
    if (bSent) m_display.Flush();
}
