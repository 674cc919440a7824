#pragma once
// The keyboard and the mouse of the compositor's seat. A headless compositor has no input devices, and a
// seat without any offers its clients neither a keyboard nor a pointer: no window would learn that it
// has the keyboard or that the pointer is over it. These virtual devices stand for the desk's own, as
// another client on the compositor; they also type a key and click a button where a test wants one.

#include <cstdint>
#include <initializer_list>
#include <string>

struct wl_display;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace waylandtest {

class SeatDevices {
public:
    // Connects to the compositor whose socket is waylandDisplay (an absolute path) and adds the devices
    // to its seat; Error() says why when that failed.
    explicit SeatDevices(const std::string& waylandDisplay);
    ~SeatDevices();
    SeatDevices(const SeatDevices&) = delete;
    SeatDevices& operator=(const SeatDevices&) = delete;

    bool IsUp() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // Presses and releases the key of this evdev code; true once the compositor has handled both.
    bool TypeKey(std::uint32_t nCode);
    // Presses the keys of these evdev codes in turn and releases them the other way round, as a hand
    // holds Alt while it types a key; true once the compositor has handled all.
    bool TypeChord(std::initializer_list<std::uint32_t> codes);
    // Presses and releases the pointer button of this evdev code where the pointer is; true once the
    // compositor has handled both.
    bool Click(std::uint32_t nButton);

private:
    bool AddKeyboard();
    // Waits until the compositor has handled what was sent; false when the connection broke.
    bool Roundtrip();

    wl_display* m_pDisplay = nullptr;
    wl_seat* m_pSeat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_pKeyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* m_pPointers = nullptr;
    zwp_virtual_keyboard_v1* m_pKeyboard = nullptr;
    zwlr_virtual_pointer_v1* m_pPointer = nullptr;
    std::string m_error;
};

}  // namespace waylandtest
