// The Wayland screen service in a headless sway: captures compared pixel for pixel with the pattern
// window, the output under the pointer chosen, outputs the user sees turned or mirrored, a compositor
// that goes away, and surfaces of other sizes than the output. The pixel copy of frames the
// compositor lays out otherwise (another byte order, rows bottom first) has cases of its own: sway
// gives neither.

#include "platform/linux/wayland/WaylandScreen.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandScreencopy.h"
#include "platform/linux/wayland/WaylandShmSurface.h"
#include "platform/linux/wayland/portal/DesktopCapture.h"
#include "tests/WaitFor.h"
#include "tests/wayland/PatternClient.h"
#include "tests/wayland/SwaySuite.h"

namespace {

using waylandtest::OutputPlacement;
using waylandtest::PatternClient;
using waylandtest::PpmImage;

constexpr gfx::Pixel kColourBits = 0x00FFFFFF;
// What a surface holds before a capture, so that what the capture did not touch shows.
constexpr gfx::Pixel kUntouched = 0x00A5C3E1;

using PixelSource = std::function<gfx::Pixel(int x, int y)>;

// The first pixel of the nWidth x nHeight corner of a surface whose colour differs from want's; empty
// when none does.
std::string FirstMismatch(const gfx::Surface& surface, int nWidth, int nHeight, const PixelSource& want) {
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            const gfx::Pixel got = surface.At(x, y) & kColourBits;
            if (got != want(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got) +
                       ", not " + std::to_string(want(x, y));
        }
    }
    return {};
}

// Whether every pixel of the surface outside its nWidth x nHeight corner is still kUntouched.
bool UntouchedOutside(const gfx::Surface& surface, int nWidth, int nHeight) {
    for (int y = 0; y < surface.nHeight; ++y) {
        for (int x = 0; x < surface.nWidth; ++x) {
            if ((x >= nWidth || y >= nHeight) && surface.At(x, y) != kUntouched) return false;
        }
    }
    return true;
}

void Fill(const gfx::Surface& surface, gfx::Pixel colour) {
    for (int y = 0; y < surface.nHeight; ++y) std::fill_n(surface.Row(y), surface.nWidth, colour);
}

PixelSource PatternOf(const PatternClient& window) {
    return [&window](int x, int y) { return window.Want(x, y); };
}

// The service as the Wayland backend makes it, on a connection of its own to the suite's compositor; with
// a capture of the desktop's pixels where the portal route gives one.
struct ScreenUnderTest {
    explicit ScreenUnderTest(const std::string& waylandDisplay, IDesktopCapture* pCapture = nullptr)
        : display(waylandDisplay.c_str()), overlay(display), screen(display, overlay, pCapture) {}

    CWaylandDisplay display;
    CWaylandOverlaySurface overlay;
    CWaylandScreenService screen;
};

// A surface of the service, freed by it.
class SurfaceOf {
public:
    SurfaceOf(IScreenService& screen, SurfaceHandle h) : m_screen(screen), m_h(h) {}
    ~SurfaceOf() { m_screen.DeleteSurface(m_h); }
    SurfaceOf(const SurfaceOf&) = delete;
    SurfaceOf& operator=(const SurfaceOf&) = delete;

    SurfaceHandle Handle() const { return m_h; }
    gfx::Surface Pixels() const { return m_screen.SurfacePixels(m_h); }
    const LinuxSurface* Linux() const { return FromSurfaceHandle(m_h); }

private:
    IScreenService& m_screen;
    SurfaceHandle m_h;
};

// An area as text, for comparisons whose failures say what differs.
std::string Described(const MonitorArea& a) {
    return std::to_string(a.size.cx) + "x" + std::to_string(a.size.cy) + " at (" +
           std::to_string(a.origin.x) + ", " + std::to_string(a.origin.y) + ")";
}

// ---- One output -------------------------------------------------------------------------------------

class WaylandScreenOneOutputTest : public waylandtest::SwaySuite {
protected:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    static void SetUpTestSuite() { StartSway({OutputPlacement{kWidth, kHeight, 0, 0}}); }
    static void TearDownTestSuite() { StopSway(); }
};

TEST_F(WaylandScreenOneOutputTest, CaptureIntoTheCanvasGivesExactlyWhatTheOutputShowsWithoutTheCursor) {
    PatternClient window(Sway(), "vokrm-capture");
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    ScreenUnderTest s(Sway().WaylandDisplay());
    ASSERT_TRUE(s.display.IsConnected());
    // The pointer stands in the middle of the pattern, where a cursor would show.
    ASSERT_TRUE(Sway().PointerTo(kWidth / 2, kHeight / 2));
    EXPECT_EQ(Described(s.screen.ChooseMonitor()), Described(MonitorArea{{0, 0}, {kWidth, kHeight}}));

    SurfaceOf canvas(s.screen, s.screen.CreateSurface(nullptr, kWidth, kHeight));
    ASSERT_NE(canvas.Linux(), nullptr);
    // The canvas is memory the compositor captures into and shows.
    EXPECT_NE(canvas.Linux()->pWlBuffer, nullptr);
    ASSERT_TRUE(s.screen.CaptureScreen(canvas.Handle()));
    EXPECT_EQ(FirstMismatch(canvas.Pixels(), kWidth, kHeight, PatternOf(window)), "");

    // A second capture into the same canvas shows what the output shows now, not what it showed then.
    ASSERT_TRUE(window.SwitchLook());
    ASSERT_TRUE(s.screen.CaptureScreen(canvas.Handle()));
    EXPECT_EQ(FirstMismatch(canvas.Pixels(), kWidth, kHeight, PatternOf(window)), "");
}

// Stands for the portals: fills what it is asked for with one colour, and notes the monitor.
class OneColourCapture : public IDesktopCapture {
public:
    bool Capture(const MonitorArea& area, const gfx::Surface& dst) override {
        asked.push_back(area);
        Fill(dst, kColour);
        return true;
    }
    bool PointerOnDesktop(ScreenPoint&) override { return false; }

    static constexpr gfx::Pixel kColour = 0x00123456;
    std::vector<MonitorArea> asked;
};

// Where the compositor keeps its capture to itself but offers layer surfaces (KDE Plasma), the overlay is
// a layer surface and the pixels come from the portals.
TEST_F(WaylandScreenOneOutputTest, AGivenCaptureTakesThePlaceOfTheCompositorsForTheCoveredOutput) {
    PatternClient window(Sway(), "vokrm-capture");
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    OneColourCapture capture;
    ScreenUnderTest s(Sway().WaylandDisplay(), &capture);
    ASSERT_TRUE(s.display.IsConnected());
    EXPECT_TRUE(s.display.OffersLayerOverlay());
    ASSERT_TRUE(Sway().PointerTo(kWidth / 2, kHeight / 2));
    s.screen.ChooseMonitor();
    SurfaceOf canvas(s.screen, s.screen.CreateSurface(nullptr, kWidth, kHeight));
    ASSERT_TRUE(s.screen.CaptureScreen(canvas.Handle()));
    ASSERT_EQ(capture.asked.size(), 1u);
    EXPECT_EQ(Described(capture.asked[0]), Described(MonitorArea{{0, 0}, {kWidth, kHeight}}));
    EXPECT_EQ(FirstMismatch(canvas.Pixels(), kWidth, kHeight, [](int, int) { return OneColourCapture::kColour; }),
              "");
}

TEST_F(WaylandScreenOneOutputTest, SurfacesOfOtherSizesGetWhatFitsAndNothingOutside) {
    PatternClient window(Sway(), "vokrm-sizes");
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    ScreenUnderTest s(Sway().WaylandDisplay());
    s.screen.ChooseMonitor();
    struct Case {
        const char* pszName;
        bool bKept;
        int nWidth;
        int nHeight;
    };
    const Case cases[] = {
        {"shared, wider and taller", false, kWidth + 37, kHeight + 23},
        {"shared, narrower and shorter", false, kWidth / 2 + 1, kHeight / 3},
        {"shared, wider but shorter", false, kWidth + 8, kHeight - 100},
        {"kept, the output's size", true, kWidth, kHeight},
        {"kept, larger", true, kWidth + 5, kHeight + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SurfaceOf surface(s.screen, c.bKept ? s.screen.CreateKeptSurface(nullptr, c.nWidth, c.nHeight)
                                            : s.screen.CreateSurface(nullptr, c.nWidth, c.nHeight));
        ASSERT_NE(surface.Linux(), nullptr);
        Fill(surface.Pixels(), kUntouched);
        ASSERT_TRUE(s.screen.CaptureScreen(surface.Handle()));
        const int nWidth = std::min(c.nWidth, kWidth);
        const int nHeight = std::min(c.nHeight, kHeight);
        EXPECT_EQ(FirstMismatch(surface.Pixels(), nWidth, nHeight, PatternOf(window)), "");
        EXPECT_TRUE(UntouchedOutside(surface.Pixels(), nWidth, nHeight));
    }
}

TEST_F(WaylandScreenOneOutputTest, TheNextCanvasOfTheSameSizeReusesTheMemoryOfTheLastOne) {
    PatternClient window(Sway(), "vokrm-spare");
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    ScreenUnderTest s(Sway().WaylandDisplay());
    s.screen.ChooseMonitor();
    const std::uint8_t* pFirstBits = nullptr;
    {
        SurfaceOf canvas(s.screen, s.screen.CreateSurface(nullptr, kWidth, kHeight));
        ASSERT_NE(canvas.Linux(), nullptr);
        pFirstBits = canvas.Linux()->pBits;
    }
    SurfaceOf again(s.screen, s.screen.CreateSurface(nullptr, kWidth, kHeight));
    ASSERT_NE(again.Linux(), nullptr);
    EXPECT_EQ(again.Linux()->pBits, pFirstBits);
    ASSERT_NE(again.Linux()->pWlBuffer, nullptr);
    // The reused memory still takes captures.
    ASSERT_TRUE(s.screen.CaptureScreen(again.Handle()));
    EXPECT_EQ(FirstMismatch(again.Pixels(), kWidth, kHeight, PatternOf(window)), "");
    // Another size gets memory of its own.
    SurfaceOf other(s.screen, s.screen.CreateSurface(nullptr, kWidth / 2, kHeight / 2));
    ASSERT_NE(other.Linux(), nullptr);
    EXPECT_NE(other.Linux()->pBits, pFirstBits);
}

// The compositor captures an output as it draws it, before turning it for the user: the surface gets
// the picture as the user sees it, the output's size turned too.
TEST_F(WaylandScreenOneOutputTest, ATurnedOrMirroredOutputIsCapturedAsTheUserSeesIt) {
    PatternClient window(Sway(), "vokrm-turned");
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    struct RestoreTransform {
        ~RestoreTransform() { Sway().Msg({"output", "HEADLESS-1", "transform", "normal"}); }
    } restore;
    for (const char* pszTransform :
         {"90", "180", "270", "flipped", "flipped-90", "flipped-180", "flipped-270"}) {
        SCOPED_TRACE(pszTransform);
        ASSERT_TRUE(Sway().Msg({"output", "HEADLESS-1", "transform", pszTransform}));
        const bool bQuarterTurn =
            std::string(pszTransform).ends_with("90") || std::string(pszTransform).ends_with("270");
        const int nWidth = bQuarterTurn ? kHeight : kWidth;
        const int nHeight = bQuarterTurn ? kWidth : kHeight;
        // The window takes the turned output's size at its own pace: grim shows when it has.
        ASSERT_TRUE(WaitFor([&] {
            const std::optional<PpmImage> shot = Sway().Screenshot("HEADLESS-1");
            return shot && shot->nWidth == nWidth && shot->nHeight == nHeight &&
                   shot->At(nWidth - 1, nHeight - 1) == window.Want(nWidth - 1, nHeight - 1);
        }));
        ScreenUnderTest s(Sway().WaylandDisplay());
        EXPECT_EQ(Described(s.screen.ChooseMonitor()), Described(MonitorArea{{0, 0}, {nWidth, nHeight}}));
        SurfaceOf canvas(s.screen, s.screen.CreateSurface(nullptr, nWidth, nHeight));
        ASSERT_NE(canvas.Linux(), nullptr);
        ASSERT_TRUE(s.screen.CaptureScreen(canvas.Handle()));
        EXPECT_EQ(FirstMismatch(canvas.Pixels(), nWidth, nHeight, PatternOf(window)), "");
    }
}

// ---- Two outputs ------------------------------------------------------------------------------------

struct OutputCase {
    const char* pszName;
    MonitorArea area;
};
const OutputCase kLeft{"HEADLESS-1", {{0, 0}, {1280, 720}}};
const OutputCase kRight{"HEADLESS-2", {{1280, 0}, {800, 600}}};

class WaylandScreenTwoOutputsTest : public waylandtest::SwaySuite {
protected:
    static void SetUpTestSuite() {
        StartSway(
            {OutputPlacement{kLeft.area.size.cx, kLeft.area.size.cy, kLeft.area.origin.x, kLeft.area.origin.y},
             OutputPlacement{kRight.area.size.cx, kRight.area.size.cy, kRight.area.origin.x,
                        kRight.area.origin.y}});
    }
    static void TearDownTestSuite() { StopSway(); }
};

TEST_F(WaylandScreenTwoOutputsTest, TheOutputUnderThePointerIsCoveredAndCapturedWithItsOwnPixels) {
    // A pattern on each output, in a look of its own: a capture of the wrong output differs in size and
    // in every pixel.
    PatternClient left(Sway(), "vokrm-left", kLeft.pszName);
    ASSERT_TRUE(left.WaitReady()) << left.Transcript();
    PatternClient right(Sway(), "vokrm-right", kRight.pszName);
    ASSERT_TRUE(right.WaitReady()) << right.Transcript();
    ASSERT_TRUE(right.SwitchLook());
    ScreenUnderTest s(Sway().WaylandDisplay());
    struct Case {
        const OutputCase& output;
        const PatternClient& window;
    };
    for (const Case& c : {Case{kRight, right}, Case{kLeft, left}, Case{kRight, right}}) {
        SCOPED_TRACE(c.output.pszName);
        const MonitorArea& a = c.output.area;
        const ScreenPoint pt{a.origin.x + a.size.cx / 3, a.origin.y + a.size.cy / 4};
        ASSERT_TRUE(Sway().PointerTo(pt.x, pt.y));
        EXPECT_EQ(Described(s.screen.ChooseMonitor()), Described(a));
        EXPECT_EQ(s.screen.ScreenSizePixels().cx, a.size.cx);
        EXPECT_EQ(s.screen.ScreenSizePixels().cy, a.size.cy);
        const ScreenPoint onOutput = s.screen.CursorPos();
        EXPECT_EQ(onOutput.x, pt.x - a.origin.x);
        EXPECT_EQ(onOutput.y, pt.y - a.origin.y);
        const ScreenPoint onDesktop = s.screen.DesktopCursorPos();
        EXPECT_EQ(onDesktop.x, pt.x);
        EXPECT_EQ(onDesktop.y, pt.y);

        SurfaceOf canvas(s.screen, s.screen.CreateSurface(nullptr, a.size.cx, a.size.cy));
        ASSERT_NE(canvas.Linux(), nullptr);
        ASSERT_TRUE(s.screen.CaptureScreen(canvas.Handle()));
        EXPECT_EQ(FirstMismatch(canvas.Pixels(), a.size.cx, a.size.cy, PatternOf(c.window)), "");
    }
}

// sway 1.7 cannot take a headless output away, so the end of the compositor stands for it: the
// capture is refused at once, and nothing is written.
class WaylandScreenCompositorEndsTest : public waylandtest::SwaySuite {
protected:
    static void SetUpTestSuite() { StartSway({OutputPlacement{640, 480, 0, 0}}); }
    static void TearDownTestSuite() { StopSway(); }
};

TEST_F(WaylandScreenCompositorEndsTest, ACaptureAfterTheCompositorEndedFailsAtOnceAndWritesNothing) {
    ScreenUnderTest s(Sway().WaylandDisplay());
    ASSERT_TRUE(Sway().PointerTo(100, 100));
    s.screen.ChooseMonitor();
    SurfaceOf canvas(s.screen, s.screen.CreateSurface(nullptr, 640, 480));
    ASSERT_NE(canvas.Linux(), nullptr);
    ASSERT_TRUE(s.screen.CaptureScreen(canvas.Handle()));
    Sway().Stop();

    Fill(canvas.Pixels(), kUntouched);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.screen.CaptureScreen(canvas.Handle()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(UntouchedOutside(canvas.Pixels(), 0, 0));
}

// ---- The pixel copy ---------------------------------------------------------------------------------

// A frame of 3 x 2 pixels in the compositor's memory, red, green, blue and a fourth byte; a pixel's red
// is 0x10 * (its column + 1) and its green 0x10 * (its row + 1) where the user sees it.
struct SmallFrame {
    std::array<std::uint8_t, 3 * 2 * 4> bytes{};

    SmallFrame(std::uint32_t nFormat, bool bYInvert) {
        const bool bRedFirst = nFormat == WL_SHM_FORMAT_XBGR8888 || nFormat == WL_SHM_FORMAT_ABGR8888;
        for (int y = 0; y < 2; ++y) {
            const int nRow = bYInvert ? 1 - y : y;
            for (int x = 0; x < 3; ++x) {
                std::uint8_t* p = &bytes[static_cast<std::size_t>(nRow * 12 + x * 4)];
                const std::uint8_t r = static_cast<std::uint8_t>(0x10 * (x + 1));
                const std::uint8_t g = static_cast<std::uint8_t>(0x10 * (y + 1));
                p[0] = bRedFirst ? r : 0x05;
                p[1] = g;
                p[2] = bRedFirst ? 0x05 : r;
                p[3] = 0xFF;
            }
        }
    }
};

gfx::Pixel SeenPixel(int x, int y) {
    return static_cast<gfx::Pixel>(0x10 * (x + 1)) << 16 | static_cast<gfx::Pixel>(0x10 * (y + 1)) << 8 |
           0x05;
}

TEST(CapturedFrameCopy, EveryByteOrderAndRowOrderBecomesTheProgramsPixelsAndOnlyWhatFitsIsWritten) {
    struct Case {
        const char* pszName;
        std::uint32_t nFormat;
        bool bYInvert;
        int nDestWidth;
        int nDestHeight;
    };
    const Case cases[] = {
        {"XRGB, larger surface", WL_SHM_FORMAT_XRGB8888, false, 5, 4},
        {"ARGB, rows bottom first", WL_SHM_FORMAT_ARGB8888, true, 3, 2},
        {"XBGR, narrower surface", WL_SHM_FORMAT_XBGR8888, false, 2, 3},
        {"ABGR, rows bottom first, shorter surface", WL_SHM_FORMAT_ABGR8888, true, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const SmallFrame source(c.nFormat, c.bYInvert);
        std::vector<gfx::Pixel> dest(static_cast<std::size_t>(c.nDestWidth * c.nDestHeight), kUntouched);
        const gfx::Surface surface =
            gfx::Surface::TopDown(dest.data(), c.nDestWidth, c.nDestHeight, c.nDestWidth * 4);
        ASSERT_TRUE(CopyCapturedFrame(CapturedFrame{source.bytes.data(), 3, 2, 12, c.nFormat, c.bYInvert, 0},
                                      surface));
        const int nWidth = std::min(3, c.nDestWidth);
        const int nHeight = std::min(2, c.nDestHeight);
        EXPECT_EQ(FirstMismatch(surface, nWidth, nHeight, SeenPixel), "");
        EXPECT_TRUE(UntouchedOutside(surface, nWidth, nHeight));
    }
}

TEST(CapturedFrameCopy, AFrameItCannotReadOrTurnIsRefusedAndNothingIsWritten) {
    const SmallFrame source(WL_SHM_FORMAT_XRGB8888, false);
    struct Case {
        const char* pszName;
        std::uint32_t nFormat;
        int nTransform;
    };
    const Case cases[] = {
        {"16-bit pixels", WL_SHM_FORMAT_RGB565, 0},
        {"10-bit channels", WL_SHM_FORMAT_XRGB2101010, 0},
        {"a transform that is none of the eight", WL_SHM_FORMAT_XRGB8888, 8},
        {"a negative transform", WL_SHM_FORMAT_XRGB8888, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<gfx::Pixel> dest(6, kUntouched);
        const gfx::Surface surface = gfx::Surface::TopDown(dest.data(), 3, 2, 12);
        EXPECT_FALSE(CopyCapturedFrame(
            CapturedFrame{source.bytes.data(), 3, 2, 12, c.nFormat, false, c.nTransform}, surface));
        EXPECT_TRUE(UntouchedOutside(surface, 0, 0));
    }
}

TEST(CapturedFrameCopy, RowsFlipInPlaceWhateverTheirCountAndTheSurfacesStride) {
    // A stride wider than the row, so that a flip that moved whole strides would show in the gap.
    constexpr int kWidth = 3;
    constexpr int kStridePixels = 5;
    for (const int nHeight : {1, 2, 3, 6}) {
        SCOPED_TRACE(nHeight);
        std::vector<gfx::Pixel> memory(static_cast<std::size_t>(kStridePixels * nHeight), kUntouched);
        const gfx::Surface surface = gfx::Surface::TopDown(memory.data(), kWidth, nHeight, kStridePixels * 4);
        const auto Original = [](int x, int y) { return static_cast<gfx::Pixel>(y << 8 | x); };
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < kWidth; ++x) surface.At(x, y) = Original(x, y);
        FlipRows(surface);
        EXPECT_EQ(FirstMismatch(surface, kWidth, nHeight,
                                [&](int x, int y) { return Original(x, nHeight - 1 - y); }),
                  "");
        for (int y = 0; y < nHeight; ++y)
            for (int x = kWidth; x < kStridePixels; ++x) EXPECT_EQ(surface.Row(y)[x], kUntouched);
    }
}

// ---- Places on the desktop --------------------------------------------------------------------------

TEST(WaylandOutputPlaces, AnOutputsPointIsPlacedOnTheDesktopInLogicalUnits) {
    struct Case {
        const char* pszName;
        WaylandOutput output;
        ScreenPoint ptDevice;
        ScreenPoint want;
    };
    const auto Output = [](int x, int y, int nLogicalWidth, int nLogicalHeight, int nModeWidth,
                           int nModeHeight, int nScale, int nTransform) {
        WaylandOutput o;
        o.x = x;
        o.y = y;
        o.nLogicalWidth = nLogicalWidth;
        o.nLogicalHeight = nLogicalHeight;
        o.nModeWidth = nModeWidth;
        o.nModeHeight = nModeHeight;
        o.nScale = nScale;
        o.nTransform = nTransform;
        return o;
    };
    const Case cases[] = {
        {"unscaled, right of another", Output(1280, 0, 800, 600, 800, 600, 1, 0), {10, 20}, {1290, 20}},
        {"scale 2", Output(0, 100, 960, 540, 1920, 1080, 2, 0), {1919, 1079}, {959, 639}},
        // The compositor tells a scale of 2 for 1.5: only the logical size says what a pixel is worth.
        {"fractional scale 1.5",
         Output(1920, 0, 1280, 720, 1920, 1080, 2, 0),
         {1800, 900},
         {1920 + 1200, 600}},
        // Turned by a quarter: the device size runs the other way round, as the logical size does.
        {"scale 2, turned", Output(0, 0, 540, 960, 1920, 1080, 2, 1), {1000, 1800}, {500, 900}},
        {"no logical size told, scale 2", Output(0, 0, 0, 0, 1920, 1080, 2, 0), {1001, 3}, {500, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const ScreenPoint got = WaylandDesktopPoint(c.output, c.ptDevice);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }
}

}  // namespace
