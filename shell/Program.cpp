#include "shell/Program.h"

#include <cstring>
#include <string>
#include <vector>

#include "labels/LabelSettings.h"
#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "shell/TrayIcon.h"
#include "system/LangIndex.h"
#include "system/SystemInfo.h"

CProgram::CProgram(const Platform& platform, IDeviceLink& remote, ShellState& state, EffectFactory pfnFactory)
    : m_platform(platform),
      m_remote(remote),
      m_state(state),
      m_app(platform, m_state, pfnFactory),
      m_router(platform, remote, m_state, m_app) {}

int CProgram::WinMain(ModuleHandle hInstance, int nCmdShow) {
    IProcessService& process = m_platform.process;
    m_state.m_hMutex = process.CreateInstanceMutex(true, kInstanceMutexName);
    const std::uint32_t dwMutexError = process.LastError();
    if (m_state.m_hMutex == nullptr) ShowLastError(m_platform);
    if (dwMutexError == ERROR_ALREADY_EXISTS) {
        // Another instance runs: leave quietly, showing nothing.
        if (m_state.m_hMutex != nullptr) process.ReleaseInstanceMutex(m_state.m_hMutex);
        return 0;
    }
    if (DetectOsKind(m_platform, &m_state.OsKind) == 0) return 0;
    if (GetModuleDir(m_platform, hInstance, m_state.m_szModuleDir, kPathChars) == 0) return 0;
    // Chosen once here, for the settings file and the slot files alike.
    GetDataDir(m_platform, hInstance, m_state.m_szDataDir, kPathChars);

    m_platform.window.LoadStringResource(hInstance, IDS_WINDOW_TITLE, m_state.m_szTitle, kResourceChars);
    m_platform.window.LoadStringResource(hInstance, IDS_WINDOW_CLASS, m_state.m_szClassName, kResourceChars);
    RegisterMainWindowClass(hInstance);
    if (InitMainWindow(hInstance, nCmdShow) == 0) return 0;

    AccelHandle hAccel = m_platform.window.LoadAcceleratorTable(hInstance, IDR_ACCEL);
    return m_platform.window.RunMessageLoop(hAccel);
}

void CProgram::RegisterMainWindowClass(ModuleHandle hInstance) {
    WindowClassDesc desc;
    desc.hInstance = hInstance;
    desc.pszClassName = m_state.m_szClassName;
    desc.uStyle = CS_HREDRAW | CS_VREDRAW;  // no double clicks: they arrive as plain button presses
    desc.nIconId = IDI_APP;
    desc.nSmallIconId = IDI_APP_SMALL;
    desc.pProc = &m_router;
    // A failed registration shows up as the failure to create the window.
    m_platform.window.RegisterWindowClass(desc);
}

int CProgram::InitMainWindow(ModuleHandle hInstance, int nCmdShow) {
    (void)nCmdShow;  // the window is never shown at start-up
    m_state.m_hInstance = hInstance;

    MainWindowDesc desc;
    desc.dwExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    desc.pszClassName = m_state.m_szClassName;
    desc.pszTitle = m_state.m_szTitle;
    desc.dwStyle = WS_POPUP;
    desc.x = CW_USEDEFAULT;
    desc.y = 0;
    desc.nWidth = CW_USEDEFAULT;
    desc.nHeight = 0;
    desc.hInstance = hInstance;
    WindowHandle hWnd = m_platform.window.CreateMainWindow(desc);
    if (hWnd == nullptr) return 0;
    m_state.m_hMainWnd = hWnd;
    m_platform.window.ShowMainWindow(hWnd, SW_HIDE);

    if (!JoinSettingsPath(m_state.m_szDataDir, m_platform.process.PathSeparator(), m_state.m_szIniPath,
                          kPathChars)) {
        return 0;
    }
    // One look at the settings file for the whole start: the tip now, the labels and their font once the
    // window is attached.
    const char* pszSection = LangChoicesFor(GetLangIndex(m_platform)).pszSection;
    const char* const tipKey[] = {kTipKey};
    LabelValues labels;
    std::vector<std::string> tip;
    ReadLabelValues(m_platform, pszSection, m_state.m_szIniPath, tipKey, labels, tip);
    CopyValueText(tip[0], m_state.m_szTip, kLabelChars);
    // A tip of exactly one space stops the program (two spaces, or a leading space, do not).
    if (std::strcmp(m_state.m_szTip, " ") == 0) {
        ShowLastError(m_platform);
        return 0;
    }

    m_remote.RegisterArrival(hWnd);
    ConnectAtStart(hWnd);
    m_app.AttachWindow(hWnd, labels);
    return 1;
}

void CProgram::ConnectAtStart(WindowHandle hWnd) {
    if (m_remote.Open() == 0) {
        m_state.m_bConnected = 0;
        return;
    }
    m_remote.EnablePosting(hWnd, WM_REMOTE_KEY);
    SetTrayIcon(m_platform, m_state.m_hInstance, hWnd, WM_TRAY_NOTIFY, TRAY_ADD, IDI_APP, m_state.m_szTip);
    m_state.m_bConnected = 1;
}
