/*
 * Both input calls end in SayOnce, which prints the reason to standard error the first time either
 * one is called; every later stroke or click does nothing silently.
 */
#include "platform/linux/wayland/uinput/InputUnavailable.h"

#include <cstdio>

void CInputUnavailable::KeyEvent(std::uint8_t /*bVk*/, std::uint8_t /*bScan*/, std::uint32_t /*dwFlags*/,
                                 std::uintptr_t /*dwExtraInfo*/) {
    SayOnce();
}

void CInputUnavailable::MouseEvent(std::uint32_t /*dwFlags*/, std::int32_t /*dx*/, std::int32_t /*dy*/,
                                   std::int32_t /*dwData*/, std::uintptr_t /*dwExtraInfo*/) {
    SayOnce();
}

void CInputUnavailable::SayOnce() {
    // One flag serves keys and clicks alike.
    if (m_bSaid) return;
    m_bSaid = true;
    std::fprintf(stderr, "vokrm: cannot send Page Up/Page Down or clicks: %s\n", m_why.c_str());
}
