#include "platform/win32/Win32Dialogs.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Win32GdiFont.h"
#include "resources/ResourceIds.h"

// The records the program was written against: the font record is 60 bytes everywhere, the chooser's
// record 60 bytes in a 32-bit build.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
static_assert(sizeof(void*) != 4 || sizeof(CHOOSEFONTA) == 60, "CHOOSEFONTA is 60 bytes in a 32-bit build");

namespace {

constexpr int kTextBufferChars = 260;  // GetText gives at most 259 characters and the terminating zero

// The controls of one open dialog, as its procedure works them.
class CWin32DialogControls : public IDialogControls {
public:
    explicit CWin32DialogControls(HINSTANCE hInstance) : m_hInstance(hInstance) {}

    void Attach(HWND hDlg) { m_hDlg = hDlg; }

    WindowHandle DialogWindow() const override { return reinterpret_cast<WindowHandle>(m_hDlg); }

    void AddString(const char* pszText) override { Combo(CB_ADDSTRING, 0, TextParam(pszText)); }

    void InsertString(int nIndex, const char* pszText) override {
        Combo(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), TextParam(pszText));
    }

    void DeleteString(int nIndex) override { Combo(CB_DELETESTRING, static_cast<WPARAM>(nIndex), 0); }

    // A dialog without the combo box has nothing selected (the message would answer 0, the first item).
    int GetCurSel() const override {
        if (GetDlgItem(m_hDlg, IDC_LABEL_COMBO) == nullptr) return -1;
        return static_cast<int>(Combo(CB_GETCURSEL, 0, 0));
    }

    // An index that is no item clears the selection, as the combo box is documented to do; not every
    // implementation of it does, so the host asks for that explicitly.
    void SetCurSel(int nIndex) override {
        const LRESULT nCount = Combo(CB_GETCOUNT, 0, 0);
        const bool bItem = nIndex >= 0 && nIndex < nCount;
        Combo(CB_SETCURSEL, bItem ? static_cast<WPARAM>(nIndex) : static_cast<WPARAM>(-1), 0);
    }

    // The item whole, however long: the buffer is sized by the item's length first.
    std::string GetItemText(int nIndex) const override {
        const LRESULT nLength = Combo(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0);
        if (nLength <= 0) return std::string();
        std::vector<char> buffer(static_cast<std::size_t>(nLength) + 1, '\0');
        const LRESULT nCopied = Combo(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), TextParam(buffer.data()));
        if (nCopied <= 0) return std::string();
        buffer.back() = '\0';
        return std::string(buffer.data());
    }

    void SetText(const char* pszText) override { Edit(WM_SETTEXT, 0, TextParam(pszText)); }

    std::string GetText() const override {
        char szText[kTextBufferChars] = {};
        Edit(WM_GETTEXT, kTextBufferChars, TextParam(szText));
        szText[kTextBufferChars - 1] = '\0';
        return std::string(szText);
    }

    void LimitText(int nChars) override { Edit(EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }

    void EndDialog(std::intptr_t nResult) override { ::EndDialog(m_hDlg, nResult); }

    bool ChooseFont(LogFont& lf) override {
        LOGFONTA lfChosen = ToLogFontA(lf);
        CHOOSEFONTA cf = CWin32DialogService::FontChooserRecord(m_hDlg, m_hInstance, &lfChosen);
        if (ChooseFontA(&cf) == FALSE) return false;
        lf = FromLogFontA(lfChosen);
        return true;
    }

    // The font a drawing context of the dialog starts with, not the font of its controls.
    LogFont CurrentFont() const override {
        LOGFONTA lf;
        std::memset(&lf, 0, sizeof(lf));
        if (HDC hDC = GetDC(m_hDlg)) {
            if (HGDIOBJ hFont = GetCurrentObject(hDC, OBJ_FONT)) GetObjectA(hFont, sizeof(lf), &lf);
            ReleaseDC(m_hDlg, hDC);
        }
        return FromLogFontA(lf);
    }

private:
    static LPARAM TextParam(const char* pszText) { return reinterpret_cast<LPARAM>(pszText); }

    LRESULT Combo(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
        return SendDlgItemMessageA(m_hDlg, IDC_LABEL_COMBO, uMsg, wParam, lParam);
    }
    LRESULT Edit(UINT uMsg, WPARAM wParam, LPARAM lParam) const {
        return SendDlgItemMessageA(m_hDlg, IDC_LABEL_EDIT, uMsg, wParam, lParam);
    }

    HINSTANCE m_hInstance;
    HWND m_hDlg = nullptr;
};

// What one open dialog's system procedure reaches through the dialog's window.
struct DialogHost {
    IDialogProcedure& proc;
    CWin32DialogControls controls;
};

INT_PTR CALLBACK HostDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    DialogHost* pHost = nullptr;
    if (uMsg == WM_INITDIALOG) {
        pHost = reinterpret_cast<DialogHost*>(lParam);
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        pHost->controls.Attach(hDlg);
        // The host's parameter is its own; the program opens its dialogs with none.
        lParam = 0;
    } else {
        pHost = reinterpret_cast<DialogHost*>(GetWindowLongPtrA(hDlg, DWLP_USER));
    }
    if (pHost == nullptr) return FALSE;
    return pHost->proc.DialogProc(pHost->controls, uMsg, wParam, lParam);
}

}  // namespace

std::intptr_t CWin32DialogService::RunModalDialog(ModuleHandle hInstance, int nTemplateId,
                                                  WindowHandle hOwner, IDialogProcedure& proc) {
    const HWND hOwnerWnd = reinterpret_cast<HWND>(hOwner);
    // The system answers 0 for an owner that is no window, which would read as a dialog ended with 0.
    if (hOwnerWnd != nullptr && IsWindow(hOwnerWnd) == FALSE) return -1;
    const HINSTANCE hModule = reinterpret_cast<HINSTANCE>(hInstance);
    DialogHost host{proc, CWin32DialogControls(hModule)};
    return DialogBoxParamA(hModule, MAKEINTRESOURCEA(static_cast<WORD>(nTemplateId)), hOwnerWnd,
                           HostDialogProc, reinterpret_cast<LPARAM>(&host));
}

CHOOSEFONTA CWin32DialogService::FontChooserRecord(HWND hOwner, HINSTANCE hInstance, LOGFONTA* plf) {
    CHOOSEFONTA cf;
    std::memset(&cf, 0, sizeof(cf));
    cf.lStructSize = sizeof(cf);
    cf.hwndOwner = hOwner;
    cf.lpLogFont = plf;
    cf.hInstance = hInstance;
    // Without CF_EFFECTS the chooser offers no strike-out, underline or colour: the labels have none.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCRIPTSONLY | CF_FORCEFONTEXIST;
    cf.nFontType = SCREEN_FONTTYPE;
    return cf;
}
