#pragma once
// Running the real VokRM.exe from a test: the program built beside the tests, one start of it with its
// windows found by process, and a fixture that starts it from a directory of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>

#include "shell/Program.h"
#include "tests/win32/Win32TestSupport.h"

namespace win32test {

inline constexpr const char* kClassName = "VOKRM";  // string 109 of the program
inline constexpr const char* kTitle = "VokRM";      // string 103
inline constexpr DWORD kDeadlineMs = static_cast<DWORD>(std::chrono::milliseconds(kDeadline).count());

// The program is built beside the tests: build/<dir>/platform/win32/ next to build/<dir>/tests/win32/.
inline std::string BuiltProgram() {
#ifdef VOKRM_PROGRAM
    return ModuleDirectory() + "\\..\\..\\platform\\win32\\" VOKRM_PROGRAM;
#else
    return std::string();
#endif
}

struct SearchByProcess {
    DWORD dwProcessId;
    const char* pszClass;
    const char* pszTitle;  // null: any
    HWND hFound;
};

inline BOOL CALLBACK MatchTopLevelWindow(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<SearchByProcess*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    char szClass[64] = {};
    char szTitle[64] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    if (dwProcessId != pSearch->dwProcessId || std::strcmp(szClass, pSearch->pszClass) != 0) return TRUE;
    if (pSearch->pszTitle != nullptr && std::strcmp(szTitle, pSearch->pszTitle) != 0) return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

// One start of the program, from the working directory dir; a program still running when the test
// ends is ended by force.
class CRunningProgram {
public:
    CRunningProgram(const std::string& exe, const std::string& dir) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string commandLine = "\"" + exe + "\"";
        if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                           &si, &m_pi)) {
            CloseHandle(m_pi.hThread);
        }
    }
    ~CRunningProgram() {
        if (m_pi.hProcess == nullptr) return;
        if (IsRunning()) {
            TerminateProcess(m_pi.hProcess, 99);
            WaitForSingleObject(m_pi.hProcess, kDeadlineMs);
        }
        CloseHandle(m_pi.hProcess);
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    bool Started() const { return m_pi.hProcess != nullptr; }
    HANDLE Process() const { return m_pi.hProcess; }
    bool IsRunning() const { return WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT; }

    // A top-level window of this process; null when there is none (yet).
    HWND FindWindowOf(const char* pszClass, const char* pszTitle = nullptr) const {
        SearchByProcess search{m_pi.dwProcessId, pszClass, pszTitle, nullptr};
        EnumWindows(MatchTopLevelWindow, reinterpret_cast<LPARAM>(&search));
        return search.hFound;
    }
    // Waits for the window; null when it did not come by the deadline or the program ended first.
    HWND WaitForWindow(const char* pszClass, const char* pszTitle = nullptr) const {
        HWND hWnd = nullptr;
        WaitFor([&] { return (hWnd = FindWindowOf(pszClass, pszTitle)) != nullptr || !IsRunning(); });
        return hWnd;
    }
    // The exit code once the program has ended; -1 when it still runs at the deadline.
    long WaitForExit() const {
        if (WaitForSingleObject(m_pi.hProcess, kDeadlineMs) != WAIT_OBJECT_0) return -1;
        DWORD dwCode = 0;
        GetExitCodeProcess(m_pi.hProcess, &dwCode);
        return static_cast<long>(dwCode);
    }

private:
    PROCESS_INFORMATION m_pi{};
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        const std::string built = BuiltProgram();
        ASSERT_FALSE(built.empty()) << "the tests were built without the program";
        // A copy in a directory of its own: its settings and slot files go there, not beside the build.
        ASSERT_TRUE(CopyFileA(built.c_str(), Program().c_str(), TRUE)) << built;
    }

    std::string Program() const { return m_dir / "VokRM.exe"; }
    std::string Dir() const { return m_dir.Path(); }

    ScratchDir m_dir{"vokrm-program"};
};

inline bool InstanceNameIsTaken() {
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    const bool bTaken = GetLastError() == ERROR_ALREADY_EXISTS;
    if (hMutex != nullptr) CloseHandle(hMutex);
    return bTaken;
}

}  // namespace win32test
