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

// Shows the icon again after the taskbar started anew. Any program may announce a new taskbar, so the
// icon may still be there: it is taken away first, quietly, and only the add may show the error box.
void RestoreTrayIcon(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd, MsgId uCallbackMessage,
                     int nIconId, const char* pszTip);

// Opens the tray menu of the current language at the cursor; a chosen item reaches hWnd as WM_COMMAND.
void ShowTrayMenu(const Platform& platform, ModuleHandle hInstance, WindowHandle hWnd);
