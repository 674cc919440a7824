#pragma once
// The process: the single-instance guard, the OS probe, the hidden main window, the first connection
// to the remote and the message loop. It holds the application object for the whole run; the device
// link and the process state outlive it (the link reads the state: the main window and the OS kind).

#include "overlay/Overlay.h"
#include "platform/Platform.h"
#include "remote/DeviceLink.h"
#include "shell/MessageRouter.h"
#include "shell/RemoteApp.h"
#include "shell/ShellState.h"

inline constexpr const char* kInstanceMutexName = "VOK_RM_2002_01_21";
inline constexpr const char* kTipKey = "Tip";

class CProgram {
public:
    CProgram(const Platform& platform, IDeviceLink& remote, ShellState& state,
             EffectFactory pfnFactory = &CreateEffectObject);
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Runs the program; returns the exit code, 0 on every path.
    int WinMain(ModuleHandle hInstance, int nCmdShow);

    ShellState& State() { return m_state; }
    CRemoteApp& App() { return m_app; }
    IWindowProcedure& WindowProcedure() { return m_router; }

private:
    void RegisterMainWindowClass(ModuleHandle hInstance);
    int InitMainWindow(ModuleHandle hInstance, int nCmdShow);
    void ConnectAtStart(WindowHandle hWnd);

    const Platform& m_platform;
    IDeviceLink& m_remote;
    ShellState& m_state;
    CRemoteApp m_app;
    CMessageRouter m_router;
};
