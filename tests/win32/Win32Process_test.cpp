// The process service on the real system: the named mutex as the single-instance lock, the version
// record in both its forms, the program file, the system language, error texts, the message box (which
// keeps the window's messages flowing) and the debug line as a debug monitor receives it.

#include "platform/win32/Win32Process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/win32/Win32Window.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What another thread's wait on the mutex gives at once: WAIT_TIMEOUT while someone owns it.
DWORD WaitFromOtherThread(MutexHandle hMutex) {
    DWORD dwResult = WAIT_FAILED;
    std::thread([&] {
        dwResult = WaitForSingleObject(reinterpret_cast<HANDLE>(hMutex), 0);
        if (dwResult == WAIT_OBJECT_0) ReleaseMutex(reinterpret_cast<HANDLE>(hMutex));
    }).join();
    return dwResult;
}

}  // namespace

TEST(Win32ProcessMutex, SecondInstanceSeesTheNameAndTheNameEndsWithItsHolders) {
    const std::string name = "VokRM-test-mutex-" + std::to_string(GetCurrentProcessId());
    {
        CWin32ProcessService first;
        CWin32ProcessService second;  // stands for a second start of the program
        const MutexHandle hFirst = first.CreateInstanceMutex(true, name.c_str());
        ASSERT_NE(hFirst, nullptr);
        EXPECT_EQ(first.LastError(), 0u);
        EXPECT_EQ(WaitFromOtherThread(hFirst), static_cast<DWORD>(WAIT_TIMEOUT)) << "the first start owns it";

        // The second start runs elsewhere (another process; here another thread, as a thread that owns a
        // mutex could take it again).
        MutexHandle hSecond = nullptr;
        std::uint32_t dwSecondError = 0;
        bool bSecondReleased = true;
        std::thread([&] {
            hSecond = second.CreateInstanceMutex(true, name.c_str());
            dwSecondError = second.LastError();
            // It releases what it does not own and leaves; the first is not disturbed.
            bSecondReleased = second.ReleaseInstanceMutex(hSecond);
        }).join();
        ASSERT_NE(hSecond, nullptr);
        EXPECT_EQ(dwSecondError, static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
        EXPECT_FALSE(bSecondReleased);
        EXPECT_EQ(WaitFromOtherThread(hFirst), static_cast<DWORD>(WAIT_TIMEOUT)) << "the first still owns it";

        EXPECT_TRUE(first.ReleaseInstanceMutex(hFirst));
        EXPECT_EQ(WaitFromOtherThread(hFirst), static_cast<DWORD>(WAIT_OBJECT_0)) << "released";
        // A second shutdown message releases again: harmless, the handle stays valid.
        EXPECT_FALSE(first.ReleaseInstanceMutex(hFirst));
        EXPECT_EQ(WaitFromOtherThread(hFirst), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_FALSE(first.ReleaseInstanceMutex(nullptr));
    }
    // Both services closed their handles: the name is free for the next start.
    CWin32ProcessService next;
    ASSERT_NE(next.CreateInstanceMutex(true, name.c_str()), nullptr);
    EXPECT_EQ(next.LastError(), 0u);
}

TEST(Win32ProcessVersion, FillsExactlyTheFormItsSizeNames) {
    CWin32ProcessService process;
    for (const std::uint32_t nSize : {kOsVersionInfoExSize, kOsVersionInfoSize}) {
        SCOPED_TRACE(nSize);
        OsVersionInfo info{};
        info.dwOSVersionInfoSize = nSize;
        info.wServicePackMajor = 0xBEEF;
        info.wSuiteMask = 0xBEEF;
        info.wProductType = 0xAB;
        ASSERT_TRUE(process.QueryVersion(info));
        EXPECT_EQ(info.dwPlatformId, static_cast<std::uint32_t>(VER_PLATFORM_WIN32_NT));
        EXPECT_GE(info.dwMajorVersion, 5u);
        EXPECT_EQ(info.dwOSVersionInfoSize, nSize);
        if (nSize == kOsVersionInfoSize) {
            // The plain record ends before these: they are not the system's to write.
            EXPECT_EQ(info.wServicePackMajor, 0xBEEF);
            EXPECT_EQ(info.wSuiteMask, 0xBEEF);
            EXPECT_EQ(info.wProductType, 0xAB);
        } else {
            EXPECT_NE(info.wProductType, 0xAB) << "the extended fields are filled";
        }
    }
    OsVersionInfo bad{};
    bad.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(process.QueryVersion(bad));
    EXPECT_NE(process.LastError(), 0u);
}

TEST(Win32ProcessModuleFile, GivesThePathAndTerminatesACutOne) {
    CWin32ProcessService process;
    char szFull[MAX_PATH] = {};
    const std::uint32_t n = process.QueryModuleFileName(nullptr, szFull, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::strlen(szFull), n);
    const std::string full = Lowered(szFull);
    EXPECT_NE(full.find("vokrm_win32_tests.exe"), std::string::npos) << full;
    EXPECT_EQ(full.rfind('\\'), full.size() - std::strlen("vokrm_win32_tests.exe") - 1) << full;

    for (const std::uint32_t nSize : {1u, 4u, n, n + 1}) {
        SCOPED_TRACE(nSize);
        std::vector<char> buffer(nSize + 1, 'x');
        const std::uint32_t nGot = process.QueryModuleFileName(nullptr, buffer.data(), nSize);
        const std::uint32_t nChars = nSize > n ? n : nSize - 1;
        EXPECT_EQ(nGot, nSize > n ? n : nSize) << "a cut path answers the buffer size";
        EXPECT_EQ(std::string(buffer.data()), std::string(szFull, nChars));
        EXPECT_EQ(buffer[nSize], 'x') << "nothing written past the buffer";
    }

    char szKernel[MAX_PATH] = {};
    ASSERT_GT(process.QueryModuleFileName(reinterpret_cast<ModuleHandle>(GetModuleHandleA("kernel32.dll")),
                                          szKernel, MAX_PATH),
              0u);
    EXPECT_NE(Lowered(szKernel).find("kernel32.dll"), std::string::npos) << szKernel;
}

TEST(Win32ProcessLanguage, IsTheLanguageOfTheSystemLocale) {
    CWin32ProcessService process;
    const std::uint16_t wLangId = process.SystemDefaultLangId();
    EXPECT_NE(wLangId, 0u);
    EXPECT_EQ(wLangId, LANGIDFROMLCID(GetSystemDefaultLCID()));
}

TEST(Win32ProcessErrorText, GivesTheSystemsTextOrNothing) {
    CWin32ProcessService process;
    const WORD wEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    struct Case {
        std::uint32_t dwError;
        std::uint16_t wLangId;
        const char* pszPart;  // null: no text at all
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, wEnglish, "file"},
        {ERROR_ALREADY_EXISTS, wEnglish, "exists"},
        // A language the system has no message table for: the text in the system's own language.
        {ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_ZULU, SUBLANG_DEFAULT), ""},
        {ERROR_FILE_NOT_FOUND, process.SystemDefaultLangId(), ""},
        // A code of the customer range has no system text.
        {0x2000ABCDu, wEnglish, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dwError << " in " << c.wLangId);
        const std::string text = process.SystemErrorText(c.dwError, c.wLangId);
        if (c.pszPart == nullptr) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_FALSE(text.empty());
            EXPECT_NE(Lowered(text).find(c.pszPart), std::string::npos) << text;
        }
    }
}

namespace {

BOOL CALLBACK CollectStaticText(HWND hChild, LPARAM lParam) {
    char szClass[32] = {};
    GetClassNameA(hChild, szClass, sizeof szClass);
    if (lstrcmpiA(szClass, "Static") == 0) {
        char szText[256] = {};
        GetWindowTextA(hChild, szText, sizeof szText);
        reinterpret_cast<std::vector<std::string>*>(lParam)->push_back(szText);
    }
    return TRUE;
}

// The texts of the static controls of a window (a message box shows its text in one).
std::vector<std::string> StaticTexts(HWND hWnd) {
    std::vector<std::string> texts;
    EnumChildWindows(hWnd, CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

}  // namespace

TEST(Win32ProcessMessageBox, ShowsTextAndCaptionAndKeepsTheWindowsMessagesFlowing) {
    CRecordingProcedure procedure;
    CWin32WindowService window;
    const auto hInstance = reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr));
    ASSERT_TRUE(
        window.RegisterWindowClass(WindowClassDesc{hInstance, "VokRMTestBoxOwner", 0, 0, 0, &procedure}));
    const WindowHandle hWnd =
        window.CreateMainWindow(MainWindowDesc{0, "VokRMTestBoxOwner", "", WS_POPUP, 0, 0, 0, 0, hInstance});
    ASSERT_NE(hWnd, nullptr);

    const char* pszCaption = "VokRM test box";
    std::atomic<bool> bBoxSeen{false};
    std::atomic<bool> bKeyWhileOpen{false};
    std::vector<std::string> texts;
    // The box is modal on this thread; a second thread looks at it, sends a key and presses OK.
    std::thread watcher([&] {
        HWND hBox = nullptr;
        bBoxSeen = WaitFor([&] { return (hBox = FindWindowA("#32770", pszCaption)) != nullptr; });
        if (!bBoxSeen) return;
        texts = StaticTexts(hBox);
        window.PostWindowMessage(hWnd, WM_REMOTE_KEY, 0x42, 0);
        bKeyWhileOpen = WaitFor([&] { return !procedure.Messages(WM_REMOTE_KEY).empty(); }) && IsWindow(hBox);
        PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    });
    CWin32ProcessService process;
    const int nAnswer =
        process.ShowMessageBox(nullptr, "Nothing went wrong.", pszCaption, MB_OK | MB_ICONINFORMATION);
    watcher.join();

    EXPECT_EQ(nAnswer, IDOK);
    ASSERT_TRUE(bBoxSeen);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Nothing went wrong."), texts.end());
    EXPECT_TRUE(bKeyWhileOpen) << "the box's loop dispatches to the main window";
    const auto keys = procedure.Messages(WM_REMOTE_KEY);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, 0x42u);
}

namespace {

// A debug monitor: receives the lines that OutputDebugStringA hands to one, through the system's shared
// buffer and its two events.
class DebugMonitor {
public:
    DebugMonitor() {
        m_hBufferReady = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY");
        m_hDataReady = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY");
        m_hMapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize, "DBWIN_BUFFER");
        if (m_hMapping != nullptr)
            m_pView = static_cast<char*>(MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, kSize));
    }
    ~DebugMonitor() {
        if (m_pView != nullptr) UnmapViewOfFile(m_pView);
        for (HANDLE h : {m_hMapping, m_hDataReady, m_hBufferReady})
            if (h != nullptr) CloseHandle(h);
    }
    DebugMonitor(const DebugMonitor&) = delete;
    DebugMonitor& operator=(const DebugMonitor&) = delete;

    bool Ready() const { return m_pView != nullptr && m_hBufferReady != nullptr && m_hDataReady != nullptr; }

    // Runs write, then returns the bytes of the line it produced; "<none>" when none came.
    template <typename Write>
    std::string Capture(Write write) {
        SetEvent(m_hBufferReady);
        write();
        const DWORD dwWait = WaitForSingleObject(
            m_hDataReady, static_cast<DWORD>(std::chrono::milliseconds(kDeadline).count()));
        if (dwWait != WAIT_OBJECT_0) return "<none>";
        DWORD dwPid = 0;
        std::memcpy(&dwPid, m_pView, sizeof dwPid);
        if (dwPid != GetCurrentProcessId()) return "<other process>";
        return std::string(m_pView + sizeof dwPid);
    }

private:
    static constexpr DWORD kSize = 4096;
    HANDLE m_hBufferReady = nullptr;
    HANDLE m_hDataReady = nullptr;
    HANDLE m_hMapping = nullptr;
    char* m_pView = nullptr;
};

}  // namespace

TEST(Win32ProcessDebugLine, GoesOutInTheChineseCodePage) {
    DebugMonitor monitor;
    ASSERT_TRUE(monitor.Ready());
    CWin32ProcessService process;
    struct Case {
        const char* pszUtf8;
        const char* pszExpected;
    };
    const Case cases[] = {
        {"\xE5\x94\xA4\xE9\x86\x92\r\n", "\xBB\xBD\xD0\xD1\r\n"},  // the resume line
        {"plain text\r\n", "plain text\r\n"},
        {"\xBB\xBD\xD0\xD1", "\xBB\xBD\xD0\xD1"},  // not UTF-8: goes out as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExpected);
        EXPECT_EQ(monitor.Capture([&] { process.WriteDebugLine(c.pszUtf8); }), c.pszExpected);
    }
}
