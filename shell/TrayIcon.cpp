/*
 * Puts the program's icon into the notification area and opens its menu through the platform's
 * tray service. SetTrayIcon loads the icon resource, fills one TrayIconData and sends the add,
 * modify or delete message that NotifyMessageFor picks. RestoreTrayIcon removes the icon and then
 * adds it through SetTrayIcon. ShowTrayMenu picks its menu resource by the current language
 * through LangChoicesFor.
 */
#include "shell/TrayIcon.h"

#include <cstdint>
#include <cstring>

#include "platform/Messages.h"
#include "system/LangIndex.h"
#include "system/SystemInfo.h"

namespace {

// For an action outside the three TrayAction values this returns false, so SetTrayIcon sends no
// message but still loads and frees the icon.
bool NotifyMessageFor(int nAction, std::uint32_t* pdwMessage) {
    switch (nAction) {
        case TRAY_ADD:
            *pdwMessage = NIM_ADD;
            return true;
        case TRAY_MODIFY:
            *pdwMessage = NIM_MODIFY;
            return true;
        case TRAY_DELETE:
            *pdwMessage = NIM_DELETE;
            return true;
        default:
            return false;
    }
}

}  // namespace

void SetTrayIcon(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd, MsgId uCallbackMessage,
                 int nAction, int nIconId, const char* pszTip) {
    ITrayService& tray = platform.tray;
    // Only the low 16 bits name the resource: an nIconId of 0x10065 loads resource 0x65, while uID
    // keeps the full value.
    const int nResourceId = static_cast<std::uint16_t>(nIconId);
    IconHandle hIcon = tray.LoadIconResource(hInstance, nResourceId);
    if (hIcon == nullptr) ShowLastError(platform);

    TrayIconData data{};
    data.hWnd = hWnd;
    data.uID = static_cast<std::uint32_t>(nIconId);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = uCallbackMessage;
    data.hIcon = hIcon;
    if (pszTip != nullptr) {
        // strncpy leaves no terminator when the tip fills the field, so the last byte is set by
        // hand.
        std::strncpy(data.szTip, pszTip, sizeof(data.szTip) - 1);
        data.szTip[sizeof(data.szTip) - 1] = '\0';
    }

    std::uint32_t dwMessage = 0;
    if (NotifyMessageFor(nAction, &dwMessage) && !tray.NotifyIcon(dwMessage, data)) ShowLastError(platform);

    if (hIcon != nullptr && !tray.DestroyIconHandle(hIcon)) ShowLastError(platform);
}

void RestoreTrayIcon(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd, MsgId uCallbackMessage,
                     int nIconId, const char* pszTip) {
    TrayIconData data{};
    data.hWnd = hWnd;
    data.uID = static_cast<std::uint32_t>(nIconId);
    platform.tray.NotifyIcon(NIM_DELETE, data);
    SetTrayIcon(platform, hInstance, hWnd, uCallbackMessage, TRAY_ADD, nIconId, pszTip);
}

void ShowTrayMenu(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd) {
    ITrayService& tray = platform.tray;
    const LangChoices& choices = LangChoicesFor(GetLangIndex(platform));
    MenuHandle hMenu = tray.LoadMenuResource(hInstance, choices.nMenuId);
    const ScreenPoint pt = platform.screen.DesktopCursorPos();
    MenuHandle hPopup = hMenu != nullptr ? tray.SubMenu(hMenu, 0) : nullptr;
    // The window is brought forward before tracking so the menu closes when the user clicks
    // elsewhere.
    platform.window.BringToForeground(hWnd);
    if (hPopup != nullptr) tray.TrackPopupMenu(hPopup, 0, pt.x, pt.y, hWnd);
    // A message after the menu lets the system finish closing it before the next click.
    platform.window.PostWindowMessage(hWnd, WM_USER, 0, 0);
    if (hMenu != nullptr) tray.DestroyMenuHandle(hMenu);
}
