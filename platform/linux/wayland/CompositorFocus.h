#pragma once
// Handing the keyboard back in a Wayland session is the compositor's: the overlay's surface takes the
// keyboard while it shows, and when it goes the compositor gives the keyboard to the window that had it.
// No client may name another client's window, so there is nothing to note or do here.

#include "platform/linux/FocusKeeper.h"

class CCompositorFocus : public IFocusKeeper {
public:
    void RememberFocus() override {}
    void GiveFocusBack() override {}
};
