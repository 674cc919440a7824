#pragma once
// The input service on Win32: keybd_event and mouse_event, so the window with the focus, or the one
// under the cursor, takes the strokes and clicks as if they came from the keyboard and the mouse.

#include "platform/InputService.h"

class CWin32InputService : public IInputService {
public:
    void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                  std::uintptr_t dwExtraInfo) override;
    void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                    std::uintptr_t dwExtraInfo) override;
    // GetMessageExtraInfo of the calling thread.
    LParam MessageExtraInfo() override;
};
