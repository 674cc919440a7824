#include "platform/linux/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/Messages.h"
#include "platform/linux/X11Open.h"

namespace {

struct KeyName {
    std::uint8_t bVk;
    KeySym keysym;
};

// The virtual keys that are not in a run of letters, digits or function keys.
constexpr KeyName kNamedKeys[] = {
    {0x08, XK_BackSpace},   {0x09, XK_Tab},       {0x0D, XK_Return},       {0x10, XK_Shift_L},
    {0x11, XK_Control_L},   {0x12, XK_Alt_L},     {0x13, XK_Pause},        {0x1B, XK_Escape},
    {0x20, XK_space},       {VK_PRIOR, XK_Prior}, {VK_NEXT, XK_Next},      {0x23, XK_End},
    {0x24, XK_Home},        {0x25, XK_Left},      {0x26, XK_Up},           {0x27, XK_Right},
    {0x28, XK_Down},        {0x2D, XK_Insert},    {0x2E, XK_Delete},       {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},     {0xA2, XK_Control_L}, {0xA3, XK_Control_R},    {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},       {0xBA, XK_semicolon}, {0xBB, XK_equal},        {0xBC, XK_comma},
    {0xBD, XK_minus},       {0xBE, XK_period},    {0xBF, XK_slash},        {0xC0, XK_grave},
    {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

constexpr std::uint8_t kVkF1 = 0x70;
constexpr std::uint8_t kVkF24 = 0x87;

void FakeButton(Display* pDisplay, unsigned nButton, bool bPress) {
    XTestFakeButtonEvent(pDisplay, nButton, bPress ? True : False, CurrentTime);
}

}  // namespace

std::uint32_t KeysymOfVirtualKey(std::uint8_t bVk) {
    if (bVk >= 'A' && bVk <= 'Z') return static_cast<std::uint32_t>(XK_a + (bVk - 'A'));
    if (bVk >= '0' && bVk <= '9') return static_cast<std::uint32_t>(XK_0 + (bVk - '0'));
    if (bVk >= kVkF1 && bVk <= kVkF24) return static_cast<std::uint32_t>(XK_F1 + (bVk - kVkF1));
    for (const KeyName& key : kNamedKeys) {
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
