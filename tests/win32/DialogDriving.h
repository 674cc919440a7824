#pragma once
// Driving the program's dialogs on a Wine desktop as a user would: waiting for a dialog to open, then
// clicking, typing and reading its controls through the system's own messages.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"
#include "resources/ResourceIds.h"

namespace win32dlg {

inline constexpr ULONGLONG kDeadlineMs = 5000;

inline ModuleHandle ThisModule() { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }
inline HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

// --- Driving the dialog as a user ---

// Acts on a dialog once it is on the screen, from a timer of the thread that the dialog's own modal
// loop dispatches. Should none open, or the one acted on stay open past the deadline, the test fails
// and the dialog is ended, so the test ends as well.
class WhenOpen {
public:
    WhenOpen(std::function<HWND()> find, std::function<void(HWND)> act)
        : m_find(std::move(find)), m_act(std::move(act)), m_ullDeadline(GetTickCount64() + kDeadlineMs) {
        s_pCurrent = this;
        m_uTimer = SetTimer(nullptr, 0, 10, &WhenOpen::OnTimer);
    }
    ~WhenOpen() {
        KillTimer(nullptr, m_uTimer);
        s_pCurrent = nullptr;
    }
    WhenOpen(const WhenOpen&) = delete;
    WhenOpen& operator=(const WhenOpen&) = delete;

    bool Acted() const { return m_bActed; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (s_pCurrent != nullptr) s_pCurrent->Tick();
    }

    void Tick() {
        const bool bExpired = GetTickCount64() >= m_ullDeadline;
        if (!m_bActed) {
            const HWND hDlg = m_find();
            if (hDlg != nullptr && IsWindowVisible(hDlg)) {
                m_bActed = true;
                m_hDlg = hDlg;
                m_act(hDlg);
            } else if (bExpired && !m_bEnded) {
                // A dialog is open (its loop runs this timer) but not the one looked for.
                ADD_FAILURE() << "the dialog was not found";
                m_bEnded = true;
                EnumThreadWindows(GetCurrentThreadId(), &WhenOpen::EndIfDialog, 0);
            }
            return;
        }
        if (bExpired && !m_bEnded && IsWindow(m_hDlg)) {
            ADD_FAILURE() << "the dialog stayed open";
            m_bEnded = true;
            EndDialog(m_hDlg, -2);
        }
    }

    static BOOL CALLBACK EndIfDialog(HWND hWnd, LPARAM) {
        char szClass[16] = {};
        GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (std::strcmp(szClass, "#32770") == 0 && IsWindowVisible(hWnd)) EndDialog(hWnd, -2);
        return TRUE;
    }

    static inline WhenOpen* s_pCurrent = nullptr;
    std::function<HWND()> m_find;
    std::function<void(HWND)> m_act;
    ULONGLONG m_ullDeadline;
    UINT_PTR m_uTimer = 0;
    HWND m_hDlg = nullptr;
    bool m_bActed = false;
    bool m_bEnded = false;
};

inline HWND Item(HWND hDlg, int nId) { return GetDlgItem(hDlg, nId); }

inline void Click(HWND hDlg, int nId) { SendMessageA(Item(hDlg, nId), BM_CLICK, 0, 0); }

// Keys through the dialog's modal loop, which gives the dialog manager its say (Enter, Escape).
inline void PostKey(HWND hTarget, WPARAM vk) { PostMessageA(hTarget, WM_KEYDOWN, vk, 0); }

// Keys straight to a control, as its own keyboard handling sees them.
inline void SendKey(HWND hControl, WPARAM vk) {
    SetFocus(hControl);
    SendMessageA(hControl, WM_KEYDOWN, vk, 0);
    SendMessageA(hControl, WM_KEYUP, vk, 0);
}

// The user replaces the edit box's text by typing, one character at a time.
inline void Retype(HWND hEdit, const std::string& text) {
    SetFocus(hEdit);
    SendMessageA(hEdit, EM_SETSEL, 0, -1);
    for (char ch : text) SendMessageA(hEdit, WM_CHAR, static_cast<unsigned char>(ch), 1);
}

inline std::string EditText(HWND hDlg) {
    char szText[1024] = {};
    GetDlgItemTextA(hDlg, IDC_LABEL_EDIT, szText, sizeof(szText));
    return szText;
}

inline std::vector<std::string> ComboItems(HWND hDlg) {
    std::vector<std::string> items;
    const int nCount = static_cast<int>(SendDlgItemMessageA(hDlg, IDC_LABEL_COMBO, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < nCount; ++i) {
        char szText[1024] = {};
        SendDlgItemMessageA(hDlg, IDC_LABEL_COMBO, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(szText));
        items.push_back(szText);
    }
    return items;
}

inline int ComboSel(HWND hDlg) {
    return static_cast<int>(SendDlgItemMessageA(hDlg, IDC_LABEL_COMBO, CB_GETCURSEL, 0, 0));
}

}  // namespace win32dlg
