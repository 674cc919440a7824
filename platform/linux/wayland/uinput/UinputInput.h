#pragma once
// The input service where the compositor lets no client synthesize input (GNOME, KDE Plasma on
// Wayland): Page Up, Page Down and the clicks as events of the program's own uinput device.

#include <cstdint>
#include <memory>

#include "platform/linux/wayland/uinput/EvdevInput.h"
#include "platform/linux/wayland/uinput/UinputDevice.h"
#include "platform/linux/wayland/uinput/UinputEventWriter.h"

class CUinputInput : public CEvdevInput {
public:
    // Strokes on the device, which the service keeps; one that could not be made takes nothing.
    explicit CUinputInput(std::unique_ptr<CUinputDevice> pDevice);
    // Strokes on a descriptor that stands in for the device and stays open while the service lives.
    explicit CUinputInput(int fd);

protected:
    void SendKey(std::uint16_t nKey, bool bPressed) override;
    void SendButton(std::uint16_t nButton, bool bPressed) override;

private:
    std::unique_ptr<CUinputDevice> m_pDevice;
    CUinputEventWriter m_writer;
};
