#pragma once
// The window-message vocabulary the core speaks, with the values of the Win32 headers. Each name is
// defined only where <windows.h> has not defined it already, so the Win32 layer can include both; the
// values are the same either way.

#include <cstdint>

#include "platform/Types.h"

// Window messages
#ifndef WM_USER
#define WM_DESTROY 0x0002u
#define WM_KILLFOCUS 0x0008u
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_ERASEBKGND 0x0014u
#define WM_DISPLAYCHANGE 0x007Eu
#define WM_COMMAND 0x0111u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_POWERBROADCAST 0x0218u
#define WM_DEVICECHANGE 0x0219u
#define WM_USER 0x0400u
#endif

// Power and device notices (wParam of WM_POWERBROADCAST and WM_DEVICECHANGE)
#ifndef PBT_APMSUSPEND
#define PBT_APMSUSPEND 0x0004u
#define PBT_APMRESUMESUSPEND 0x0007u
#endif
#ifndef DBT_DEVICEARRIVAL
#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u
#endif

// Synthesized input
#ifndef VK_PRIOR
#define VK_PRIOR 0x21u
#define VK_NEXT 0x22u
#endif
#ifndef KEYEVENTF_KEYUP
#define KEYEVENTF_KEYUP 0x0002u
#endif
#ifndef MOUSEEVENTF_LEFTDOWN
#define MOUSEEVENTF_LEFTDOWN 0x0002u
#define MOUSEEVENTF_LEFTUP 0x0004u
#define MOUSEEVENTF_RIGHTDOWN 0x0008u
#define MOUSEEVENTF_RIGHTUP 0x0010u
#endif

// Tray icon
#ifndef NIM_ADD
#define NIM_ADD 0x0u
#define NIM_MODIFY 0x1u
#define NIM_DELETE 0x2u
#endif
#ifndef NIF_MESSAGE
#define NIF_MESSAGE 0x1u
#define NIF_ICON 0x2u
#define NIF_TIP 0x4u
#endif

// Show commands
#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOW 5
#endif

// Window and class styles of the main window
#ifndef WS_POPUP
#define WS_POPUP 0x80000000u
#endif
#ifndef WS_EX_TOPMOST
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TOOLWINDOW 0x00000080u
#endif
#ifndef CS_VREDRAW
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#endif
#ifndef CW_USEDEFAULT
#define CW_USEDEFAULT (static_cast<std::int32_t>(0x80000000u))
#endif

// Message box style
#ifndef MB_OK
#define MB_OK 0x0u
#define MB_ICONINFORMATION 0x40u
#endif

// Last-error codes the core tests for
#ifndef ERROR_ALREADY_EXISTS
#define ERROR_ALREADY_EXISTS 183u
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259u
#endif

// OS version platform ids
#ifndef VER_PLATFORM_WIN32_WINDOWS
#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u
#endif

// The program's own messages.
inline constexpr MsgId WM_REMOTE_KEY = WM_USER + 101;   // wParam: key code of one input report
inline constexpr MsgId WM_TRAY_NOTIFY = WM_USER + 102;  // wParam: icon id, lParam: mouse message
// The taskbar or tray area was started again (after it crashed or was restarted) and has forgotten
// every icon. The system gives this notice a number of its own at run time; the platform layer hands it
// on under this one.
inline constexpr MsgId WM_TASKBAR_CREATED = WM_USER + 104;
