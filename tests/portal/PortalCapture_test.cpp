// The portal route's capture as the overlay reaches it, through the portal screen service, fed by video
// streams the test produces on a PipeWire session of its own as a screen cast's streams: the covered
// monitor is the latest picture of the stream placed at its corner, the cast's cursor chooses the monitor,
// letting the remote go pauses the cast and holding it again resumes it, and with no picture of the
// monitor and no screenshot route there is nothing to capture.
//
// Qt runs on its offscreen platform with a desk of two screens side by side. Qt takes its screens only as
// its application starts, and a process has one application: this file makes it before any suite runs,
// for the whole program (the other suites want only its event loop, which it serves as well).

#include "platform/linux/wayland/portal/PortalCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/PortalScreen.h"
#include "tests/portal/PipeWireSession.h"
#include "tests/portal/QtEventLoop.h"
#include "tests/portal/TestVideoStream.h"
#include "tests/wayland/PrivateSessionBus.h"

namespace {

using portaltest::PipeWireSession;
using portaltest::TestFrame;
using portaltest::TestPatternPixel;
using portaltest::TestVideoFormat;
using portaltest::TestVideoStream;
using portaltest::WaitServing;
using portaltest::WaitServingNudging;
using waylandtest::PrivateSessionBus;

struct DeskScreen {
    const char* pszName;
    int x, y, nWidth, nHeight;
};

// The primary first: Qt takes the first screen for it. Past 255 pixels on both axes, so that the
// pattern's high bits count; the second smaller and lower, so that a mix-up of the two, or of x and y,
// shows.
constexpr DeskScreen kLeft{"Left", 0, 0, 300, 260};
constexpr DeskScreen kRight{"Right", 300, 40, 200, 150};

std::string DeskConfig() {
    std::string screens;
    for (const DeskScreen& s : {kLeft, kRight})
        screens += std::string(screens.empty() ? "" : ",\n") + "  {\"name\": \"" + s.pszName +
                   "\", \"x\": " + std::to_string(s.x) + ", \"y\": " + std::to_string(s.y) +
                   ", \"width\": " + std::to_string(s.nWidth) + ", \"height\": " + std::to_string(s.nHeight) +
                   ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}";
    return "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false,\n"
           "\"screens\": [\n" +
           screens + "\n]}\n";
}

// The process's application, on the offscreen platform with the desk above; Qt reads the layout's file
// as the application starts.
class OffscreenDesk : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) return;
        const std::filesystem::path config =
            std::filesystem::temp_directory_path() / ("vokrm-desk-" + std::to_string(getpid()) + ".json");
        std::ofstream(config) << DeskConfig();
        static std::string platform = "offscreen:configfile=" + config.string();
        static int argc = 3;
        static char name[] = "vokrm_portal_tests";
        static char option[] = "-platform";
        static char* argv[] = {name, option, platform.data(), nullptr};
        static QGuiApplication app(argc, argv);
        std::error_code ec;
        std::filesystem::remove(config, ec);
    }
};

[[maybe_unused]] ::testing::Environment* const g_pDesk =
    ::testing::AddGlobalTestEnvironment(new OffscreenDesk);

std::string Describe(const MonitorArea& area) {
    return std::to_string(area.origin.x) + "," + std::to_string(area.origin.y) + " " +
           std::to_string(area.size.cx) + "x" + std::to_string(area.size.cy);
}

std::string Describe(const DeskScreen& s) { return Describe(MonitorArea{{s.x, s.y}, {s.nWidth, s.nHeight}}); }

std::string Describe(ScreenPoint pt) { return std::to_string(pt.x) + "," + std::to_string(pt.y); }

ScreenCastStream PlacedAt(std::uint32_t nNodeId, const DeskScreen& s) {
    return ScreenCastStream{nNodeId, true, s.x, s.y, s.nWidth, s.nHeight};
}

TestFrame Frame(std::uint32_t nNumber, TestFrame::Kind kind = TestFrame::Kind::Picture) {
    TestFrame frame;
    frame.nNumber = nNumber;
    frame.kind = kind;
    return frame;
}

// Where the picture differs from frame nFrame's pattern, the fourth byte aside; empty where it shows
// that frame whole.
std::string UnlikeFrame(const gfx::Surface& picture, std::uint32_t nFrame) {
    constexpr gfx::Pixel kColours = 0x00FFFFFF;
    for (int y = 0; y < picture.nHeight; ++y)
        for (int x = 0; x < picture.nWidth; ++x)
            if ((picture.At(x, y) & kColours) != TestPatternPixel(x, y, nFrame))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is not frame " +
                       std::to_string(nFrame) + "'s";
    return {};
}

class PortalCaptureTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        s_pBus = std::make_unique<PrivateSessionBus>(PrivateSessionBus::Activation::kNone);
        if (!s_pBus->IsUp()) return;
        s_pPipeWire = std::make_unique<PipeWireSession>(s_pBus->Address());
        if (s_pPipeWire->IsUp()) s_pPipeWire->SetClientEnvironment();
    }
    static void TearDownTestSuite() {
        s_pPipeWire.reset();
        s_pBus.reset();
    }

protected:
    void SetUp() override {
        if (s_pBus->IsUnavailable()) GTEST_SKIP() << s_pBus->Error();
        ASSERT_TRUE(s_pBus->IsUp()) << s_pBus->Error();
        if (s_pPipeWire->IsUnavailable()) GTEST_SKIP() << s_pPipeWire->Error();
        ASSERT_TRUE(s_pPipeWire->IsUp()) << s_pPipeWire->Error();
        std::string desk;
        for (const MonitorArea& area : QtMonitorAreas()) desk += Describe(area) + "; ";
        ASSERT_EQ(desk, Describe(kLeft) + "; " + Describe(kRight) + "; ")
            << "Qt's screens are not this suite's desk";
        // The bus has no portal: a cast comes only as the test hands it over, and no screenshot is asked for.
        m_pPortalBus = std::make_unique<CPortalBus>(s_pBus->Address());
        ASSERT_TRUE(m_pPortalBus->IsConnected()) << m_pPortalBus->Error();
        m_pCapture = std::make_unique<CPortalCapture>(*m_pPortalBus, "", false, false);
        m_pScreen = std::make_unique<CPortalScreenService>(*m_pCapture);
    }

    // A producer of a picture the size of the screen.
    TestVideoStream& Produce(const DeskScreen& screen) {
        m_producers.push_back(std::make_unique<TestVideoStream>(
            TestVideoFormat{SPA_VIDEO_FORMAT_BGRx, screen.nWidth, screen.nHeight, false}));
        std::string why;
        EXPECT_TRUE(m_producers.back()->Start(why)) << why;
        return *m_producers.back();
    }

    // A remote is held, and the portal hands over these streams of the default daemon; every producer
    // then runs.
    void Cast(std::vector<ScreenCastStream> streams) {
        m_pCapture->SetRemoteHeld(true);
        m_pCapture->UseCast(-1, std::move(streams));
        std::string why;
        for (const auto& pProducer : m_producers) ASSERT_TRUE(pProducer->WaitStreaming(why)) << why;
        // What a producer sends before the cast's side runs is lost.
        ASSERT_TRUE(WaitServing([&] { return m_pCapture->CastIsStreaming(); })) << "the cast does not run";
    }

    static void Send(TestVideoStream& producer, const TestFrame& frame) {
        std::string why;
        ASSERT_TRUE(producer.Send(frame, why)) << why;
    }

    // Captures the covered monitor as Begin does, into a fresh surface of its size: false when there is
    // no picture of it.
    bool Capture(std::string& unlike, std::uint32_t nFrame) {
        const ScreenSize size = m_pScreen->ScreenSizePixels();
        const DrawContextHandle hDC = m_pScreen->CreateMemoryContext(nullptr);
        const SurfaceHandle hSurface = m_pScreen->CreateSurface(hDC, size.cx, size.cy);
        const bool bCaptured = m_pScreen->CaptureScreen(hSurface);
        unlike = bCaptured ? UnlikeFrame(m_pScreen->SurfacePixels(hSurface), nFrame) : "nothing captured";
        m_pScreen->DeleteSurface(hSurface);
        m_pScreen->DeleteMemoryContext(hDC);
        return bCaptured;
    }

    // Empty once the covered monitor captures as frame nFrame, or what it shows instead at the deadline.
    std::string WaitCapturing(std::uint32_t nFrame) {
        std::string unlike;
        WaitServingNudging(
            [&] {
                Capture(unlike, nFrame);
                return unlike.empty();
            },
            [&] {
                for (const auto& pProducer : m_producers) pProducer->Nudge();
            });
        return unlike;
    }

    static inline std::unique_ptr<PrivateSessionBus> s_pBus;
    static inline std::unique_ptr<PipeWireSession> s_pPipeWire;
    // Declared first: the producers go after the capture that consumes them.
    std::vector<std::unique_ptr<TestVideoStream>> m_producers;
    std::unique_ptr<CPortalBus> m_pPortalBus;
    std::unique_ptr<CPortalCapture> m_pCapture;
    std::unique_ptr<CPortalScreenService> m_pScreen;
};

TEST_F(PortalCaptureTest, TheCoveredMonitorIsItsStreamsLatestPictureAndANewerOneReplacesIt) {
    TestVideoStream& left = Produce(kLeft);
    ASSERT_NO_FATAL_FAILURE(Cast({PlacedAt(left.NodeId(), kLeft)}));
    // No cursor data yet: the middle of the primary.
    EXPECT_EQ(Describe(m_pScreen->ChooseMonitor()), Describe(kLeft));
    for (std::uint32_t nFrame : {1u, 2u}) {
        ASSERT_NO_FATAL_FAILURE(Send(left, Frame(nFrame)));
        EXPECT_EQ(WaitCapturing(nFrame), "");
    }
}

struct PointerCase {
    const char* pszWhere;
    bool bOnRight;          // the stream whose cursor data has the pointer
    ScreenPoint inPicture;  // where in that stream's picture
    DeskScreen monitor;     // the monitor ChooseMonitor then covers
    ScreenPoint onDesktop;
};

TEST_F(PortalCaptureTest, TheCastsCursorChoosesTheMonitorAndEachMonitorShowsItsOwnStream) {
    TestVideoStream& left = Produce(kLeft);
    TestVideoStream& right = Produce(kRight);
    // The portal's order is not the desk's: the places tell which stream shows which monitor.
    ASSERT_NO_FATAL_FAILURE(Cast({PlacedAt(right.NodeId(), kRight), PlacedAt(left.NodeId(), kLeft)}));
    ASSERT_NO_FATAL_FAILURE(Send(left, Frame(1)));
    ASSERT_NO_FATAL_FAILURE(Send(right, Frame(2)));
    ASSERT_TRUE(WaitServing([&] { return m_pCapture->CastHasPictures(); }));

    const PointerCase cases[] = {
        {"on the left", false, {40, 250}, kLeft, {40, 250}},
        {"on the right", true, {12, 140}, kRight, {312, 180}},
        {"at the left's last column", false, {299, 0}, kLeft, {299, 0}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.pszWhere);
        // Buffers that only move the cursor: off the one stream's picture, onto the other's.
        TestFrame off = Frame(0, TestFrame::Kind::EmptyChunk);
        TestFrame on = Frame(0, TestFrame::Kind::EmptyChunk);
        on.cursor = c.inPicture;
        ASSERT_NO_FATAL_FAILURE(Send(c.bOnRight ? left : right, off));
        ASSERT_NO_FATAL_FAILURE(Send(c.bOnRight ? right : left, on));
        ASSERT_TRUE(WaitServing([&] {
            return Describe(m_pScreen->DesktopCursorPos()) == Describe(c.onDesktop);
        })) << "the pointer stays at "
            << Describe(m_pScreen->DesktopCursorPos());
        EXPECT_EQ(Describe(m_pScreen->ChooseMonitor()), Describe(c.monitor));
        EXPECT_EQ(Describe(m_pScreen->CursorPos()), Describe(c.inPicture));
        std::string unlike;
        EXPECT_TRUE(Capture(unlike, c.bOnRight ? 2 : 1));
        EXPECT_EQ(unlike, "");
    }
}

TEST_F(PortalCaptureTest, LettingTheRemoteGoPausesTheCastAndHoldingItAgainResumesIt) {
    TestVideoStream& left = Produce(kLeft);
    ASSERT_NO_FATAL_FAILURE(Cast({PlacedAt(left.NodeId(), kLeft)}));
    ASSERT_NO_FATAL_FAILURE(Send(left, Frame(1)));
    ASSERT_EQ(WaitCapturing(1), "");

    m_pCapture->SetRemoteHeld(false);
    std::string why;
    // The producer stands for the compositor: it stops drawing pictures for the cast.
    ASSERT_TRUE(left.WaitState(PW_STREAM_STATE_PAUSED, why)) << why;
    ASSERT_NO_FATAL_FAILURE(Send(left, Frame(2)));
    // The picture held since is the desktop as it was then: a freeze does not take it (and with no
    // screenshot route here, takes nothing).
    std::string unlike;
    EXPECT_FALSE(Capture(unlike, 1));

    m_pCapture->SetRemoteHeld(true);
    ASSERT_TRUE(left.WaitState(PW_STREAM_STATE_STREAMING, why)) << why;
    ASSERT_TRUE(WaitServing([&] { return m_pCapture->CastIsStreaming(); }));
    ASSERT_NO_FATAL_FAILURE(Send(left, Frame(3)));
    EXPECT_EQ(WaitCapturing(3), "");
}

enum class CastState {
    None,             // no cast was handed over
    NoPictureYet,     // the stream runs, but its producer has sent nothing
    PlacedElsewhere,  // the only stream is placed where no monitor begins
};

struct NothingCase {
    const char* pszName;
    CastState cast;
};

void PrintTo(const NothingCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class PortalCaptureNothingTest : public PortalCaptureTest,
                                 public ::testing::WithParamInterface<NothingCase> {};

TEST_P(PortalCaptureNothingTest, WithoutAPictureOfTheMonitorOrAScreenshotCaptureScreenIsFalse) {
    if (GetParam().cast != CastState::None) {
        TestVideoStream& left = Produce(kLeft);
        const DeskScreen nowhere{"Nowhere", 7, 7, kLeft.nWidth, kLeft.nHeight};
        const bool bElsewhere = GetParam().cast == CastState::PlacedElsewhere;
        ASSERT_NO_FATAL_FAILURE(Cast({PlacedAt(left.NodeId(), bElsewhere ? nowhere : kLeft)}));
        if (bElsewhere) {
            ASSERT_NO_FATAL_FAILURE(Send(left, Frame(1)));
            ASSERT_TRUE(WaitServing([&] { return m_pCapture->CastHasPictures(); }));
        }
    }
    // Nothing tells where the pointer is: the primary is covered.
    ASSERT_EQ(Describe(m_pScreen->ChooseMonitor()), Describe(kLeft));
    std::string unlike;
    EXPECT_FALSE(Capture(unlike, 1));
}

INSTANTIATE_TEST_SUITE_P(Casts, PortalCaptureNothingTest,
                         ::testing::Values(NothingCase{"NoCast", CastState::None},
                                           NothingCase{"NoPictureYet", CastState::NoPictureYet},
                                           NothingCase{"PlacedElsewhere", CastState::PlacedElsewhere}),
                         [](const auto& info) { return std::string(info.param.pszName); });

struct StreamCase {
    const char* pszWhat;
    std::vector<ScreenCastStream> streams;
    std::vector<MonitorArea> monitors;
    MonitorArea area;
    int nWant;
};

TEST(StreamOfMonitorTest, TheStreamAtTheMonitorsCornerElseTheOnlyStreamOfADeskOfOne) {
    const MonitorArea left{{kLeft.x, kLeft.y}, {kLeft.nWidth, kLeft.nHeight}};
    const MonitorArea right{{kRight.x, kRight.y}, {kRight.nWidth, kRight.nHeight}};
    const ScreenCastStream unplaced{7, false, 0, 0, 0, 0};
    const StreamCase cases[] = {
        {"placed, in another order than the desk's",
         {PlacedAt(8, kRight), PlacedAt(9, kLeft)},
         {left, right},
         left,
         1},
        {"placed, the other monitor", {PlacedAt(8, kRight), PlacedAt(9, kLeft)}, {left, right}, right, 0},
        {"none at this monitor's corner", {PlacedAt(8, kRight)}, {left, right}, left, -1},
        {"placed elsewhere on a desk of one", {PlacedAt(8, kRight)}, {left}, left, -1},
        {"unplaced, a desk of one", {unplaced}, {left}, left, 0},
        {"unplaced, a desk of two", {unplaced}, {left, right}, left, -1},
        {"two unplaced, a desk of one", {unplaced, unplaced}, {left}, left, -1},
        {"no stream", {}, {left}, left, -1},
    };
    for (const StreamCase& c : cases)
        EXPECT_EQ(StreamOfMonitor(c.streams, c.monitors, c.area), c.nWant) << c.pszWhat;
}

}  // namespace
