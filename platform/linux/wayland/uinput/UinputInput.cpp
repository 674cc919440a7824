#include "platform/linux/wayland/uinput/UinputInput.h"

#include <linux/input-event-codes.h>

#include <utility>

CUinputInput::CUinputInput(std::unique_ptr<CUinputDevice> pDevice)
    : m_pDevice(std::move(pDevice)), m_writer(m_pDevice ? m_pDevice->Fd() : -1) {}

CUinputInput::CUinputInput(int fd) : m_writer(fd) {}

// Keys and buttons are alike to the device: EV_KEY events, 1 pressed and 0 released.
void CUinputInput::SendKey(std::uint16_t nKey, bool bPressed) {
    m_writer.WriteReport(EV_KEY, nKey, bPressed ? 1 : 0);
}

void CUinputInput::SendButton(std::uint16_t nButton, bool bPressed) { SendKey(nButton, bPressed); }
