#pragma once
// The program's own input device in the kernel, made through uinput, for desktops whose compositor
// lets no client synthesize input (GNOME, KDE Plasma on Wayland): events written to it arrive at the
// compositor like those of any keyboard and mouse, and it hands them to the focused window.
//
// The device strokes Page Up and Page Down and has a left and a right button. It also declares a
// relative X and Y axis, which it never moves: udev's input_id counts a device as a mouse
// (ID_INPUT_MOUSE) when it has BTN_LEFT with REL_X and REL_Y (older versions require the axes, newer
// ones accept buttons alone), and libinput makes only a device so marked a pointer; the buttons of a
// device that is not one are never seen.
//
// The compositor sees a new device only once udev has handled it and libinput has opened it, so the
// device is made when the input service is, at start, not at the first key.

#include <string>

class CUinputDevice {
public:
    // Opens the uinput node (a test may name another) and makes the device on it.
    explicit CUinputDevice(const char* pszNode = "/dev/uinput");
    // Takes the device out of the kernel again.
    ~CUinputDevice();
    CUinputDevice(const CUinputDevice&) = delete;
    CUinputDevice& operator=(const CUinputDevice&) = delete;

    bool IsCreated() const { return m_fd >= 0; }
    // The descriptor events are written to; -1 when the device could not be made.
    int Fd() const { return m_fd; }
    // Why the device could not be made, in words a user can act on; empty when it was.
    const std::string& Why() const { return m_why; }

private:
    // Declares the keys, buttons and axes, names the device and makes it; 0 with errno on failure.
    int Create() const;

    int m_fd = -1;
    std::string m_why;
};
