#pragma once
// The tray service over the shell's notification area and the menu functions.
//   - Icons come from the module's resources through LoadIconA. Those icons are shared: DestroyIcon
//     succeeds on them and leaves them to the system, so the caller may release every icon it loaded.
//   - The shell is given the first version of the icon record (64-character tooltip): its members are
//     the only ones the caller fills. Its size is this build's NOTIFYICONDATAA_V1_SIZE, 88 bytes in a
//     32-bit build and 104 in a 64-bit one.
//   - Menus come from LoadMenuA. A menu tracked with flags 0 sends a chosen item to the owner window as
//     WM_COMMAND with the item's id.

// <windows.h> comes before the seam's headers, which define its names only where it has not.
#include <windows.h>
// The shell's functions, which a lean <windows.h> leaves out.
#include <shellapi.h>

#include <cstdint>

#include "platform/TrayService.h"

class CWin32TrayService : public ITrayService {
public:
    // Null when the module has no icon of that id.
    IconHandle LoadIconResource(ModuleHandle hInstance, int nId) override;
    bool DestroyIconHandle(IconHandle hIcon) override;
    bool NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) override;

    // Null when the module has no menu of that id.
    MenuHandle LoadMenuResource(ModuleHandle hInstance, int nId) override;
    MenuHandle SubMenu(MenuHandle hMenu, int nPos) override;
    bool TrackPopupMenu(MenuHandle hMenu, std::uint32_t uFlags, int x, int y, WindowHandle hOwner) override;
    bool DestroyMenuHandle(MenuHandle hMenu) override;

    // The record NotifyIcon hands the shell for data: the first version's members, every other byte
    // zero, the tooltip cut to 63 bytes between two characters of uCodePage (the system's ANSI code page,
    // in which the shell reads it) and a terminating zero.
    static NOTIFYICONDATAA NotifyIconRecord(const TrayIconData& data, UINT uCodePage = CP_ACP);
};
