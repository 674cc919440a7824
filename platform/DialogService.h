#pragma once
// Host of the program's modal dialogs. The host builds a dialog from its template and hands its
// messages to a dialog procedure, which works the dialog's controls through IDialogControls.

#include <cstdint>
#include <string>

#include "platform/LogFont.h"
#include "platform/Types.h"

// Dialog messages, notifications and ids, with the values of the Win32 headers; each is defined only
// where <windows.h> has not defined it already.
#ifndef WM_INITDIALOG
#define WM_INITDIALOG 0x0110u
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

// The controls of one open dialog, as its procedure sees them.
class IDialogControls {
public:
    virtual ~IDialogControls() = default;

    virtual WindowHandle DialogWindow() const = 0;

    // The combo box's list; GetCurSel gives -1 when nothing is selected.
    virtual void AddString(const char* pszText) = 0;
    virtual void InsertString(int nIndex, const char* pszText) = 0;
    virtual void DeleteString(int nIndex) = 0;
    virtual int GetCurSel() const = 0;
    virtual void SetCurSel(int nIndex) = 0;
    virtual std::string GetItemText(int nIndex) const = 0;

    // The edit box. GetText gives at most 259 characters. LimitText limits typing only (a double-width
    // character counts two); a longer text set by SetText is kept whole.
    virtual void SetText(const char* pszText) = 0;
    virtual std::string GetText() const = 0;
    virtual void LimitText(int nChars) = 0;

    virtual void EndDialog(std::intptr_t nResult) = 0;

    // The platform's font chooser, opened on lf; true when the user confirmed a font, which is then in lf.
    virtual bool ChooseFont(LogFont& lf) = 0;
    // The font the dialog's drawing context uses now.
    virtual LogFont CurrentFont() const = 0;
};

class IDialogProcedure {
public:
    virtual ~IDialogProcedure() = default;

    // Returns TRUE (1) or FALSE (0) by the dialog-procedure rules. WM_COMMAND carries the control id in
    // the low word of wParam and the notification in the high word.
    virtual std::intptr_t DialogProc(IDialogControls& controls, MsgId uMsg, WParam wParam, LParam lParam) = 0;
};

class IDialogService {
public:
    virtual ~IDialogService() = default;

    // Runs the dialog built from the given template, modal, until it closes: WM_INITDIALOG first, then
    // WM_COMMAND and the rest go to proc. Returns the dialog's end result, or -1 when it could not be
    // shown. Window messages keep being dispatched while it is open.
    virtual std::intptr_t RunModalDialog(ModuleHandle hInstance, int nTemplateId, WindowHandle hOwner,
                                         IDialogProcedure& proc) = 0;
};
