#pragma once
// The tray icon and its popup menu.

#include <cstdint>

#include "platform/Types.h"

// What the icon shows and tells its window: the members of the first version of the system's record
// (64-character tooltip). Which version the system is given, and its size, is the platform layer's
// business.
struct TrayIconData {
    WindowHandle hWnd = nullptr;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;  // NIF_* bits
    MsgId uCallbackMessage = 0;
    IconHandle hIcon = nullptr;
    char szTip[64] = {};
};

class ITrayService {
public:
    virtual ~ITrayService() = default;

    virtual IconHandle LoadIconResource(ModuleHandle hInstance, int nId) = 0;
    virtual bool DestroyIconHandle(IconHandle hIcon) = 0;
    // dwMessage: NIM_ADD, NIM_MODIFY or NIM_DELETE.
    virtual bool NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) = 0;

    virtual MenuHandle LoadMenuResource(ModuleHandle hInstance, int nId) = 0;
    virtual MenuHandle SubMenu(MenuHandle hMenu, int nPos) = 0;
    // Shows the menu at a screen position until the user chooses or dismisses; a chosen item reaches
    // the owner window as WM_COMMAND with its id.
    virtual bool TrackPopupMenu(MenuHandle hMenu, std::uint32_t uFlags, int x, int y,
                                WindowHandle hOwner) = 0;
    virtual bool DestroyMenuHandle(MenuHandle hMenu) = 0;
};
