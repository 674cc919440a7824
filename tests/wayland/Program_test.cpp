// The real program in a Wayland session (a headless sway), beside native pattern windows that stand for
// the presentation: keys reach the focused window while the program is idle, an effect freezes the
// output, each effect draws where the pointer is, a pen stroke and a stamped label stay, a save writes the
// frozen picture to a slot file, the end key gives picture and keyboard back, and on a desk of two
// outputs the overlay covers the one under the pointer while the other goes on showing what happens
// there.
//
// sway draws the pointer into the picture of its output, and grim shows it: where the live windows are
// compared with their pattern, the pointer is elsewhere or the rows compared are away from it. Over the
// overlay the program hides it, except for the pen, whose checks keep away from it too.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/wayland/PatternClient.h"
#include "tests/wayland/SessionProgram.h"
#include "tests/wayland/SwaySuite.h"
#include "tests/wayland/TwoOutputDesk.h"
#include "tests/x11/ProgramPictures.h"

namespace {

namespace fs = std::filesystem;
using program_pictures::Pixels;
using program_pictures::ReadSlot;
using waylandtest::LayoutRect;
using waylandtest::OutputPlacement;
using waylandtest::PatternClient;
using waylandtest::PpmImage;
using waylandtest::SessionProgram;

// grim takes some 50 ms for an output: a screen is polled less often than a file.
constexpr auto kScreenPoll = std::chrono::milliseconds(10);

bool WaitForScreen(const std::function<bool()>& condition) {
    return WaitFor(condition, kWaitDeadline, kScreenPoll);
}

// Whether row y of a picture of the window shows its pattern in the given look, all but the columns
// [nSkipFrom, nSkipTo) (where the pointer is drawn).
bool RowIsPattern(const std::optional<PpmImage>& shot, int y, int nLook, int nSkipFrom = 0, int nSkipTo = 0) {
    if (!shot || !shot->Holds(0, y)) return false;
    for (int x = 0; x < shot->nWidth; ++x)
        if ((x < nSkipFrom || x >= nSkipTo) && shot->At(x, y) != pattern_pixels::PatternPixel(x, y, nLook))
            return false;
    return true;
}

bool RowIsOneColour(const std::optional<PpmImage>& shot, int y) {
    if (!shot || !shot->Holds(0, y)) return false;
    for (int x = 1; x < shot->nWidth; ++x)
        if (shot->At(x, y) != shot->At(0, y)) return false;
    return true;
}

// The pixels of a w x h picture that differ from the pattern in the given look.
template <typename Picture>
std::size_t Mismatches(const Picture& at, int w, int h, int nLook) {
    std::size_t nWrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) nWrong += at(x, y) != pattern_pixels::PatternPixel(x, y, nLook);
    return nWrong;
}

// The slot files of a folder that exist, of DocBmp0.bmp to DocBmp9.bmp.
std::vector<fs::path> SlotFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const fs::path slot = dir / (std::string("DocBmp") + digit + ".bmp");
        if (fs::exists(slot)) found.push_back(slot);
    }
    return found;
}

// The columns of a row around the pointer that the pointer's picture may cover.
constexpr int kPointerReach = 40;

// ---- One output of 1280 x 720, a pattern window filling it.

class WaylandProgramTest : public waylandtest::SwaySuite {
protected:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    static void SetUpTestSuite() { StartSway({OutputPlacement{kWidth, kHeight, 0, 0}}); }
    static void TearDownTestSuite() { StopSway(); }

    void SetUp() override {
        waylandtest::SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pWindow = std::make_unique<PatternClient>(Sway(), "vokrm-slide");
        ASSERT_TRUE(m_pWindow->WaitReady()) << m_pWindow->Transcript();
        ASSERT_TRUE(m_pWindow->WaitForLine("focus 1")) << m_pWindow->Transcript();
        m_pProgram = std::make_unique<SessionProgram>(Sway());
        // The settings file beside the program, read at start: the first English label.
        std::ofstream(m_pProgram->ProgramDir() / "LqRemote.ini")
            << "[Info3]\nDrawText0=Thank you for listening\n";
        ASSERT_TRUE(m_pProgram->Start()) << m_pProgram->Error();
    }
    void TearDown() override {
        if (HasFailure() && m_pProgram)
            std::cerr << "The program's standard error:\n"
                      << m_pProgram->ErrorOutput() << "The window's lines:\n"
                      << (m_pWindow ? m_pWindow->Transcript() : std::string());
        m_pProgram.reset();
        m_pWindow.reset();
    }

    PatternClient& Window() { return *m_pWindow; }
    SessionProgram& Program() { return *m_pProgram; }
    int Send(const std::vector<std::string>& codes) { return m_pProgram->Send(codes); }
    std::optional<PpmImage> Shot() { return Sway().Screenshot("HEADLESS-1"); }
    std::uint32_t ScreenAt(int x, int y) {
        const std::optional<PpmImage> shot = Shot();
        return shot ? shot->At(x, y) : 0xFF000000u;
    }
    static std::uint32_t Pattern(int x, int y, int nLook = 0) {
        return pattern_pixels::PatternPixel(x, y, nLook);
    }
    // The key lines of the window from line nFrom on.
    std::vector<std::string> Keys(std::size_t nFrom) { return m_pWindow->Lines("key", nFrom); }

    std::unique_ptr<PatternClient> m_pWindow;
    std::unique_ptr<SessionProgram> m_pProgram;
};

TEST_F(WaylandProgramTest, IdleKeysReachTheFocusedWindowAndASecondStartEndsAtOnce) {
    const std::size_t nFrom = Window().Lines().size();
    ASSERT_EQ(Send({"0x06", "0x04"}), 0);
    // Sent from outside the desktop session, where nothing names the compositor, they arrive alike.
    ASSERT_EQ(Program().Send({"6"}, false), 0);
    const std::vector<std::string> want = {"key 109 1", "key 109 0", "key 104 1",
                                           "key 104 0", "key 109 1", "key 109 0"};
    EXPECT_TRUE(WaitFor([&] { return Keys(nFrom).size() >= want.size(); }));
    EXPECT_EQ(Keys(nFrom), want);

    EXPECT_EQ(Program().RunAgain({}), 0);
    const fs::path empty = Program().SandboxDir() / "empty";
    fs::create_directories(empty);
    fs::permissions(empty, fs::perms::owner_all);
    EXPECT_EQ(Program().RunAgain({"--send", "0x06"}, empty), 1);
}

TEST_F(WaylandProgramTest, TheBandFreezesTheScreenAndDimsAllButThePointersRow) {
    ASSERT_TRUE(Sway().PointerTo(300, 400));
    ASSERT_EQ(Send({"0xF3"}), 0);
    // The pointer's row is clear; far from it the picture is dimmed.
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 400, 0) && !RowIsPattern(shot, 100, 0);
    }));
    // What the slide does now does not show: the output is frozen.
    ASSERT_TRUE(Window().SwitchLook()) << Window().Transcript();
    const std::optional<PpmImage> shot = Shot();
    EXPECT_TRUE(RowIsPattern(shot, 400, 0));
    EXPECT_FALSE(RowIsPattern(shot, 400, 1));
}

TEST_F(WaylandProgramTest, TheShadeHasItsEdgeAtThePointerAndTheLensMagnifiesThere) {
    ASSERT_TRUE(Sway().PointerTo(500, 500));
    // The shade covers the pointer's row and all below it in one colour; the rows above stay as they were.
    ASSERT_EQ(Send({"0xF7"}), 0);
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 499, 0) && RowIsOneColour(shot, 500) && RowIsOneColour(shot, 650);
    }));
    // The edge follows the pointer.
    ASSERT_TRUE(Sway().PointerTo(500, 300));
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 299, 0) && RowIsOneColour(shot, 300) && RowIsOneColour(shot, 450);
    }));

    // The lens key replaces the shade by the lens at the pointer: the frozen picture everywhere else, and
    // inside the lens each pixel of the picture twice in a row.
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 450, 0) && shot->At(530, 300) != Pattern(530, 300);
    }));
    const std::optional<PpmImage> shot = Shot();
    ASSERT_TRUE(shot.has_value());
    EXPECT_TRUE(RowIsPattern(shot, 300 - 61, 0));
    EXPECT_TRUE(RowIsPattern(shot, 300 + 61, 0));
    int nChanges = 0;
    for (int x = 480; x < 520; ++x) nChanges += shot->At(x, 300) != shot->At(x + 1, 300);
    EXPECT_GE(nChanges, 19);
    EXPECT_LE(nChanges, 21);
    EXPECT_EQ(shot->At(700, 300), Pattern(700, 300));
}

TEST_F(WaylandProgramTest, ASaveWritesTheFrozenScreenAndTheEndKeyGivesScreenAndKeysBack) {
    ASSERT_TRUE(Sway().PointerTo(100, 100));
    const std::size_t nBefore = Window().Lines().size();
    ASSERT_EQ(Send({"0xF3"}), 0);
    // The overlay holds the keyboard while it shows.
    ASSERT_TRUE(Window().WaitForLine("focus 0", nBefore)) << Window().Transcript();
    ASSERT_EQ(Send({"0xF3", "0x06"}), 0);
    Pixels saved;
    ASSERT_TRUE(WaitFor([&] {
        return !(saved = ReadSlot(Program().ProgramDir() / "DocBmp0.bmp", kWidth, kHeight)).empty();
    })) << "no slot file of "
        << kWidth << "x" << kHeight;
    EXPECT_EQ(Mismatches([&](int x, int y) { return saved[static_cast<std::size_t>(y * kWidth + x)]; },
                         kWidth, kHeight, 0),
              0u);

    const std::size_t nBeforeEnd = Window().Lines().size();
    ASSERT_EQ(Send({"0xF5"}), 0);
    ASSERT_TRUE(Window().WaitForLine("focus 1", nBeforeEnd)) << Window().Transcript();
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 10, 0) && RowIsPattern(shot, kHeight - 1, 0);
    }));
    const std::size_t nBeforeKey = Window().Lines().size();
    ASSERT_EQ(Send({"0x06"}), 0);
    EXPECT_TRUE(Window().WaitForLine("key 109 0", nBeforeKey)) << Window().Transcript();
    EXPECT_EQ(Keys(nBeforeKey), (std::vector<std::string>{"key 109 1", "key 109 0"}));
}

TEST_F(WaylandProgramTest, APenStrokeSurvivesASwitchLandsInASlotAndLoadsBack) {
    ASSERT_TRUE(Sway().PointerTo(200, 600));
    // The lens shows at the pointer; the same key again turns it into the pen, and the picture is plain
    // (but for the pointer, which the pen shows).
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return shot && (shot->At(200, 600) != Pattern(200, 600) || shot->At(230, 600) != Pattern(230, 600));
    }));
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(WaitForScreen(
        [&] { return RowIsPattern(Shot(), 600, 0, 200 - kPointerReach, 200 + kPointerReach); }));

    // The remote's left click, a move, the left click again: a stroke along row 600.
    ASSERT_EQ(Send({"0xF1"}), 0);
    ASSERT_TRUE(Sway().PointerTo(600, 600));
    ASSERT_TRUE(WaitForScreen([&] { return ScreenAt(400, 600) != Pattern(400, 600); }));
    ASSERT_EQ(Send({"0xF1"}), 0);
    const std::uint32_t ink = ScreenAt(400, 600);

    // The band keeps the stroke (it is in the frozen picture), and the save writes it.
    ASSERT_TRUE(Sway().PointerTo(400, 100));
    ASSERT_EQ(Send({"0xF3"}), 0);
    ASSERT_TRUE(WaitForScreen([&] { return RowIsPattern(Shot(), 100, 0); }));
    EXPECT_NE(ScreenAt(401, 600), Pattern(401, 600));
    ASSERT_EQ(Send({"0xF3", "0x06"}), 0);
    Pixels saved;
    ASSERT_TRUE(WaitFor([&] {
        saved = ReadSlot(Program().ProgramDir() / "DocBmp0.bmp", kWidth, kHeight);
        return !saved.empty() && saved[static_cast<std::size_t>(600 * kWidth + 400)] == ink;
    }));
    EXPECT_EQ(saved[static_cast<std::size_t>(100 * kWidth + 400)], Pattern(400, 100));

    // The slide moves on; loading the slot brings the saved picture back over it.
    ASSERT_EQ(Send({"0xF5"}), 0);
    ASSERT_TRUE(Sway().PointerTo(kWidth - 100, kHeight - 30));
    ASSERT_TRUE(Window().SwitchLook()) << Window().Transcript();
    ASSERT_TRUE(WaitForScreen([&] { return RowIsPattern(Shot(), 100, 1); }));
    ASSERT_EQ(Send({"0xF7", "0xF7", "0x06"}), 0);
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return shot && shot->At(400, 600) == ink && RowIsPattern(shot, 100, 0);
    }));
}

TEST_F(WaylandProgramTest, TheZoomShowsThePartThatEndsAtThePointer) {
    ASSERT_TRUE(Sway().PointerTo(1000, 600));
    ASSERT_EQ(Send({"0xF8"}), 0);
    // Twice enlarged, the part of w/2 by h/2 whose bottom-right corner is the pointer fills the output.
    const int nLeft = 1000 - kWidth / 2;
    const int nTop = 600 - kHeight / 2;
    const auto Want = [&](int x, int y) {
        return Pattern(nLeft + x * (kWidth / 2) / kWidth, nTop + y * (kHeight / 2) / kHeight);
    };
    ASSERT_TRUE(
        WaitForScreen([&] { return ScreenAt(kWidth - 1, kHeight - 1) == Want(kWidth - 1, kHeight - 1); }));
    const std::optional<PpmImage> shot = Shot();
    ASSERT_TRUE(shot.has_value());
    std::size_t nWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) nWrong += shot->At(x, y) != Want(x, y);
    EXPECT_EQ(nWrong, 0u);
    EXPECT_EQ(shot->At(kWidth - 1, kHeight - 1), Pattern(999, 599));
}

TEST_F(WaylandProgramTest, AStampedLabelStaysWhereItWasStampedAndTheFloatingOneMovesOn) {
    ASSERT_TRUE(Sway().PointerTo(400, 300));
    // The zoom key twice: the text stamp, whose label floats at the pointer.
    ASSERT_EQ(Send({"0xF8", "0xF8"}), 0);
    const auto LabelNear = [&](const std::optional<PpmImage>& shot, int x0, int y0) {
        for (int y = y0 - 40; y < y0 + 40; ++y)
            for (int x = x0 - 40; x < x0 + 200; ++x)
                if (shot && shot->At(x, y) != Pattern(x, y)) return true;
        return false;
    };
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return LabelNear(shot, 400, 300) && RowIsPattern(shot, 600, 0);
    }));
    const std::optional<PpmImage> before = Shot();
    ASSERT_TRUE(before.has_value());
    // A left click stamps it: the seat's own, which the compositor has taken when Click returns. The
    // remote's click goes through the program's virtual pointer, which the compositor may take only after
    // the move below, and the label would be stamped there (seen on a loaded machine); the pen's case
    // strokes with the remote's clicks.
    ASSERT_TRUE(Sway().Seat().Click(BTN_LEFT));
    ASSERT_TRUE(Sway().PointerTo(900, 600));
    ASSERT_TRUE(WaitForScreen([&] { return LabelNear(Shot(), 900, 600); }));
    // The stamp left the label as it floated there.
    const std::optional<PpmImage> after = Shot();
    ASSERT_TRUE(after.has_value());
    std::size_t nWrong = 0;
    for (int y = 300 - 40; y < 300 + 40; ++y)
        for (int x = 400 - 40; x < 400 + 200; ++x) nWrong += after->At(x, y) != before->At(x, y);
    EXPECT_EQ(nWrong, 0u);
    EXPECT_TRUE(LabelNear(after, 400, 300));
}

// ---- Two outputs: 1280 x 720 at the origin and 1024 x 768 right of it, a pattern window on each.

using waylandtest::DeskOutput;
const DeskOutput& kLeft = waylandtest::kLeftOutput;
const DeskOutput& kRight = waylandtest::kRightOutput;

class WaylandProgramOnTwoOutputsTest : public waylandtest::SwaySuite {
protected:
    static void SetUpTestSuite() { StartSway(waylandtest::TwoOutputDesk()); }
    static void TearDownTestSuite() { StopSway(); }

    void SetUp() override {
        waylandtest::SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The desk as it was made, whatever an earlier case did to it.
        ASSERT_TRUE(
            Sway().Msg({"output", kRight.pszName, "resolution", "1024x768", "position", "1280", "0"}));
        ASSERT_TRUE(WaitFor([&] { return OutputRect(kRight.pszName) == kRight.rect; }));
        for (const DeskOutput& output : {kLeft, kRight}) {
            auto window = std::make_unique<PatternClient>(Sway(), std::string("vokrm-") + output.pszName,
                                                          output.pszName);
            ASSERT_TRUE(window->WaitReady()) << window->Transcript();
            m_windows.push_back(std::move(window));
        }
        m_pProgram = std::make_unique<SessionProgram>(Sway());
        ASSERT_TRUE(m_pProgram->Start()) << m_pProgram->Error();
    }
    void TearDown() override {
        if (HasFailure() && m_pProgram)
            std::cerr << "The program's standard error:\n" << m_pProgram->ErrorOutput();
        m_pProgram.reset();
        m_windows.clear();
    }

    PatternClient& WindowOn(const DeskOutput& output) { return *m_windows[&output == &kLeft ? 0 : 1]; }
    std::optional<LayoutRect> OutputRect(const std::string& name) {
        for (const waylandtest::SwayOutput& output : Sway().Outputs())
            if (output.name == name) return output.rect;
        return std::nullopt;
    }
    std::optional<PpmImage> Shot(const DeskOutput& output) { return Sway().Screenshot(output.pszName); }
    // The band at row y of the output: that row clear, one far above it dimmed.
    bool BandAt(const DeskOutput& output, int y, int nLook) {
        const std::optional<PpmImage> shot = Shot(output);
        return RowIsPattern(shot, y, nLook) && !RowIsPattern(shot, 100, nLook);
    }

    std::vector<std::unique_ptr<PatternClient>> m_windows;
    std::unique_ptr<SessionProgram> m_pProgram;
};

TEST_F(WaylandProgramOnTwoOutputsTest, TheOverlayCoversTheOutputUnderThePointerAndLeavesTheOtherLive) {
    for (const auto& [covered, other] : {std::pair{&kRight, &kLeft}, std::pair{&kLeft, &kRight}}) {
        SCOPED_TRACE(covered->pszName);
        const LayoutRect& area = covered->rect;
        for (const fs::path& slot : SlotFiles(m_pProgram->ProgramDir())) fs::remove(slot);
        const int nFrozenLook = WindowOn(*covered).Look();
        ASSERT_TRUE(Sway().PointerTo(area.x + 300, area.y + 400));

        ASSERT_EQ(m_pProgram->Send({"0xF3"}), 0);
        ASSERT_TRUE(WaitForScreen([&] { return BandAt(*covered, 400, nFrozenLook); }))
            << "no band at the pointer";
        // The other output shows its window, all of it: no overlay there.
        const std::optional<PpmImage> otherShot = Shot(*other);
        ASSERT_TRUE(otherShot.has_value());
        EXPECT_EQ(Mismatches([&](int x, int y) { return otherShot->At(x, y); }, other->rect.nWidth,
                             other->rect.nHeight, WindowOn(*other).Look()),
                  0u);

        // Both windows move on: the other output shows it, the covered one stays frozen.
        ASSERT_TRUE(WindowOn(*covered).SwitchLook());
        ASSERT_TRUE(WindowOn(*other).SwitchLook());
        EXPECT_TRUE(WaitForScreen([&] {
            const std::optional<PpmImage> shot = Shot(*other);
            return shot && Mismatches([&](int x, int y) { return shot->At(x, y); }, other->rect.nWidth,
                                      other->rect.nHeight, WindowOn(*other).Look()) == 0;
        })) << "the other output does not show what happens there";
        EXPECT_TRUE(RowIsPattern(Shot(*covered), 400, nFrozenLook));

        // The same key again, then the page key: a save of the covered output's frozen pixels.
        ASSERT_EQ(m_pProgram->Send({"0xF3", "0x06"}), 0);
        Pixels saved;
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<fs::path> found = SlotFiles(m_pProgram->ProgramDir());
            return found.size() == 1 && !(saved = ReadSlot(found[0], area.nWidth, area.nHeight)).empty();
        })) << "no slot file of "
            << area.nWidth << "x" << area.nHeight;
        EXPECT_EQ(
            Mismatches([&](int x, int y) { return saved[static_cast<std::size_t>(y * area.nWidth + x)]; },
                       area.nWidth, area.nHeight, nFrozenLook),
            0u);

        // The lens at the pointer: the frozen picture changed there and nowhere far from it.
        ASSERT_EQ(m_pProgram->Send({"0xF2"}), 0);
        EXPECT_TRUE(WaitForScreen([&] {
            const std::optional<PpmImage> shot = Shot(*covered);
            return shot && shot->At(330, 400) != pattern_pixels::PatternPixel(330, 400, nFrozenLook) &&
                   RowIsPattern(shot, 200, nFrozenLook);
        })) << "no lens at the pointer";
        EXPECT_TRUE(RowIsPattern(Shot(*covered), 400 + 61, nFrozenLook));
        EXPECT_TRUE(RowIsPattern(Shot(*covered), 400 - 61, nFrozenLook));

        // The end key: the covered output shows its window as it is now.
        ASSERT_EQ(m_pProgram->Send({"0xF5"}), 0);
        EXPECT_TRUE(
            WaitForScreen([&] { return RowIsPattern(Shot(*covered), 100, WindowOn(*covered).Look()); }));
    }
    EXPECT_TRUE(m_pProgram->IsRunning()) << "the program is gone";
    // Nothing went wrong on the way: the one line that names the display backend, and no other.
    EXPECT_EQ(m_pProgram->UnexpectedErrors(), "");
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(WaylandProgramOnTwoOutputsTest, AnOutputThatChangesSizeEndsTheOverlayAndTheNextKeyCoversItAsItIs) {
    // (sway 1.7 cannot turn a headless output off: only a change of size is tried here.)
    ASSERT_TRUE(Sway().PointerTo(kRight.rect.x + 300, 400));
    ASSERT_EQ(m_pProgram->Send({"0xF3", "0xF3", "0x06"}), 0);
    std::vector<fs::path> saves;
    ASSERT_TRUE(WaitFor([&] {
        saves = SlotFiles(m_pProgram->ProgramDir());
        return saves.size() == 1 && !ReadSlot(saves[0], kRight.rect.nWidth, kRight.rect.nHeight).empty();
    }));
    const std::string savedBytes = ReadBytes(saves[0]);
    const auto filesBefore =
        std::distance(fs::directory_iterator(m_pProgram->ProgramDir()), fs::directory_iterator());
    // The window moves on under the overlay, which goes on showing the frozen picture.
    PatternClient& window = WindowOn(kRight);
    ASSERT_TRUE(window.SwitchLook());
    ASSERT_TRUE(RowIsPattern(Shot(kRight), 100, 0));

    const std::size_t nBefore = window.Lines().size();
    ASSERT_TRUE(Sway().Msg({"output", kRight.pszName, "resolution", "800x600"}));
    const DeskOutput resized{kRight.pszName, {1280, 0, 800, 600}};
    ASSERT_TRUE(WaitFor([&] { return OutputRect(kRight.pszName) == resized.rect; }));
    ASSERT_TRUE(window.WaitForLine("ready 800 600", nBefore)) << window.Transcript();
    // The overlay ended: the output shows the window as it is now.
    EXPECT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot(resized);
        return RowIsPattern(shot, 100, 1) && RowIsPattern(shot, 599, 1);
    })) << "the overlay did not end";
    EXPECT_TRUE(ReadBytes(saves[0]) == savedBytes) << "the saved slot file changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(m_pProgram->ProgramDir()), fs::directory_iterator()),
              filesBefore);

    // The next key covers the output at its new size.
    ASSERT_EQ(m_pProgram->Send({"0xF3"}), 0);
    EXPECT_TRUE(WaitForScreen([&] { return BandAt(resized, 400, 1); })) << "no band at the pointer";
    const std::optional<PpmImage> shot = Shot(resized);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->nWidth, 800);
    EXPECT_EQ(shot->nHeight, 600);
    ASSERT_EQ(m_pProgram->Send({"0xF5"}), 0);
    EXPECT_TRUE(WaitForScreen([&] { return RowIsPattern(Shot(resized), 100, 1); }));

    EXPECT_TRUE(m_pProgram->IsRunning()) << "the program is gone";
    // Nothing went wrong on the way: no capture or drawing outside the output as it had become.
    EXPECT_EQ(m_pProgram->UnexpectedErrors(), "");
}

}  // namespace
