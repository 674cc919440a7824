#pragma once
// Process-wide services: the single-instance lock, the OS version, the program file, the system
// language, error texts, the message box and the debug line.

#include <cstdint>
#include <string>

#include "platform/Types.h"

// The extended OS version record, laid out as the system fills it. `dwOSVersionInfoSize` says which
// form is asked for: 156 bytes (extended) or 148 bytes (plain).
struct OsVersionInfo {
    std::uint32_t dwOSVersionInfoSize = 0;
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;
    char szCSDVersion[128] = {};
    std::uint16_t wServicePackMajor = 0;
    std::uint16_t wServicePackMinor = 0;
    std::uint16_t wSuiteMask = 0;
    std::uint8_t wProductType = 0;
    std::uint8_t wReserved = 0;
};

inline constexpr std::uint32_t kOsVersionInfoExSize = 156;
inline constexpr std::uint32_t kOsVersionInfoSize = 148;

class IProcessService {
public:
    virtual ~IProcessService() = default;

    // Creates (or opens) the named single-instance lock. Returns null on failure. Afterwards
    // LastError() is ERROR_ALREADY_EXISTS when another instance already holds the name.
    virtual MutexHandle CreateInstanceMutex(bool bInitialOwner, const char* pszName) = 0;
    virtual bool ReleaseInstanceMutex(MutexHandle hMutex) = 0;

    // The calling thread's last error code.
    virtual std::uint32_t LastError() = 0;

    // Fills the record in the form its size field names; false when the system refuses that form.
    virtual bool QueryVersion(OsVersionInfo& info) = 0;

    // Full path of the program file into pszBuffer (at most nSize bytes, zero-terminated). Returns its
    // length, nSize when the path had to be cut to fit, and 0 on failure.
    virtual std::uint32_t QueryModuleFileName(ModuleHandle hModule, char* pszBuffer, std::uint32_t nSize) = 0;

    // The character between the parts of a path: '\\' on Windows, '/' elsewhere.
    virtual char PathSeparator() = 0;

    // The system's default language id (Windows LANGID); 0 when it cannot be read.
    virtual std::uint16_t SystemDefaultLangId() = 0;

    // The system's text for an error code in the given language; empty when there is none.
    virtual std::string SystemErrorText(std::uint32_t dwError, std::uint16_t wLangId) = 0;

    // A modal message box; returns the button chosen. Keeps dispatching window messages while open.
    virtual int ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                               std::uint32_t uStyle) = 0;

    // One line of debug output (text in UTF-8).
    virtual void WriteDebugLine(const char* pszText) = 0;
};
