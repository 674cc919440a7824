#include "platform/win32/Win32Input.h"

#include <windows.h>

void CWin32InputService::KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                                  std::uintptr_t dwExtraInfo) {
    keybd_event(bVk, bScan, dwFlags, static_cast<ULONG_PTR>(dwExtraInfo));
}

void CWin32InputService::MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy,
                                    std::int32_t dwData, std::uintptr_t dwExtraInfo) {
    // Movement and wheel data are signed values carried in unsigned parameters.
    mouse_event(dwFlags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), static_cast<DWORD>(dwData),
                static_cast<ULONG_PTR>(dwExtraInfo));
}

LParam CWin32InputService::MessageExtraInfo() { return static_cast<LParam>(GetMessageExtraInfo()); }
