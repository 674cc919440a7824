#pragma once
// Every Win32 service of the seam but the HID one (the device link has its own), and the Platform the
// core receives, which refers to them.

// <windows.h> comes before the seam's headers, which define its names only where it has not.
#include <windows.h>

#include "platform/Platform.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Images.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Profile.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32Tray.h"
#include "platform/win32/Win32Window.h"

struct CWin32Platform {
    CWin32ProcessService process;
    CWin32WindowService window;
    CWin32ScreenService screen;
    CWin32InputService input;
    CWin32TrayService tray;
    CWin32DialogService dialogs;
    CWin32ProfileService profile;
    CWin32TextService text;
    CWin32FileService files;
    CWin32ImageService images;
    // Last: made once the services are there.
    const Platform platform{process, window, screen, input, tray, dialogs, profile, text, files, images};
};
