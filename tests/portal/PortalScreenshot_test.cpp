// The Screenshot portal through the program's own client, against a portal the test stands in for: the
// answer arrives however the portal orders it, each outcome within its deadline, the URI the picture is
// read from, and which files are removed after reading (only the one made for the call). Then both of
// the program's portal clients against the real portals on a headless sway: the screenshot holds grim's
// pixels, and the screen cast goes as far as that stack goes.

#include "platform/linux/wayland/portal/PortalScreenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/ScreenCastSession.h"
#include "tests/portal/FakePortal.h"
#include "tests/portal/PortalSuite.h"
#include "tests/portal/QtEventLoop.h"
#include "tests/wayland/PatternClient.h"

namespace {

namespace fs = std::filesystem;
using portaltest::FakeAnswer;
using portaltest::FakeResults;
using portaltest::FakeScript;
using portaltest::kFakeRequest;
using portaltest::kFakeScreenshot;

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// A picture whose every pixel tells its place.
QImage Pattern() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) * 3));
    return image;
}

// Written byte for byte, whatever the name's bytes are.
void WriteFile(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// Encoded on the test's thread: the portal's thread writes the bytes and touches no Qt object (the first
// thread that makes one is Qt's main thread).
const QByteArray& PatternPng() {
    static const QByteArray bytes = [] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Pattern().save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

void WritePng(const std::string& path) { WriteFile(path, PatternPng()); }

// A file URI with every byte but the unreserved ones and '/' escaped.
std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const unsigned char c : path) {
        char szEscape[4];
        std::snprintf(szEscape, sizeof szEscape, "%%%02X", c);
        uri += std::isalnum(c) != 0 ||
                       std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos
                   ? std::string(1, static_cast<char>(c))
                   : std::string(szEscape);
    }
    return uri;
}

FakeScript Answer(FakeResults results, std::function<void()> beforeAnswer = {}) {
    FakeScript script;
    script.results = std::move(results);
    script.beforeAnswer = std::move(beforeAnswer);
    return script;
}

class PortalScreenshotTest : public portaltest::FakePortalSuite {
protected:
    void SetUp() override {
        PatternPng();
        FakePortalSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_dir = ScratchDir();
    }

    // A screenshot whose portal answers with a fresh PNG at path, written while it answers.
    ScreenshotResult TakeFresh(const std::string& path, FakeAnswer answer = FakeAnswer::Respond) {
        FakeScript script = Answer({{"uri", FileUri(path)}}, [path] { WritePng(path); });
        script.answer = answer;
        Portal().Script(kFakeScreenshot, "Screenshot", script);
        return CPortalScreenshot(Bus()).Take();
    }

    std::string m_dir;
};

void ExpectPattern(const ScreenshotResult& shot) {
    ASSERT_EQ(shot.outcome, ScreenshotOutcome::Taken) << shot.why;
    EXPECT_EQ(shot.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(shot.image, Pattern());
}

// However the portal orders its answer, it arrives: after the reply, before it (the match is on the bus
// before the call), or on a Request path of the portal's own making.
TEST_F(PortalScreenshotTest, TheAnswerArrivesHoweverThePortalOrdersIt) {
    for (const FakeAnswer answer :
         {FakeAnswer::Respond, FakeAnswer::RespondFirst, FakeAnswer::RespondElsewhere}) {
        SCOPED_TRACE(static_cast<int>(answer));
        ExpectPattern(TakeFresh(m_dir + "/shot.png", answer));
    }
    // Each call carries a token of its own, and the portal's Request path follows from it and our name.
    const std::vector<portaltest::FakeCall> calls = Portal().CallsOf(kFakeScreenshot, "Screenshot");
    ASSERT_EQ(calls.size(), 3u);
    const auto tokenOf = [](const portaltest::FakeCall& c) {
        return std::get<std::string>(c.options.at("handle_token"));
    };
    EXPECT_NE(tokenOf(calls[0]), tokenOf(calls[1]));
    EXPECT_EQ(calls[0].sender, Bus().UniqueName());
    EXPECT_EQ(calls[0].handle, Bus().RequestPath(tokenOf(calls[0])));
    EXPECT_FALSE(std::get<bool>(calls[0].options.at("interactive")));
}

TEST_F(PortalScreenshotTest, APictureAtAnEscapedPathIsTakenAndItsFileRemoved) {
    const std::string path = m_dir + "/shot 100% \xc3\xa9#1.png";
    ExpectPattern(TakeFresh(path));
    EXPECT_FALSE(fs::exists(path)) << "the portal's file was left";
}

// Only the file made for the call is removed: a regular file of ours, written after the call began.
TEST_F(PortalScreenshotTest, OnlyTheFileMadeForTheCallIsRemoved) {
    struct Case {
        const char* pszName;
        std::function<void(const std::string& path, const std::string& dir)> make;
        bool bMadeDuringCall;
        bool bRemoved;
    };
    const std::vector<Case> cases = {
        {"fresh file", [](const std::string& path, const std::string&) { WritePng(path); }, true, true},
        {"old file",
         [](const std::string& path, const std::string&) {
             WritePng(path);
             const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
             utimensat(AT_FDCWD, path.c_str(), old, 0);
         },
         false, false},
        {"symbolic link",
         [](const std::string& path, const std::string& dir) {
             WritePng(dir + "/kept.png");
             fs::create_symlink(dir + "/kept.png", path);
         },
         true, false},
        {"another user's file",
         [](const std::string& path, const std::string&) {
             WritePng(path);
             EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string path = m_dir + "/shot.png";
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(m_dir + "/kept.png", ec);
        const auto make = [&c, path, dir = m_dir] { c.make(path, dir); };
        if (!c.bMadeDuringCall) make();
        Portal().Script(
            kFakeScreenshot, "Screenshot",
            Answer({{"uri", FileUri(path)}}, c.bMadeDuringCall ? std::function<void()>(make) : nullptr));
        ExpectPattern(CPortalScreenshot(Bus()).Take());
        EXPECT_EQ(!fs::exists(fs::symlink_status(path)), c.bRemoved);
        if (c.pszName == std::string("symbolic link")) {
            EXPECT_TRUE(fs::exists(m_dir + "/kept.png")) << "the link's target was removed";
        }
    }
}

TEST_F(PortalScreenshotTest, AnswersThatGiveNoPictureAreRefusedOrFailed) {
    const std::string text = m_dir + "/text.png";
    WriteFile(text, "not a picture");
    FakeScript cancelled;
    cancelled.nResponse = 1;
    FakeScript ended;
    ended.nResponse = 2;
    FakeScript missing;
    missing.answer = FakeAnswer::Missing;
    FakeScript failing;
    failing.answer = FakeAnswer::Error;
    struct Case {
        const char* pszName;
        FakeScript script;
        ScreenshotOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"the user cancelled", cancelled, ScreenshotOutcome::Refused},
        {"the portal ended it", ended, ScreenshotOutcome::Refused},
        {"no such method", missing, ScreenshotOutcome::Failed},
        {"the call failed", failing, ScreenshotOutcome::Failed},
        {"no uri", Answer({}), ScreenshotOutcome::Failed},
        {"a uri of the wrong type", Answer({{"uri", std::uint32_t{7}}}), ScreenshotOutcome::Failed},
        {"not a file uri", Answer({{"uri", "http://example.org" + text}}), ScreenshotOutcome::Failed},
        {"another machine's file", Answer({{"uri", "file://elsewhere" + text}}), ScreenshotOutcome::Failed},
        {"no picture in the file", Answer({{"uri", FileUri(text)}}), ScreenshotOutcome::Failed},
        {"no file", Answer({{"uri", FileUri(m_dir + "/none.png")}}), ScreenshotOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Portal().Script(kFakeScreenshot, "Screenshot", c.script);
        const ScreenshotResult shot = CPortalScreenshot(Bus()).Take();
        EXPECT_EQ(shot.outcome, c.outcome) << shot.why;
        EXPECT_TRUE(shot.image.isNull());
        EXPECT_FALSE(shot.why.empty());
    }
}

// No answer by the deadline: the call returns then, and the portal is told to close its Request.
TEST_F(PortalScreenshotTest, NoAnswerByTheDeadlineClosesTheRequest) {
    FakeScript never;
    never.answer = FakeAnswer::Never;
    Portal().Script(kFakeScreenshot, "Screenshot", never);
    const auto start = std::chrono::steady_clock::now();
    const ScreenshotResult shot = CPortalScreenshot(Bus()).Take(300);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shot.outcome, ScreenshotOutcome::NoAnswer) << shot.why;
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    ASSERT_TRUE(Portal().WaitForCalls(kFakeRequest, "Close"));
    EXPECT_EQ(Portal().CallsOf(kFakeRequest, "Close")[0].path,
              Portal().CallsOf(kFakeScreenshot, "Screenshot")[0].handle);
}

TEST_F(PortalScreenshotTest, WithoutABusOrAPortalNothingIsTaken) {
    CPortalBus nowhere("unix:path=" + m_dir + "/no-bus");
    EXPECT_FALSE(nowhere.IsConnected());
    EXPECT_FALSE(nowhere.Error().empty());
    EXPECT_EQ(CPortalScreenshot(nowhere).Take().outcome, ScreenshotOutcome::Failed);
    EXPECT_EQ(nowhere.InterfaceVersion(kFakeScreenshot, 1000), 0u);

    Portal().SetProperty(kFakeScreenshot, "version", 3);
    EXPECT_EQ(Bus().InterfaceVersion(kFakeScreenshot, 1000), 3u);
    Portal().RemoveInterface(kFakeScreenshot);
    EXPECT_EQ(Bus().InterfaceVersion(kFakeScreenshot, 1000), 0u);
    Portal().Vanish();
    EXPECT_EQ(Bus().InterfaceVersion(portaltest::kFakeScreenCast, 1000), 0u);
    EXPECT_EQ(CPortalScreenshot(Bus()).Take().outcome, ScreenshotOutcome::Failed);
}

TEST(FilePathOfUriTest, OnlyPlainLocalFileUrisNameAPath) {
    const std::vector<std::pair<std::string, std::string>> good = {
        {"file:///tmp/shot.png", "/tmp/shot.png"},
        {"file://localhost/tmp/shot.png", "/tmp/shot.png"},
        {"file:///tmp/a%20b%25c%23.png", "/tmp/a b%c#.png"},
        {"file:///tmp/%C3%A9%c3%a9", "/tmp/\xc3\xa9\xc3\xa9"},
    };
    for (const auto& [uri, path] : good) {
        std::string why;
        EXPECT_EQ(FilePathOfUri(uri, why).value_or("(none: " + why + ")"), path) << uri;
    }
    for (const std::string uri :
         {"http://host/tmp/shot.png", "file://host/tmp/shot.png", "file:shot.png", "file://", "/tmp/shot.png",
          "file:///tmp/a%2", "file:///tmp/a%zz", "file:///tmp/a%00b", "file:///tmp/a?b", "file:///tmp/a#b"}) {
        std::string why;
        EXPECT_FALSE(FilePathOfUri(uri, why).has_value()) << uri;
        EXPECT_FALSE(why.empty()) << uri;
    }
}

class PortalClientsOnTheStackTest : public portaltest::PortalSuite {
protected:
    static constexpr int kOutputWidth = 1280;
    static constexpr int kOutputHeight = 720;

    static void SetUpTestSuite() { StartPortalStack(kOutputWidth, kOutputHeight); }
    static void TearDownTestSuite() { StopPortalStack(); }
};

TEST_F(PortalClientsOnTheStackTest, TheScreenshotHoldsThePixelsGrimReads) {
    waylandtest::PatternClient window(Sway(), "vokrm.portal.screenshot");
    ASSERT_TRUE(window.WaitReady()) << "the pattern window did not show";
    const std::optional<waylandtest::PpmImage> grim = Sway().Screenshot("HEADLESS-1");
    ASSERT_TRUE(grim.has_value());

    CPortalBus bus(Stack().BusAddress());
    ASSERT_TRUE(bus.IsConnected()) << bus.Error();
    EXPECT_GE(bus.InterfaceVersion(kFakeScreenshot, 5000), 1u);
    const ScreenshotResult shot = CPortalScreenshot(bus).Take();
    ASSERT_EQ(shot.outcome, ScreenshotOutcome::Taken) << shot.why << "\n" << Stack().LogTails();
    ASSERT_EQ(shot.image.width(), kOutputWidth);
    ASSERT_EQ(shot.image.height(), kOutputHeight);
    int nWrong = 0;
    for (int y = 0; y < kOutputHeight; ++y)
        for (int x = 0; x < kOutputWidth; ++x)
            nWrong += (shot.image.pixel(x, y) & 0xFFFFFFu) != grim->At(x, y);
    EXPECT_EQ(nWrong, 0) << "pixels of the portal's screenshot differ from grim's";
}

// This stack cannot cast a software-drawn output (it has no GPU): its Start fails. The session says so
// once, in words, and hangs nowhere; on a stack that casts, it is ready with a stream.
TEST_F(PortalClientsOnTheStackTest, TheScreenCastGoesAsFarAsTheStackGoes) {
    portaltest::EnsureEventLoop();
    CPortalBus bus(Stack().BusAddress());
    ASSERT_TRUE(bus.IsConnected()) << bus.Error();
    CScreenCastSession session(bus, "");
    int nCalls = 0;
    std::string why;
    std::vector<ScreenCastStream> streams;
    session.Open(
        [&](int fd, std::vector<ScreenCastStream> given) {
            ++nCalls;
            close(fd);
            streams = std::move(given);
        },
        [&](std::string text, bool) {
            ++nCalls;
            why = std::move(text);
        });
    ASSERT_TRUE(portaltest::WaitServing([&] { return nCalls > 0; })) << "no answer; " << Stack().LogTails();
    if (why.empty()) {
        EXPECT_FALSE(streams.empty());
    } else {
        EXPECT_NE(why.find("Start"), std::string::npos) << why << "\n" << Stack().LogTails();
    }
    bus.InterfaceVersion(kFakeScreenshot, 1000);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(nCalls, 1);
}

}  // namespace
