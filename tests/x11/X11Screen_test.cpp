// The X11 screen service against a real server: captures compared pixel for pixel with what an Xlib
// window shows, presenting into a shown main widget, and the cursor. The shared-memory segments behind
// the surfaces have their own suite, X11SharedSegments_test.cpp, and the pixel conversion its own,
// X11PixelConversion_test.cpp.

#include "platform/linux/x11/X11Screen.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/MainWidget.h"
#include "tests/x11/X11ScreenChecks.h"
#include "tests/x11/X11ServerFixture.h"
#include "tests/x11/X11TestPixels.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace x11test;

// The screen's pixels in rc, read with XGetImage, as 0x00RRGGBB for a 24-bit TrueColor screen.
std::vector<gfx::Pixel> ScreenPixels(const CTestDisplay& display, const QRect& rc) {
    std::vector<gfx::Pixel> pixels;
    XImage* pImage =
        XGetImage(display.get(), display.Root(), rc.x(), rc.y(), static_cast<unsigned>(rc.width()),
                  static_cast<unsigned>(rc.height()), AllPlanes, ZPixmap);
    // A failed read gives an empty vector, and ScreenOf then answers every lookup with all bits
    // set, so a waiting check keeps retrying instead of indexing past the end.
    if (pImage == nullptr) return pixels;
    // Both sides are cast before multiplying, so the pixel count is computed in size_t rather than
    // int.
    pixels.reserve(static_cast<std::size_t>(rc.width()) * static_cast<std::size_t>(rc.height()));
    // Rows first, so pixel (x, y) lands at index y * width + x, the layout ScreenOf indexes by.
    for (int y = 0; y < rc.height(); ++y)
        for (int x = 0; x < rc.width(); ++x)
            pixels.push_back(static_cast<gfx::Pixel>(XGetPixel(pImage, x, y)) & kColourBits);
    // XDestroyImage also frees the pixel buffer Xlib allocated for the image.
    XDestroyImage(pImage);
    return pixels;
}

// Screen pixels of the whole screen, looked up in screen coordinates.
std::function<gfx::Pixel(int, int)> ScreenOf(const CTestDisplay& display, const QSize& size) {
    // One read of the whole screen per call: the snapshot sits behind a shared_ptr, so copies of
    // the returned std::function share it instead of copying the vector. Callers that wait call
    // ScreenOf again each round to see fresh pixels.
    auto pPixels =
        std::make_shared<std::vector<gfx::Pixel>>(ScreenPixels(display, QRect(QPoint(0, 0), size)));
    const int nWidth = size.width();
    return [pPixels, nWidth](int x, int y) {
        // For example, with a width of 1024, pixel (3, 2) is at 2 * 1024 + 3 = 2051.
        const auto i =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) + static_cast<std::size_t>(x);
        // A negative coordinate wraps to a huge size_t and fails this test too, as does any index
        // after a failed read; all of them give all bits set.
        return i < pPixels->size() ? (*pPixels)[i] : ~gfx::Pixel{0};
    };
}

// --- Capture ---

struct CaptureCase {
    const char* pszName;
    X11CaptureMemory memory;
    int nExtraWidth;  // the surface's size beyond the screen's (negative: smaller)
    int nExtraHeight;
    // Whether IsSharedSurface must report the surface as backed by shared memory.
    bool bShared;
};

// GoogleTest calls this to print a parameter in failure messages, so a failing case shows its name
// rather than raw bytes.
void PrintTo(const CaptureCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class X11CaptureTest : public X11QtTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(X11CaptureTest, SurfaceHoldsWhatTheScreenShows) {
    const CaptureCase& c = GetParam();
    CX11ScreenService screen(c.memory);
    ASSERT_TRUE(screen.IsConnected());
    const ScreenSize size = screen.ScreenSizePixels();
    const QSize screenSize(size.cx, size.cy);
    // One monitor at the origin here, so the service's size is the whole root window.
    ASSERT_EQ(screenSize, display.RootSize());

    const SurfaceHandle h = screen.CreateSurface(nullptr, size.cx + c.nExtraWidth, size.cy + c.nExtraHeight);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CX11ScreenService::IsSharedSurface(h), c.bShared);
    const gfx::Surface pixels = screen.SurfacePixels(h);
    ASSERT_EQ(pixels.nWidth, size.cx + c.nExtraWidth);
    ASSERT_EQ(pixels.nHeight, size.cy + c.nExtraHeight);
    // The part of the surface the screen can fill. In the Smaller cases it is the whole surface;
    // in the Larger cases the last 24 columns and 16 rows stay outside it and must keep the
    // marker.
    const QRect onScreen(0, 0, std::min(pixels.nWidth, size.cx), std::min(pixels.nHeight, size.cy));

    // The pattern covers the whole screen, so every captured pixel has a known expected value.
    CPatternWindow window(display, screenSize);
    // A second picture proves that each capture reads the screen anew.
    for (const unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        window.SetPattern(seed);
        // The marker makes a capture that writes nothing fail the comparison instead of passing on
        // pixels left from the previous seed.
        Fill(pixels, kMarker);
        std::string mismatch = "no capture";
        // WaitUntil retries because the server repaints asynchronously; Show raises and repaints
        // the window each round in case something came over it.
        const bool bSame = WaitUntil([&] {
            window.Show();
            // A failed capture leaves mismatch unchanged, so the message stays "no capture" unless
            // an earlier round got as far as comparing pixels.
            if (!screen.CaptureScreen(h)) return false;
            mismatch = FirstMismatch(PixelsOf(pixels), onScreen, Pattern(seed));
            return mismatch.empty();
        });
        EXPECT_TRUE(bSame) << mismatch;
    }
    // What lies beyond the screen is left alone.
    for (int y = 0; y < pixels.nHeight; ++y) {
        for (int x = 0; x < pixels.nWidth; ++x) {
            if (onScreen.contains(x, y)) continue;
            // Compared unmasked, because the marker was written by the test itself; ASSERT stops
            // at the first bad pixel rather than reporting thousands.
            ASSERT_EQ(pixels.At(x, y), kMarker) << "(" << x << ", " << y << ")";
        }
    }
    screen.DeleteSurface(h);
}

// Odd shrink amounts give widths and heights unlike the screen's; the six cases cover each size
// with each memory mode.
const CaptureCase kCaptureCases[] = {
    {"SharedScreenSize", X11CaptureMemory::SharedWhereAvailable, 0, 0, true},
    {"SharedSmaller", X11CaptureMemory::SharedWhereAvailable, -101, -57, true},
    {"SharedLarger", X11CaptureMemory::SharedWhereAvailable, 24, 16, true},
    {"CopyScreenSize", X11CaptureMemory::Copy, 0, 0, false},
    {"CopySmaller", X11CaptureMemory::Copy, -101, -57, false},
    {"CopyLarger", X11CaptureMemory::Copy, 24, 16, false},
};

// The names come from pszName, so they must be unique and usable as test-name identifiers.
INSTANTIATE_TEST_SUITE_P(Sizes, X11CaptureTest, ::testing::ValuesIn(kCaptureCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) {
                             return info.param.pszName;
                         });

TEST_F(X11Test, SharesMemoryOnlyWhenAskedAndAvailable) {
    CX11ScreenService shared(X11CaptureMemory::SharedWhereAvailable);
    CX11ScreenService copying(X11CaptureMemory::Copy);
    // Xvfb has MIT-SHM: the shared path is the one the program takes there.
    EXPECT_TRUE(shared.SharesMemory());
    EXPECT_FALSE(copying.SharesMemory());
}

TEST_F(X11Test, WithoutAServerCapturesFailAndSurfacesStillWork) {
    // A display name nothing answers on: the service must come up unconnected, as asserted next,
    // and still build surfaces.
    CX11ScreenService screen(X11CaptureMemory::SharedWhereAvailable, ":65000");
    ASSERT_FALSE(screen.IsConnected());
    EXPECT_FALSE(screen.SharesMemory());
    // Without a server the surface is made in ordinary memory, hence not shared.
    const SurfaceHandle h = screen.CreateSurface(nullptr, 40, 30);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(CX11ScreenService::IsSharedSurface(h));
    const gfx::Surface pixels = screen.SurfacePixels(h);
    Fill(pixels, kMarker);
    EXPECT_FALSE(screen.CaptureScreen(h));
    // The failed capture must not touch the surface: both the first and the last pixel keep the
    // marker.
    EXPECT_EQ(pixels.At(0, 0), kMarker);
    EXPECT_EQ(pixels.At(39, 29), kMarker);
    screen.DeleteSurface(h);
}

TEST_F(X11Test, NullAndEmptyHandlesAreRefused) {
    CX11ScreenService screen;
    EXPECT_FALSE(screen.CaptureScreen(nullptr));
    EXPECT_TRUE(screen.SurfacePixels(nullptr).IsEmpty());
    EXPECT_FALSE(CX11ScreenService::IsSharedSurface(nullptr));
    for (const auto& [w, h] :
         {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 10}, std::pair{1 << 20, 1 << 20}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        EXPECT_EQ(screen.CreateSurface(nullptr, w, h), nullptr);
    }
    // Deleting null handles is expected to do nothing; reaching the end of the test is the check.
    screen.DeleteSurface(nullptr);
    screen.DeleteMemoryContext(nullptr);
}

TEST_F(X11Test, MemoryContextsAreDistinctTokens) {
    CX11ScreenService screen;
    // An arbitrary handle value: the test only needs two contexts asked for the same window.
    const auto hWnd = reinterpret_cast<WindowHandle>(std::uintptr_t{0x10});
    const DrawContextHandle a = screen.CreateMemoryContext(hWnd);
    const DrawContextHandle b = screen.CreateMemoryContext(hWnd);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    // Two requests for the same window must give two different tokens, so deleting one cannot
    // affect the other.
    EXPECT_NE(a, b);
    screen.DeleteMemoryContext(a);
    screen.DeleteMemoryContext(b);
}

// The overlay's capture: the screen into the shown surface and the same pixels into the kept one, band by
// band from a shared surface, by a plain copy otherwise.
TEST_F(X11QtTest, CaptureAndCopyFillsBothSurfacesWithTheScreen) {
    for (const X11CaptureMemory memory : {X11CaptureMemory::SharedWhereAvailable, X11CaptureMemory::Copy}) {
        SCOPED_TRACE(memory == X11CaptureMemory::Copy ? "copy" : "shared");
        CX11ScreenService screen(memory);
        const ScreenSize size = screen.ScreenSizePixels();
        const QSize screenSize(size.cx, size.cy);
        const SurfaceHandle hShown = screen.CreateSurface(nullptr, size.cx, size.cy);
        const SurfaceHandle hKept = screen.CreateKeptSurface(nullptr, size.cx, size.cy);
        ASSERT_NE(hShown, nullptr);
        ASSERT_NE(hKept, nullptr);
        // Only the shown surface can be shared, and only when asked for; the kept one is never
        // shared.
        EXPECT_EQ(CX11ScreenService::IsSharedSurface(hShown), memory != X11CaptureMemory::Copy);
        EXPECT_FALSE(CX11ScreenService::IsSharedSurface(hKept));

        CPatternWindow window(display, screenSize);
        window.SetPattern(3);
        const QRect all(QPoint(0, 0), screenSize);
        std::string mismatch = "no capture";
        const bool bSame = WaitUntil([&] {
            window.Show();
            // Both surfaces are reset every round, so a pass cannot rest on pixels from an earlier
            // capture.
            Fill(screen.SurfacePixels(hShown), kMarker);
            Fill(screen.SurfacePixels(hKept), kMarker);
            if (!screen.CaptureScreenAndCopy(hShown, hKept)) return false;
            mismatch = FirstMismatch(PixelsOf(screen.SurfacePixels(hShown)), all, Pattern(3));
            if (mismatch.empty())
                mismatch = FirstMismatch(PixelsOf(screen.SurfacePixels(hKept)), all, Pattern(3));
            return mismatch.empty();
        });
        EXPECT_TRUE(bSame) << mismatch;
        screen.DeleteSurface(hShown);
        screen.DeleteSurface(hKept);
    }
}

// One monitor at the origin, as the virtual framebuffer server has it: it is the covered monitor before
// any choice and after every one, wherever the pointer is.
TEST_F(X11QtTest, ScreenSizeIsTheRootWindowsInDevicePixels) {
    CX11ScreenService screen;
    const ScreenSize size = screen.ScreenSizePixels();
    EXPECT_EQ(QSize(size.cx, size.cy), display.RootSize());
    // With a single monitor, the choice is the whole root window wherever the pointer is.
    const MonitorArea area = screen.ChooseMonitor();
    EXPECT_EQ(QRect(area.origin.x, area.origin.y, area.size.cx, area.size.cy),
              QRect(QPoint(0, 0), display.RootSize()));
    const ScreenSize chosen = screen.ScreenSizePixels();
    EXPECT_EQ(QSize(chosen.cx, chosen.cy), display.RootSize());
}

// --- Presenting ---

class CPlainProcedure : public IWindowProcedure {
public:
    // Every message gets a default result; the widgets only need some procedure to be built.
    WndResult MainWndProc(WindowHandle, MsgId, WParam, LParam) override { return WndResult{}; }
};

// The window paints either straight from the shared surface (the first surface it shows is one, as in
// the program) or through Qt's buffer (it was shown before anything was presented).
class X11PresentTest : public X11QtTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11QtTest::SetUp();
        if (HasFatalFailure()) return;
        const ScreenSize size = screen.ScreenSizePixels();
        screenSize = QSize(size.cx, size.cy);
        // The surface exists before the widget, so presenting before show is possible.
        hSurface = screen.CreateSurface(nullptr, size.cx, size.cy);
        ASSERT_NE(hSurface, nullptr);
        pixels = screen.SurfacePixels(hSurface);
        pWidget = std::make_unique<CMainWidget>(procedure);
        pWidget->setGeometry(QRect(QPoint(0, 0), screenSize));
        hDC = screen.CreateMemoryContext(pWidget->Handle());
        // When the parameter is true, a 1x1 rectangle is presented before show, so the first
        // surface the window sees is the shared one and it paints straight from it.
        if (GetParam()) screen.PresentRect(pWidget->Handle(), hDC, hSurface, EffectRect{0, 0, 1, 1});
        pWidget->show();
        // Pixels are checked only after the window is exposed; before that nothing of it is on
        // screen.
        ASSERT_TRUE(WaitUntil(
            [&] { return pWidget->windowHandle() != nullptr && pWidget->windowHandle()->isExposed(); }));
        // Confirms the chosen painting path, so each instance really tests the path its name says.
        ASSERT_EQ(pWidget->PaintsOnScreen(), GetParam());
    }
    void TearDown() override {
        // The widget goes first: it paints from the surface's image.
        pWidget.reset();
        // SetUp may have stopped early, leaving either handle null.
        if (hDC != nullptr) screen.DeleteMemoryContext(hDC);
        if (hSurface != nullptr) screen.DeleteSurface(hSurface);
    }

    // Waits until the screen shows the pattern of seed inside each rectangle of changed and the pattern
    // of base everywhere else.
    void ExpectScreen(unsigned base, unsigned seed, const std::vector<QRect>& changed) {
        // A pixel inside any changed rectangle wants seed; every other pixel wants base.
        const auto want = [&](int x, int y) {
            for (const QRect& rc : changed)
                if (rc.contains(x, y)) return PatternPixel(x, y, seed);
            return PatternPixel(x, y, base);
        };
        std::string mismatch;
        const bool bShown = WaitUntil([&] {
            // Raised each round so no other window hides the region being compared.
            pWidget->raise();
            mismatch = FirstMismatch(ScreenOf(display, screenSize), QRect(QPoint(0, 0), screenSize), want);
            return mismatch.empty();
        });
        EXPECT_TRUE(bShown) << mismatch;
    }

    // Shows the whole surface in the pattern of seed.
    void PresentAll(unsigned seed) {
        FillPattern(pixels, seed);
        screen.PresentRect(pWidget->Handle(), hDC, hSurface,
                           EffectRect{0, 0, screenSize.width(), screenSize.height()});
        // The whole screen must show seed before a test goes on, giving a known base for later
        // partial presents.
        ExpectScreen(seed, seed, {});
    }

    CX11ScreenService screen;
    CPlainProcedure procedure;
    QSize screenSize;
    SurfaceHandle hSurface = nullptr;
    gfx::Surface pixels;
    std::unique_ptr<CMainWidget> pWidget;
    DrawContextHandle hDC = nullptr;
};

TEST_P(X11PresentTest, OnlyThePresentedRectangleChanges) {
    PresentAll(1);
    // The whole surface now holds pattern 2, but only rectangles that are presented may reach the
    // screen.
    FillPattern(pixels, 2);
    screen.PresentRect(pWidget->Handle(), hDC, hSurface, EffectRect{100, 80, 300, 200});
    ExpectScreen(1, 2, {QRect(100, 80, 300, 200)});
}

TEST_P(X11PresentTest, RectanglesAreClippedToTheSurface) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // EffectRect holds x, y, width and height: {-50, -40, 150, 120} ends at 100, 80, so the
    // clipped part is 0, 0, 100, 80.
    const int w = screenSize.width(), h = screenSize.height();
    struct ClipCase {
        EffectRect rect;
        QRect shown;  // empty: nothing of it is on the surface
    };
    // The second case's x + kMax does not fit in 32 bits, yet it must clip to the last 60 columns
    // and 30 rows. In the third, kMin + kMax is -1, so the rectangle ends left of the surface. The
    // rest start at the right edge or have a zero or negative width.
    const ClipCase cases[] = {
        {{-50, -40, 150, 120}, QRect(0, 0, 100, 80)},
        {{w - 60, h - 30, kMax, kMax}, QRect(w - 60, h - 30, 60, 30)},
        {{kMin, 200, kMax, 10}, QRect()},
        {{w, 0, 50, 50}, QRect()},
        {{10, 10, 0, 40}, QRect()},
        {{10, 10, -40, 40}, QRect()},
    };
    PresentAll(1);
    FillPattern(pixels, 2);
    std::vector<QRect> shown;
    for (const ClipCase& c : cases) {
        screen.PresentRect(pWidget->Handle(), hDC, hSurface, c.rect);
        // Rectangles with nothing on the surface add no expected change.
        if (!c.shown.isEmpty()) shown.push_back(c.shown);
    }
    ExpectScreen(1, 2, shown);
}

TEST_P(X11PresentTest, ForeignHandlesPresentNothing) {
    PresentAll(1);
    FillPattern(pixels, 2);
    const EffectRect all{0, 0, screenSize.width(), screenSize.height()};
    QWidget notMain;
    // A null window, a widget that is not a main widget, and a null surface are each expected to
    // present nothing.
    screen.PresentRect(nullptr, hDC, hSurface, all);
    screen.PresentRect(reinterpret_cast<WindowHandle>(&notMain), hDC, hSurface, all);
    screen.PresentRect(pWidget->Handle(), hDC, nullptr, all);
    // A rectangle presented after them shows alone: they changed nothing before it.
    screen.PresentRect(pWidget->Handle(), hDC, hSurface, EffectRect{5, 5, 20, 20});
    ExpectScreen(1, 2, {QRect(5, 5, 20, 20)});
}

INSTANTIATE_TEST_SUITE_P(Painting, X11PresentTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "StraightFromTheSurface" : "ThroughQtsBuffer";
                         });

// --- The cursor ---

TEST_F(X11QtTest, CursorCounterBlanksMainWidgetsWhenItFallsBelowZero) {
    CX11ScreenService screen;
    CPlainProcedure procedure;
    CMainWidget first(procedure), second(procedure);
    QWidget other;
    other.setCursor(Qt::PointingHandCursor);
    const auto isBlank = [](const QWidget& w) { return w.cursor().shape() == Qt::BlankCursor; };

    struct Step {
        bool bShow;
        int nCount;
        bool bBlank;
    };
    // The counter starts at 0, and each call returns its new value. Main widgets are blank exactly
    // while it is below zero: for example, hiding twice gives -2, and a single show leaves -1,
    // still blank.
    const Step steps[] = {
        {false, -1, true}, {false, -2, true}, {true, -1, true},  {true, 0, false},
        {true, 1, false},  {false, 0, false}, {false, -1, true}, {true, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nCount);
        EXPECT_EQ(screen.ShowCursor(s.bShow), s.nCount);
        EXPECT_EQ(isBlank(first), s.bBlank);
        EXPECT_EQ(isBlank(second), s.bBlank);
        // Widgets that are not main widgets keep their own cursor throughout.
        EXPECT_EQ(other.cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST_F(X11QtTest, CursorPositionFollowsThePointer) {
    CX11ScreenService screen;
    const QSize size = display.RootSize();
    // The two corners plus two inner points, so both ends of the range are covered.
    const QPoint points[] = {{0, 0}, {size.width() - 1, size.height() - 1}, {123, 45}, {size.width() / 2, 7}};
    for (const QPoint& p : points) {
        SCOPED_TRACE(testing::Message() << p.x() << ", " << p.y());
        XWarpPointer(display.get(), 0, display.Root(), 0, 0, 0, 0, p.x(), p.y());
        XSync(display.get(), False);
        // Chosen anew at each point, yet the single monitor always covers the whole root window.
        const MonitorArea area = screen.ChooseMonitor();
        EXPECT_EQ(QRect(area.origin.x, area.origin.y, area.size.cx, area.size.cy), QRect(QPoint(0, 0), size));
        // Both ask the server: the pointer is where it was warped to at once.
        const ScreenPoint got = screen.CursorPos();
        const ScreenPoint desktop = screen.DesktopCursorPos();
        EXPECT_EQ(QPoint(got.x, got.y), p);
        EXPECT_EQ(QPoint(desktop.x, desktop.y), p);
    }
}

}  // namespace
