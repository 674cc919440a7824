#include "platform/win32/Win32Process.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

// The debug line's code page: Simplified Chinese (GBK).
constexpr UINT kDebugCodePage = 936;

// The seam's record is the system's extended record, byte for byte.
static_assert(sizeof(OsVersionInfo) == sizeof(OSVERSIONINFOEXA));
static_assert(sizeof(OSVERSIONINFOEXA) == kOsVersionInfoExSize);
static_assert(sizeof(OSVERSIONINFOA) == kOsVersionInfoSize);
static_assert(offsetof(OsVersionInfo, szCSDVersion) == offsetof(OSVERSIONINFOEXA, szCSDVersion));
static_assert(offsetof(OsVersionInfo, wServicePackMajor) == offsetof(OSVERSIONINFOEXA, wServicePackMajor));
static_assert(offsetof(OsVersionInfo, wProductType) == offsetof(OSVERSIONINFOEXA, wProductType));
static_assert(std::is_trivially_copyable_v<OsVersionInfo>);

HANDLE AsHandle(MutexHandle h) { return reinterpret_cast<HANDLE>(h); }

BOOL CallGetVersionEx(OSVERSIONINFOEXA* pInfo) {
#ifdef _MSC_VER
#pragma warning(suppress : 4996)  // deprecated, yet the only call that tells the family apart
#endif
    return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(pInfo));
}

// FormatMessageA of one code in one language; empty when the system has no such text.
std::string FormatSystemMessage(DWORD dwError, DWORD dwLangId) {
    char* pszText = nullptr;
    const DWORD dwFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // With ALLOCATE_BUFFER the buffer argument receives the address of the system's allocation.
    const DWORD n =
        FormatMessageA(dwFlags, nullptr, dwError, dwLangId, reinterpret_cast<char*>(&pszText), 0, nullptr);
    std::string text;
    if (n != 0 && pszText != nullptr) text.assign(pszText, n);
    if (pszText != nullptr) LocalFree(pszText);
    return text;
}

}  // namespace

std::string Utf8ToCodePage(std::string_view utf8, unsigned int uCodePage) {
    if (utf8.empty()) return std::string();
    const int nIn = static_cast<int>(utf8.size());
    const int nWide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), nIn, nullptr, 0);
    if (nWide <= 0) return std::string();
    std::wstring wide(static_cast<std::size_t>(nWide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), nIn, wide.data(), nWide);
    const int nOut = WideCharToMultiByte(uCodePage, 0, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
    if (nOut <= 0) return std::string();
    std::string out(static_cast<std::size_t>(nOut), '\0');
    WideCharToMultiByte(uCodePage, 0, wide.data(), nWide, out.data(), nOut, nullptr, nullptr);
    return out;
}

CWin32ProcessService::~CWin32ProcessService() {
    std::lock_guard<std::mutex> lock(m_handlesMutex);
    for (MutexHandle h : m_handles) CloseHandle(AsHandle(h));
}

MutexHandle CWin32ProcessService::CreateInstanceMutex(bool bInitialOwner, const char* pszName) {
    HANDLE hMutex = CreateMutexA(nullptr, bInitialOwner ? TRUE : FALSE, pszName);
    // Read at once: the bookkeeping below may call into the system, which may overwrite it.
    const DWORD dwError = GetLastError();
    if (hMutex != nullptr) {
        std::lock_guard<std::mutex> lock(m_handlesMutex);
        m_handles.insert(reinterpret_cast<MutexHandle>(hMutex));
    }
    SetLastError(dwError);
    return reinterpret_cast<MutexHandle>(hMutex);
}

bool CWin32ProcessService::ReleaseInstanceMutex(MutexHandle hMutex) {
    return hMutex != nullptr && ReleaseMutex(AsHandle(hMutex)) != FALSE;
}

std::uint32_t CWin32ProcessService::LastError() { return GetLastError(); }

bool CWin32ProcessService::QueryVersion(OsVersionInfo& info) {
    const std::uint32_t nSize = info.dwOSVersionInfoSize;
    if (nSize != kOsVersionInfoExSize && nSize != kOsVersionInfoSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Through a record of the system's own type; only the bytes of the form asked for come back.
    OSVERSIONINFOEXA system{};
    std::memcpy(&system, &info, nSize);
    if (!CallGetVersionEx(&system)) return false;
    std::memcpy(static_cast<void*>(&info), &system, nSize);
    return true;
}

std::uint32_t CWin32ProcessService::QueryModuleFileName(ModuleHandle hModule, char* pszBuffer,
                                                        std::uint32_t nSize) {
    if (pszBuffer == nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD n = GetModuleFileNameA(reinterpret_cast<HMODULE>(hModule), pszBuffer, nSize);
    if (n >= nSize) {
        pszBuffer[nSize - 1] = '\0';
        return nSize;
    }
    return n;
}

char CWin32ProcessService::PathSeparator() { return '\\'; }

std::uint16_t CWin32ProcessService::SystemDefaultLangId() { return GetSystemDefaultLangID(); }

std::string CWin32ProcessService::SystemErrorText(std::uint32_t dwError, std::uint16_t wLangId) {
    std::string text = FormatSystemMessage(dwError, wLangId);
    // A system without the language's message table still has the text in its own language, which
    // tells the user more than an empty box.
    if (text.empty() && wLangId != 0) text = FormatSystemMessage(dwError, 0);
    return text;
}

int CWin32ProcessService::ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                         std::uint32_t uStyle) {
    return MessageBoxA(reinterpret_cast<HWND>(hOwner), pszText, pszCaption, uStyle);
}

void CWin32ProcessService::WriteDebugLine(const char* pszText) {
    if (pszText == nullptr) return;
    const UINT uCodePage = IsValidCodePage(kDebugCodePage) ? kDebugCodePage : CP_ACP;
    std::string line = Utf8ToCodePage(pszText, uCodePage);
    // Text that is not UTF-8 goes out as it is rather than not at all.
    if (line.empty()) line = pszText;
    OutputDebugStringA(line.c_str());
}
