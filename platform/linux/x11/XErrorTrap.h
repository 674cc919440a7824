#pragma once
// Collects the errors of one X display while alive, instead of letting Xlib's default handler end the
// program; errors of any other display go on to the handler that was there before. Xlib's handler is
// one for the whole process, so traps are used on the window thread only. Traps nest: an inner one
// counts its own errors and hands the outer one back its count when it ends.

struct _XDisplay;  // Xlib's Display

class CXErrorTrap {
public:
    explicit CXErrorTrap(_XDisplay* pDisplay);
    ~CXErrorTrap();
    CXErrorTrap(const CXErrorTrap&) = delete;
    CXErrorTrap& operator=(const CXErrorTrap&) = delete;

    // Waits until the server has answered every request so far; true when none of them failed.
    bool Sync();

private:
    _XDisplay* const m_pOuterDisplay;
    const int m_nOuterErrors;
    // Whether this trap put the handler in place; a trap within another finds it there already.
    const bool m_bOutermost;
};
