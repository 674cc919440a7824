#pragma once
// The dialog host over QDialog. A dialog is built from its template in the resource inventory: title,
// font, and every control at its place, with positions and sizes in dialog units turned into pixels by
// the font's average character width and height. Its messages go to the dialog procedure:
//   - WM_INITDIALOG before the dialog shows;
//   - WM_COMMAND with the button's id and BN_CLICKED for a click on a push button (Enter clicks the
//     default one);
//   - WM_COMMAND with the combo box's id and CBN_SELCHANGE when the user changes its selection (not
//     when the procedure does);
//   - WM_COMMAND with IDCANCEL for Escape and for the close box; the dialog stays open until the
//     procedure ends it.
// The controls' handles never leave the host: lParam is always 0.

#include <QDialog>
#include <QWidget>
#include <cstdint>

#include "platform/DialogService.h"

// Shows the dialog as a window of its own that blocks no other (the overlay a remote key starts, the
// tray icon), and returns only once the dialog is done or hidden, is destroyed, or the program quits: the
// caller waits for the answer as it would for exec(), which always blocks the rest of the program.
void RunWithoutBlocking(QDialog& dialog);

class CQtDialogService : public IDialogService {
public:
    // A dialog opens centred on the screen of its owner (the primary screen without one), a child of the
    // owner's window when the owner is the program's main window, and blocks no other window. Its font
    // chooser blocks the dialog alone. Returns what the procedure gave EndDialog; -1 when the template
    // does not exist; 0 when the dialog ended without EndDialog (it went with its owner, or the program
    // quit while it was open).
    std::intptr_t RunModalDialog(ModuleHandle hInstance, int nTemplateId, WindowHandle hOwner,
                                 IDialogProcedure& proc) override;

    // The dialog of a handle an open dialog gave out as its window (IDialogControls::DialogWindow);
    // null for any other value, and once the dialog has closed.
    static QWidget* OpenDialogWidget(WindowHandle hDialog);
};
