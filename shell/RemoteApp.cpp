#include "shell/RemoteApp.h"

#include "system/LangIndex.h"

CRemoteApp::CRemoteApp(const Platform& platform, const ShellState& state, EffectFactory pfnFactory)
    : m_platform(platform),
      m_state(state),
      m_pLabelTable(std::make_unique<CLabelTable>()),
      m_configDialog(platform, *m_pLabelTable, hConfigDlg, state.m_hInstance),
      m_effectContext{platform, m_pLabelTable.get(), &state.m_hInstance, state.m_szDataDir, &m_snapshotSlot},
      m_overlay(m_effectContext, pfnFactory) {}

CRemoteApp::~CRemoteApp() {
    // The overlay goes first, so no effect outlives the table and font it may read.
    EndOverlay();
    if (m_pLabelTable->hFont != nullptr) m_platform.text.DeleteFontHandle(m_pLabelTable->hFont);
    m_pLabelTable->hFont = nullptr;
}

int CRemoteApp::AttachWindow(WindowHandle hWnd_, const LabelValues& labels) {
    if (hWnd_ != nullptr) hWnd = hWnd_;
    PutLabelValues(m_platform, labels, *m_pLabelTable);
    return 0;
}

void CRemoteApp::EndOverlay() { m_overlay.End(); }

int CRemoteApp::ShowConfigDialog() {
    // One label dialog at a time: two would edit two copies of the same labels, and the later OK would
    // silently undo the earlier one.
    if (hConfigDlg != nullptr) {
        m_platform.window.BringToForeground(hConfigDlg);
        return 1;
    }
    const LangChoices& choices = LangChoicesFor(GetLangIndex(m_platform));
    m_platform.dialogs.RunModalDialog(m_state.m_hInstance, choices.nDialogId, nullptr, m_configDialog);
    return 1;
}

int CRemoteApp::OnPaint() {
    m_overlay.Paint();
    return 1;
}

int CRemoteApp::OnMouseMove(int x, int y) {
    m_overlay.OnMouseMove(x, y);
    return 0;
}

int CRemoteApp::OnKillFocus() {
    m_overlay.End();
    return 0;
}

int CRemoteApp::OnMouseButton(int down) { return m_overlay.OnMouseButton(down); }
