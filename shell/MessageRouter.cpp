#include "shell/MessageRouter.h"

#include <cstdint>

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "shell/TrayIcon.h"

namespace {

constexpr WndResult Handled(LResult lResult) { return WndResult{lResult, false}; }
constexpr WndResult UseDefault() { return WndResult{0, true}; }

// "Woken up" in Chinese, then CR LF: the one debug line, written after a resume reconnects.
constexpr const char* kResumeDebugLine = "\xE5\x94\xA4\xE9\x86\x92\r\n";

}  // namespace

CMessageRouter::CMessageRouter(const Platform& platform, IDeviceLink& remote, ShellState& state,
                               CRemoteApp& app)
    : m_platform(platform),
      m_remote(remote),
      m_state(state),
      m_app(app),
      m_connection(platform, remote, state) {}

WndResult CMessageRouter::MainWndProc(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    switch (uMsg) {
        case WM_DESTROY:
            m_connection.Shutdown();
            return Handled(0);
        case WM_KILLFOCUS:
            // Null: another program took the focus. A window of our own (a message box) does not end the
            // overlay.
            if (wParam == 0) m_app.OnKillFocus();
            return Handled(0);
        case WM_PAINT:
            m_app.OnPaint();
            m_platform.window.ValidateWholeWindow(hWnd);
            return Handled(1);
        case WM_ERASEBKGND:
            return Handled(0);
        case WM_COMMAND:
            return OnCommand(hWnd, wParam);
        case WM_MOUSEMOVE:
            m_app.OnMouseMove(LowWord(static_cast<std::uintptr_t>(lParam)),
                              HighWord(static_cast<std::uintptr_t>(lParam)));
            return Handled(0);
        case WM_LBUTTONDOWN:
            m_app.OnMouseButton(1);
            return Handled(0);
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
            m_app.OnMouseButton(0);
            return Handled(0);
        case WM_POWERBROADCAST:
            OnPowerBroadcast(wParam);
            return Handled(0);
        case WM_DEVICECHANGE:
            OnDeviceChange(wParam, lParam);
            return Handled(0);
        case WM_REMOTE_LOST:
            OnRemoteLost();
            return Handled(0);
        case WM_REMOTE_KEY:
            m_app.OnRemoteKey(static_cast<std::uint8_t>(wParam & 0xFF));
            return Handled(0);
        case WM_TRAY_NOTIFY:
            OnTrayNotify(hWnd, wParam, lParam);
            return Handled(0);
        case WM_DISPLAYCHANGE:
            // A monitor came, went, or changed its size or scaling: the frozen picture no longer fits
            // what it covers. The next key starts afresh on the monitors as they are.
            m_app.EndOverlay();
            return Handled(0);
        case WM_TASKBAR_CREATED:
            // A new tray shows no icon of ours until we add it again; without the remote there is none.
            if (m_state.m_bConnected == 1)
                RestoreTrayIcon(m_platform, m_state.m_hInstance, hWnd, WM_TRAY_NOTIFY, IDI_APP, m_state.m_szTip);
            return Handled(0);
        default:
            return UseDefault();
    }
}

WndResult CMessageRouter::OnCommand(WindowHandle hWnd, WParam wParam) {
    switch (LowWord(wParam)) {
        case ID_TRAY_EXIT:
            m_platform.window.SendWindowMessage(hWnd, WM_DESTROY, 0, 0);
            return Handled(0);
        case ID_TRAY_CONFIG:
            m_app.ShowConfigDialog();
            return Handled(1);
        default:
            return UseDefault();
    }
}

void CMessageRouter::OnPowerBroadcast(WParam wParam) {
    if (wParam == PBT_APMSUSPEND && m_state.m_bConnected == 1) {
        m_connection.Disconnect();
    } else if (wParam == PBT_APMRESUMESUSPEND && m_state.m_bConnected == 0) {
        if (m_connection.Connect() != 0) m_platform.process.WriteDebugLine(kResumeDebugLine);
    }
}

void CMessageRouter::OnDeviceChange(WParam wParam, LParam lParam) {
    if (wParam == DBT_DEVICEARRIVAL && m_state.m_bConnected == 0) {
        m_connection.Connect();
    } else if (wParam == DBT_DEVICEARRIVAL && m_state.m_bConnected == 1 && m_remote.IsRemoteGone()) {
        // The open remote went away and its removal notice was lost: this arrival may be the remote
        // itself coming back, which the stale link would keep out for good.
        m_connection.Reconnect();
    } else if (wParam == DBT_DEVICEREMOVECOMPLETE && m_state.m_bConnected == 1 &&
               m_remote.IsRemoteNotice(lParam)) {
        // Only the remote's own removal disconnects: unplugging a memory stick must not stop the keys.
        m_connection.Disconnect();
    }
}

void CMessageRouter::OnRemoteLost() {
    // Only the open link's own loss counts: a notice from a link closed since is stale.
    if (m_state.m_bConnected == 1 && m_remote.IsRemoteGone()) m_connection.Reconnect();
}

void CMessageRouter::OnTrayNotify(WindowHandle hWnd, WParam wParam, LParam lParam) {
    const bool bButtonDown = lParam == WM_LBUTTONDOWN || lParam == WM_RBUTTONDOWN;
    if (bButtonDown && wParam == static_cast<WParam>(IDI_APP))
        ShowTrayMenu(m_platform, m_state.m_hInstance, hWnd);
}
