#pragma once
// The process service on Linux.
//   - The single-instance lock is an flock() on a file in the user's runtime directory, named after the
//     lock's name. The kernel drops the lock when the process ends, however it ends. As with the named
//     mutex it stands for, a name someone else holds still gives a handle, and LastError() answers
//     ERROR_ALREADY_EXISTS.
//   - The OS is reported as the NT family (5.1), which is what the core asks to know.
//   - Error codes are errno values; their texts come from the C library.
//   - The system language is read from the locale variables and given as the Windows language id the
//     core compares with: US English, Simplified or Traditional Chinese, or one id for any other.

#include <QMessageBox>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/ProcessService.h"
#include "platform/linux/LinuxFiles.h"

// The Windows language id of a locale name such as "zh_CN.UTF-8" or "zh_TW.Big5@stroke": encoding and
// modifier do not count. zh_CN gives 2052, zh_TW 1028, en_US 1033; "zh" and "en" alone stand for those
// countries; "C" and "POSIX" are US English. Every other locale, other Chinese and English countries
// (zh_HK, en_GB) among them, gives LOCALE_CUSTOM_DEFAULT (0x0C00), which the core counts as another
// language.
std::uint16_t LangIdFromLocale(std::string_view locale);

// The message box icon of the MB_ICON* bits of a style.
QMessageBox::Icon MessageBoxIconFor(std::uint32_t uStyle);

// What taking the single-instance lock ahead of start-up found.
enum class InstanceLockResult {
    Taken,          // this process holds it
    HeldElsewhere,  // another instance holds it
    Failed,         // it cannot be taken at all (the problem says why)
};

class CLinuxProcessService : public IProcessService {
public:
    // programFile: the file QueryModuleFileName names; empty: this process's own (/proc/self/exe).
    explicit CLinuxProcessService(EnvironmentReader env = ProcessEnvironment, std::string programFile = {});
    // Closes the locks still open (the kernel would at exit anyway).
    ~CLinuxProcessService() override;
    CLinuxProcessService(const CLinuxProcessService&) = delete;
    CLinuxProcessService& operator=(const CLinuxProcessService&) = delete;

    // The lock is taken whatever bInitialOwner says: holding it is what makes the name exist. A null or
    // empty name gives a lock of its own that nobody else can name.
    MutexHandle CreateInstanceMutex(bool bInitialOwner, const char* pszName) override;
    // Takes the named lock before the core asks for it. A lock that cannot be taken at all (a directory
    // where the lock file goes, no runtime directory) gives Failed and a problem for the user to read,
    // so that the program can stop rather than run as if it were the only instance. The next
    // CreateInstanceMutex of the same name gets this lock, with ERROR_ALREADY_EXISTS when another
    // instance holds it.
    InstanceLockResult TakeInstanceLock(const char* pszName, std::string& problem);
    // Unlocks and closes; false for a null handle or one this service did not give out.
    bool ReleaseInstanceMutex(MutexHandle hMutex) override;
    // The error of the latest failing call of this service; CreateInstanceMutex sets it either way.
    std::uint32_t LastError() override;
    bool QueryVersion(OsVersionInfo& info) override;
    // The program file, whatever the module handle (a program has one module here): the one given at
    // construction, else this process's own.
    std::uint32_t QueryModuleFileName(ModuleHandle hModule, char* pszBuffer, std::uint32_t nSize) override;
    char PathSeparator() override;
    // From LC_ALL, LC_MESSAGES or LANG, the first one set and not empty; with none, the process runs in
    // the C locale: US English.
    std::uint16_t SystemDefaultLangId() override;
    // The C library's text, in the language of the locale (the language id is not used).
    std::string SystemErrorText(std::uint32_t dwError, std::uint16_t wLangId) override;
    // Only the OK button; 1 (IDOK) when the user closed the box. On the window thread, with a
    // QApplication; without one the text goes to the debug output and the answer is 0.
    int ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                       std::uint32_t uStyle) override;
    // To standard error, as one line: a line end is added unless the text ends in one.
    void WriteDebugLine(const char* pszText) override;

private:
    void SetLastError(std::uint32_t dwError) { m_dwLastError.store(dwError); }
    // Records a handle as given out and sets the error the caller reads next.
    MutexHandle HandOut(MutexHandle hLock, std::uint32_t dwError);
    static void CloseLock(MutexHandle hLock);

    EnvironmentReader m_env;
    std::string m_programFile;
    std::atomic<std::uint32_t> m_dwLastError{0};
    std::mutex m_locksMutex;
    std::set<MutexHandle> m_locks;  // the handles given out and not yet released
    // The lock TakeInstanceLock took, until CreateInstanceMutex of its name hands it out.
    MutexHandle m_hTaken = nullptr;
    std::string m_takenName;
    bool m_bTakenElsewhere = false;
};
