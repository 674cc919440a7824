#include "platform/linux/LinuxProcess.h"

#include <unistd.h>

#include <QApplication>
#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/Messages.h"
#include "platform/linux/InstanceLockFile.h"
#include "platform/linux/QtDialogs.h"

namespace {

// The style bits and answers of the Win32 message box that the core may use.
constexpr std::uint32_t kIconMask = 0xF0u;
constexpr std::uint32_t kIconError = 0x10u;
constexpr std::uint32_t kIconQuestion = 0x20u;
constexpr std::uint32_t kIconWarning = 0x30u;
constexpr std::uint32_t kIconInformation = MB_ICONINFORMATION;
constexpr int kIdOk = 1;

// LOCALE_CUSTOM_DEFAULT: a language Windows has no id for, and here every language the core does not
// tell apart.
constexpr std::uint16_t kLangCustomDefault = 0x0C00;
constexpr std::uint16_t kLangEnglishUs = 1033;

// The version the core is told: the NT family, 5.1.
constexpr std::uint32_t kMajorVersion = 5;
constexpr std::uint32_t kMinorVersion = 1;

// Room for the longest path the kernel gives for a link (one page).
constexpr std::size_t kMaxModulePath = 4096;

struct InstanceLock {
    int fd = -1;  // -1 for a lock without a name
};

InstanceLock* AsLock(MutexHandle h) { return reinterpret_cast<InstanceLock*>(h); }
MutexHandle ToHandle(InstanceLock* p) { return reinterpret_cast<MutexHandle>(p); }

// The languages the core tells apart, by the ids it compares with. The first row of a language is the
// country the language alone stands for. Any other locale is one more language to the core, which has
// no use for telling such languages apart: they all get LOCALE_CUSTOM_DEFAULT.
struct LocaleLangId {
    const char* pszLanguage;
    const char* pszCountry;
    std::uint16_t wLangId;
};

constexpr std::array kLocaleLangIds = {
    LocaleLangId{"zh", "CN", 2052},
    LocaleLangId{"zh", "TW", 1028},
    LocaleLangId{"en", "US", kLangEnglishUs},
};

std::string Lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string Raised(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// The id of a language and country (an empty country: the language's main one); 0 for any other.
std::uint16_t FindLangId(const std::string& language, const std::string& country) {
    for (const LocaleLangId& row : kLocaleLangIds) {
        if (language == row.pszLanguage && (country.empty() || country == row.pszCountry)) return row.wLangId;
    }
    return 0;
}

// The C library's text for an errno value.
std::string ErrnoText(int nError) {
    char buffer[256] = {};
    // The GNU strerror_r: the text may be a constant string rather than the buffer.
    const char* pszText = strerror_r(nError, buffer, sizeof buffer);
    return pszText != nullptr ? pszText : "";
}

}  // namespace

std::uint16_t LangIdFromLocale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return kLangEnglishUs;
    const std::size_t nSplit = locale.find_first_of("_-");
    const std::string language = Lowered(locale.substr(0, nSplit));
    const std::string country = nSplit == std::string_view::npos ? "" : Raised(locale.substr(nSplit + 1));
    // A separator with nothing after it names no country, so not the main one either.
    if (nSplit != std::string_view::npos && country.empty()) return kLangCustomDefault;
    const std::uint16_t wLangId = FindLangId(language, country);
    return wLangId != 0 ? wLangId : kLangCustomDefault;
}

QMessageBox::Icon MessageBoxIconFor(std::uint32_t uStyle) {
    switch (uStyle & kIconMask) {
        case kIconError:
            return QMessageBox::Critical;
        case kIconQuestion:
            return QMessageBox::Question;
        case kIconWarning:
            return QMessageBox::Warning;
        case kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

CLinuxProcessService::CLinuxProcessService(EnvironmentReader env, std::string programFile)
    : m_env(std::move(env)), m_programFile(std::move(programFile)) {}

CLinuxProcessService::~CLinuxProcessService() {
    CloseLock(m_hTaken);
    std::lock_guard<std::mutex> lock(m_locksMutex);
    for (MutexHandle h : m_locks) CloseLock(h);
}

MutexHandle CLinuxProcessService::CreateInstanceMutex(bool bInitialOwner, const char* pszName) {
    (void)bInitialOwner;
    const bool bNamed = pszName != nullptr && *pszName != '\0';
    // The lock taken ahead of start-up under this name is the one the program gets.
    if (bNamed && m_hTaken != nullptr && m_takenName == pszName) {
        const MutexHandle hLock = m_hTaken;
        m_hTaken = nullptr;
        return HandOut(hLock, m_bTakenElsewhere ? ERROR_ALREADY_EXISTS : 0);
    }
    LockFileAttempt attempt;
    if (bNamed) {
        attempt = OpenInstanceLockFile(m_env, pszName);
        if (attempt.fd < 0) {
            SetLastError(static_cast<std::uint32_t>(attempt.nError));
            return nullptr;
        }
    }
    // Held by another instance, the handle stays valid, as the named mutex's would; it just locks nothing.
    return HandOut(ToHandle(new InstanceLock{attempt.fd}), attempt.bHeldElsewhere ? ERROR_ALREADY_EXISTS : 0);
}

MutexHandle CLinuxProcessService::HandOut(MutexHandle hLock, std::uint32_t dwError) {
    {
        std::lock_guard<std::mutex> lock(m_locksMutex);
        m_locks.insert(hLock);
    }
    SetLastError(dwError);
    return hLock;
}

InstanceLockResult CLinuxProcessService::TakeInstanceLock(const char* pszName, std::string& problem) {
    problem.clear();
    if (pszName == nullptr || *pszName == '\0') return InstanceLockResult::Taken;
    const LockFileAttempt attempt = OpenInstanceLockFile(m_env, pszName);
    if (attempt.fd < 0) {
        problem = InstanceLockProblem(attempt);
        return InstanceLockResult::Failed;
    }
    CloseLock(m_hTaken);
    m_hTaken = ToHandle(new InstanceLock{attempt.fd});
    m_takenName = pszName;
    m_bTakenElsewhere = attempt.bHeldElsewhere;
    return attempt.bHeldElsewhere ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Taken;
}

void CLinuxProcessService::CloseLock(MutexHandle hLock) {
    InstanceLock* pLock = AsLock(hLock);
    if (pLock == nullptr) return;
    // Closing the last descriptor of the file drops the lock; the file itself stays, so that another
    // instance starting now locks the same file rather than a new one.
    if (pLock->fd >= 0) close(pLock->fd);
    delete pLock;
}

bool CLinuxProcessService::ReleaseInstanceMutex(MutexHandle hMutex) {
    {
        std::lock_guard<std::mutex> lock(m_locksMutex);
        if (hMutex == nullptr || m_locks.erase(hMutex) == 0) {
            SetLastError(EINVAL);
            return false;
        }
    }
    CloseLock(hMutex);
    return true;
}

std::uint32_t CLinuxProcessService::LastError() { return m_dwLastError.load(); }

bool CLinuxProcessService::QueryVersion(OsVersionInfo& info) {
    const std::uint32_t nSize = info.dwOSVersionInfoSize;
    if (nSize != kOsVersionInfoExSize && nSize != kOsVersionInfoSize) {
        SetLastError(EINVAL);
        return false;
    }
    info.dwMajorVersion = kMajorVersion;
    info.dwMinorVersion = kMinorVersion;
    info.dwBuildNumber = 0;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
    // The plain form ends after the service pack text: the fields beyond are not the system's to touch.
    if (nSize == kOsVersionInfoExSize) {
        info.wServicePackMajor = 0;
        info.wServicePackMinor = 0;
        info.wSuiteMask = 0;
        info.wProductType = 0;
        info.wReserved = 0;
    }
    return true;
}

std::uint32_t CLinuxProcessService::QueryModuleFileName(ModuleHandle hModule, char* pszBuffer,
                                                        std::uint32_t nSize) {
    (void)hModule;
    if (pszBuffer == nullptr || nSize == 0) {
        SetLastError(EINVAL);
        return 0;
    }
    std::string path = m_programFile;
    if (path.empty()) {
        path.assign(kMaxModulePath, '\0');
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n <= 0) {
            SetLastError(n < 0 ? static_cast<std::uint32_t>(errno) : ENOENT);
            return 0;
        }
        // readlink cuts without telling: a full buffer may hold only the start of the path.
        if (static_cast<std::size_t>(n) >= path.size()) {
            SetLastError(ENAMETOOLONG);
            return 0;
        }
        path.resize(static_cast<std::size_t>(n));
    }
    if (path.size() < nSize) {
        std::memcpy(pszBuffer, path.c_str(), path.size() + 1);
        return static_cast<std::uint32_t>(path.size());
    }
    // Cut to fit, terminated all the same; the caller tells the cut by the answer nSize.
    std::memcpy(pszBuffer, path.data(), nSize - 1);
    pszBuffer[nSize - 1] = '\0';
    SetLastError(ENAMETOOLONG);
    return nSize;
}

char CLinuxProcessService::PathSeparator() { return '/'; }

std::uint16_t CLinuxProcessService::SystemDefaultLangId() {
    for (const char* pszName : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string locale = m_env(pszName);
        if (!locale.empty()) return LangIdFromLocale(locale);
    }
    // Nothing set: the process runs in the C locale, which counts as US English.
    return kLangEnglishUs;
}

std::string CLinuxProcessService::SystemErrorText(std::uint32_t dwError, std::uint16_t wLangId) {
    (void)wLangId;
    // The one code of ours that is no errno value.
    if (dwError == ERROR_ALREADY_EXISTS) return ErrnoText(EEXIST);
    if (dwError > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return ErrnoText(-1);
    return ErrnoText(static_cast<int>(dwError));
}

int CLinuxProcessService::ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                         std::uint32_t uStyle) {
    (void)hOwner;  // the box stands on its own: the main window is hidden whenever the core shows one
    const QString text = QString::fromUtf8(pszText != nullptr ? pszText : "");
    const QString caption = QString::fromUtf8(pszCaption != nullptr ? pszCaption : "");
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        WriteDebugLine((caption + QStringLiteral(": ") + text).toUtf8().constData());
        SetLastError(ENXIO);
        return 0;
    }
    // A box without owner blocks nothing: an overlay a remote key starts meanwhile still takes the mouse.
    QMessageBox box(MessageBoxIconFor(uStyle), caption, text, QMessageBox::Ok);
    RunWithoutBlocking(box);
    return kIdOk;
}

void CLinuxProcessService::WriteDebugLine(const char* pszText) {
    std::string line = pszText != nullptr ? pszText : "";
    // A line that brings its own end (the resume line ends in CR LF) gets no second one.
    if (line.empty() || line.back() != '\n') line += '\n';
    // Written at once, so that lines of several threads do not interleave.
    WriteAllBytes(STDERR_FILENO, line);
}
