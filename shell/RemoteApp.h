#pragma once
// The application object: the main window, the label dialog while it is open, the overlay host and the
// label table. It runs the remote's key dispatch and forwards the overlay window's events.

#include <cstdint>
#include <memory>

#include "labels/ConfigDialog.h"
#include "labels/LabelSettings.h"
#include "labels/LabelTable.h"
#include "overlay/Overlay.h"
#include "platform/Platform.h"
#include "shell/ShellState.h"
#include "snapshots/SnapshotSlot.h"

class CRemoteApp {
public:
    CRemoteApp(const Platform& platform, const ShellState& state,
               EffectFactory pfnFactory = &CreateEffectObject);
    virtual ~CRemoteApp();
    CRemoteApp(const CRemoteApp&) = delete;
    CRemoteApp& operator=(const CRemoteApp&) = delete;

    // Keeps a non-null window and puts the labels and their font, as start-up read them, in the table;
    // returns 0.
    int AttachWindow(WindowHandle hWnd_, const LabelValues& labels);
    void EndOverlay();

    // Opens the label dialog of the current language; returns 1.
    int ShowConfigDialog();
    int OnPaint();
    int OnMouseMove(int x, int y);
    int OnKillFocus();
    int OnMouseButton(int down);

    // Key dispatch: one key code of the remote becomes one command, carried out at once.
    void OnRemoteKey(std::uint8_t code);
    int RunCommand(int nCommand);

    CLabelTable* LabelTable() const { return m_pLabelTable.get(); }
    COverlay& Overlay() { return m_overlay; }

    WindowHandle hWnd = nullptr;
    WindowHandle hConfigDlg = nullptr;  // set and cleared by the label dialog

private:
    void SynthesizeKeyStroke(std::uint8_t bVk);
    void SynthesizeClick(std::uint32_t dwDownFlag, std::uint32_t dwUpFlag);
    void RunEffectCommand(int k);

    const Platform& m_platform;
    const ShellState& m_state;
    std::unique_ptr<CLabelTable> m_pLabelTable;
    CConfigDialog m_configDialog;
    SnapshotSlot m_snapshotSlot;  // lives as long as the program: each activation starts where the last ended
    EffectContext m_effectContext;
    COverlay m_overlay;
};
