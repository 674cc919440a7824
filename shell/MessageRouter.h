/*
 * CMessageRouter is the procedure registered for the window class; it hands each message to the
 * application object or to the connection it owns, and returns the default result for any message
 * it does not handle.
 */
#pragma once
// The window procedure of the one main window: every event after start-up enters here.

#include "platform/Platform.h"
#include "remote/DeviceLink.h"
#include "shell/Connection.h"
#include "shell/RemoteApp.h"
#include "shell/ShellState.h"

class CMessageRouter : public IWindowProcedure {
public:
    CMessageRouter(const Platform& platform, IDeviceLink& remote, ShellState& state, CRemoteApp& app);

    WndResult MainWndProc(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;

private:
    WndResult OnCommand(WindowHandle hWnd, WParam wParam);
    void OnPowerBroadcast(WParam wParam);
    void OnDeviceChange(WParam wParam, LParam lParam);
    void OnRemoteLost();
    void OnTrayNotify(WindowHandle hWnd, WParam wParam, LParam lParam);

    const Platform& m_platform;
    IDeviceLink& m_remote;
    ShellState& m_state;
    CRemoteApp& m_app;
    // Shares the router's link and state.
    CConnection m_connection;
};
