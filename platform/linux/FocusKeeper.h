#pragma once
// Handing the keyboard back. The main window takes the keyboard while the overlay shows; when it hides,
// the window that had the keyboard before gets it again, also where no window manager would hand it
// on. How a window is named and given the keyboard is the display server's business.

class IFocusKeeper {
public:
    virtual ~IFocusKeeper() = default;

    // Notes the window that has the keyboard now; the main window is about to show.
    virtual void RememberFocus() = 0;
    // Gives the keyboard back to the window noted, if there is one, and forgets it.
    virtual void GiveFocusBack() = 0;
};
