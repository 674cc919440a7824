#pragma once
// The profile service on Win32: the system's private-profile functions, which keep the settings file in
// the ANSI code page as every earlier version of the program did.

#include <cstdint>

#include "platform/ProfileService.h"

class CWin32ProfileService : public IProfileService {
public:
    // GetPrivateProfileStringA.
    std::uint32_t ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                            char* pszBuffer, std::uint32_t nSize, const char* pszFile) override;
    // WritePrivateProfileStringA.
    bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                    const char* pszFile) override;
};
