#pragma once
// Values of the settings file, with the private-profile rules: a missing file, section or key gives the
// default; a value longer than the buffer is cut; a write creates what is missing and replaces an
// earlier value.

#include <cstdint>

class IProfileService {
   public:
    virtual ~IProfileService() = default;

    // Copies the value (or pszDefault) into pszBuffer of nSize bytes, zero-terminated; returns its length.
    virtual std::uint32_t ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                                    char* pszBuffer, std::uint32_t nSize, const char* pszFile) = 0;
    virtual bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                            const char* pszFile) = 0;
};
