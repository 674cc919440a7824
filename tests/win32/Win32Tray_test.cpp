// The Win32 tray service on a Wine desktop: the icon record the shell is given, the icon added to and
// deleted from the shell, the tray menus loaded from the program's resources, and a tracked menu's
// choice reaching its owner.

#include "platform/win32/Win32Tray.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/win32/Win32TestSupport.h"

using win32test::PumpUntil;

namespace {

ModuleHandle ThisModule() { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }

std::wstring Wide(const char* pszUtf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, pszUtf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pszUtf8, -1, text.data(), n);
    text.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return text;
}

// The text as the ANSI functions give it in the system's code page.
std::string Ansi(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return out;
}

// Dispatches every message the thread has now.
void DispatchPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A hidden top-level window of the test's own that records the commands it receives.
class CommandWindow {
public:
    CommandWindow() {
        static const ATOM atom = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = &CommandWindow::WndProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "VokRMTrayTestOwner";
            return RegisterClassA(&wc);
        }();
        m_hWnd = CreateWindowExA(0, MAKEINTATOM(atom), "tray owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CommandWindow() { DestroyWindow(m_hWnd); }
    CommandWindow(const CommandWindow&) = delete;
    CommandWindow& operator=(const CommandWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    WindowHandle Seam() const { return reinterpret_cast<WindowHandle>(m_hWnd); }

    std::vector<WPARAM> commands;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* pSelf = reinterpret_cast<CommandWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (uMsg == WM_COMMAND && pSelf != nullptr) {
            pSelf->commands.push_back(wParam);
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
};

TrayIconData IconData(HWND hWnd, const char* pszTip) {
    TrayIconData data;
    data.hWnd = reinterpret_cast<WindowHandle>(hWnd);
    data.uID = IDI_APP;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    std::strncpy(data.szTip, pszTip, sizeof(data.szTip) - 1);
    return data;
}

// --- The icon record ---

TEST(Win32TrayRecord, IsTheFirstVersionWithEveryLaterByteZero) {
    TrayIconData data = IconData(reinterpret_cast<HWND>(std::uintptr_t{0x1234}), "VokRM");
    data.hIcon = reinterpret_cast<IconHandle>(std::uintptr_t{0x5678});
    const NOTIFYICONDATAA nid = CWin32TrayService::NotifyIconRecord(data);

    // The first version ends with its 64-byte tooltip: 88 bytes in a 32-bit build, 104 in a 64-bit one,
    // where the handles are twice as wide and each starts on an 8-byte boundary.
    EXPECT_EQ(nid.cbSize, offsetof(NOTIFYICONDATAA, szTip) + 64);
    EXPECT_EQ(nid.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
    EXPECT_EQ(nid.cbSize, sizeof(void*) == 4 ? 88u : 104u);
    EXPECT_EQ(nid.hWnd, reinterpret_cast<HWND>(std::uintptr_t{0x1234}));
    EXPECT_EQ(nid.uID, static_cast<UINT>(IDI_APP));
    EXPECT_EQ(nid.uFlags, 7u);
    EXPECT_EQ(nid.uCallbackMessage, 0x466u);
    EXPECT_EQ(nid.hIcon, reinterpret_cast<HICON>(std::uintptr_t{0x5678}));
    EXPECT_STREQ(nid.szTip, "VokRM");

    const auto* pBytes = reinterpret_cast<const unsigned char*>(&nid);
    for (std::size_t i = std::strlen("VokRM"); i < 64; ++i) EXPECT_EQ(nid.szTip[i], '\0') << "tip byte " << i;
    for (std::size_t i = nid.cbSize; i < sizeof(nid); ++i) ASSERT_EQ(pBytes[i], 0) << "byte " << i;
}

TEST(Win32TrayRecord, TheTipIsAtMost63CharactersAndEndsInAZero) {
    struct Case {
        const char* pszWhat;
        std::string tip;  // put into the caller's 64-byte array, a terminating zero only when it fits
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"short", "VokRM", "VokRM"},
        {"63 characters", std::string(63, 'a'), std::string(63, 'a')},
        {"the whole array without a zero", std::string(64, 'b'), std::string(63, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        TrayIconData data;
        std::memset(data.szTip, 0, sizeof(data.szTip));
        std::memcpy(data.szTip, c.tip.data(), c.tip.size());
        const NOTIFYICONDATAA nid = CWin32TrayService::NotifyIconRecord(data);
        EXPECT_EQ(std::string(nid.szTip), c.expected);
    }
}

// The core cuts the tip after 63 bytes, not knowing the code page; a cut through a double-byte character
// would leave its lead byte alone at the end, and the shell would make a wrong character of it. The
// record ends between two characters of the code page instead. Lead bytes are told from the start of the
// text: in GBK a second byte may look like a lead byte itself.
TEST(Win32TrayRecord, ALongTipIsCutBetweenTwoCharactersOfTheCodePage) {
    // n copies of s after a prefix and before a suffix, appended piece by piece (joined with +,
    // optimising GCC 12 warns of an overlapping copy that cannot be).
    auto Times = [](int n, const std::string& s, const char* pszPrefix = "", const char* pszSuffix = "") {
        std::string out = pszPrefix;
        for (int i = 0; i < n; ++i) out += s;
        out += pszSuffix;
        return out;
    };
    const std::string gbk = "\xB0\xA1";   // one character in GBK, both bytes in its lead range
    const std::string big5 = "\xA7\x41";  // one character in Big5, its second byte an ASCII letter
    struct Case {
        const char* pszWhat;
        UINT uCodePage;
        std::string tip;  // put into the caller's 64-byte array, a terminating zero only when it fits
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"GBK, cut through the 32nd character", 936, Times(31, gbk, "", "\xB0"), Times(31, gbk)},
        {"GBK, 63 bytes of whole characters", 936, Times(31, gbk, "a"), Times(31, gbk, "a")},
        {"GBK, a whole array whose last character fits", 936, Times(31, gbk, "a", "\xB0"),
         Times(31, gbk, "a")},
        {"Big5, cut through a character", 950, Times(30, big5, "ab", "\xA7"), Times(30, big5, "ab")},
        {"Big5, 63 bytes of whole characters", 950, Times(31, big5, "a"), Times(31, big5, "a")},
        {"a single-byte code page keeps every byte", 1252, Times(63, "\xB0"), Times(63, "\xB0")},
        {"short tips are whole", 936, Times(1, gbk, "VokRM "), Times(1, gbk, "VokRM ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        TrayIconData data;
        std::memset(data.szTip, 0, sizeof(data.szTip));
        std::memcpy(data.szTip, c.tip.data(), c.tip.size());
        const NOTIFYICONDATAA nid = CWin32TrayService::NotifyIconRecord(data, c.uCodePage);
        EXPECT_EQ(std::string(nid.szTip), c.expected);
    }
}

// --- The icon in the shell ---

TEST(Win32Tray, LoadsTheProgramsIconsAndNoOtherId) {
    CWin32TrayService tray;
    for (int nId : {IDI_APP, IDI_APP_SMALL}) {
        SCOPED_TRACE(nId);
        IconHandle hIcon = tray.LoadIconResource(ThisModule(), nId);
        ASSERT_NE(hIcon, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(hIcon), &info));
        EXPECT_TRUE(info.fIcon);
        DeleteObject(info.hbmMask);
        if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
        EXPECT_TRUE(tray.DestroyIconHandle(hIcon));
    }
    EXPECT_EQ(tray.LoadIconResource(ThisModule(), 12345), nullptr);
    EXPECT_EQ(tray.LoadIconResource(ThisModule(), IDR_MENU_EN), nullptr);  // a menu, not an icon
}

// The shell refuses to add an icon it shows already and to change or delete one it does not show, so
// its answers tell whether the icon is there.
TEST(Win32Tray, TheIconIsAddedToTheShellAndDeletedFromIt) {
    CommandWindow owner;
    CWin32TrayService tray;
    TrayIconData data = IconData(owner.Handle(), "VokRM");
    data.hIcon = tray.LoadIconResource(ThisModule(), IDI_APP);
    ASSERT_NE(data.hIcon, nullptr);

    EXPECT_FALSE(tray.NotifyIcon(NIM_DELETE, data));
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, data));
    // The program releases its icon right after adding it; the shell keeps its own copy.
    EXPECT_TRUE(tray.DestroyIconHandle(data.hIcon));
    EXPECT_FALSE(tray.NotifyIcon(NIM_ADD, data));
    EXPECT_TRUE(tray.NotifyIcon(NIM_MODIFY, IconData(owner.Handle(), "changed")));
    EXPECT_TRUE(tray.NotifyIcon(NIM_DELETE, data));
    EXPECT_FALSE(tray.NotifyIcon(NIM_DELETE, data));
    EXPECT_FALSE(tray.NotifyIcon(NIM_MODIFY, data));
}

// --- Menus ---

struct ItemSeen {
    UINT nId;
    bool bSeparator;
    std::wstring text;
    std::string ansiText;
    bool operator==(const ItemSeen&) const = default;
};

std::vector<ItemSeen> ItemsOf(HMENU hPopup) {
    std::vector<ItemSeen> items;
    const int nCount = GetMenuItemCount(hPopup);
    for (int i = 0; i < nCount; ++i) {
        const UINT uState = GetMenuState(hPopup, static_cast<UINT>(i), MF_BYPOSITION);
        wchar_t szWide[100] = {};
        char szAnsi[100] = {};
        GetMenuStringW(hPopup, static_cast<UINT>(i), szWide, 100, MF_BYPOSITION);
        GetMenuStringA(hPopup, static_cast<UINT>(i), szAnsi, 100, MF_BYPOSITION);
        items.push_back({GetMenuItemID(hPopup, i), (uState & MF_SEPARATOR) != 0, szWide, szAnsi});
    }
    return items;
}

std::vector<ItemSeen> ItemsOf(const MenuResource& resource) {
    std::vector<ItemSeen> items;
    for (const MenuItemResource& item : resource.items) {
        if (item.nId == 0) {
            items.push_back({0, true, L"", ""});
        } else {
            const std::wstring text = Wide(item.pszText);
            items.push_back({static_cast<UINT>(item.nId), false, text, Ansi(text)});
        }
    }
    return items;
}

std::wstring MenuText(HMENU hMenu, UINT uPos) {
    wchar_t szText[100] = {};
    GetMenuStringW(hMenu, uPos, szText, 100, MF_BYPOSITION);
    return szText;
}

TEST(Win32Tray, EveryTrayMenuIsOnePopupOfTheInventorysItems) {
    CWin32TrayService tray;
    ASSERT_EQ(MenuResources().size(), 3u);
    for (const MenuResource& resource : MenuResources()) {
        SCOPED_TRACE(resource.pszName);
        MenuHandle hMenu = tray.LoadMenuResource(ThisModule(), resource.nId);
        ASSERT_NE(hMenu, nullptr);
        const HMENU hBar = reinterpret_cast<HMENU>(hMenu);
        EXPECT_EQ(GetMenuItemCount(hBar), 1);
        EXPECT_EQ(MenuText(hBar, 0), Wide(resource.pszPopupTitle));
        MenuHandle hPopup = tray.SubMenu(hMenu, 0);
        ASSERT_NE(hPopup, nullptr);
        EXPECT_EQ(tray.SubMenu(hMenu, 1), nullptr);
        EXPECT_EQ(tray.SubMenu(hPopup, 0), nullptr);  // an item, not a pop-up
        EXPECT_EQ(ItemsOf(reinterpret_cast<HMENU>(hPopup)), ItemsOf(resource));
        EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
        EXPECT_FALSE(IsMenu(reinterpret_cast<HMENU>(hMenu)));
    }
}

// The inventory's own ids and texts, so a changed inventory cannot carry the menus along with it.
TEST(Win32Tray, TheMenusHaveTheirCommandsAndOnlyTheChineseOnesASeparator) {
    struct Case {
        int nMenuId;
        std::vector<std::wstring> texts;  // empty: a separator
        std::vector<UINT> ids;
    };
    const std::vector<Case> cases = {
        {IDR_MENU_ZH_CN, {Wide("配置(&C)"), L"", Wide("退出(&X)")}, {32772, 0, 105}},
        {IDR_MENU_ZH_TW, {Wide("設定(&C)"), L"", Wide("退出(&X)")}, {32772, 0, 105}},
        {IDR_MENU_EN, {L"&Config", L"E&xit"}, {32772, 105}},
    };
    CWin32TrayService tray;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMenuId);
        MenuHandle hMenu = tray.LoadMenuResource(ThisModule(), c.nMenuId);
        ASSERT_NE(hMenu, nullptr);
        const HMENU hPopup = reinterpret_cast<HMENU>(tray.SubMenu(hMenu, 0));
        ASSERT_EQ(GetMenuItemCount(hPopup), static_cast<int>(c.ids.size()));
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(MenuText(hPopup, static_cast<UINT>(i)), c.texts[i]);
            EXPECT_EQ(GetMenuItemID(hPopup, static_cast<int>(i)), c.ids[i]);
        }
        tray.DestroyMenuHandle(hMenu);
    }
}

TEST(Win32Tray, UnknownMenusAndNullHandlesAreRefused) {
    CWin32TrayService tray;
    CommandWindow owner;
    EXPECT_EQ(tray.LoadMenuResource(ThisModule(), 12345), nullptr);
    EXPECT_EQ(tray.LoadMenuResource(ThisModule(), IDD_CONFIG_EN), nullptr);  // a dialog, not a menu
    EXPECT_EQ(tray.SubMenu(nullptr, 0), nullptr);
    EXPECT_FALSE(tray.TrackPopupMenu(nullptr, 0, 10, 10, owner.Seam()));
    EXPECT_FALSE(tray.DestroyMenuHandle(nullptr));
    EXPECT_FALSE(tray.DestroyIconHandle(nullptr));
}

// Works a tracked menu from a timer of the thread, which the menu's own loop dispatches: once the menu
// is on the screen it posts the keys, as the keyboard would; should the menu stay open past a
// deadline, it ends the tracking so that a failing test ends too.
class MenuKeys {
public:
    explicit MenuKeys(HWND hTarget, std::vector<WPARAM> keys) : m_hTarget(hTarget), m_keys(std::move(keys)) {
        s_pCurrent = this;
        m_ullDeadline = GetTickCount64() + 5000;
        m_uTimer = SetTimer(nullptr, 0, 20, &MenuKeys::OnTimer);
    }
    ~MenuKeys() {
        KillTimer(nullptr, m_uTimer);
        s_pCurrent = nullptr;
    }
    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

    bool Sent() const { return m_bSent; }
    bool Forced() const { return m_bForced; }
    POINT ShownAt() const { return m_ptShown; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (s_pCurrent != nullptr) s_pCurrent->Tick();
    }

    // The window of an open menu; the system may keep hidden ones of the same class around.
    static HWND ShownMenuWindow() {
        HWND hWnd = nullptr;
        while ((hWnd = FindWindowExA(nullptr, hWnd, "#32768", nullptr)) != nullptr) {
            if (IsWindowVisible(hWnd)) return hWnd;
        }
        return nullptr;
    }

    void Tick() {
        const HWND hMenuWnd = ShownMenuWindow();
        if (!m_bSent && hMenuWnd != nullptr) {
            RECT rc = {};
            GetWindowRect(hMenuWnd, &rc);
            m_ptShown = POINT{rc.left, rc.top};
            for (WPARAM key : m_keys) PostMessageA(m_hTarget, WM_KEYDOWN, key, 0);
            m_bSent = true;
        } else if (GetTickCount64() >= m_ullDeadline && !m_bForced) {
            m_bForced = true;
            EndMenu();
        }
    }

    static MenuKeys* s_pCurrent;
    HWND m_hTarget;
    std::vector<WPARAM> m_keys;
    ULONGLONG m_ullDeadline = 0;
    UINT_PTR m_uTimer = 0;
    bool m_bSent = false;
    bool m_bForced = false;
    POINT m_ptShown = {};
};

MenuKeys* MenuKeys::s_pCurrent = nullptr;

TEST(Win32Tray, AChosenItemReachesTheOwnerAsACommandWithItsId) {
    CWin32TrayService tray;
    for (const MenuResource& resource : MenuResources()) {
        int nDowns = 0;
        for (const MenuItemResource& item : resource.items) {
            if (item.nId == 0) continue;  // the arrow keys pass over a separator
            ++nDowns;
            SCOPED_TRACE(std::string(resource.pszName) + " " + std::to_string(item.nId));
            CommandWindow owner;
            SetForegroundWindow(owner.Handle());
            MenuHandle hMenu = tray.LoadMenuResource(ThisModule(), resource.nId);
            ASSERT_NE(hMenu, nullptr);
            std::vector<WPARAM> keys(static_cast<std::size_t>(nDowns), VK_DOWN);
            keys.push_back(VK_RETURN);
            const MenuKeys user(owner.Handle(), keys);
            EXPECT_TRUE(tray.TrackPopupMenu(tray.SubMenu(hMenu, 0), 0, 50, 60, owner.Seam()));
            EXPECT_TRUE(user.Sent());
            EXPECT_FALSE(user.Forced());
            EXPECT_EQ(user.ShownAt().x, 50);
            EXPECT_EQ(user.ShownAt().y, 60);
            EXPECT_TRUE(PumpUntil([&] { return !owner.commands.empty(); }));
            ASSERT_EQ(owner.commands.size(), 1u);
            EXPECT_EQ(LOWORD(owner.commands[0]), item.nId);
            EXPECT_EQ(HIWORD(owner.commands[0]), 0);  // from a menu
            tray.DestroyMenuHandle(hMenu);
        }
    }
}

TEST(Win32Tray, ADismissedMenuSendsNoCommand) {
    CWin32TrayService tray;
    CommandWindow owner;
    SetForegroundWindow(owner.Handle());
    MenuHandle hMenu = tray.LoadMenuResource(ThisModule(), IDR_MENU_EN);
    ASSERT_NE(hMenu, nullptr);
    {
        const MenuKeys user(owner.Handle(), {VK_DOWN, VK_ESCAPE});
        tray.TrackPopupMenu(tray.SubMenu(hMenu, 0), 0, 10, 10, owner.Seam());
        EXPECT_TRUE(user.Sent());
        EXPECT_FALSE(user.Forced());
    }
    // Whatever the menu posted is in the queue by now.
    DispatchPending();
    EXPECT_TRUE(owner.commands.empty());
    tray.DestroyMenuHandle(hMenu);
}

}  // namespace
