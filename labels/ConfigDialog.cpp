/*
 * Runs the label dialog. WM_INITDIALOG fills the combo box from the table's texts and shows the
 * first one in the edit field, and WM_COMMAND routes selection, Modify, Font, OK and Cancel. The
 * combo box holds the edited copies; only OK writes them back into the table, hands over the
 * pending font and saves. A chosen font is owned by m_hPendingFont until OK moves it into the
 * table; Cancel, the next init and the destructor delete it.
 */
#include "labels/ConfigDialog.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "labels/LabelSettings.h"
#include "platform/Messages.h"
#include "resources/ResourceIds.h"

namespace {

constexpr std::intptr_t kTrue = 1;
constexpr std::intptr_t kFalse = 0;
constexpr int kEditTypingLimit = 40;

// The list's text may be longer than a label holds; it is cut so the label always ends in a zero.
void CopyLabel(char (&szLabel)[kLabelChars], const std::string& text) {
    // n is at most kLabelChars - 1, so the terminating zero always lands inside szLabel.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kLabelChars - 1));
    std::memcpy(szLabel, text.data(), n);
    szLabel[n] = '\0';
}

}  // namespace

CConfigDialog::CConfigDialog(const Platform& platform, CLabelTable& table, WindowHandle& hConfigDlg,
                             const ModuleHandle& hInstance)
    : m_platform(platform), m_table(table), m_hConfigDlg(hConfigDlg), m_hInstance(hInstance) {}

CConfigDialog::~CConfigDialog() { DropPendingFont(); }

std::intptr_t CConfigDialog::DialogProc(IDialogControls& controls, MsgId uMsg, WParam wParam,
                                        LParam /*lParam*/) {
    if (uMsg == WM_INITDIALOG) return OnInitDialog(controls);
    if (uMsg == WM_COMMAND) return OnCommand(controls, LowWord(wParam), HighWord(wParam));
    return kFalse;
}

std::intptr_t CConfigDialog::OnInitDialog(IDialogControls& controls) {
    // A font left over from a dialog that ended without OK or Cancel would otherwise leak here.
    DropPendingFont();
    m_hConfigDlg = controls.DialogWindow();
    for (int i = 0; i < kLabelCount; ++i) controls.AddString(m_table.szText[i]);
    controls.SetCurSel(0);
    controls.SetText(m_table.szText[0]);
    controls.LimitText(kEditTypingLimit);
    return kTrue;
}

std::intptr_t CConfigDialog::OnCommand(IDialogControls& controls, int nId, int nCode) {
    switch (nId) {
        case IDC_LABEL_COMBO:
            if (nCode == CBN_SELCHANGE) {
                const int nSel = controls.GetCurSel();
                // GetCurSel gives -1 when nothing is selected. The selected item's text goes to
                // the edit field, so Modify starts from it.
                if (nSel != -1) controls.SetText(controls.GetItemText(nSel).c_str());
            }
            return kFalse;
        case IDC_LABEL_MODIFY: {
            const int nSel = controls.GetCurSel();
            if (nSel != -1) {
                const std::string text = controls.GetText();
                // Replaces the item in place by deleting it and inserting at the same index, then
                // selects it again so the edit still refers to it.
                controls.DeleteString(nSel);
                controls.InsertString(nSel, text.c_str());
                controls.SetCurSel(nSel);
            }
            return kFalse;
        }
        case IDC_LABEL_FONT:
            ChooseLabelFont(controls);
            return kFalse;
        case IDC_CONFIG_OK:
            OnOk(controls);
            return kTrue;
        case IDC_CONFIG_CANCEL:
        case IDCANCEL:
            OnCancel(controls);
            return kTrue;
        default:
            return kFalse;
    }
}

void CConfigDialog::ChooseLabelFont(IDialogControls& controls) {
    LogFont lf;
    // Picks the start font: one already chosen in this dialog, else the table's font, else the
    // dialog's own font.
    const FontHandle hStart = m_hPendingFont != nullptr ? m_hPendingFont : m_table.hFont;
    if (hStart != nullptr) {
        m_platform.text.ReadLogFont(hStart, lf);
    } else {
        lf = controls.CurrentFont();
    }
    // A cancelled font dialog leaves any earlier pending font as it was.
    if (!controls.ChooseFont(lf)) return;
    // The previous pending font is deleted first, so at most one handle is held.
    DropPendingFont();
    m_hPendingFont = m_platform.text.CreateFontFromLogFont(lf);
}

void CConfigDialog::OnOk(IDialogControls& controls) {
    m_hConfigDlg = nullptr;
    for (int i = 0; i < kLabelCount; ++i) CopyLabel(m_table.szText[i], controls.GetItemText(i));
    if (m_hPendingFont != nullptr) {
        // The table now takes the pending handle, so its old font is deleted. Clearing
        // m_hPendingFont keeps DropPendingFont from deleting the font the table owns.
        if (m_table.hFont != nullptr) m_platform.text.DeleteFontHandle(m_table.hFont);
        m_table.hFont = m_hPendingFont;
        m_hPendingFont = nullptr;
    }
    SaveLabels(m_platform, m_hInstance, m_table);
    controls.EndDialog(0);
}

void CConfigDialog::OnCancel(IDialogControls& controls) {
    DropPendingFont();
    m_hConfigDlg = nullptr;
    controls.EndDialog(0);
}

void CConfigDialog::DropPendingFont() {
    // Nulling the handle makes a second call a no-op, such as the destructor running after Cancel.
    if (m_hPendingFont != nullptr) m_platform.text.DeleteFontHandle(m_hPendingFont);
    m_hPendingFont = nullptr;
}
