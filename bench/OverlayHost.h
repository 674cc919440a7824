#pragma once
// The hidden main window that hosts the overlay, made as the program makes it, for the rigs that run the
// overlay with the program's own services: the window's paint goes to the overlay.

#include "overlay/Overlay.h"
#include "platform/Messages.h"
#include "platform/WindowService.h"

namespace bench {

class COverlayHost : public IWindowProcedure {
public:
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam, LParam) final {
        if (uMsg != WM_PAINT) return WndResult{0, true};
        HostedOverlay().Paint();
        return WndResult{0, false};
    }

protected:
    // Makes the main window through the window service, with this as its procedure.
    void MakeMainWindow(IWindowService& window) {
        window.RegisterWindowClass(WindowClassDesc{nullptr, "VOKRM", 0, 0, 0, this});
        m_hWnd = window.CreateMainWindow(MainWindowDesc{0, "VOKRM", "VokRM", 0, 0, 0, 0, 0, nullptr});
    }
    WindowHandle MainWindow() const { return m_hWnd; }

private:
    virtual COverlay& HostedOverlay() = 0;

    WindowHandle m_hWnd = nullptr;
};

}  // namespace bench
