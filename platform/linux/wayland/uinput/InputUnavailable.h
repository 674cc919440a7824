#pragma once
// The input service where the program can synthesize no input at all (neither its own uinput device
// nor the desktop's remote-desktop portal can be had). The presentation aids still work; the keys
// that would stroke Page Up, Page Down or click do nothing, and the first of them says why, once.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/InputService.h"

class CInputUnavailable : public IInputService {
public:
    // why: what stands in the way, in words a user can act on.
    explicit CInputUnavailable(std::string why) : m_why(std::move(why)) {}

    void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                  std::uintptr_t dwExtraInfo) override;
    void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                    std::uintptr_t dwExtraInfo) override;
    LParam MessageExtraInfo() override { return 0; }

private:
    // One line on standard error the first time; nothing after.
    void SayOnce();

    std::string m_why;
    bool m_bSaid = false;
};
