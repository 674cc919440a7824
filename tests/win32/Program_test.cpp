// The real VokRM.exe under Wine, started from a directory of its own: it runs hidden with its window of
// the class that its string table names, a second start leaves at once with exit code 0, every way out
// (the Exit command, closing the window, destroying it) ends it with exit code 0, a tip of one space
// stops it with the error box, the device link's notice registrations are data that it exports, and the
// remote's keys become key strokes for the focused window or the overlay over the frozen screen.

#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, on which it builds.
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "shell/Program.h"
#include "tests/win32/ProgramRunning.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

// A white topmost window of the test, active and with the focus, standing for the presentation; it
// records the keys that reach it.
class CSlideWindow {
public:
    CSlideWindow() {
        static const ATOM s_atom = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &CSlideWindow::WndProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "VokrmSlideWindow";
            return RegisterClassExA(&wc);
        }();
        if (s_atom == 0) return;
        m_hWnd = CreateWindowExA(WS_EX_TOPMOST, "VokrmSlideWindow", "slide", WS_POPUP | WS_VISIBLE, 0, 0, 800,
                                 600, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    }
    ~CSlideWindow() {
        if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
    }
    CSlideWindow(const CSlideWindow&) = delete;
    CSlideWindow& operator=(const CSlideWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    bool TakeFocus() {
        SetForegroundWindow(m_hWnd);
        SetFocus(m_hWnd);
        return PumpUntil([&] { return GetForegroundWindow() == m_hWnd && GetFocus() == m_hWnd; });
    }
    // The keys that reached the window, as (message, key) pairs.
    std::vector<std::pair<UINT, WPARAM>> keys;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg == WM_NCCREATE) {
            const auto* pCreate = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        }
        auto* pThis = reinterpret_cast<CSlideWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (pThis != nullptr && (uMsg == WM_KEYDOWN || uMsg == WM_KEYUP)) {
            pThis->keys.emplace_back(uMsg, wParam);
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }

    HWND m_hWnd = nullptr;
};

}  // namespace

TEST_F(ProgramTest, RemoteKeysBecomeKeyStrokesOrTheOverlay) {
    CRunningProgram program(Program(), Dir());
    ASSERT_TRUE(program.Started());
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);
    CSlideWindow slide;
    ASSERT_TRUE(slide.TakeFocus());
    SetCursorPos(400, 300);

    // Idle, the down key is a Page Down for the focused window: the key goes down, then up.
    using Key = std::pair<UINT, WPARAM>;
    ASSERT_TRUE(PostMessageA(hWnd, WM_REMOTE_KEY, 0x06, 0));
    ASSERT_TRUE(PumpUntil([&] { return slide.keys.size() >= 2; }));
    EXPECT_EQ(slide.keys, (std::vector<Key>{{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}));

    // The band key puts the overlay over the whole screen, above the slide. (What it shows cannot be read
    // from here: under Wine a process reads the screen as its own windows paint it.)
    ASSERT_TRUE(PostMessageA(hWnd, WM_REMOTE_KEY, 0xF3, 0));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hWnd) && WindowFromPoint(POINT{400, 100}) == hWnd; }));
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rc.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(WindowFromPoint(POINT{10, 590}), hWnd);

    // The end key gives the screen back, and the next down key reaches the slide again.
    ASSERT_TRUE(PostMessageA(hWnd, WM_REMOTE_KEY, 0xF5, 0));
    ASSERT_TRUE(PumpUntil([&] {
        return !IsWindowVisible(hWnd) && WindowFromPoint(POINT{400, 100}) == slide.Handle();
    }));
    slide.keys.clear();
    ASSERT_TRUE(slide.TakeFocus());
    ASSERT_TRUE(PostMessageA(hWnd, WM_REMOTE_KEY, 0x06, 0));
    ASSERT_TRUE(PumpUntil([&] { return slide.keys.size() >= 2; }));
    EXPECT_EQ(slide.keys, (std::vector<Key>{{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}));

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(ProgramTest, RunsHiddenAndASecondStartLeavesAtOnce) {
    CRunningProgram first(Program(), Dir());
    ASSERT_TRUE(first.Started());
    const HWND hWnd = first.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr) << "no window of class VOKRM";
    char szTitle[64] = {};
    GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    EXPECT_STREQ(szTitle, kTitle);
    EXPECT_FALSE(IsWindowVisible(hWnd));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    const DWORD dwExStyle = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE));
    EXPECT_EQ(dwExStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
    EXPECT_TRUE(InstanceNameIsTaken());

    CRunningProgram second(Program(), Dir());
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(first.IsRunning()) << "the first instance is not disturbed";
    EXPECT_TRUE(IsWindow(hWnd));

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(first.WaitForExit(), 0);
}

TEST_F(ProgramTest, EveryWayOutEndsItWithExitCodeZero) {
    struct WayOut {
        const char* pszName;
        UINT uMsg;
        WPARAM wParam;
    };
    const WayOut ways[] = {
        {"the Exit command", WM_COMMAND, ID_TRAY_EXIT},
        {"closing the window", WM_CLOSE, 0},
        {"destroying the window", WM_DESTROY, 0},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.pszName);
        CRunningProgram program(Program(), Dir());
        ASSERT_TRUE(program.Started());
        const HWND hWnd = program.WaitForWindow(kClassName);
        ASSERT_NE(hWnd, nullptr);
        ASSERT_TRUE(PostMessageA(hWnd, way.uMsg, way.wParam, 0));
        EXPECT_EQ(program.WaitForExit(), 0);
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_FALSE(InstanceNameIsTaken()) << "the next start is free to run";
    }
}

TEST_F(ProgramTest, ATipOfOneSpaceStopsStartUpWithTheErrorBox) {
    // The quotes keep the space: the profile functions drop blanks around a value, and quotes around it.
    std::ofstream(m_dir / "LqRemote.ini", std::ios::binary)
        << "[Info1]\r\nTip=\" \"\r\n[Info2]\r\nTip=\" \"\r\n[Info3]\r\nTip=\" \"\r\n[Info-1]\r\nTip=\" "
           "\"\r\n";
    CRunningProgram program(Program(), Dir());
    ASSERT_TRUE(program.Started());
    const HWND hBox = program.WaitForWindow("#32770", "Error");
    ASSERT_NE(hBox, nullptr) << "no error box";
    EXPECT_TRUE(program.IsRunning()) << "start-up waits for the box";
    EXPECT_EQ(GetWindow(hBox, GW_OWNER), nullptr) << "a box without owner";
    PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.WaitForExit(), 0);
}

namespace {

struct ExportedData {
    std::uint32_t rva = 0;
    bool bInData = false;  // in a section that holds no code
};

template <typename T>
bool ReadAt(const std::string& image, std::size_t offset, T& value) {
    if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, image.data() + offset, sizeof(T));
    return true;
}

// The names a program file exports, with their addresses, read from its export directory.
std::map<std::string, ExportedData> ExportsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, ExportedData> exports;
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS nt{};
    if (!ReadAt(image, 0, dos) || !ReadAt(image, static_cast<std::size_t>(dos.e_lfanew), nt)) return exports;
    const std::size_t nSectionTable = static_cast<std::size_t>(dos.e_lfanew) +
                                      offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                                      nt.FileHeader.SizeOfOptionalHeader;
    auto sectionOf = [&](DWORD rva, IMAGE_SECTION_HEADER& s) {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            if (!ReadAt(image, nSectionTable + i * sizeof s, s)) return false;
            const DWORD dwSize = s.Misc.VirtualSize != 0 ? s.Misc.VirtualSize : s.SizeOfRawData;
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + dwSize) return true;
        }
        return false;
    };
    auto offsetOf = [&](DWORD rva) -> std::size_t {
        IMAGE_SECTION_HEADER s{};
        return sectionOf(rva, s) ? s.PointerToRawData + (rva - s.VirtualAddress) : image.size();
    };
    const IMAGE_DATA_DIRECTORY dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exp{};
    if (dir.VirtualAddress == 0 || !ReadAt(image, offsetOf(dir.VirtualAddress), exp)) return exports;
    for (DWORD i = 0; i < exp.NumberOfNames; ++i) {
        DWORD dwName = 0;
        WORD wOrdinal = 0;
        DWORD dwRva = 0;
        if (!ReadAt(image, offsetOf(exp.AddressOfNames) + i * sizeof dwName, dwName) ||
            !ReadAt(image, offsetOf(exp.AddressOfNameOrdinals) + i * sizeof wOrdinal, wOrdinal) ||
            !ReadAt(image, offsetOf(exp.AddressOfFunctions) + wOrdinal * sizeof dwRva, dwRva)) {
            break;
        }
        const std::size_t nNameAt = offsetOf(dwName);
        if (nNameAt >= image.size()) break;
        IMAGE_SECTION_HEADER s{};
        const bool bInData = sectionOf(dwRva, s) && (s.Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0;
        exports[image.c_str() + nNameAt] = ExportedData{dwRva, bInData};
    }
    return exports;
}

// The pointer-sized value at an address of the running program's own module.
bool ReadProgramPointer(HANDLE hProcess, std::uint32_t rva, void*& value) {
    HMODULE hModule = nullptr;
    DWORD cbNeeded = 0;
    // The program's own file is the first module of its process.
    if (!EnumProcessModules(hProcess, &hModule, sizeof hModule, &cbNeeded) || cbNeeded == 0) return false;
    SIZE_T nRead = 0;
    return ReadProcessMemory(hProcess, reinterpret_cast<const BYTE*>(hModule) + rva, &value, sizeof value,
                             &nRead) &&
           nRead == sizeof value;
}

}  // namespace

TEST_F(ProgramTest, NoticeRegistrationsAreExportedDataThatFollowTheDeviceLink) {
    const auto exports = ExportsOf(Program());
    ASSERT_EQ(exports.count("m_hHandleNotification"), 1u);
    ASSERT_EQ(exports.count("m_hInterfaceNotification"), 1u);
    const ExportedData handle = exports.at("m_hHandleNotification");
    const ExportedData interfaces = exports.at("m_hInterfaceNotification");
    EXPECT_TRUE(handle.bInData);
    EXPECT_TRUE(interfaces.bInData);

    CRunningProgram program(Program(), Dir());
    ASSERT_TRUE(program.Started());
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);
    // Start-up registers the window for HID arrivals; no remote is there, so no removal registration.
    void* pInterfaces = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] { return ReadProgramPointer(program.Process(), interfaces.rva, pInterfaces) && pInterfaces; }));
    void* pHandle = reinterpret_cast<void*>(1);
    ASSERT_TRUE(ReadProgramPointer(program.Process(), handle.rva, pHandle));
    EXPECT_EQ(pHandle, nullptr);

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(program.WaitForExit(), 0);
}
