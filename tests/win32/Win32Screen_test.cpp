// The GDI screen service on a real Wine desktop: surfaces are bottom-up 32-bit DIB sections seen the
// right way up, a capture shows what a window of the test painted on the screen, presenting changes
// only the rectangle asked for, and the cursor is the system's.

#include "platform/win32/Win32Screen.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/win32/Win32Surface.h"
#include "tests/win32/PaintedWindow.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

constexpr gfx::Pixel kMarker = 0x00ABCDEFu;  // a pixel nothing under test writes

// A picture where every pixel differs from its neighbours in each channel, so a shifted row, a wrong
// stride or swapped channels all show.
gfx::Pixel PatternPixel(int x, int y) {
    const unsigned red = (static_cast<unsigned>(x) * 3 + 11) & 0xFFu;
    const unsigned green = (static_cast<unsigned>(y) * 5 + 77) & 0xFFu;
    const unsigned blue = (static_cast<unsigned>(x ^ y) + 143) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
}

// --- The fixture ---

class Win32ScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const SurfaceHandle h : m_surfaces) screen.DeleteSurface(h);
        for (const DrawContextHandle h : m_contexts) screen.DeleteMemoryContext(h);
    }

    DrawContextHandle Context(const CPaintedWindow& window) {
        const DrawContextHandle h = screen.CreateMemoryContext(window.Handle());
        EXPECT_NE(h, nullptr);
        if (h != nullptr) m_contexts.push_back(h);
        return h;
    }
    SurfaceHandle Surface(DrawContextHandle hDC, int nWidth, int nHeight, gfx::Pixel fill) {
        const SurfaceHandle h = screen.CreateSurface(hDC, nWidth, nHeight);
        EXPECT_NE(h, nullptr);
        if (h == nullptr) return nullptr;
        m_surfaces.push_back(h);
        const gfx::Surface s = screen.SurfacePixels(h);
        for (int y = 0; y < s.nHeight; ++y)
            for (int x = 0; x < s.nWidth; ++x) s.At(x, y) = fill;
        return h;
    }

    CWin32ScreenService screen;

private:
    std::vector<SurfaceHandle> m_surfaces;
    std::vector<DrawContextHandle> m_contexts;
};

// --- Surfaces ---

// Canvas and backdrop are DIB sections of the overlay's header: 32 bits, uncompressed, rows bottom-up
// without gaps. The view's top row is GDI's top row.
TEST_F(Win32ScreenTest, SurfacesAreBottomUpDibSectionsSeenTheRightWayUp) {
    CPaintedWindow window(RECT{10, 10, 50, 50}, CPaintedWindow::Look::Grey);
    const DrawContextHandle hDC = Context(window);
    ASSERT_NE(hDC, nullptr);
    EXPECT_EQ(GetObjectType(FromDrawContextHandle(hDC)), static_cast<DWORD>(OBJ_MEMDC));
    const ScreenSize size = screen.ScreenSizePixels();
    for (const auto& [nWidth, nHeight] : {std::pair{3, 2}, std::pair{2, 3}, std::pair{size.cx, size.cy}}) {
        SCOPED_TRACE(testing::Message() << nWidth << " x " << nHeight);
        const SurfaceHandle h = Surface(hDC, nWidth, nHeight, 0);
        ASSERT_NE(h, nullptr);
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(FromSurfaceHandle(h), sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBmih.biSize, 40u);
        EXPECT_EQ(ds.dsBmih.biWidth, nWidth);
        EXPECT_EQ(ds.dsBmih.biHeight, nHeight);
        EXPECT_EQ(ds.dsBmih.biPlanes, 1);
        EXPECT_EQ(ds.dsBmih.biBitCount, 32);
        EXPECT_EQ(ds.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(ds.dsBmih.biClrUsed, 0u);
        EXPECT_EQ(ds.dshSection, nullptr);

        const gfx::Surface s = screen.SurfacePixels(h);
        EXPECT_EQ(s.nWidth, nWidth);
        EXPECT_EQ(s.nHeight, nHeight);
        EXPECT_EQ(s.nStride, -std::ptrdiff_t{nWidth} * 4);
        EXPECT_EQ(s.Row(nHeight - 1), static_cast<gfx::Pixel*>(ds.dsBm.bmBits))
            << "bottom row first in memory";

        // Corners written through the view are where GDI sees them.
        const gfx::Pixel corners[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
        const POINT at[] = {{0, 0}, {nWidth - 1, 0}, {0, nHeight - 1}, {nWidth - 1, nHeight - 1}};
        for (int i = 0; i < 4; ++i) s.At(at[i].x, at[i].y) = corners[i];
        HDC hMem = CreateCompatibleDC(nullptr);
        HGDIOBJ hOld = SelectObject(hMem, FromSurfaceHandle(h));
        for (int i = 3; i >= 0; --i) EXPECT_EQ(GetPixel(hMem, at[i].x, at[i].y), ColorRefOf(corners[i])) << i;
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
    }
}

TEST_F(Win32ScreenTest, SizesNoSurfaceCanHaveGiveNone) {
    const struct {
        int nWidth, nHeight;
    } cases[] = {{0, 1}, {1, 0}, {-5, 5}, {5, -5}, {1 << 15, 1 << 15}, {std::numeric_limits<int>::max(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight);
        EXPECT_EQ(screen.CreateSurface(nullptr, c.nWidth, c.nHeight), nullptr);
    }
    EXPECT_TRUE(screen.SurfacePixels(nullptr).IsEmpty());
    // A bitmap of the device's own format has no pixels of ours to show.
    HDC hScreen = GetDC(nullptr);
    HBITMAP hDevice = CreateCompatibleBitmap(hScreen, 8, 8);
    ReleaseDC(nullptr, hScreen);
    EXPECT_TRUE(screen.SurfacePixels(ToSurfaceHandle(hDevice)).IsEmpty());
    DeleteObject(hDevice);
}

// Before any choice the screen is the primary monitor; on a desk of one monitor, the choice is that
// monitor, at the origin, wherever the pointer is.
TEST_F(Win32ScreenTest, ScreenSizeIsThePrimaryScreensAndOneMonitorIsTheChoice) {
    const ScreenSize size = screen.ScreenSizePixels();
    EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(size.cy, GetSystemMetrics(SM_CYSCREEN));
    if (GetSystemMetrics(SM_CMONITORS) != 1) GTEST_SKIP() << "a desk of several monitors";
    for (const POINT pt : {POINT{0, 0}, POINT{size.cx - 1, size.cy - 1}}) {
        ASSERT_TRUE(SetCursorPos(pt.x, pt.y));
        const MonitorArea area = screen.ChooseMonitor();
        EXPECT_EQ(area.origin.x, 0);
        EXPECT_EQ(area.origin.y, 0);
        EXPECT_EQ(area.size.cx, size.cx);
        EXPECT_EQ(area.size.cy, size.cy);
        const ScreenSize after = screen.ScreenSizePixels();
        EXPECT_EQ(after.cx, size.cx);
        EXPECT_EQ(after.cy, size.cy);
    }
}

// --- Capture ---

// The screen goes into the surface as the user sees it, top row at the top; in memory the bottom row
// of the screen comes first.
TEST_F(Win32ScreenTest, CaptureShowsWhatIsOnTheScreen) {
    CPaintedWindow window(RECT{100, 120, 300, 220}, CPaintedWindow::Look::Quadrants);
    ASSERT_NE(window.Get(), nullptr);
    const ScreenSize size = screen.ScreenSizePixels();
    const SurfaceHandle h = Surface(Context(window), size.cx, size.cy, kMarker);
    ASSERT_NE(h, nullptr);
    const gfx::Surface s = screen.SurfacePixels(h);
    ASSERT_TRUE(PumpUntil([&] { return screen.CaptureScreen(h) && ShowsWindow(s, window); }))
        << "the window never showed in a capture";

    DIBSECTION ds{};
    ASSERT_NE(GetObjectA(FromSurfaceHandle(h), sizeof ds, &ds), 0);
    const auto* pMemory = static_cast<const gfx::Pixel*>(ds.dsBm.bmBits);
    const auto MemoryAt = [&](int x, int y) { return pMemory[(size.cy - 1 - y) * size.cx + x] & kRgb; };
    EXPECT_EQ(MemoryAt(100, 120), kQuadrants[0][0]);
    EXPECT_EQ(MemoryAt(299, 219), kQuadrants[1][1]);
    EXPECT_EQ(MemoryAt(100, 219), kQuadrants[1][0]);
}

// A surface smaller than the screen takes the screen's top-left part; one larger keeps what it held
// beyond the screen.
TEST_F(Win32ScreenTest, CaptureFillsTheSurfaceAsFarAsTheScreenReaches) {
    CPaintedWindow window(RECT{100, 120, 300, 220}, CPaintedWindow::Look::Quadrants);
    ASSERT_NE(window.Get(), nullptr);
    const ScreenSize size = screen.ScreenSizePixels();
    const SurfaceHandle hSmall = Surface(nullptr, 250, 200, kMarker);
    const SurfaceHandle hLarge = Surface(nullptr, size.cx + 7, size.cy + 5, kMarker);
    ASSERT_NE(hSmall, nullptr);
    ASSERT_NE(hLarge, nullptr);
    const gfx::Surface small = screen.SurfacePixels(hSmall);
    const gfx::Surface large = screen.SurfacePixels(hLarge);
    ASSERT_TRUE(PumpUntil([&] {
        return screen.CaptureScreen(hSmall) && screen.CaptureScreen(hLarge) && ShowsWindow(small, window) &&
               ShowsWindow(large, window);
    }));
    for (int y = 0; y < large.nHeight; ++y) {
        for (int x = 0; x < large.nWidth; ++x) {
            const bool bOnScreen = x < size.cx && y < size.cy;
            if (!bOnScreen) {
                ASSERT_EQ(large.At(x, y), kMarker) << "at " << x << "," << y;
            } else if (x < small.nWidth && y < small.nHeight) {
                ASSERT_EQ(small.At(x, y) & kRgb, large.At(x, y) & kRgb) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(screen.CaptureScreen(nullptr));
}

// --- Presenting ---

// Only the part of the rectangle that lies on the surface and the window changes, to the surface's
// pixels at the same place; the memory context keeps its selection.
TEST_F(Win32ScreenTest, PresentChangesOnlyTheRectangle) {
    CPaintedWindow window(RECT{400, 300, 560, 420}, CPaintedWindow::Look::Grey);
    ASSERT_NE(window.Get(), nullptr);
    const DrawContextHandle hDC = Context(window);
    const SurfaceHandle h = Surface(hDC, window.Width(), window.Height(), 0);
    ASSERT_NE(h, nullptr);
    const gfx::Surface s = screen.SurfacePixels(h);
    for (int y = 0; y < s.nHeight; ++y)
        for (int x = 0; x < s.nWidth; ++x) s.At(x, y) = PatternPixel(x, y);
    const HGDIOBJ hSelected = GetCurrentObject(FromDrawContextHandle(hDC), OBJ_BITMAP);

    const struct {
        const char* pszName;
        EffectRect rc;
    } cases[] = {
        {"inside", {20, 30, 50, 40}},
        {"across the top-left corner", {-10, -20, 40, 50}},
        {"across the bottom-right corner", {140, 100, 50, 50}},
        {"the whole window", {0, 0, 160, 120}},
        {"off the surface", {170, 0, 10, 10}},
        {"empty", {10, 10, 0, 5}},
        {"far off", {std::numeric_limits<std::int32_t>::min(), 0, 100, 100}},
    };
    for (const DrawContextHandle hContext : {hDC, DrawContextHandle{nullptr}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.pszName << (hContext == nullptr ? ", no context" : ""));
            window.Repaint();
            ASSERT_EQ(window.ReadBack(), std::vector<gfx::Pixel>(160 * 120, kGrey));
            screen.PresentRect(window.Handle(), hContext, h, c.rc);
            const std::vector<gfx::Pixel> shown = window.ReadBack();
            for (int y = 0; y < 120; ++y) {
                for (int x = 0; x < 160; ++x) {
                    const bool bInside = x >= c.rc.left && y >= c.rc.top &&
                                         std::int64_t{x} < std::int64_t{c.rc.left} + c.rc.width &&
                                         std::int64_t{y} < std::int64_t{c.rc.top} + c.rc.height;
                    ASSERT_EQ(shown[static_cast<std::size_t>(y * 160 + x)],
                              bInside ? PatternPixel(x, y) : kGrey)
                        << "at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_EQ(GetCurrentObject(FromDrawContextHandle(hDC), OBJ_BITMAP), hSelected);
}

// --- Cursor ---

// On the primary monitor, the pointer is where the system says, on the monitor and on the desktop alike.
TEST_F(Win32ScreenTest, CursorIsTheSystems) {
    ASSERT_TRUE(SetCursorPos(123, 45));
    screen.ChooseMonitor();
    EXPECT_TRUE(PumpUntil([&] {
        const ScreenPoint pt = screen.CursorPos();
        const ScreenPoint desktop = screen.DesktopCursorPos();
        return pt.x == 123 && pt.y == 45 && desktop.x == 123 && desktop.y == 45;
    }));
    // The display counter goes down and up by one a call, and the calls pair up.
    const int n = screen.ShowCursor(false);
    EXPECT_EQ(screen.ShowCursor(false), n - 1);
    EXPECT_EQ(screen.ShowCursor(true), n);
    EXPECT_EQ(screen.ShowCursor(true), n + 1);
    EXPECT_EQ(::ShowCursor(FALSE), n);
}

}  // namespace
