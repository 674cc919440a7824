// A desk of two monitors under Wine, the primary at the desktop's origin and the other at negative
// coordinates: the overlay covers the monitor that holds the pointer, in its place and size, and the
// capture takes that monitor's pixels. Only the run that sets up such a desk (tests/win32/two-monitors,
// which says so through VOKRM_TWO_MONITORS) runs these cases; elsewhere they are skipped.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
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
    ScratchDir dir("vokrm-monitors");
    ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), (dir / "VokRM.exe").c_str(), TRUE));
    CRunningProgram program(dir / "VokRM.exe", dir.Path());
    ASSERT_TRUE(program.Started());
    const HWND hWnd = program.WaitForWindow(kClassName);
    ASSERT_NE(hWnd, nullptr);

    for (const RECT& monitor : {m_other, m_primary}) {
        SCOPED_TRACE(testing::Message() << "the monitor at " << monitor.left << "," << monitor.top);
        ASSERT_TRUE(PointerAt(Centre(monitor)));
        ASSERT_TRUE(PostMessageA(hWnd, WM_REMOTE_KEY, 0xF3, 0));
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hWnd) != FALSE; }));
        RECT rc{};
        GetWindowRect(hWnd, &rc);
        EXPECT_TRUE(EqualRect(&rc, &monitor))
            << rc.left << "," << rc.top << " - " << rc.right << "," << rc.bottom;
        EXPECT_EQ(WindowFromPoint(Centre(monitor)), hWnd);

        ASSERT_TRUE(PostMessageA(hWnd, WM_REMOTE_KEY, 0xF5, 0));
        ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hWnd); }));
    }

    PostMessageA(hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(program.WaitForExit(), 0);
}
