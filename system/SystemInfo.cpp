#include "system/SystemInfo.h"

#include <cstring>
#include <string>

#include "platform/Messages.h"

void ShowLastError(const Platform& platform) {
    IProcessService& process = platform.process;
    const std::uint32_t dwError = process.LastError();
    const std::string text = process.SystemErrorText(dwError, process.SystemDefaultLangId());
    process.ShowMessageBox(nullptr, text.c_str(), "Error", MB_OK | MB_ICONINFORMATION);
}

int DetectOsKind(const Platform& platform, std::int32_t* pOsKind) {
    OsVersionInfo info{};
    info.dwOSVersionInfoSize = kOsVersionInfoExSize;
    if (!platform.process.QueryVersion(info)) {
        info.dwOSVersionInfoSize = kOsVersionInfoSize;
        if (!platform.process.QueryVersion(info)) {
            ShowLastError(platform);
            return 0;
        }
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // Windows 95 (4.0) keeps the initial value; 98 and Me are 4.10 and 4.90.
        if (info.dwMajorVersion > 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion > 0)) *pOsKind = 0;
    } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        *pOsKind = 1;
    }
    return 1;
}

std::uint32_t GetModuleDir(const Platform& platform, ModuleHandle hModule, char* pszBuffer,
                           std::uint32_t nSize) {
    const std::uint32_t n = platform.process.QueryModuleFileName(hModule, pszBuffer, nSize);
    // A path cut to fit the buffer would name the wrong directory.
    if (n == 0 || n >= nSize) return 0;
    const char chSeparator = platform.process.PathSeparator();
    // Position n holds the terminating zero; position 0 is never a separator worth cutting at.
    for (std::uint32_t i = n; i >= 1; --i) {
        if (pszBuffer[i] == chSeparator) {
            pszBuffer[i] = '\0';
            return i;
        }
    }
    return 0;
}

std::uint32_t GetDataDir(const Platform& platform, ModuleHandle hModule, char* pszBuffer,
                         std::uint32_t nSize) {
    const std::uint32_t n = GetModuleDir(platform, hModule, pszBuffer, nSize);
    if (n == 0 || platform.files.CanWriteInDirectory(pszBuffer)) return n;
    std::string userDir;
    // Without a user directory that fits, the program's own still serves reads; writes fail quietly.
    if (!platform.files.UserDataDirectory(userDir) || userDir.empty() || userDir.size() >= nSize) return n;
    std::memcpy(pszBuffer, userDir.c_str(), userDir.size() + 1);
    return static_cast<std::uint32_t>(userDir.size());
}
