#pragma once
// The input service of the routes that speak the kernel's key and button codes (the program's own uinput
// device, the RemoteDesktop portal): the key strokes and clicks the application asks for become evdev
// codes, pressed or released, and each route sends them its own way.

#include <cstdint>

#include "platform/InputService.h"

class CEvdevInput : public IInputService {
public:
    // A press, or a release with KEYEVENTF_KEYUP, of the page key of a virtual key (VK_PRIOR, VK_NEXT);
    // other codes send nothing. The scan code means nothing here.
    void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                  std::uintptr_t dwExtraInfo) override;
    // Left and right presses and releases where the pointer is, in the order left down, left up, right
    // down, right up, each sent on its own. Movement and the wheel are not made.
    void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                    std::uintptr_t dwExtraInfo) override;
    // Synthesized events carry no extra information here.
    LParam MessageExtraInfo() override { return 0; }

protected:
    // KEY_PAGEUP or KEY_PAGEDOWN.
    virtual void SendKey(std::uint16_t nKey, bool bPressed) = 0;
    // BTN_LEFT or BTN_RIGHT.
    virtual void SendButton(std::uint16_t nButton, bool bPressed) = 0;
};
