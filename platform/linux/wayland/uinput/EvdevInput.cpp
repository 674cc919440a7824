#include "platform/linux/wayland/uinput/EvdevInput.h"

#include <linux/input-event-codes.h>

#include "platform/Messages.h"
#include "platform/linux/wayland/WaylandKeymap.h"

namespace {

struct ButtonEvent {
    std::uint32_t dwFlag;
    std::uint16_t nButton;
    bool bPressed;
};

// In the order the flags are taken, so a click given in one call is a press before its release.
constexpr ButtonEvent kButtonEvents[] = {
    {MOUSEEVENTF_LEFTDOWN, BTN_LEFT, true},
    {MOUSEEVENTF_LEFTUP, BTN_LEFT, false},
    {MOUSEEVENTF_RIGHTDOWN, BTN_RIGHT, true},
    {MOUSEEVENTF_RIGHTUP, BTN_RIGHT, false},
};

}  // namespace

void CEvdevInput::KeyEvent(std::uint8_t bVk, std::uint8_t /*bScan*/, std::uint32_t dwFlags,
                           std::uintptr_t /*dwExtraInfo*/) {
    const std::uint32_t nKey = EvdevKeyOfVirtualKey(bVk);
    if (nKey == 0) return;
    SendKey(static_cast<std::uint16_t>(nKey), (dwFlags & KEYEVENTF_KEYUP) == 0);
}

void CEvdevInput::MouseEvent(std::uint32_t dwFlags, std::int32_t /*dx*/, std::int32_t /*dy*/,
                             std::int32_t /*dwData*/, std::uintptr_t /*dwExtraInfo*/) {
    for (const ButtonEvent& event : kButtonEvents) {
        if ((dwFlags & event.dwFlag) != 0) SendButton(event.nButton, event.bPressed);
    }
}
