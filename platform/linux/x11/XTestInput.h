#pragma once
// The input service on X11: key strokes and clicks made with XTest, so the program that has the focus
// takes them as if they came from the keyboard and the mouse. It keeps an Xlib connection of its own.
// Without the connection or without XTest on the server, every call does nothing.

#include <cstdint>

#include "platform/InputService.h"

struct _XDisplay;  // Xlib's Display

// The keysym of a virtual-key code the program strokes: the page keys (VK_PRIOR, VK_NEXT) that turn a
// presentation's slides. 0 for any other code.
std::uint32_t KeysymOfVirtualKey(std::uint8_t bVk);

class CXTestInput : public IInputService {
public:
    // Connects to pszDisplay (null: $DISPLAY).
    explicit CXTestInput(const char* pszDisplay = nullptr);
    ~CXTestInput() override;
    CXTestInput(const CXTestInput&) = delete;
    CXTestInput& operator=(const CXTestInput&) = delete;

    // Whether events can be made: a connection to a server with XTest.
    bool IsAvailable() const { return m_pDisplay != nullptr; }

    // A press, or a release with KEYEVENTF_KEYUP, of the key that types the virtual key's keysym on the
    // server's keyboard. The scan code and the extended-key flag mean nothing here; a code without a
    // keysym, or a keysym the keyboard lacks, sends nothing.
    void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                  std::uintptr_t dwExtraInfo) override;
    // Left (button 1) and right (button 3) presses and releases where the pointer is, in the order
    // left down, left up, right down, right up. Movement and the wheel are not made.
    void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                    std::uintptr_t dwExtraInfo) override;
    // Synthesized events carry no extra information on X11.
    LParam MessageExtraInfo() override { return 0; }

private:
    _XDisplay* m_pDisplay = nullptr;
};
