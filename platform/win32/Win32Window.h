#pragma once
// The window service on Win32: the main window's class with MainWndProc as its window procedure, the
// window itself, its placement and activation, messages, the string and accelerator resources and the
// GetMessageA loop.

#include <cstdint>
#include <vector>

#include "platform/WindowService.h"

class CWin32WindowService : public IWindowService {
public:
    CWin32WindowService() = default;
    // Forgets the procedures first, so destroying the windows afterwards reaches no core object that
    // may already be gone; then destroys the windows still there and unregisters the classes.
    ~CWin32WindowService() override;
    CWin32WindowService(const CWin32WindowService&) = delete;
    CWin32WindowService& operator=(const CWin32WindowService&) = delete;

    // RegisterClassExA with MainWndProc, which hands every message of the class's windows (those of
    // creation included) to desc.pProc and calls DefWindowProcA when the answer says bDefault. Two are
    // told in the core's words: the shell's "TaskbarCreated" as WM_TASKBAR_CREATED, and WM_DPICHANGED,
    // which never moves the window, as WM_DISPLAYCHANGE when it is news of a scaling (Win32Scaling.h) and
    // not at all when it only follows the window's own placement.
    bool RegisterWindowClass(const WindowClassDesc& desc) override;
    WindowHandle CreateMainWindow(const MainWindowDesc& desc) override;
    bool ShowMainWindow(WindowHandle hWnd, int nCmdShow) override;
    // SetWindowPos with HWND_TOPMOST and no flags, the scaling of the monitor there noted first.
    bool PlaceTopmost(WindowHandle hWnd, int x, int y, int cx, int cy) override;
    WindowHandle ActiveWindow() override;
    WindowHandle ActivateWindow(WindowHandle hWnd) override;
    bool BringToForeground(WindowHandle hWnd) override;
    WinRect ClientRect(WindowHandle hWnd) override;
    bool ValidateWholeWindow(WindowHandle hWnd) override;
    bool PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;
    LResult SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;
    void PostQuit(int nExitCode) override;
    // LoadStringA; the buffer holds the empty text when the string does not exist.
    int LoadStringResource(ModuleHandle hInstance, int nId, char* pszBuffer, int nBufferSize) override;
    AccelHandle LoadAcceleratorTable(ModuleHandle hInstance, int nId) override;
    // GetMessageA, TranslateAcceleratorA on the message's own window, and only when that did not
    // translate, TranslateMessage and DispatchMessageA. Returns WM_QUIT's wParam.
    int RunMessageLoop(AccelHandle hAccel) override;

private:
    struct RegisteredClass {
        std::uint16_t atom = 0;
        ModuleHandle hInstance = nullptr;
    };

    std::vector<RegisteredClass> m_classes;
    std::vector<WindowHandle> m_windows;
};
