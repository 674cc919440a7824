// The program on the presenter's desk under Wine: a taskbar that starts again gets the tray icon back
// while the remote is connected and none without it; scaling notices leave the overlay where it is and
// end it only for a real change of scaling, as a change of the display does; and a program on a drive's
// root keeps its files on that root.

#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, on which they build.
#include <shellapi.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Messages.h"
#include "platform/win32/Win32Platform.h"
#include "remote/DeviceLink.h"
#include "resources/ResourceIds.h"
#include "shell/Program.h"
#include "tests/win32/ProgramRunning.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

// --- The tray ---

// Asks the shell about the program's icon, changing nothing else; whether the shell agreed.
bool NotifyAboutIcon(DWORD dwMessage, HWND hOwner) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = hOwner;
    nid.uID = IDI_APP;
    return Shell_NotifyIconA(dwMessage, &nid) != FALSE;
}

// The shell changes only an icon it shows, so a change that asks for nothing tells whether the
// program's icon is there.
bool TrayIconShown(HWND hOwner) { return NotifyAboutIcon(NIM_MODIFY, hOwner); }

// What a taskbar that started again knows of the program's icon: nothing.
bool ForgetTrayIcon(HWND hOwner) { return NotifyAboutIcon(NIM_DELETE, hOwner); }

// The taskbar's announcement that it started, as it comes to every top-level window; whether the window
// handled it by the deadline (a modal box would hold it up).
bool AnnounceTaskbar(HWND hWnd) {
    DWORD_PTR dwResult = 0;
    return SendMessageTimeoutA(hWnd, RegisterWindowMessageA("TaskbarCreated"), 0, 0, SMTO_NORMAL, kDeadlineMs,
                               &dwResult) != 0;
}

// A remote that is there from the start and stays: it opens, and nothing else happens to it.
class CPresentRemote : public IDeviceLink {
public:
    int RegisterArrival(WindowHandle) override { return 1; }
    int Open() override { return 2; }
    int Close() override { return 1; }
    int EnablePosting(WindowHandle, MsgId) override { return 1; }
    int DisablePosting() override { return 1; }
    bool IsRemoteNotice(LParam) override { return false; }
    bool IsRemoteGone() override { return false; }
};

struct SearchByThread {
    const char* pszClass;
    const char* pszTitle;  // null: any
    HWND hFound;
};

BOOL CALLBACK MatchThreadWindow(HWND hWnd, LPARAM lParam) {
    auto* pSearch = reinterpret_cast<SearchByThread*>(lParam);
    char szClass[64] = {};
    char szTitle[64] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    if (std::string(szClass) != pSearch->pszClass) return TRUE;
    if (pSearch->pszTitle != nullptr && std::string(szTitle) != pSearch->pszTitle) return TRUE;
    pSearch->hFound = hWnd;
    return FALSE;
}

// The program as WinMain puts it together, on the real services, but with a remote connected from the
// start (there is none under Wine); it runs on a thread of its own, from this test program's module.
class CConnectedProgram {
public:
    CConnectedProgram() : m_thread([this] { Run(); }) {}
    ~CConnectedProgram() {
        // A program that does not end on its own is told to quit.
        if (!WaitFor([&] { return m_bEnded.load(); }) && m_dwThreadId != 0) {
            PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
        }
        m_thread.join();
    }
    CConnectedProgram(const CConnectedProgram&) = delete;
    CConnectedProgram& operator=(const CConnectedProgram&) = delete;

    // A top-level window of the program's thread; null when none came by the deadline.
    HWND WaitForWindow(const char* pszClass, const char* pszTitle = nullptr) const {
        SearchByThread search{pszClass, pszTitle, nullptr};
        WaitFor([&] {
            const DWORD dwThreadId = m_dwThreadId.load();
            return dwThreadId != 0 &&
                   !EnumThreadWindows(dwThreadId, MatchThreadWindow, reinterpret_cast<LPARAM>(&search));
        });
        return search.hFound;
    }
    // Whether the program ended by the deadline.
    bool WaitForEnd() const {
        return WaitFor([&] { return m_bEnded.load(); });
    }

private:
    void Run() {
        m_dwThreadId = GetCurrentThreadId();
        CWin32Platform services;
        CPresentRemote remote;
        ShellState state;
        CProgram program(services.platform, remote, state);
        program.WinMain(reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)), SW_HIDE);
        m_bEnded = true;
    }

    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<bool> m_bEnded{false};
    std::thread m_thread;  // last: started once the rest is ready
};

}  // namespace

TEST(ProgramTaskbar, ATaskbarStartedAgainGetsTheIconBackWhileTheRemoteIsConnected) {
    CConnectedProgram program;
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return TrayIconShown(hWnd); })) << "connected at start, the icon shows";

    ASSERT_TRUE(ForgetTrayIcon(hWnd));
    ASSERT_FALSE(TrayIconShown(hWnd));
    ASSERT_TRUE(AnnounceTaskbar(hWnd));
    EXPECT_TRUE(TrayIconShown(hWnd));

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(program.WaitForEnd());
    EXPECT_FALSE(TrayIconShown(hWnd)) << "the icon goes with the program";
}

// The announcement may come while the icon still shows (any program may send it, and a taskbar may
// repeat it): the icon stays, and no error box interrupts the presentation.
TEST(ProgramTaskbar, ATaskbarAnnouncedWhileTheIconShowsKeepsItWithoutABox) {
    CConnectedProgram program;
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return TrayIconShown(hWnd); }));

    EXPECT_TRUE(AnnounceTaskbar(hWnd)) << "a box holds the program up";
    EXPECT_TRUE(TrayIconShown(hWnd));

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(program.WaitForEnd());
}

TEST_F(ProgramTest, ATaskbarStartedAgainGetsNoIconWithoutTheRemote) {
    CRunningProgram program(Program(), Dir());
    ASSERT_TRUE(program.Started());
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(AnnounceTaskbar(hWnd));
    EXPECT_FALSE(TrayIconShown(hWnd));

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(program.WaitForExit(), 0);
}

namespace {

// --- Scaling and the display ---

// The effective DPI of the window's monitor as the system reports it; 96 where it cannot tell.
UINT DpiOfMonitorOf(HWND hWnd) {
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    using AnyFunction = void (*)();
    const HMODULE hShcore = LoadLibraryA("shcore.dll");
    const auto pfn = hShcore == nullptr
                         ? nullptr
                         : reinterpret_cast<GetDpiForMonitorFunction>(
                               reinterpret_cast<AnyFunction>(GetProcAddress(hShcore, "GetDpiForMonitor")));
    UINT nDpiX = 96, nDpiY = 96;
    if (pfn == nullptr || FAILED(pfn(MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), 0, &nDpiX, &nDpiY)))
        nDpiX = 96;
    return nDpiX;
}

// A scaling notice as the system sends it: the new DPI on both axes, and a rectangle it suggests.
void NotifyScaling(HWND hWnd, UINT nDpi, RECT& suggested) {
    SendMessageA(hWnd, WM_DPICHANGED, MAKEWPARAM(nDpi, nDpi), reinterpret_cast<LPARAM>(&suggested));
}

RECT WindowRectOf(HWND hWnd) {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    return rc;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Begins the overlay with the band key; whether it showed.
bool BeginOverlay(HWND hWnd) {
    return PostMessageA(hWnd, WM_REMOTE_KEY, 0xF3, 0) &&
           WaitFor([&] { return IsWindowVisible(hWnd) != FALSE; });
}

}  // namespace

// The overlay's placement on its monitor brings the system's notice of that monitor's scaling: the
// overlay stays. A notice of another scaling is a real change: it ends the overlay. Either way the
// window stays where the overlay put it, whatever the system suggests. A change of the display ends
// the overlay too.
TEST_F(ProgramTest, ScalingNoticesEndTheOverlayOnlyForARealChange) {
    CRunningProgram program(Program(), Dir());
    ASSERT_TRUE(program.Started());
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);
    SetCursorPos(200, 150);

    ASSERT_TRUE(BeginOverlay(hWnd));
    const RECT placed = WindowRectOf(hWnd);
    const UINT nDpi = DpiOfMonitorOf(hWnd);
    const UINT nOtherDpi = nDpi == 144 ? 192 : 144;
    RECT suggested{placed.left + 10, placed.top + 20, placed.left + 300, placed.top + 200};

    NotifyScaling(hWnd, nDpi, suggested);
    EXPECT_TRUE(IsWindowVisible(hWnd)) << "the placement's own notice";
    EXPECT_TRUE(SameRect(WindowRectOf(hWnd), placed));

    NotifyScaling(hWnd, nOtherDpi, suggested);
    EXPECT_FALSE(IsWindowVisible(hWnd)) << "a real change of scaling";
    EXPECT_TRUE(SameRect(WindowRectOf(hWnd), placed));

    // The next overlay is placed afresh, and its placement's notice is no news again.
    ASSERT_TRUE(BeginOverlay(hWnd));
    NotifyScaling(hWnd, nDpi, suggested);
    EXPECT_TRUE(IsWindowVisible(hWnd));

    SendMessageA(hWnd, WM_DISPLAYCHANGE, 32,
                 MAKELPARAM(placed.right - placed.left, placed.bottom - placed.top));
    EXPECT_FALSE(IsWindowVisible(hWnd)) << "a change of the display";

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(program.WaitForExit(), 0);
}

namespace {

// --- A drive's root ---

// Files put on a drive's root for one test, removed at its end.
class RootFiles {
public:
    RootFiles(const std::string& root) : m_root(root) {}
    ~RootFiles() {
        for (const std::string& name : m_names) {
            const std::string path = m_root + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    }
    RootFiles(const RootFiles&) = delete;
    RootFiles& operator=(const RootFiles&) = delete;

    // The path of a new file of that name on the root; empty when one is there already (not ours to
    // touch).
    std::string Add(const std::string& name) {
        const std::string path = m_root + name;
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return std::string();
        m_names.push_back(name);
        return path;
    }

private:
    std::string m_root;
    std::vector<std::string> m_names;
};

}  // namespace

// Copied to the root of a drive, the program has the bare drive for its folder and finds that the root
// can be written, so its settings file is the one on the root: there, a tip of one space stops it with
// the error box. That holds when it starts on the root and when it starts from another drive, where
// the system's own idea of the drive's current directory names a directory that is gone.
TEST(ProgramDriveRoot, AProgramOnADrivesRootKeepsItsFilesThere) {
    char szTemp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, szTemp), 0u);
    const std::string drive = std::string(szTemp).substr(0, 2);
    ASSERT_EQ(drive[1], ':') << szTemp;
    const std::string root = drive + "\\";
    const std::string elsewhere = ModuleDirectory();
    const auto Letter = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    if (Letter(elsewhere[0]) == Letter(drive[0])) GTEST_SKIP() << "the test program lies on " << drive;

    RootFiles files(root);
    const std::string program = files.Add("vokrm-root-" + std::to_string(GetCurrentProcessId()) + ".exe");
    const std::string settings = files.Add("LqRemote.ini");
    if (program.empty() || settings.empty()) GTEST_SKIP() << "the root holds files of these names already";
    ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), program.c_str(), TRUE));
    std::ofstream(settings, std::ios::binary)
        << "[Info1]\r\nTip=\" \"\r\n[Info2]\r\nTip=\" \"\r\n[Info3]\r\nTip=\" \"\r\n[Info-1]\r\nTip=\" "
           "\"\r\n";

    struct Start {
        const char* pszWhat;
        std::string dir;
        const char* pszDriveDir;  // the drive's current directory as the environment gives it; null: none
    };
    const std::string gone = root + "vokrm-gone-" + std::to_string(GetCurrentProcessId());
    const Start starts[] = {
        {"started on the root", root, nullptr},
        {"started from another drive", elsewhere, gone.c_str()},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.pszWhat);
        const ScopedVariable driveDir("=" + drive, start.pszDriveDir);
        CRunningProgram running(program, start.dir);
        ASSERT_TRUE(running.Started());
        const HWND hBox = running.WaitForWindow("#32770", "Error");
        ASSERT_NE(hBox, nullptr) << "the settings file on the root was not read";
        PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(running.WaitForExit(), 0);
    }
}
