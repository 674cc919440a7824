#pragma once
// Handing the keyboard back on X11, through Qt's own connection: the X window that had the input focus
// before the main window showed gets it back. Where Qt runs on another platform (offscreen tests), or
// the focus was nowhere in particular (none, or following the pointer), nothing is handed back.

#include "platform/linux/FocusKeeper.h"

class CX11FocusKeeper : public IFocusKeeper {
public:
    void RememberFocus() override;
    void GiveFocusBack() override;

private:
    unsigned long m_focusBefore = 0;  // an X window id
};
