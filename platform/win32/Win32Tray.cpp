#include "platform/win32/Win32Tray.h"

#include <cstddef>
#include <cstring>

namespace {

HINSTANCE ToInstance(ModuleHandle h) { return reinterpret_cast<HINSTANCE>(h); }
HWND ToWindow(WindowHandle h) { return reinterpret_cast<HWND>(h); }
HICON ToIcon(IconHandle h) { return reinterpret_cast<HICON>(h); }
IconHandle FromIcon(HICON h) { return reinterpret_cast<IconHandle>(h); }
HMENU ToMenu(MenuHandle h) { return reinterpret_cast<HMENU>(h); }
MenuHandle FromMenu(HMENU h) { return reinterpret_cast<MenuHandle>(h); }

// A resource number rides in the low word of a name pointer.
LPCSTR ResourceName(int nId) { return MAKEINTRESOURCEA(static_cast<WORD>(nId)); }

// How many of the n bytes of text hold whole characters of the code page. The core cuts the tip by bytes,
// which may leave the lead byte of a double-byte character without its second byte. Lead bytes are
// found from the start: a second byte may fall in the lead range too.
std::size_t WholeCharacters(const char* pszText, std::size_t n, UINT uCodePage) {
    std::size_t i = 0;
    while (i < n) {
        const std::size_t nChar = IsDBCSLeadByteEx(uCodePage, static_cast<BYTE>(pszText[i])) ? 2 : 1;
        if (nChar > n - i) break;
        i += nChar;
    }
    return i;
}

}  // namespace

// --- Icons ---

IconHandle CWin32TrayService::LoadIconResource(ModuleHandle hInstance, int nId) {
    return FromIcon(LoadIconA(ToInstance(hInstance), ResourceName(nId)));
}

bool CWin32TrayService::DestroyIconHandle(IconHandle hIcon) { return DestroyIcon(ToIcon(hIcon)) != FALSE; }

NOTIFYICONDATAA CWin32TrayService::NotifyIconRecord(const TrayIconData& data, UINT uCodePage) {
    NOTIFYICONDATAA nid;
    std::memset(&nid, 0, sizeof(nid));
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = ToWindow(data.hWnd);
    nid.uID = data.uID;
    nid.uFlags = data.uFlags;
    nid.uCallbackMessage = data.uCallbackMessage;
    nid.hIcon = ToIcon(data.hIcon);
    // The caller's tip may fill its whole array without a terminating zero: read no further than it.
    static_assert(sizeof(data.szTip) == 64, "the first version's tooltip holds 64 bytes");
    std::size_t n = 0;
    while (n + 1 < sizeof(data.szTip) && data.szTip[n] != '\0') ++n;
    n = WholeCharacters(data.szTip, n, uCodePage);
    std::memcpy(nid.szTip, data.szTip, n);
    nid.szTip[n] = '\0';
    return nid;
}

bool CWin32TrayService::NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) {
    NOTIFYICONDATAA nid = NotifyIconRecord(data);
    return Shell_NotifyIconA(dwMessage, &nid) != FALSE;
}

// --- Menus ---

MenuHandle CWin32TrayService::LoadMenuResource(ModuleHandle hInstance, int nId) {
    return FromMenu(LoadMenuA(ToInstance(hInstance), ResourceName(nId)));
}

MenuHandle CWin32TrayService::SubMenu(MenuHandle hMenu, int nPos) {
    return FromMenu(GetSubMenu(ToMenu(hMenu), nPos));
}

bool CWin32TrayService::TrackPopupMenu(MenuHandle hMenu, std::uint32_t uFlags, int x, int y,
                                       WindowHandle hOwner) {
    return ::TrackPopupMenu(ToMenu(hMenu), uFlags, x, y, 0, ToWindow(hOwner), nullptr) != FALSE;
}

bool CWin32TrayService::DestroyMenuHandle(MenuHandle hMenu) { return DestroyMenu(ToMenu(hMenu)) != FALSE; }
