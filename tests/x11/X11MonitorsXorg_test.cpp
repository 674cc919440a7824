// The X11 screen service on a desk of two monitors whose primary is neither at the origin nor level with
// the other: the monitor under the pointer is chosen, the capture holds exactly its pixels, positions are
// counted from its corner, and a monitor that went away makes the capture fail without reading anything.

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <string>

#include "platform/linux/x11/X11Monitors.h"
#include "platform/linux/x11/X11Screen.h"
#include "tests/x11/X11ScreenChecks.h"
#include "tests/x11/XorgDummyTest.h"

namespace {

using namespace x11test;

struct DeskMonitor {
    const char* pszOutput;
    QRect area;
    bool bPrimary;
};

// The primary is right of the other and 100 pixels lower.
const DeskMonitor kLeft{"DUMMY0", QRect(0, 0, 1024, 768), false};
const DeskMonitor kPrimary{"DUMMY1", QRect(1024, 100, 800, 600), true};

QRect RectOf(const MonitorArea& a) { return QRect(a.origin.x, a.origin.y, a.size.cx, a.size.cy); }

class X11MonitorsOnXorg : public XorgDummyTest {
protected:
    void SetUp() override {
        XorgDummyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const DeskMonitor& m : {kLeft, kPrimary})
            ASSERT_TRUE(Server().AddMonitor(m.pszOutput, m.area.width(), m.area.height(), m.area.x(),
                                            m.area.y(), m.bPrimary))
                << m.pszOutput;
        // Opened once the fixture has named the server.
        pDisplay = std::make_unique<CTestDisplay>();
        ASSERT_NE(display().get(), nullptr);
        ASSERT_TRUE(ScreenHasSurfaceLayout(display()));
        ASSERT_EQ(display().RootSize(), (kLeft.area | kPrimary.area).size());
    }

    void WarpPointer(const QPoint& p) {
        XWarpPointer(display().get(), 0, display().Root(), 0, 0, 0, 0, p.x(), p.y());
        XSync(display().get(), False);
    }

    // The covered monitor's rectangle of the root window, captured into surfaces of its size.
    void ExpectCaptureOf(CX11ScreenService& screen, const QRect& area, unsigned seed) {
        const SurfaceHandle hShown = screen.CreateSurface(nullptr, area.width(), area.height());
        const SurfaceHandle hKept = screen.CreateKeptSurface(nullptr, area.width(), area.height());
        ASSERT_NE(hShown, nullptr);
        ASSERT_NE(hKept, nullptr);
        const auto want = [&](int x, int y) { return PatternPixel(area.x() + x, area.y() + y, seed); };
        const QRect all(QPoint(0, 0), area.size());
        std::string mismatch = "no capture";
        const bool bSame = WaitUntil([&] {
            Fill(screen.SurfacePixels(hShown), kMarker);
            Fill(screen.SurfacePixels(hKept), kMarker);
            if (!screen.CaptureScreenAndCopy(hShown, hKept)) return false;
            mismatch = FirstMismatch(PixelsOf(screen.SurfacePixels(hShown)), all, want);
            if (mismatch.empty()) mismatch = FirstMismatch(PixelsOf(screen.SurfacePixels(hKept)), all, want);
            return mismatch.empty();
        });
        EXPECT_TRUE(bSame) << mismatch;
        screen.DeleteSurface(hShown);
        screen.DeleteSurface(hKept);
    }

    const CTestDisplay& display() const { return *pDisplay; }

    std::unique_ptr<CTestDisplay> pDisplay;
};

TEST_F(X11MonitorsOnXorg, TheServerListsTheDeskAsItIsPlaced) {
    const CX11Monitors monitors = CX11Monitors::Query(display().get());
    ASSERT_EQ(monitors.List().size(), 2u);
    for (const X11Monitor& m : monitors.List()) {
        const DeskMonitor& want = m.bPrimary ? kPrimary : kLeft;
        EXPECT_EQ(RectOf(m.area), want.area);
    }
}

// Per monitor and per way of capturing: the pointer there chooses it, and the capture holds its pixels,
// which differ from every other monitor's (the pattern follows the position on the root window).
TEST_F(X11MonitorsOnXorg, ThePointersMonitorIsCoveredAndCapturedExactly) {
    struct Case {
        const char* pszName;
        QPoint pointer;
        const DeskMonitor& covered;
    };
    const Case cases[] = {
        {"left, bottom-left corner", QPoint(0, 767), kLeft},
        {"left, last column", QPoint(1023, 5), kLeft},
        {"primary, top-left corner", QPoint(1024, 100), kPrimary},
        {"primary, bottom-right corner", QPoint(1823, 699), kPrimary},
    };
    CPatternWindow window(display(), display().RootSize());
    window.SetPattern(5);
    for (const X11CaptureMemory memory : {X11CaptureMemory::SharedWhereAvailable, X11CaptureMemory::Copy}) {
        CX11ScreenService screen(memory);
        ASSERT_TRUE(screen.IsConnected());
        // Before any choice, the primary.
        EXPECT_EQ(screen.ScreenSizePixels().cx, kPrimary.area.width());
        EXPECT_EQ(screen.ScreenSizePixels().cy, kPrimary.area.height());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pszName) + (memory == X11CaptureMemory::Copy ? ", copy" : ", shared"));
            WarpPointer(c.pointer);
            EXPECT_EQ(RectOf(screen.ChooseMonitor()), c.covered.area);
            EXPECT_EQ(QSize(screen.ScreenSizePixels().cx, screen.ScreenSizePixels().cy),
                      c.covered.area.size());
            const ScreenPoint cursor = screen.CursorPos();
            const ScreenPoint desktop = screen.DesktopCursorPos();
            EXPECT_EQ(QPoint(cursor.x, cursor.y), c.pointer - c.covered.area.topLeft());
            EXPECT_EQ(QPoint(desktop.x, desktop.y), c.pointer);
            ExpectCaptureOf(screen, c.covered.area, 5);
        }
        // The pointer moved to the other monitor after the choice: positions go on counting from the
        // covered monitor's corner, outside its size.
        WarpPointer(QPoint(10, 20));
        const ScreenPoint cursor = screen.CursorPos();
        EXPECT_EQ(QPoint(cursor.x, cursor.y), QPoint(10, 20) - kPrimary.area.topLeft());
    }
}

// The covered monitor is turned off (the screen shrinks to the one left): captures fail, write nothing
// and read nothing outside the root window; the next choice takes the monitor that is left.
TEST_F(X11MonitorsOnXorg, AMonitorThatWentAwayIsNotCaptured) {
    for (const X11CaptureMemory memory : {X11CaptureMemory::SharedWhereAvailable, X11CaptureMemory::Copy}) {
        SCOPED_TRACE(memory == X11CaptureMemory::Copy ? "copy" : "shared");
        ASSERT_TRUE(Server().AddMonitor(kPrimary.pszOutput, kPrimary.area.width(), kPrimary.area.height(),
                                        kPrimary.area.x(), kPrimary.area.y(), true));
        CX11ScreenService screen(memory);
        WarpPointer(kPrimary.area.center());
        ASSERT_EQ(RectOf(screen.ChooseMonitor()), kPrimary.area);
        const SurfaceHandle hShown =
            screen.CreateSurface(nullptr, kPrimary.area.width(), kPrimary.area.height());
        const SurfaceHandle hKept =
            screen.CreateKeptSurface(nullptr, kPrimary.area.width(), kPrimary.area.height());
        ASSERT_NE(hShown, nullptr);
        ASSERT_NE(hKept, nullptr);

        ASSERT_TRUE(Server().RemoveMonitor(kPrimary.pszOutput));
        ASSERT_EQ(display().RootSize(), kLeft.area.size());
        for (const SurfaceHandle h : {hShown, hKept}) Fill(screen.SurfacePixels(h), kMarker);
        EXPECT_FALSE(screen.CaptureScreen(hShown));
        EXPECT_FALSE(screen.CaptureScreenAndCopy(hShown, hKept));
        for (const SurfaceHandle h : {hShown, hKept}) {
            const gfx::Surface pixels = screen.SurfacePixels(h);
            EXPECT_EQ(FirstMismatch(PixelsOf(pixels), QRect(0, 0, pixels.nWidth, pixels.nHeight),
                                    [](int, int) { return kMarker; }),
                      "");
        }
        screen.DeleteSurface(hShown);
        screen.DeleteSurface(hKept);
        EXPECT_EQ(RectOf(screen.ChooseMonitor()), kLeft.area);
    }
}

}  // namespace
