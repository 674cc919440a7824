#pragma once
// Synthesized keyboard and mouse input for whatever program has the focus.

#include <cstdint>

#include "platform/Types.h"

class IInputService {
public:
    virtual ~IInputService() = default;

    // One key event: virtual key (VK_*), scan code, flags (KEYEVENTF_*), extra information.
    virtual void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                          std::uintptr_t dwExtraInfo) = 0;
    // One mouse event: flags (MOUSEEVENTF_*), movement, wheel data, extra information.
    virtual void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                            std::uintptr_t dwExtraInfo) = 0;
    // The extra information of the message being handled.
    virtual LParam MessageExtraInfo() = 0;
};
