#pragma once
// The dialog host over DialogBoxParamA. The dialog is built by the system from the template of the given
// id in the module's resources and runs modal; its messages go to the dialog procedure from
// WM_INITDIALOG on (the messages the system sends while it creates the dialog come before and are not
// passed on). The procedure works the template's combo box (IDC_LABEL_COMBO) and edit box
// (IDC_LABEL_EDIT) through SendDlgItemMessageA, so it sees exactly what the controls hold:
//   - WM_COMMAND arrives as the system sends it: BN_CLICKED from a button (Enter clicks the default
//     push button), CBN_SELCHANGE when the user changes the combo box's selection (not when the
//     procedure does), IDCANCEL for Escape and the close box;
//   - the edit box's typing limit is the system's own: it stops typing, while a longer text put in by
//     the procedure is kept whole.
// The font chooser is ChooseFontA with the label dialog's choices (FontChooserRecord), on the seam's font
// record turned into the system's and back.

// <windows.h> comes before the seam's headers, which define its names only where it has not.
#include <windows.h>
// The common dialogs, which a lean <windows.h> leaves out.
#include <commdlg.h>
// commdlg.h maps ChooseFont to ChooseFontA, which would rename the seam's IDialogControls::ChooseFont in
// the files that include this header and in no other. The layer calls ChooseFontA by its own name.
#undef ChooseFont

#include <cstdint>

#include "platform/DialogService.h"

class CWin32DialogService : public IDialogService {
public:
    // Returns what the procedure gave EndDialog; -1 when the template does not exist or the owner is not
    // a window. Window messages of the thread keep being dispatched while the dialog is open.
    std::intptr_t RunModalDialog(ModuleHandle hInstance, int nTemplateId, WindowHandle hOwner,
                                 IDialogProcedure& proc) override;

    // The font chooser's record: screen fonts of the scripts the code page can show, opened on *plf and
    // limited to fonts that exist, with no effects, colour, size limits or hook. Every member it does not
    // name is zero.
    static CHOOSEFONTA FontChooserRecord(HWND hOwner, HINSTANCE hInstance, LOGFONTA* plf);
};
