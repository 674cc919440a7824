#include "platform/linux/x11/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/Messages.h"
#include "platform/linux/x11/X11Open.h"

namespace {

struct KeyName {
    std::uint8_t bVk;
    KeySym keysym;
};

// The keys the program strokes for the remote; other codes have no use on this side.
constexpr KeyName kStrokedKeys[] = {
    {VK_PRIOR, XK_Prior},
    {VK_NEXT, XK_Next},
};

void FakeButton(Display* pDisplay, unsigned nButton, bool bPress) {
    XTestFakeButtonEvent(pDisplay, nButton, bPress ? True : False, CurrentTime);
}

}  // namespace

std::uint32_t KeysymOfVirtualKey(std::uint8_t bVk) {
    for (const KeyName& key : kStrokedKeys) {
        if (key.bVk == bVk) return static_cast<std::uint32_t>(key.keysym);
    }
    return 0;
}

CXTestInput::CXTestInput(const char* pszDisplay) {
    Display* pDisplay = OpenX11Display(pszDisplay);
    if (pDisplay == nullptr) return;
    int nEventBase = 0, nErrorBase = 0, nMajor = 0, nMinor = 0;
    if (!XTestQueryExtension(pDisplay, &nEventBase, &nErrorBase, &nMajor, &nMinor)) {
        XCloseDisplay(pDisplay);
        return;
    }
    m_pDisplay = pDisplay;
}

CXTestInput::~CXTestInput() {
    if (m_pDisplay != nullptr) XCloseDisplay(m_pDisplay);
}

void CXTestInput::KeyEvent(std::uint8_t bVk, std::uint8_t /*bScan*/, std::uint32_t dwFlags,
                           std::uintptr_t /*dwExtraInfo*/) {
    if (m_pDisplay == nullptr) return;
    const KeySym keysym = KeysymOfVirtualKey(bVk);
    if (keysym == 0) return;
    const KeyCode keycode = XKeysymToKeycode(m_pDisplay, keysym);
    if (keycode == 0) return;
    const bool bPress = (dwFlags & KEYEVENTF_KEYUP) == 0;
    XTestFakeKeyEvent(m_pDisplay, keycode, bPress ? True : False, CurrentTime);
    XFlush(m_pDisplay);
}

void CXTestInput::MouseEvent(std::uint32_t dwFlags, std::int32_t /*dx*/, std::int32_t /*dy*/,
                             std::int32_t /*dwData*/, std::uintptr_t /*dwExtraInfo*/) {
    if (m_pDisplay == nullptr) return;
    constexpr unsigned kLeft = 1, kRight = 3;
    if ((dwFlags & MOUSEEVENTF_LEFTDOWN) != 0) FakeButton(m_pDisplay, kLeft, true);
    if ((dwFlags & MOUSEEVENTF_LEFTUP) != 0) FakeButton(m_pDisplay, kLeft, false);
    if ((dwFlags & MOUSEEVENTF_RIGHTDOWN) != 0) FakeButton(m_pDisplay, kRight, true);
    if ((dwFlags & MOUSEEVENTF_RIGHTUP) != 0) FakeButton(m_pDisplay, kRight, false);
    XFlush(m_pDisplay);
}
