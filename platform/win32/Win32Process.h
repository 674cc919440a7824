#pragma once
// The process service on Win32: the named mutex as the single-instance lock, the version probe, the
// program file, the system language, the system's error texts, the message box and the debug output.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/ProcessService.h"

// The bytes of UTF-8 text in the given code page; characters the code page lacks become its default
// character. Empty when the text is not UTF-8 or the code page is not installed.
std::string Utf8ToCodePage(std::string_view utf8, unsigned int uCodePage);

class CWin32ProcessService : public IProcessService {
public:
    CWin32ProcessService() = default;
    // Closes the mutex handles still open, which ends the lock's name once no other process holds it.
    ~CWin32ProcessService() override;
    CWin32ProcessService(const CWin32ProcessService&) = delete;
    CWin32ProcessService& operator=(const CWin32ProcessService&) = delete;

    // CreateMutexA; the thread's last error is left as that call set it (ERROR_ALREADY_EXISTS when the
    // name was taken), for LastError() to read.
    MutexHandle CreateInstanceMutex(bool bInitialOwner, const char* pszName) override;
    // ReleaseMutex only: the handle stays open until this service ends, so a second release of the same
    // handle fails harmlessly instead of closing a handle that may by then belong to something else.
    bool ReleaseInstanceMutex(MutexHandle hMutex) override;
    // GetLastError of the calling thread.
    std::uint32_t LastError() override;
    // GetVersionExA on the form the size field names.
    bool QueryVersion(OsVersionInfo& info) override;
    // GetModuleFileNameA; a cut path is always terminated here, as older systems leave it open.
    std::uint32_t QueryModuleFileName(ModuleHandle hModule, char* pszBuffer, std::uint32_t nSize) override;
    char PathSeparator() override;
    std::uint16_t SystemDefaultLangId() override;
    // FormatMessageA from the system's table in the given language; when the system has no text in that
    // language, in the language the system picks itself. Text in the ANSI code page.
    std::string SystemErrorText(std::uint32_t dwError, std::uint16_t wLangId) override;
    // MessageBoxA; texts in the ANSI code page.
    int ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                       std::uint32_t uStyle) override;
    // OutputDebugStringA of the text in code page 936: the one line the core writes is Chinese, and
    // debug viewers show it the same on every system (the ANSI code page where 936 is not installed).
    void WriteDebugLine(const char* pszText) override;

private:
    std::mutex m_handlesMutex;
    std::set<MutexHandle> m_handles;  // the mutex handles given out, closed by the destructor
};
