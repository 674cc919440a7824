// The screen-cast pictures as the program keeps them, fed by video streams the test produces on a
// PipeWire session of its own: the newest picture arrives whole in each pixel format, metadata-only
// buffers move the cursor but keep the picture, crop regions, destinations of any size, copies taken while
// pictures flow, casts that cannot reach the program, the producer or the connection going away, pausing,
// and the size changing under a held buffer.

#include "platform/linux/wayland/portal/PipeWireFrames.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/WaitFor.h"
#include "tests/portal/PipeWireSession.h"
#include "tests/portal/QtEventLoop.h"
#include "tests/portal/TestVideoStream.h"

namespace {

using portaltest::EnsureEventLoop;
using portaltest::PipeWireSession;
using portaltest::TestCrop;
using portaltest::TestFrame;
using portaltest::TestPatternPixel;
using portaltest::TestVideoFormat;
using portaltest::TestVideoStream;
using portaltest::WaitServing;
using portaltest::WaitServingNudging;

constexpr gfx::Pixel kColourMask = 0x00FFFFFF;  // the fourth byte is unused
constexpr gfx::Pixel kUntouched = 0x00123456;

TestFrame Frame(std::uint32_t nNumber, TestFrame::Kind kind = TestFrame::Kind::Picture) {
    TestFrame frame;
    frame.nNumber = nNumber;
    frame.kind = kind;
    return frame;
}

TestFrame WithCursor(TestFrame frame, ScreenPoint pt) {
    frame.cursor = pt;
    return frame;
}

// A picture the test reads back: its own pixels, filled with kUntouched to begin with.
struct Picture {
    Picture(int nWidth, int nHeight)
        : pixels(static_cast<std::size_t>(nWidth) * nHeight, kUntouched),
          surface(gfx::Surface::TopDown(pixels.data(), nWidth, nHeight, nWidth * 4)) {}
    std::vector<gfx::Pixel> pixels;
    gfx::Surface surface;
};

// Where surface differs from frame nFrame's pattern taken from (left, top) of the frame, over a width by
// height area at the surface's origin; empty when it does not.
std::string PatternMismatch(const gfx::Surface& surface, int nWidth, int nHeight, std::uint32_t nFrame,
                            int left = 0, int top = 0) {
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const gfx::Pixel want = TestPatternPixel(left + x, top + y, nFrame);
            const gfx::Pixel got = surface.At(x, y) & kColourMask;
            if (got == want) continue;
            std::ostringstream out;
            out << "at " << x << "," << y << ": 0x" << std::hex << got << ", frame " << std::dec << nFrame
                << "'s pattern has 0x" << std::hex << want;
            return out.str();
        }
    return {};
}

class PipeWireFramesTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        EnsureEventLoop();
        s_pSession = std::make_unique<PipeWireSession>();
        if (s_pSession->IsUp()) s_pSession->SetClientEnvironment();
    }
    static void TearDownTestSuite() { s_pSession.reset(); }

protected:
    void SetUp() override {
        if (s_pSession->IsUnavailable()) GTEST_SKIP() << s_pSession->Error();
        ASSERT_TRUE(s_pSession->IsUp()) << s_pSession->Error();
        m_frames.SetOnStreamLost([this](std::size_t i, std::string why) {
            m_lost.push_back(i);
            m_lostWhy = std::move(why);
        });
    }

    // A producer of this format, and the frames' keeper consuming it as its stream 0.
    void Connect(const TestVideoFormat& format) {
        m_pProducer = std::make_unique<TestVideoStream>(format);
        std::string why;
        ASSERT_TRUE(m_pProducer->Start(why)) << why;
        ASSERT_TRUE(m_frames.Start(-1, {{m_pProducer->NodeId()}}, why)) << why;
        ASSERT_TRUE(m_pProducer->WaitStreaming(why)) << why;
        // The producer may run a moment before the keeper's side does; what it sends before then is lost.
        ASSERT_TRUE(WaitServing([&] { return m_frames.StreamInfo(0).bStreaming; })) << "the stream does not run";
    }

    void Send(const TestFrame& frame) {
        std::string why;
        ASSERT_TRUE(m_pProducer->Send(frame, why)) << why;
    }

    // Sends a picture and waits until the keeper has counted it.
    void SendPicture(const TestFrame& frame) {
        const std::uint64_t nBefore = m_frames.StreamInfo(0).nFrames;
        ASSERT_NO_FATAL_FAILURE(Send(frame));
        ASSERT_TRUE(WaitServingNudging(
            [&] {
                const CPipeWireFrames::Info info = m_frames.StreamInfo(0);
                return info.nFrames > nBefore || info.bFailed;
            },
            [&] { m_pProducer->Nudge(); }))
            << "frame "
            << frame.nNumber << " did not arrive";
        ASSERT_FALSE(m_frames.StreamInfo(0).bFailed) << m_frames.StreamInfo(0).why;
    }

    static inline std::unique_ptr<PipeWireSession> s_pSession;
    CPipeWireFrames m_frames;
    std::unique_ptr<TestVideoStream> m_pProducer;
    std::vector<std::size_t> m_lost;
    std::string m_lostWhy;
};

constexpr int kWidth = 300;  // past 255 on both axes, so that the pattern's high bits count
constexpr int kHeight = 260;

struct FormatCase {
    const char* pName;
    std::uint32_t nSpaFormat;
    bool bMemFd;
};

class PipeWireFramesFormatTest : public PipeWireFramesTest,
                                 public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PipeWireFramesFormatTest, TheNewestPictureArrivesWholeAndANewerOneReplacesIt) {
    ASSERT_NO_FATAL_FAILURE(Connect({GetParam().nSpaFormat, kWidth, kHeight, GetParam().bMemFd}));
    EXPECT_FALSE(m_frames.StreamInfo(0).bHasFrame);
    Picture picture(kWidth, kHeight);
    EXPECT_FALSE(m_frames.CopyLatest(0, picture.surface));
    EXPECT_FALSE(m_frames.CopyLatest(1, picture.surface));  // there is no second stream

    for (std::uint32_t nFrame : {1u, 2u}) {
        ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(nFrame)));
        const CPipeWireFrames::Info info = m_frames.StreamInfo(0);
        EXPECT_TRUE(info.bHasFrame);
        EXPECT_EQ(info.nWidth, kWidth);
        EXPECT_EQ(info.nHeight, kHeight);
        EXPECT_EQ(info.nFrames, nFrame);
        ASSERT_TRUE(m_frames.CopyLatest(0, picture.surface));
        EXPECT_EQ(PatternMismatch(picture.surface, kWidth, kHeight, nFrame), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PipeWireFramesFormatTest,
                         ::testing::Values(FormatCase{"BGRx", SPA_VIDEO_FORMAT_BGRx, false},
                                           FormatCase{"BGRA", SPA_VIDEO_FORMAT_BGRA, false},
                                           FormatCase{"RGBx", SPA_VIDEO_FORMAT_RGBx, false},
                                           FormatCase{"RGBA", SPA_VIDEO_FORMAT_RGBA, false},
                                           FormatCase{"BGRxInAMappedFile", SPA_VIDEO_FORMAT_BGRx, true}),
                         [](const auto& info) { return std::string(info.param.pName); });

// Whether CursorOf says the cursor is at pt.
bool CursorAt(const CPipeWireFrames& frames, ScreenPoint pt) {
    ScreenPoint said;
    return frames.CursorOf(0, said) && said.x == pt.x && said.y == pt.y;
}

// A producer sends such a buffer when only the cursor moved: its picture is not one.
class PipeWireFramesMetadataOnlyTest : public PipeWireFramesTest,
                                       public ::testing::WithParamInterface<TestFrame::Kind> {};

TEST_P(PipeWireFramesMetadataOnlyTest, KeepsThePictureWhileTheCursorMoves) {
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false}));
    ASSERT_NO_FATAL_FAILURE(SendPicture(WithCursor(Frame(1), {5, 6})));
    EXPECT_TRUE(CursorAt(m_frames, {5, 6}));

    ASSERT_NO_FATAL_FAILURE(Send(WithCursor(Frame(2, GetParam()), {280, 250})));
    ASSERT_TRUE(WaitServing([&] { return CursorAt(m_frames, {280, 250}); }));
    // The cursor leaving the picture comes the same way.
    ASSERT_NO_FATAL_FAILURE(Send(Frame(3, GetParam())));
    ScreenPoint pt;
    ASSERT_TRUE(WaitServing([&] { return !m_frames.CursorOf(0, pt); }));

    const CPipeWireFrames::Info info = m_frames.StreamInfo(0);
    EXPECT_EQ(info.nFrames, 1u);
    EXPECT_TRUE(info.bHasFrame);
    Picture picture(kWidth, kHeight);
    ASSERT_TRUE(m_frames.CopyLatest(0, picture.surface));
    EXPECT_EQ(PatternMismatch(picture.surface, kWidth, kHeight, 1), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PipeWireFramesMetadataOnlyTest,
                         ::testing::Values(TestFrame::Kind::EmptyChunk, TestFrame::Kind::CorruptedChunk,
                                           TestFrame::Kind::CorruptedHeader),
                         [](const auto& info) {
                             switch (info.param) {
                                 case TestFrame::Kind::EmptyChunk:
                                     return "EmptyChunk";
                                 case TestFrame::Kind::CorruptedChunk:
                                     return "CorruptedChunk";
                                 default:
                                     return "CorruptedHeader";
                             }
                         });

struct CropCase {
    const char* pName;
    TestCrop crop;
    TestCrop picture;  // what the program takes as the picture
};

class PipeWireFramesCropTest : public PipeWireFramesTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(PipeWireFramesCropTest, ThePictureIsTheCropRegionCutToTheFrame) {
    const TestCrop& want = GetParam().picture;
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_RGBx, kWidth, kHeight, false}));
    TestFrame frame = WithCursor(Frame(1), {want.x + 7, want.y + 9});
    frame.crop = GetParam().crop;
    ASSERT_NO_FATAL_FAILURE(SendPicture(frame));

    const CPipeWireFrames::Info info = m_frames.StreamInfo(0);
    EXPECT_EQ(info.nWidth, want.nWidth);
    EXPECT_EQ(info.nHeight, want.nHeight);
    Picture picture(kWidth, kHeight);
    ASSERT_TRUE(m_frames.CopyLatest(0, picture.surface));
    EXPECT_EQ(PatternMismatch(picture.surface, want.nWidth, want.nHeight, 1, want.x, want.y), "");
    if (want.nWidth < kWidth) {
        EXPECT_EQ(picture.surface.At(want.nWidth, 0), kUntouched);
    }
    // The cursor in the pixels of the picture the program was given.
    EXPECT_TRUE(CursorAt(m_frames, {7, 9}));
}

INSTANTIATE_TEST_SUITE_P(
    Crops, PipeWireFramesCropTest,
    ::testing::Values(CropCase{"Inside", {10, 20, 100, 50}, {10, 20, 100, 50}},
                      CropCase{"PastTheCorner", {250, 240, 100, 100}, {250, 240, 50, 20}},
                      CropCase{"OffTheFrame", {400, 10, 20, 20}, {0, 0, kWidth, kHeight}}),
    [](const auto& info) { return std::string(info.param.pName); });

struct DestinationCase {
    const char* pName;
    int nWidth;
    int nHeight;
};

class PipeWireFramesDestinationTest : public PipeWireFramesTest,
                                      public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(PipeWireFramesDestinationTest, TheCopyFillsWhatBothCoverAndLeavesTheRest) {
    const DestinationCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_BGRA, kWidth, kHeight, false}));
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(1)));
    Picture picture(c.nWidth, c.nHeight);
    ASSERT_TRUE(m_frames.CopyLatest(0, picture.surface));
    const int nCoveredWidth = std::min(c.nWidth, kWidth);
    const int nCoveredHeight = std::min(c.nHeight, kHeight);
    EXPECT_EQ(PatternMismatch(picture.surface, nCoveredWidth, nCoveredHeight, 1), "");
    int nTouchedOutside = 0;
    for (int y = 0; y < c.nHeight; ++y)
        for (int x = 0; x < c.nWidth; ++x)
            nTouchedOutside +=
                (x >= nCoveredWidth || y >= nCoveredHeight) && picture.surface.At(x, y) != kUntouched;
    EXPECT_EQ(nTouchedOutside, 0);

    // The same copy with a second surface: that one ends up as the first, untouched parts and all, band
    // by band.
    Picture first(c.nWidth, c.nHeight);
    Picture second(c.nWidth, c.nHeight);
    for (int y = 0; y < c.nHeight; ++y) std::fill_n(second.surface.Row(y), c.nWidth, gfx::Pixel{0x00123456});
    ASSERT_TRUE(m_frames.CopyLatest(0, first.surface, &second.surface));
    int nDiffering = 0;
    for (int y = 0; y < c.nHeight; ++y)
        for (int x = 0; x < c.nWidth; ++x)
            nDiffering += first.surface.At(x, y) != picture.surface.At(x, y) ||
                          second.surface.At(x, y) != picture.surface.At(x, y);
    EXPECT_EQ(nDiffering, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PipeWireFramesDestinationTest,
                         ::testing::Values(DestinationCase{"Smaller", 120, 90},
                                           DestinationCase{"Larger", 400, 300},
                                           DestinationCase{"WiderButLower", 420, 100},
                                           // Taller than one band of the two-surface copy.
                                           DestinationCase{"ManyBands", 200, 1000}),
                         [](const auto& info) { return std::string(info.param.pName); });

// The frame a whole copy shows (its number modulo 4, which the pattern carries), or -1 for a picture
// that mixes frames or is none of them.
int WholeFrameOf(const gfx::Surface& surface) {
    const auto nFrame = static_cast<std::uint32_t>(surface.At(0, 0) >> 22 & 3);
    return PatternMismatch(surface, surface.nWidth, surface.nHeight, nFrame).empty()
               ? static_cast<int>(nFrame)
               : -1;
}

TEST_F(PipeWireFramesTest, CopiesTakenWhileFramesFlowAreEachOneWholePicture) {
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false}));
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(0)));
    constexpr std::uint32_t kFrames = 120;
    std::atomic<bool> bDone{false};
    std::string whyNotSent;
    // Each frame goes once the one before has been taken, as fast as the stream takes them.
    std::thread producer([&] {
        for (std::uint32_t n = 1; n <= kFrames && whyNotSent.empty(); ++n) {
            if (!m_pProducer->Send(Frame(n), whyNotSent)) break;
            if (!WaitFor([&] { return m_frames.StreamInfo(0).nFrames > n; }))
                whyNotSent = "a frame did not arrive";
        }
        bDone = true;
    });
    Picture picture(kWidth, kHeight);
    int nCopies = 0;
    int nTorn = 0;
    std::set<int> seen;
    while (!bDone) {
        const int nFrame = m_frames.CopyLatest(0, picture.surface) ? WholeFrameOf(picture.surface) : -1;
        nTorn += nFrame < 0;
        seen.insert(nFrame);
        ++nCopies;
    }
    producer.join();
    ASSERT_EQ(whyNotSent, "");
    EXPECT_EQ(nTorn, 0) << "of " << nCopies << " copies failed or mixed frames";
    EXPECT_GE(seen.size(), 2u) << "the copies did not overlap the frames' flow";
}

// Casts whose link into the program fails: no picture format it reads, or too few buffers for it to
// keep the newest while the producer fills another (with two, the producer would stall for good).
struct UnreachableCase {
    const char* pName;
    TestVideoFormat format;
};

class PipeWireFramesUnreachableTest : public PipeWireFramesTest,
                                      public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(PipeWireFramesUnreachableTest, IsReportedRatherThanAwaited) {
    m_pProducer = std::make_unique<TestVideoStream>(GetParam().format);
    std::string why;
    ASSERT_TRUE(m_pProducer->Start(why)) << why;
    ASSERT_TRUE(m_frames.Start(-1, {{m_pProducer->NodeId()}}, why)) << why;
    ASSERT_TRUE(WaitServing([&] { return !m_lost.empty(); }));
    EXPECT_EQ(m_lost, std::vector<std::size_t>{0});
    EXPECT_TRUE(m_frames.StreamInfo(0).bFailed);
    EXPECT_NE(m_lostWhy, "");
}

INSTANTIATE_TEST_SUITE_P(
    Casts, PipeWireFramesUnreachableTest,
    ::testing::Values(UnreachableCase{"OfAFormatItDoesNotRead",
                                      {SPA_VIDEO_FORMAT_YUY2, kWidth, kHeight, false, 3}},
                      UnreachableCase{"OfTwoBuffers", {SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false, 2}}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST_F(PipeWireFramesTest, TheProducerGoingAwayIsReportedAndThePictureLetGo) {
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false}));
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(1)));
    m_pProducer->Stop();
    ASSERT_TRUE(WaitServing([&] { return !m_lost.empty(); }));
    EXPECT_EQ(m_lost, std::vector<std::size_t>{0});
    EXPECT_NE(m_lostWhy, "");
    const CPipeWireFrames::Info info = m_frames.StreamInfo(0);
    EXPECT_TRUE(info.bFailed);
    EXPECT_EQ(info.why, m_lostWhy);
    EXPECT_EQ(info.nFrames, 1u);
    // The picture lived in the ended stream's buffer: there is none to copy, and the owner falls back.
    EXPECT_FALSE(info.bHasFrame);
    Picture picture(kWidth, kHeight);
    EXPECT_FALSE(m_frames.CopyLatest(0, picture.surface));
}

TEST_F(PipeWireFramesTest, ALostNoticeNotYetDeliveredWhenStoppedIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false}));
    m_pProducer->Stop();
    // The notice is posted, but the event loop has not run since.
    ASSERT_TRUE(WaitFor([&] { return m_frames.StreamInfo(0).bFailed; }));
    m_frames.Stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_lost.empty());
}

// The daemon's socket, connected, as the desktop's screen-cast service hands a remote over; -1 on failure.
int ConnectedSocket(const std::string& runtimeDir) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtimeDir + "/pipewire-0";
    if (path.size() >= sizeof address.sun_path) return -1;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

TEST_F(PipeWireFramesTest, ARemoteGivenAsADescriptorServesUntilItClosesWhichEndsEveryStream) {
    std::vector<std::unique_ptr<TestVideoStream>> producers;
    std::vector<PipeWireStreamTarget> targets;
    std::string why;
    for (int i = 0; i < 2; ++i) {
        producers.push_back(std::make_unique<TestVideoStream>(
            TestVideoFormat{SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false}));
        ASSERT_TRUE(producers.back()->Start(why)) << why;
        targets.push_back({producers.back()->NodeId()});
    }
    const int fd = ConnectedSocket(s_pSession->RuntimeDir());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // The same connection, to end it from here; the descriptor itself is the keeper's.
    const int spare = dup(fd);
    ASSERT_TRUE(m_frames.Start(fd, targets, why)) << why;
    for (const auto& pProducer : producers) ASSERT_TRUE(pProducer->WaitStreaming(why)) << why;
    ASSERT_TRUE(WaitServing([&] { return m_frames.StreamInfo(1).bStreaming; }));
    ASSERT_TRUE(producers[1]->Send(Frame(1), why)) << why;
    ASSERT_TRUE(WaitServing([&] { return m_frames.StreamInfo(1).bHasFrame; }));

    shutdown(spare, SHUT_RDWR);
    close(spare);
    ASSERT_TRUE(WaitServing([&] { return m_lost.size() == 2; })) << m_lost.size() << " streams lost";
    std::sort(m_lost.begin(), m_lost.end());
    EXPECT_EQ(m_lost, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(m_frames.StreamInfo(0).bFailed);
    Picture picture(kWidth, kHeight);
    EXPECT_FALSE(m_frames.CopyLatest(1, picture.surface));
}

TEST_F(PipeWireFramesTest, StartWithoutADaemonFailsAndSaysWhy) {
    std::string empty = (std::filesystem::temp_directory_path() / "vokrm-no-pipewire-XXXXXX").string();
    ASSERT_NE(mkdtemp(empty.data()), nullptr);
    setenv("PIPEWIRE_RUNTIME_DIR", empty.c_str(), 1);
    std::string why;
    const bool bStarted = m_frames.Start(-1, {{41}}, why);
    s_pSession->SetClientEnvironment();
    std::filesystem::remove(empty);
    EXPECT_FALSE(bStarted);
    EXPECT_NE(why, "");
    EXPECT_FALSE(m_frames.StreamInfo(0).bFailed);  // no stream was made
}

TEST_F(PipeWireFramesTest, ASizeChangeLetsTheHeldPictureGoAndTheNextComesAtTheNewSize) {
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_RGBA, kWidth, kHeight, false}));
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(1)));
    std::string why;
    ASSERT_TRUE(m_pProducer->Resize(200, 120, why)) << why;
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(2)));
    const CPipeWireFrames::Info info = m_frames.StreamInfo(0);
    EXPECT_EQ(info.nWidth, 200);
    EXPECT_EQ(info.nHeight, 120);
    Picture picture(kWidth, kHeight);
    ASSERT_TRUE(m_frames.CopyLatest(0, picture.surface));
    EXPECT_EQ(PatternMismatch(picture.surface, 200, 120, 2), "");
    EXPECT_EQ(picture.surface.At(200, 0), kUntouched);
    EXPECT_EQ(picture.surface.At(0, 120), kUntouched);
}

TEST_F(PipeWireFramesTest, APausedStreamTakesNoPictureUntilResumed) {
    ASSERT_NO_FATAL_FAILURE(Connect({SPA_VIDEO_FORMAT_BGRx, kWidth, kHeight, false}));
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(1)));
    std::string why;
    m_frames.SetActive(false);
    ASSERT_TRUE(m_pProducer->WaitState(PW_STREAM_STATE_PAUSED, why)) << why;
    ASSERT_NO_FATAL_FAILURE(Send(Frame(2)));
    m_frames.SetActive(true);
    ASSERT_TRUE(m_pProducer->WaitState(PW_STREAM_STATE_STREAMING, why)) << why;
    ASSERT_TRUE(WaitServing([&] { return m_frames.StreamInfo(0).bStreaming; }));
    ASSERT_NO_FATAL_FAILURE(SendPicture(Frame(3)));
    EXPECT_EQ(m_frames.StreamInfo(0).nFrames, 2u);
    Picture picture(kWidth, kHeight);
    ASSERT_TRUE(m_frames.CopyLatest(0, picture.surface));
    EXPECT_EQ(PatternMismatch(picture.surface, kWidth, kHeight, 3), "");
}

}  // namespace
