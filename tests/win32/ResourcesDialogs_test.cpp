// The dialog templates among the program's compiled resources against the core's inventory of them: the
// frame and every control as stored, and the windows the system creates from each template. The other
// platform layer builds its dialogs from that inventory, so any drift between the script and it shows.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/win32/ResourceReading.h"

namespace {

using namespace resread;

// --- Dialogs ---

// How each kind of control is stored in a template and what the system makes of it.
struct ControlTraits {
    ControlKind kind;
    std::uint16_t nClassAtom;
    const char* pszClass;
    DWORD nStyle;     // besides WS_CHILD | WS_VISIBLE
    DWORD nTypeMask;  // the bits that make the control what it is, kept by the created window
};

constexpr ControlTraits kControlTraits[] = {
    {ControlKind::DefPushButton, 0x0080, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, BS_TYPEMASK},
    {ControlKind::PushButton, 0x0080, "Button", BS_PUSHBUTTON | WS_TABSTOP, BS_TYPEMASK},
    {ControlKind::Edit, 0x0081, "Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, ES_AUTOHSCROLL},
    {ControlKind::DropDownList, 0x0085, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0x3},
    {ControlKind::GroupBox, 0x0080, "Button", BS_GROUPBOX, BS_TYPEMASK},
};

const ControlTraits& TraitsOf(ControlKind kind) {
    for (const ControlTraits& traits : kControlTraits) {
        if (traits.kind == kind) return traits;
    }
    std::abort();
}

struct ItemTemplate {
    DWORD nStyle = 0, nExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t nId = 0;
    int nClassAtom = -1;
    std::wstring className;
    int nTextOrdinal = -1;
    std::wstring text;
    std::uint16_t nCreationBytes = 0;
};

struct DialogTemplate {
    DWORD nStyle = 0, nExStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int nMenuOrdinal = -1, nClassOrdinal = -1;
    std::wstring menu, className, title, fontFace;
    std::uint16_t nFontPoints = 0;
    std::vector<ItemTemplate> items;
    bool bOverran = false;
};

// A DLGTEMPLATE with its DLGITEMTEMPLATEs, as the dialog manager reads it.
DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    DialogTemplate d;
    d.nStyle = r.Dword();
    d.nExStyle = r.Dword();
    const std::uint16_t nItems = r.Word();
    d.x = r.Short();
    d.y = r.Short();
    d.cx = r.Short();
    d.cy = r.Short();
    d.menu = r.StringOrOrdinal(&d.nMenuOrdinal);
    d.className = r.StringOrOrdinal(&d.nClassOrdinal);
    d.title = r.String();
    if (d.nStyle & DS_SETFONT) {
        d.nFontPoints = r.Word();
        d.fontFace = r.String();
    }
    for (std::uint16_t i = 0; i < nItems && !r.Overran(); ++i) {
        r.AlignToDword();
        ItemTemplate item;
        item.nStyle = r.Dword();
        item.nExStyle = r.Dword();
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.nId = r.Word();
        item.className = r.StringOrOrdinal(&item.nClassAtom);
        item.text = r.StringOrOrdinal(&item.nTextOrdinal);
        item.nCreationBytes = r.Word();
        d.items.push_back(item);
    }
    d.bOverran = r.Overran();
    return d;
}

void ExpectTemplate(const DialogTemplate& d, const DialogResource& dialog) {
    ASSERT_FALSE(d.bOverran);
    EXPECT_EQ(d.nStyle, kDialogStyle);
    EXPECT_EQ(d.nExStyle, 0u);
    EXPECT_EQ(d.cx, dialog.cx);
    EXPECT_EQ(d.cy, dialog.cy);
    EXPECT_EQ(d.nMenuOrdinal, -1);
    EXPECT_TRUE(d.menu.empty()) << "no menu";
    EXPECT_EQ(d.nClassOrdinal, -1);
    EXPECT_TRUE(d.className.empty()) << "the system's dialog class";
    ExpectText(d.title, dialog.pszTitle, dialog.nLangTag);
    EXPECT_EQ(d.nFontPoints, dialog.nFontPoints);
    EXPECT_EQ(Utf8(d.fontFace), dialog.pszFontFace);

    ASSERT_EQ(d.items.size(), dialog.controls.size());
    for (std::size_t i = 0; i < d.items.size(); ++i) {
        const DialogControlResource& expected = dialog.controls[i];
        const ControlTraits& traits = TraitsOf(expected.kind);
        const ItemTemplate& item = d.items[i];
        SCOPED_TRACE(expected.nId);
        EXPECT_EQ(item.nStyle, WS_CHILD | WS_VISIBLE | traits.nStyle);
        EXPECT_EQ(item.nExStyle, 0u);
        EXPECT_EQ(item.x, expected.x);
        EXPECT_EQ(item.y, expected.y);
        EXPECT_EQ(item.cx, expected.cx);
        EXPECT_EQ(item.cy, expected.cy);
        EXPECT_EQ(item.nId, static_cast<std::uint16_t>(expected.nId));
        EXPECT_EQ(item.nClassAtom, traits.nClassAtom);
        EXPECT_EQ(item.nTextOrdinal, -1);
        ExpectText(item.text, expected.pszText, dialog.nLangTag);
        EXPECT_EQ(item.nCreationBytes, 0u);
    }
}

TEST(ResourcesDialogs, EachTemplateHoldsTheInventoryFrameAndControls) {
    for (const DialogResource& dialog : DialogResources()) {
        SCOPED_TRACE(dialog.pszName);
        const std::span<const std::uint8_t> bytes = ResourceData(RT_DIALOG, dialog.nId, dialog.nLangTag);
        ASSERT_FALSE(bytes.empty());
        ExpectTemplate(ParseDialogTemplate(bytes), dialog);
    }
}

INT_PTR CALLBACK InertDialogProc(HWND, UINT nMsg, WPARAM, LPARAM) { return nMsg == WM_INITDIALOG; }

struct WindowGuard {
    HWND hWnd;
    ~WindowGuard() {
        if (hWnd) DestroyWindow(hWnd);
    }
};

std::string WindowTextA(HWND hWnd) {
    char sz[260] = {};
    GetWindowTextA(hWnd, sz, sizeof sz);
    return sz;
}

// What an "A" program sees of a resource text on this system.
std::string AsAnsi(const char* pszUtf8) { return Narrow(Wide(pszUtf8), CP_ACP); }

void ExpectControl(HWND hCtl, const DialogControlResource& expected) {
    const ControlTraits& traits = TraitsOf(expected.kind);
    EXPECT_EQ(static_cast<std::uint16_t>(GetDlgCtrlID(hCtl)), static_cast<std::uint16_t>(expected.nId));
    char szClass[64] = {};
    GetClassNameA(hCtl, szClass, sizeof szClass);
    EXPECT_EQ(lstrcmpiA(szClass, traits.pszClass), 0) << szClass;
    const DWORD nStyle = static_cast<DWORD>(GetWindowLongA(hCtl, GWL_STYLE));
    EXPECT_EQ(nStyle & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(nStyle & WS_TABSTOP, traits.nStyle & WS_TABSTOP);
    EXPECT_EQ(nStyle & traits.nTypeMask, traits.nStyle & traits.nTypeMask);
    EXPECT_EQ(WindowTextA(hCtl), AsAnsi(expected.pszText));
}

// Tab goes through the tab stops in template order and comes back to the first.
void ExpectTabOrder(HWND hDlg, const DialogResource& dialog) {
    std::vector<int> expected;
    for (const DialogControlResource& control : dialog.controls) {
        if (TraitsOf(control.kind).nStyle & WS_TABSTOP) expected.push_back(control.nId);
    }
    ASSERT_FALSE(expected.empty());
    HWND hFirst = GetDlgItem(hDlg, expected.front());
    ASSERT_NE(hFirst, nullptr);
    std::vector<int> visited = {expected.front()};
    for (HWND h = GetNextDlgTabItem(hDlg, hFirst, FALSE);
         h && h != hFirst && visited.size() <= expected.size(); h = GetNextDlgTabItem(hDlg, h, FALSE)) {
        visited.push_back(GetDlgCtrlID(h));
    }
    EXPECT_EQ(visited, expected);
}

void ExpectDialogWindow(HWND hDlg, const DialogResource& dialog) {
    EXPECT_EQ(WindowTextA(hDlg), AsAnsi(dialog.pszTitle));
    // Enter presses the template's default push button, which is not the system's IDOK.
    int nDefault = 0;
    for (const DialogControlResource& control : dialog.controls) {
        if (control.kind == ControlKind::DefPushButton) nDefault = control.nId;
    }
    EXPECT_EQ(SendMessageA(hDlg, DM_GETDEFID, 0, 0), MAKELRESULT(nDefault, DC_HASDEFID));

    std::vector<HWND> children;
    for (HWND h = GetWindow(hDlg, GW_CHILD); h && children.size() <= dialog.controls.size();
         h = GetWindow(h, GW_HWNDNEXT)) {
        children.push_back(h);
    }
    ASSERT_EQ(children.size(), dialog.controls.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(dialog.controls[i].nId);
        ExpectControl(children[i], dialog.controls[i]);
    }
    ExpectTabOrder(hDlg, dialog);
}

TEST(ResourcesDialogs, EachTemplateCreatesItsControls) {
    for (const DialogResource& dialog : DialogResources()) {
        SCOPED_TRACE(dialog.pszName);
        const std::span<const std::uint8_t> bytes = ResourceData(RT_DIALOG, dialog.nId, dialog.nLangTag);
        ASSERT_GE(bytes.size(), sizeof(DWORD));
        // A copy that is not shown: with no window manager, Wine takes seconds to withdraw a shown window,
        // and the controls are the same either way. Templates are read as DWORD-aligned data.
        std::vector<DWORD> copy((bytes.size() + 3) / 4);
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        copy[0] &= ~static_cast<DWORD>(WS_VISIBLE);
        // Non-modal, so the test keeps the thread; the program runs the same template modally.
        const WindowGuard dlg{CreateDialogIndirectParamA(
            Module(), reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()), nullptr, InertDialogProc, 0)};
        ASSERT_NE(dlg.hWnd, nullptr) << "error " << GetLastError();
        ExpectDialogWindow(dlg.hWnd, dialog);
    }
}

}  // namespace
