#include "platform/win32/Win32Profile.h"

#include <windows.h>

std::uint32_t CWin32ProfileService::ReadValue(const char* pszSection, const char* pszKey,
                                              const char* pszDefault, char* pszBuffer, std::uint32_t nSize,
                                              const char* pszFile) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    return GetPrivateProfileStringA(pszSection, pszKey, pszDefault, pszBuffer, nSize, pszFile);
}

bool CWin32ProfileService::WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                                      const char* pszFile) {
    return WritePrivateProfileStringA(pszSection, pszKey, pszValue, pszFile) != FALSE;
}
