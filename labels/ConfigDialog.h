#pragma once
// The label dialog: edits copies of the twenty labels and a pending font; OK puts both into the table
// and saves them, Cancel drops them.

#include <cstdint>

#include "labels/LabelTable.h"
#include "platform/DialogService.h"
#include "platform/Platform.h"

class CConfigDialog : public IDialogProcedure {
public:
    // hConfigDlg holds the dialog's window while it is open; hInstance is read when OK saves, since the
    // module handle may be set after construction.
    CConfigDialog(const Platform& platform, CLabelTable& table, WindowHandle& hConfigDlg,
                  const ModuleHandle& hInstance);
    ~CConfigDialog() override;
    CConfigDialog(const CConfigDialog&) = delete;
    CConfigDialog& operator=(const CConfigDialog&) = delete;

    std::intptr_t DialogProc(IDialogControls& controls, MsgId uMsg, WParam wParam, LParam lParam) override;

    FontHandle PendingFont() const { return m_hPendingFont; }

private:
    std::intptr_t OnInitDialog(IDialogControls& controls);
    std::intptr_t OnCommand(IDialogControls& controls, int nId, int nCode);
    void ChooseLabelFont(IDialogControls& controls);
    void OnOk(IDialogControls& controls);
    void OnCancel(IDialogControls& controls);
    void DropPendingFont();

    const Platform& m_platform;
    CLabelTable& m_table;
    WindowHandle& m_hConfigDlg;
    const ModuleHandle& m_hInstance;
    FontHandle m_hPendingFont = nullptr;  // owned until OK hands it to the table
};
