#pragma once
// Handing the keyboard back on X11, through Qt's own connection: the X window that had the input focus
// before the main window showed gets it back. Where Qt runs on another platform (offscreen tests), or
// the focus was nowhere in particular (none, or following the pointer), nothing is handed back.
// Remembering costs no wait: the question goes to the server before the window shows, and its answer
// is read only when the keyboard is handed back.

#include <cstdint>

#include "platform/linux/FocusKeeper.h"

class CX11FocusKeeper : public IFocusKeeper {
public:
    CX11FocusKeeper() = default;
    ~CX11FocusKeeper() override;
    CX11FocusKeeper(const CX11FocusKeeper&) = delete;
    CX11FocusKeeper& operator=(const CX11FocusKeeper&) = delete;

    void RememberFocus() override;
    void GiveFocusBack() override;

private:
    // Lets go of a question whose answer nobody will read.
    void ForgetQuestion();

    std::uint32_t m_nQuestion = 0;  // the sequence number of the unanswered question; 0: none
};
