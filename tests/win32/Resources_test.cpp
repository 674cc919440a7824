// The program's compiled resources against the core's inventory of them. The other platform layer builds
// its menus and dialogs from that inventory, so any drift between the resource script and the tables shows
// here: an id, a language, a text, a style, a position or a picture. Resources are read back the way the
// program reads them (by id alone) and, where the language matters, from the raw data of that language.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "shell/resources/ResourceIds.h"
#include "shell/resources/ResourceInventory.h"

#ifndef VOKRM_SOURCE_DIR
#error "VOKRM_SOURCE_DIR must name the source tree"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

HMODULE Module() { return GetModuleHandleA(nullptr); }

LPCSTR Id(int nId) { return MAKEINTRESOURCEA(nId); }

// --- Text ---

std::wstring Wide(const char* pszUtf8) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, nullptr, 0);
    if (n <= 0) return L"<invalid UTF-8>";
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, text.data(), n);
    text.resize(static_cast<std::size_t>(n - 1));
    return text;
}

// The bytes of a text in a code page, and whether any character found no place in it (a code page the
// system lacks loses them all).
std::string Narrow(const std::wstring& text, UINT nCodePage, bool* pbLost = nullptr) {
    std::string out;
    BOOL bLost = FALSE;
    if (!text.empty()) {
        const int nLen = static_cast<int>(text.size());
        // The default-character report is refused for UTF-8.
        BOOL* pLost = nCodePage == CP_UTF8 ? nullptr : &bLost;
        const int n = WideCharToMultiByte(nCodePage, 0, text.data(), nLen, nullptr, 0, nullptr, pLost);
        if (n <= 0) bLost = TRUE;
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
        WideCharToMultiByte(nCodePage, 0, text.data(), nLen, out.data(), n, nullptr, pLost);
    }
    if (pbLost) *pbLost = bLost != FALSE;
    return out;
}

std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8); }

// The ANSI code page of a resource language: what the program's "A" calls turn its texts into on a
// system of that language.
UINT CodePageOf(int nLangTag) {
    char sz[8] = {};
    const LCID lcid = MAKELCID(static_cast<LANGID>(nLangTag), SORT_DEFAULT);
    if (GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, sz, sizeof sz) == 0) return 0;
    return static_cast<UINT>(std::atoi(sz));
}

// A resource text must be the inventory's text, and must survive the trip into the code page of the
// resource's language, or the program would show question marks on that system.
void ExpectText(const std::wstring& actual, const char* pszExpected, int nLangTag) {
    EXPECT_EQ(Utf8(actual), pszExpected);
    const UINT nCodePage = CodePageOf(nLangTag);
    ASSERT_NE(nCodePage, 0u) << "language " << nLangTag;
    bool bLost = true;
    Narrow(actual, nCodePage, &bLost);
    EXPECT_FALSE(bLost) << pszExpected << " has no form in code page " << nCodePage;
}

// --- Raw resources ---

std::span<const std::uint8_t> ResourceData(LPCSTR type, int nId, int nLangTag) {
    HRSRC hInfo = FindResourceExA(Module(), type, Id(nId), static_cast<WORD>(nLangTag));
    if (!hInfo) return {};
    HGLOBAL hData = LoadResource(Module(), hInfo);
    const void* p = hData ? LockResource(hData) : nullptr;
    if (!p) return {};
    return {static_cast<const std::uint8_t*>(p), SizeofResource(Module(), hInfo)};
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    // A resource named by a string would be one the program never finds: record it as -1.
    reinterpret_cast<std::set<int>*>(param)->insert(
        IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1);
    return TRUE;
}

std::set<int> Names(LPCSTR type) {
    std::set<int> names;
    EnumResourceNamesA(Module(), type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR param) {
    reinterpret_cast<std::set<int>*>(param)->insert(lang);
    return TRUE;
}

std::set<int> Languages(LPCSTR type, int nId) {
    std::set<int> langs;
    EnumResourceLanguagesA(Module(), type, Id(nId), CollectLanguage, reinterpret_cast<LONG_PTR>(&langs));
    return langs;
}

bool ReadSourceFile(const std::string& name, Bytes& out) {
    std::ifstream in(std::string(VOKRM_SOURCE_DIR) + "/shell/resources/" + name, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Little-endian fields of resource data and files; reads past the end give 0 and set the flag.
class ByteReader {
   public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : m_bytes(bytes), m_at(at) {}

    std::uint8_t Byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : Overrun(); }
    // One read per statement: the order of operands within an expression is not fixed.
    std::uint16_t Word() {
        const std::uint16_t nLow = Byte();
        return static_cast<std::uint16_t>(nLow | (Byte() << 8));
    }
    std::uint32_t Dword() {
        const std::uint32_t nLow = Word();
        return nLow | (static_cast<std::uint32_t>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }

    std::wstring String() {
        std::wstring text;
        for (wchar_t ch = static_cast<wchar_t>(Word()); ch != 0 && !m_bOverrun;
             ch = static_cast<wchar_t>(Word()))
            text.push_back(ch);
        return text;
    }

    // A field that holds nothing (0), an ordinal (0xFFFF and a number) or a string.
    std::wstring StringOrOrdinal(int* pnOrdinal) {
        *pnOrdinal = -1;
        const std::size_t at = m_at;
        const std::uint16_t first = Word();
        if (first == 0) return {};
        if (first == 0xFFFF) {
            *pnOrdinal = Word();
            return {};
        }
        m_at = at;
        return String();
    }

    void AlignToDword() { m_at = (m_at + 3) & ~static_cast<std::size_t>(3); }
    bool Overran() const { return m_bOverrun; }

   private:
    std::uint8_t Overrun() {
        m_bOverrun = true;
        return 0;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at;
    bool m_bOverrun = false;
};

// --- Every resource once, under its language ---

// The program finds each resource by id alone; a second copy under another language would make which one
// it gets depend on the user's language settings.

TEST(ResourcesCatalogue, EveryResourceIsStoredOnceUnderTheLanguageOfTheInventory) {
    struct Kind {
        LPCSTR type;
        const char* pszType;
        std::map<int, int> langById;
    };
    Kind strings{RT_STRING, "string table block", {}};
    for (const StringResource& s : StringResources()) strings.langById[s.nId / 16 + 1] = LANG_TAG_EN_US;
    Kind accels{RT_ACCELERATOR, "accelerator table", {{IDR_ACCEL, LANG_TAG_EN_US}}};
    Kind menus{RT_MENU, "menu", {}};
    for (const MenuResource& m : MenuResources()) menus.langById[m.nId] = m.nLangTag;
    Kind dialogs{RT_DIALOG, "dialog", {}};
    for (const DialogResource& d : DialogResources()) dialogs.langById[d.nId] = d.nLangTag;
    Kind icons{RT_GROUP_ICON, "icon", {}};
    for (const IconResource& i : IconResources()) icons.langById[i.nId] = i.nLangTag;
    Kind bitmaps{RT_BITMAP, "bitmap", {}};
    for (const BitmapResource& b : BitmapResources()) bitmaps.langById[b.nId] = b.nLangTag;

    for (const Kind& kind : {strings, accels, menus, dialogs, icons, bitmaps}) {
        SCOPED_TRACE(kind.pszType);
        std::set<int> expectedIds;
        for (const auto& [nId, nLang] : kind.langById) {
            expectedIds.insert(nId);
            EXPECT_EQ(Languages(kind.type, nId), std::set<int>{nLang}) << "id " << nId;
        }
        EXPECT_EQ(Names(kind.type), expectedIds);
    }
}

// --- Strings ---

TEST(ResourcesStrings, LoadedByIdTheyGiveTheInventoryTexts) {
    for (const StringResource& s : StringResources()) {
        SCOPED_TRACE(s.pszName);
        char sz[100] = {};  // the program's buffer for resource strings
        EXPECT_EQ(LoadStringA(Module(), static_cast<UINT>(s.nId), sz, sizeof sz),
                  static_cast<int>(std::strlen(s.pszText)));
        EXPECT_STREQ(sz, s.pszText);
    }
}

// A string table block holds sixteen counted strings; every slot not in the inventory must be empty.
TEST(ResourcesStrings, TheirBlocksHoldNothingElse) {
    std::map<int, std::map<int, const char*>> textsByBlock;
    for (const StringResource& s : StringResources()) textsByBlock[s.nId / 16 + 1][s.nId] = s.pszText;
    for (const auto& [nBlock, texts] : textsByBlock) {
        SCOPED_TRACE(nBlock);
        ByteReader reader(ResourceData(RT_STRING, nBlock, LANG_TAG_EN_US));
        for (int nId = (nBlock - 1) * 16; nId < nBlock * 16; ++nId) {
            std::wstring text(reader.Word(), L'\0');
            for (wchar_t& ch : text) ch = static_cast<wchar_t>(reader.Word());
            const auto it = texts.find(nId);
            if (it == texts.end()) {
                EXPECT_TRUE(text.empty()) << "stray string " << nId;
            } else {
                ExpectText(text, it->second, LANG_TAG_EN_US);
            }
        }
        EXPECT_FALSE(reader.Overran());
    }
}

// --- Accelerators ---

TEST(ResourcesAccelerators, AltWithEachCharacterGivesItsCommand) {
    HACCEL hAccel = LoadAcceleratorsA(Module(), Id(IDR_ACCEL));
    ASSERT_NE(hAccel, nullptr);
    std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTableA(hAccel, nullptr, 0)));
    CopyAcceleratorTableA(hAccel, entries.data(), static_cast<int>(entries.size()));
    DestroyAcceleratorTable(hAccel);

    const std::span<const AccelResource> expected = AcceleratorResources();
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].chKey);
        // No FVIRTKEY: the key is the character typed, so "?" works wherever a layout puts it.
        EXPECT_EQ(entries[i].fVirt, FALT);
        EXPECT_EQ(entries[i].key, static_cast<unsigned char>(expected[i].chKey));
        EXPECT_EQ(entries[i].cmd, expected[i].nCommand);
    }
}

// --- Menus ---

struct MenuItem {
    UINT nType = 0;
    UINT nId = 0;
    HMENU hSubMenu = nullptr;
    std::wstring text;
};

MenuItem ItemAt(HMENU hMenu, UINT nPos) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    GetMenuItemInfoW(hMenu, nPos, TRUE, &info);
    MenuItem item{info.fType, info.wID, info.hSubMenu, std::wstring(info.cch, L'\0')};
    if (info.cch > 0) {
        info.cch += 1;
        info.dwTypeData = item.text.data();
        GetMenuItemInfoW(hMenu, nPos, TRUE, &info);
    }
    return item;
}

struct MenuGuard {
    HMENU hMenu;
    ~MenuGuard() {
        if (hMenu) DestroyMenu(hMenu);
    }
};

void ExpectMenu(HMENU hMenu, const MenuResource& menu) {
    // One pop-up: the tray tracks sub-menu 0.
    ASSERT_EQ(GetMenuItemCount(hMenu), 1);
    const MenuItem popup = ItemAt(hMenu, 0);
    ASSERT_NE(popup.hSubMenu, nullptr);
    ExpectText(popup.text, menu.pszPopupTitle, menu.nLangTag);

    ASSERT_EQ(GetMenuItemCount(popup.hSubMenu), static_cast<int>(menu.items.size()));
    for (UINT i = 0; i < menu.items.size(); ++i) {
        SCOPED_TRACE(i);
        const MenuItemResource& expected = menu.items[i];
        const MenuItem item = ItemAt(popup.hSubMenu, i);
        EXPECT_EQ(item.hSubMenu, nullptr);
        if (expected.nId == 0) {
            EXPECT_NE(item.nType & MFT_SEPARATOR, 0u);
            continue;
        }
        EXPECT_EQ(item.nType & MFT_SEPARATOR, 0u);
        EXPECT_EQ(item.nId, static_cast<UINT>(expected.nId));
        ExpectText(item.text, expected.pszText, menu.nLangTag);
    }
}

TEST(ResourcesMenus, EachHasOnePopUpWithTheInventoryItems) {
    for (const MenuResource& menu : MenuResources()) {
        SCOPED_TRACE(menu.pszName);
        // Found by id alone, as the tray finds it.
        const MenuGuard guard{LoadMenuA(Module(), Id(menu.nId))};
        ASSERT_NE(guard.hMenu, nullptr);
        ExpectMenu(guard.hMenu, menu);
    }
}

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

// --- Icons ---

TEST(ResourcesIcons, EachHoldsTheOneImageOfTheIconFileAndLoadsAtItsSize) {
    Bytes file;
    ASSERT_TRUE(ReadSourceFile("app.ico", file));
    ASSERT_EQ(ByteReader(file, 4).Word(), 1u) << "one image in the file";
    ByteReader entry(file, 6 + 8);
    const std::uint32_t nFileImageSize = entry.Dword();
    const std::uint32_t nFileImageAt = entry.Dword();
    ASSERT_LE(std::size_t{nFileImageAt} + nFileImageSize, file.size());
    const std::span<const std::uint8_t> fileImage(file.data() + nFileImageAt, nFileImageSize);

    for (const IconResource& icon : IconResources()) {
        SCOPED_TRACE(icon.pszName);
        ByteReader group(ResourceData(RT_GROUP_ICON, icon.nId, icon.nLangTag));
        EXPECT_EQ(group.Word(), 0u);
        EXPECT_EQ(group.Word(), 1u);
        ASSERT_EQ(group.Word(), 1u) << "one image";
        EXPECT_EQ(group.Byte(), icon.cx);
        EXPECT_EQ(group.Byte(), icon.cy);
        EXPECT_EQ(group.Byte(), icon.nColors);
        group.Byte();
        EXPECT_EQ(group.Word(), 1u);
        EXPECT_EQ(1 << group.Word(), icon.nColors);
        group.Dword();
        const int nImage = group.Word();
        ASSERT_FALSE(group.Overran());

        // The image itself, with its colours and its transparency mask, is the file's.
        EXPECT_EQ(Languages(RT_ICON, nImage), std::set<int>{icon.nLangTag});
        const std::span<const std::uint8_t> image = ResourceData(RT_ICON, nImage, icon.nLangTag);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), fileImage.begin(), fileImage.end()));

        HICON hIcon =
            static_cast<HICON>(LoadImageA(Module(), Id(icon.nId), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
        ASSERT_NE(hIcon, nullptr);
        ICONINFO info{};
        EXPECT_TRUE(GetIconInfo(hIcon, &info));
        BITMAP mask{};
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, icon.cx);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        DestroyIcon(hIcon);
    }
}

// --- Bitmaps ---

struct PictureFile {
    int nId;
    const char* pszFile;
};

constexpr PictureFile kPictureFiles[] = {
    {IDB_PLACEHOLDER, "placeholder.bmp"},
    {IDB_LOAD_PROMPT_ZH_CN, "idb_load_prompt_zh_cn.bmp"},
    {IDB_LOAD_PROMPT_EN, "idb_load_prompt_en.bmp"},
    {IDB_LOAD_PROMPT_ZH_TW, "idb_load_prompt_zh_tw.bmp"},
    {IDB_COVER_PROMPT_ZH_CN, "idb_cover_prompt_zh_cn.bmp"},
    {IDB_COVER_PROMPT_EN, "idb_cover_prompt_en.bmp"},
    {IDB_COVER_PROMPT_ZH_TW, "idb_cover_prompt_zh_tw.bmp"},
};

const char* PictureFileOf(int nId) {
    for (const PictureFile& picture : kPictureFiles) {
        if (picture.nId == nId) return picture.pszFile;
    }
    return nullptr;
}

struct BitmapGuard {
    HBITMAP hBitmap;
    ~BitmapGuard() {
        if (hBitmap) DeleteObject(hBitmap);
    }
};

constexpr std::size_t kBmpFileHeader = 14;

// The pixel rows of the loaded section against those of the file, both bottom-up.
void ExpectPixelsOfFile(const DIBSECTION& ds, const Bytes& file) {
    const std::size_t nPixelsAt = ByteReader(file, 10).Dword();
    const std::size_t nPixelBytes = static_cast<std::size_t>(ds.dsBm.bmWidthBytes) * ds.dsBm.bmHeight;
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    ASSERT_LE(nPixelsAt + nPixelBytes, file.size());
    const auto* pBits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    EXPECT_TRUE(
        std::equal(pBits, pBits + nPixelBytes, file.begin() + static_cast<std::ptrdiff_t>(nPixelsAt)));
}

TEST(ResourcesBitmaps, EachIsItsCommittedFileAndLoadsAsABottomUpSection) {
    ASSERT_EQ(std::size(kPictureFiles), BitmapResources().size());
    for (const BitmapResource& bitmap : BitmapResources()) {
        SCOPED_TRACE(bitmap.pszName);
        const char* pszFile = PictureFileOf(bitmap.nId);
        ASSERT_NE(pszFile, nullptr);
        Bytes file;
        ASSERT_TRUE(ReadSourceFile(pszFile, file)) << pszFile;
        ASSERT_GT(file.size(), kBmpFileHeader);
        // A bitmap resource is its file without the file header.
        const std::span<const std::uint8_t> data = ResourceData(RT_BITMAP, bitmap.nId, bitmap.nLangTag);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + kBmpFileHeader, file.end()));

        const BitmapGuard loaded{static_cast<HBITMAP>(
            LoadImageA(Module(), Id(bitmap.nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))};
        ASSERT_NE(loaded.hBitmap, nullptr);
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(loaded.hBitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmWidth, bitmap.cx);
        EXPECT_EQ(ds.dsBm.bmHeight, bitmap.cy);
        EXPECT_EQ(ds.dsBmih.biBitCount, bitmap.nBitCount);
        EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_GT(ds.dsBmih.biHeight, 0) << "bottom-up";
        ExpectPixelsOfFile(ds, file);
    }
}

}  // namespace
