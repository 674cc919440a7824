#include "platform/win32/Win32HidNotice.h"

#include <string.h>  // strnlen

#include <cstddef>
#include <cstring>

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Device paths are ASCII; a comparison of our own keeps the answer the same whatever the locale.
bool SamePath(const char* pszA, std::size_t nA, const char* pszB) {
    if (pszB == nullptr || std::strlen(pszB) != nA) return false;
    for (std::size_t i = 0; i < nA; ++i)
        if (AsciiLower(pszA[i]) != AsciiLower(pszB[i])) return false;
    return true;
}

bool IsHandleNotice(const DEV_BROADCAST_HDR* pHeader, HANDLE hFile) {
    if (pHeader->dbch_size < offsetof(DEV_BROADCAST_HANDLE, dbch_handle) + sizeof(HANDLE)) return false;
    const auto* pNotice = reinterpret_cast<const DEV_BROADCAST_HANDLE*>(pHeader);
    return hFile != INVALID_HANDLE_VALUE && pNotice->dbch_handle == hFile;
}

bool IsInterfaceNotice(const DEV_BROADCAST_HDR* pHeader, const char* pszPath) {
    constexpr std::size_t nNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    if (pHeader->dbch_size <= nNameOffset) return false;
    const auto* pNotice = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(pHeader);
    // The name is read no further than the notice's own size says it reaches, ended or not.
    const std::size_t nName = strnlen(pNotice->dbcc_name, pHeader->dbch_size - nNameOffset);
    return SamePath(pNotice->dbcc_name, nName, pszPath);
}

}  // namespace

bool IsBroadcastForDevice(const DEV_BROADCAST_HDR* pHeader, HANDLE hFile, const char* pszPath) {
    if (pHeader == nullptr || pHeader->dbch_size < sizeof(DEV_BROADCAST_HDR)) return false;
    switch (pHeader->dbch_devicetype) {
        case DBT_DEVTYP_HANDLE:
            return IsHandleNotice(pHeader, hFile);
        case DBT_DEVTYP_DEVICEINTERFACE:
            return IsInterfaceNotice(pHeader, pszPath);
        default:
            return false;
    }
}
