/*
 * Keeps three things in step: the open device link, the connected flag in ShellState and the tray
 * icon. Connect and Disconnect are the two halves, and Reconnect runs them in that order. Shutdown
 * runs the disconnect half only when connected, then releases the instance mutex and posts quit.
 */
#include "shell/Connection.h"

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "shell/TrayIcon.h"

CConnection::CConnection(const Platform& platform, IDeviceLink& remote, ShellState& state)
    : m_platform(platform), m_remote(remote), m_state(state) {}

int CConnection::Connect() {
    // A failed open leaves no icon and the flag at 0, so the next arrival notice tries again.
    if (m_remote.Open() == 0) {
        m_state.m_bConnected = 0;
        return 0;
    }
    m_remote.EnablePosting(m_state.m_hMainWnd, WM_REMOTE_KEY);
    m_state.m_bConnected = 1;
    SetTrayIcon(m_platform, m_state.m_hInstance, m_state.m_hMainWnd, WM_TRAY_NOTIFY, TRAY_ADD, IDI_APP,
                m_state.m_szTip);
    return 1;
}

void CConnection::Disconnect() {
    // There is no check of the flag here: callers test it first.
    m_remote.Close();
    m_remote.DisablePosting();
    m_state.m_bConnected = 0;
    SetTrayIcon(m_platform, m_state.m_hInstance, m_state.m_hMainWnd, WM_TRAY_NOTIFY, TRAY_DELETE, IDI_APP,
                nullptr);
}

void CConnection::Reconnect() {
    Disconnect();
    Connect();
}

void CConnection::Shutdown() {
    // The link closes here, so the reader has ended and the remote is released before the program goes.
    if (m_state.m_bConnected != 0) {
        m_remote.Close();
        m_remote.DisablePosting();
        m_state.m_bConnected = 0;
        SetTrayIcon(m_platform, m_state.m_hInstance, m_state.m_hMainWnd, WM_TRAY_NOTIFY, TRAY_DELETE, IDI_APP,
                    nullptr);
    }
    if (m_state.m_hMutex != nullptr) m_platform.process.ReleaseInstanceMutex(m_state.m_hMutex);
    m_platform.window.PostQuit(0);
}
