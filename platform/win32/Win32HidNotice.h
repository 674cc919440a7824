#pragma once
// Telling whether a WM_DEVICECHANGE notice names one opened HID device. The system names a device in
// two ways: a handle notice carries the handle the device was registered with, an interface notice the
// interface's path. The path comes back in whatever case the system chose, so it is compared without
// regard to case.

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <dbt.h>

// Whether the notice pHeader names the device opened as hFile from pszPath. A notice too short to
// hold what its type says it holds names nothing.
bool IsBroadcastForDevice(const DEV_BROADCAST_HDR* pHeader, HANDLE hFile, const char* pszPath);
