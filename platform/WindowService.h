#pragma once
// The one main window: its class, creation, placement, visibility, activation, messages and the
// message loop.

#include <cstdint>

#include "platform/Types.h"

// The core's window procedure. The platform hands it every message of the main window; a result with
// bDefault set goes on to the system's default handling.
class IWindowProcedure {
public:
    virtual ~IWindowProcedure() = default;
    virtual WndResult MainWndProc(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) = 0;
};

struct WindowClassDesc {
    ModuleHandle hInstance = nullptr;
    const char* pszClassName = "";
    std::uint32_t uStyle = 0;  // CS_* bits
    int nIconId = 0;           // class icon resource
    int nSmallIconId = 0;      // small class icon resource
    IWindowProcedure* pProc = nullptr;
};

struct MainWindowDesc {
    std::uint32_t dwExStyle = 0;  // WS_EX_* bits
    const char* pszClassName = "";
    const char* pszTitle = "";
    std::uint32_t dwStyle = 0;  // WS_* bits
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    ModuleHandle hInstance = nullptr;
};

class IWindowService {
public:
    virtual ~IWindowService() = default;

    virtual bool RegisterWindowClass(const WindowClassDesc& desc) = 0;
    // Null on failure.
    virtual WindowHandle CreateMainWindow(const MainWindowDesc& desc) = 0;

    // nCmdShow: SW_HIDE or SW_SHOW. Returns whether the window was visible before.
    virtual bool ShowMainWindow(WindowHandle hWnd, int nCmdShow) = 0;
    // Puts the window above all others, at (x, y) with the given size.
    virtual bool PlaceTopmost(WindowHandle hWnd, int x, int y, int cx, int cy) = 0;

    virtual WindowHandle ActiveWindow() = 0;
    virtual WindowHandle ActivateWindow(WindowHandle hWnd) = 0;  // returns the previously active one
    virtual bool BringToForeground(WindowHandle hWnd) = 0;
    virtual WinRect ClientRect(WindowHandle hWnd) = 0;
    // Marks the whole window as painted, so no paint request follows until something invalidates it.
    virtual bool ValidateWholeWindow(WindowHandle hWnd) = 0;

    // Queues a message for the window thread; safe to call from any thread.
    virtual bool PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) = 0;
    // Calls the window procedure at once, on the window thread.
    virtual LResult SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) = 0;
    // Asks the message loop to end with the given exit code.
    virtual void PostQuit(int nExitCode) = 0;

    virtual int LoadStringResource(ModuleHandle hInstance, int nId, char* pszBuffer, int nBufferSize) = 0;
    virtual AccelHandle LoadAcceleratorTable(ModuleHandle hInstance, int nId) = 0;
    // Runs the message loop, accelerators first, until the quit request; returns its exit code.
    virtual int RunMessageLoop(AccelHandle hAccel) = 0;
};
