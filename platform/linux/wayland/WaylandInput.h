#pragma once
// The input service in a Wayland session: key strokes through a virtual keyboard and clicks through a
// virtual pointer, both the program's own, made once on its connection to the compositor. Where the
// compositor offers no manager for the one or the other, that kind of input does nothing.

#include <cstdint>

#include "platform/InputService.h"

class CWaylandDisplay;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_v1;

class CWaylandInput : public IInputService {
public:
    // Makes the keyboard on the display's seat, with its keymap, and the pointer on the compositor's
    // seat. The display outlives the service.
    explicit CWaylandInput(CWaylandDisplay& display);
    ~CWaylandInput() override;
    CWaylandInput(const CWaylandInput&) = delete;
    CWaylandInput& operator=(const CWaylandInput&) = delete;

    // A press, or a release with KEYEVENTF_KEYUP, of the page key of a virtual key (VK_PRIOR, VK_NEXT)
    // on the virtual keyboard; the compositor hands it to the focused window. The scan code means
    // nothing here; other codes send nothing.
    void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                  std::uintptr_t dwExtraInfo) override;
    // Left and right presses and releases where the pointer is, in the order left down, left up, right
    // down, right up, each a frame of its own. Movement and the wheel are not made.
    void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                    std::uintptr_t dwExtraInfo) override;
    // Synthesized events carry no extra information here.
    LParam MessageExtraInfo() override { return 0; }

private:
    void MakeKeyboard();
    void MakePointer();

    CWaylandDisplay& m_display;
    zwp_virtual_keyboard_v1* m_pKeyboard = nullptr;
    zwlr_virtual_pointer_v1* m_pPointer = nullptr;
};
