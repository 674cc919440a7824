// A desk of two monitors under Wine, the primary at the desktop's origin and the other at negative
// coordinates: the overlay covers the monitor that holds the pointer, in its place and size, and the
// capture takes that monitor's pixels; a monitor taken away ends the overlay over it. Only the run that
// sets up such a desk (tests/win32/two-monitors, which says so through VOKRM_TWO_MONITORS) runs these
// cases; elsewhere they are skipped.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/win32/Win32Screen.h"
#include "resources/ResourceIds.h"
#include "tests/win32/PaintedWindow.h"
#include "tests/win32/ProgramRunning.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

BOOL CALLBACK CollectMonitor(HMONITOR hMonitor, HDC, LPRECT, LPARAM lParam) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(hMonitor, &info)) {
        auto* pMonitors = reinterpret_cast<std::vector<MONITORINFO>*>(lParam);
        pMonitors->push_back(info);
    }
    return TRUE;
}

// The desk's monitors: the primary first.
std::vector<MONITORINFO> Monitors() {
    std::vector<MONITORINFO> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const MONITORINFO& m) { return (m.dwFlags & MONITORINFOF_PRIMARY) != 0; });
    return monitors;
}

POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// Puts the pointer at pt; whether the system has it there.
bool PointerAt(POINT pt) {
    return SetCursorPos(pt.x, pt.y) && PumpUntil([&] {
               POINT now{};
               return GetCursorPos(&now) && now.x == pt.x && now.y == pt.y;
           });
}

// The real program, started from a directory of its own, and its main window (null when it did not come).
class CDeskProgram {
public:
    CDeskProgram()
        : m_bCopied(CopyFileA(BuiltProgram().c_str(), (m_dir / "VokRM.exe").c_str(), TRUE) != FALSE),
          m_program(m_dir / "VokRM.exe", m_dir.Path()),
          m_hWnd(m_bCopied && m_program.Started() ? m_program.WaitForWindow(kClassName) : nullptr) {}

    HWND Window() const { return m_hWnd; }
    // Told to exit from its tray menu, whether it ended by the deadline with exit code 0.
    bool Exits() const {
        PostMessageA(m_hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
        return m_program.WaitForExit() == 0;
    }

private:
    ScratchDir m_dir{"vokrm-monitors"};
    bool m_bCopied;
    CRunningProgram m_program;
    HWND m_hWnd;
};

constexpr WPARAM kBandKey = 0xF3;
constexpr WPARAM kEndKey = 0xF5;
enum class Overlay { Shown, Hidden };

// Presses a key of the remote; whether the overlay is then shown or hidden, as expected, by the deadline.
bool PressKey(HWND hWnd, WPARAM key, Overlay expected) {
    return PostMessageA(hWnd, WM_REMOTE_KEY, key, 0) &&
           PumpUntil([&] { return (IsWindowVisible(hWnd) != FALSE) == (expected == Overlay::Shown); });
}

// Whether the window lies exactly over the monitor.
testing::AssertionResult Covers(HWND hWnd, const RECT& monitor) {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    if (EqualRect(&rc, &monitor)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the window lies at " << rc.left << "," << rc.top << " - " << rc.right << "," << rc.bottom;
}

// Takes a monitor off the desk through the system's display settings, which turns its output off on the
// X server and tells every top-level window of the change, as unplugging a monitor does. Wine tells no
// window of a change made on the X server behind its back (an output switched off with xrandr): it only
// updates its list of monitors. The monitor comes back, in its place and size, at the end of the scope.
class CDetachedMonitor {
public:
    explicit CDetachedMonitor(const RECT& monitor) : m_monitor(monitor) {
        MONITORINFOEXA info{};
        info.cbSize = sizeof info;
        const HMONITOR hMonitor = MonitorFromRect(&monitor, MONITOR_DEFAULTTONULL);
        if (hMonitor == nullptr || !GetMonitorInfoA(hMonitor, &info)) return;
        m_device = info.szDevice;
        m_bDetached = Apply(RECT{monitor.left, monitor.top, monitor.left, monitor.top});
    }
    ~CDetachedMonitor() {
        if (m_bDetached) Apply(m_monitor);
    }
    CDetachedMonitor(const CDetachedMonitor&) = delete;
    CDetachedMonitor& operator=(const CDetachedMonitor&) = delete;

    bool Detached() const { return m_bDetached; }

private:
    // Gives the monitor the place and size of rc (an empty one detaches it); whether the system did.
    bool Apply(const RECT& rc) const {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPosition = POINTL{rc.left, rc.top};
        mode.dmPelsWidth = static_cast<DWORD>(rc.right - rc.left);
        mode.dmPelsHeight = static_cast<DWORD>(rc.bottom - rc.top);
        return ChangeDisplaySettingsExA(m_device.c_str(), &mode, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET,
                                        nullptr) == DISP_CHANGE_SUCCESSFUL &&
               ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
    }

    RECT m_monitor;
    std::string m_device;
    bool m_bDetached = false;
};

class TwoMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("VOKRM_TWO_MONITORS") == nullptr) GTEST_SKIP() << "not on a desk of two monitors";
        const std::vector<MONITORINFO> monitors = Monitors();
        ASSERT_EQ(monitors.size(), 2u);
        m_primary = monitors[0].rcMonitor;
        m_other = monitors[1].rcMonitor;
        ASSERT_EQ(m_primary.left, 0);
        ASSERT_EQ(m_primary.top, 0);
        ASSERT_TRUE(m_other.left < 0 && m_other.top < 0) << "the other monitor lies up and left";
    }

    RECT m_primary{};
    RECT m_other{};
};

}  // namespace

// With the pointer on a monitor, that monitor is the covered one: its place and size, the pointer
// relative to its corner, and its pixels in a capture (a window of the test painted on it, at its place
// relative to the corner). The primary is chosen again once the pointer is back there.
TEST_F(TwoMonitorsTest, TheCoveredMonitorIsThePointersInPlaceSizeAndPixels) {
    CWin32ScreenService screen;
    for (const RECT& monitor : {m_other, m_primary}) {
        SCOPED_TRACE(testing::Message() << "the monitor at " << monitor.left << "," << monitor.top);
        const RECT place{monitor.left + 40, monitor.top + 30, monitor.left + 240, monitor.top + 130};
        const CPaintedWindow window(place, CPaintedWindow::Look::Quadrants);
        ASSERT_NE(window.Get(), nullptr);
        const POINT pointer{monitor.left + 300, monitor.top + 200};
        ASSERT_TRUE(PointerAt(pointer));

        const MonitorArea area = screen.ChooseMonitor();
        EXPECT_EQ(area.origin.x, monitor.left);
        EXPECT_EQ(area.origin.y, monitor.top);
        EXPECT_EQ(area.size.cx, monitor.right - monitor.left);
        EXPECT_EQ(area.size.cy, monitor.bottom - monitor.top);
        const ScreenSize size = screen.ScreenSizePixels();
        EXPECT_EQ(size.cx, area.size.cx);
        EXPECT_EQ(size.cy, area.size.cy);
        const ScreenPoint cursor = screen.CursorPos();
        EXPECT_EQ(cursor.x, 300);
        EXPECT_EQ(cursor.y, 200);
        const ScreenPoint desktop = screen.DesktopCursorPos();
        EXPECT_EQ(desktop.x, pointer.x);
        EXPECT_EQ(desktop.y, pointer.y);

        const SurfaceHandle h = screen.CreateSurface(nullptr, size.cx, size.cy);
        ASSERT_NE(h, nullptr);
        const gfx::Surface s = screen.SurfacePixels(h);
        EXPECT_TRUE(PumpUntil([&] {
            return screen.CaptureScreen(h) && ShowsWindow(s, window, POINT{monitor.left, monitor.top});
        })) << "the window never showed in a capture of its monitor";
        screen.DeleteSurface(h);
    }
}

// The band key begins the overlay over the monitor that holds the pointer, exactly: the other monitor,
// then, after the end key, the primary.
TEST_F(TwoMonitorsTest, TheOverlayCoversThePointersMonitor) {
    const CDeskProgram program;
    const HWND hWnd = program.Window();
    ASSERT_NE(hWnd, nullptr);

    for (const RECT& monitor : {m_other, m_primary}) {
        SCOPED_TRACE(testing::Message() << "the monitor at " << monitor.left << "," << monitor.top);
        ASSERT_TRUE(PointerAt(Centre(monitor)));
        ASSERT_TRUE(PressKey(hWnd, kBandKey, Overlay::Shown));
        // Shown means placed, but another process may see the window's new place a moment later.
        EXPECT_TRUE(PumpUntil([&] {
            return Covers(hWnd, monitor) && WindowFromPoint(Centre(monitor)) == hWnd;
        })) << Covers(hWnd, monitor);
        ASSERT_TRUE(PressKey(hWnd, kEndKey, Overlay::Hidden));
    }
    EXPECT_TRUE(program.Exits());
}

// The monitor under the overlay goes away: the system's notice of the change ends the overlay, which
// would otherwise hold the remote's keys on a monitor nobody sees, and the next key covers the monitor
// that remains, though the pointer was last on the one that went.
TEST_F(TwoMonitorsTest, AMonitorTakenAwayEndsItsOverlayAndTheNextKeyCoversTheOneLeft) {
    const CDeskProgram program;
    const HWND hWnd = program.Window();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(PointerAt(Centre(m_other)));
    ASSERT_TRUE(PressKey(hWnd, kBandKey, Overlay::Shown));

    {
        const CDetachedMonitor detached(m_other);
        ASSERT_TRUE(detached.Detached());
        ASSERT_EQ(Monitors().size(), 1u);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(hWnd); })) << "the overlay outlived its monitor";

        ASSERT_TRUE(PressKey(hWnd, kBandKey, Overlay::Shown));
        EXPECT_TRUE(PumpUntil([&] { return bool(Covers(hWnd, m_primary)); })) << Covers(hWnd, m_primary);
        ASSERT_TRUE(PressKey(hWnd, kEndKey, Overlay::Hidden));
    }
    const std::vector<MONITORINFO> after = Monitors();
    ASSERT_EQ(after.size(), 2u) << "the monitor did not come back";
    EXPECT_TRUE(EqualRect(&after[1].rcMonitor, &m_other)) << "the monitor came back elsewhere";
    EXPECT_TRUE(program.Exits());
}
