#pragma once
// Process-wide state of the shell, written only on the window thread.

#include <cstdint>

#include "labels/LabelTable.h"
#include "platform/Types.h"

inline constexpr int kResourceChars = 100;  // resource strings

struct ShellState {
    ModuleHandle m_hInstance = nullptr;
    WindowHandle m_hMainWnd = nullptr;
    MutexHandle m_hMutex = nullptr;
    char m_szModuleDir[kPathChars] = {};
    char m_szDataDir[kPathChars] = {};  // where the settings file and the slot files live
    char m_szIniPath[kPathChars] = {};
    char m_szTip[kLabelChars] = {};  // the tray tooltip, a settings value read as the labels are
    char m_szTitle[kResourceChars] = {};
    char m_szClassName[kResourceChars] = {};
    std::int32_t m_bConnected = 0;  // 1 while the remote is open and its keys reach the window
    std::int32_t OsKind = -1;       // -1 Windows 95 and unknown, 0 Windows 98 and Me, 1 NT family
};
