#include "platform/linux/x11/XErrorTrap.h"

#include <X11/Xlib.h>

namespace {

// The trap in force: its display and the errors counted so far.
Display* s_pDisplay = nullptr;
int s_nErrors = 0;
// The handler that was there before the outermost trap, which errors of other displays go on to.
XErrorHandler s_pPassOn = nullptr;

int TrapHandler(Display* pDisplay, XErrorEvent* pError) {
    if (pDisplay == s_pDisplay) {
        ++s_nErrors;
        return 0;
    }
    return s_pPassOn != nullptr ? s_pPassOn(pDisplay, pError) : 0;
}

// Puts the trap's handler in place; true when another handler was there, which then takes the errors
// of other displays.
bool InstallTrapHandler() {
    const XErrorHandler pOuter = XSetErrorHandler(&TrapHandler);
    if (pOuter == &TrapHandler) return false;
    s_pPassOn = pOuter;
    return true;
}

}  // namespace

CXErrorTrap::CXErrorTrap(Display* pDisplay)
    : m_pOuterDisplay(s_pDisplay), m_nOuterErrors(s_nErrors), m_bOutermost(InstallTrapHandler()) {
    s_pDisplay = pDisplay;
    s_nErrors = 0;
}

CXErrorTrap::~CXErrorTrap() {
    XSetErrorHandler(m_bOutermost ? s_pPassOn : &TrapHandler);
    s_pDisplay = m_pOuterDisplay;
    s_nErrors = m_nOuterErrors;
}

bool CXErrorTrap::Sync() {
    XSync(s_pDisplay, False);
    return s_nErrors == 0;
}
