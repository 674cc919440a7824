#pragma once
// The tray icon and its popup menu.

#include "platform/Platform.h"

enum TrayAction : int {
    TRAY_ADD = 1,
    TRAY_MODIFY = 2,
    TRAY_DELETE = 3,
};

// Adds, changes or removes the icon nIconId of hWnd; the tip is cut to 63 characters. Each failure of the
// system shows the error box; the caller's state is not undone.
void SetTrayIcon(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd, MsgId uCallbackMessage,
                 int nAction, int nIconId, const char* pszTip);

// Opens the tray menu of the current language at the cursor; a chosen item reaches hWnd as WM_COMMAND.
void ShowTrayMenu(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd);
