// The real program on the portal route (--portal), on a headless sway whose desktop portal answers
// screenshots: the route GNOME and KDE Plasma sessions take. The screen cast cannot start on these
// machines (the portal will not cast an output drawn in software), so every freeze here is a screenshot
// through the portal. The overlay is the program's full-screen window; no uinput device exists in this
// kernel, so the page keys cannot be sent and the program says so, once, and goes on with the aids. The
// remote's click cannot be sent either: the clicks that draw and stamp are the seat's own mouse's.
//
// The program learns where the pointer is only from its own window, as the pointer enters or moves over
// it: the cases move the pointer over the overlay once it shows. The portal's screenshot shows sway's
// pointer where it was at the freeze: checks keep away from it.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/portal/PortalSuite.h"
#include "tests/wayland/PatternClient.h"
#include "tests/wayland/SessionProgram.h"
#include "tests/x11/ProgramPictures.h"

namespace {

using program_pictures::Pixels;
using program_pictures::ReadSlot;
using waylandtest::PatternClient;
using waylandtest::PpmImage;
using waylandtest::SessionProgram;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The rows and columns around the pointer its picture may cover.
constexpr int kPointerReach = 40;

bool WaitForScreen(const std::function<bool()>& condition) {
    return WaitFor(condition, kWaitDeadline, std::chrono::milliseconds(10));
}

bool NearPointer(int x, int y, int px, int py) {
    return x >= px - kPointerReach && x < px + kPointerReach && y >= py - kPointerReach &&
           y < py + kPointerReach;
}

// Whether row y shows the pattern in the given look, but for the columns near the pointer.
bool RowIsPattern(const std::optional<PpmImage>& shot, int y, int nLook, int px = -1000, int py = -1000) {
    if (!shot || !shot->Holds(0, y)) return false;
    for (int x = 0; x < shot->nWidth; ++x)
        if (!NearPointer(x, y, px, py) && shot->At(x, y) != pattern_pixels::PatternPixel(x, y, nLook))
            return false;
    return true;
}

bool RowIsOneColour(const std::optional<PpmImage>& shot, int y) {
    if (!shot || !shot->Holds(0, y)) return false;
    for (int x = 1; x < shot->nWidth; ++x)
        if (shot->At(x, y) != shot->At(0, y)) return false;
    return true;
}

std::uint32_t Pattern(int x, int y) { return pattern_pixels::PatternPixel(x, y, 0); }

// How many pixels of a saved picture of the output are not right.
std::size_t WrongPixels(const Pixels& saved,
                        const std::function<bool(int x, int y, std::uint32_t pixel)>& right) {
    std::size_t nWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            nWrong += !right(x, y, saved[static_cast<std::size_t>(y * kWidth + x)]);
    return nWrong;
}

class PortalProgramTest : public portaltest::PortalSuite {
protected:
    static void SetUpTestSuite() { StartPortalStack(kWidth, kHeight); }
    static void TearDownTestSuite() { StopPortalStack(); }

    void SetUp() override {
        portaltest::PortalSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pWindow = std::make_unique<PatternClient>(Sway(), "vokrm-slide");
        ASSERT_TRUE(m_pWindow->WaitReady()) << m_pWindow->Transcript();
        ASSERT_TRUE(m_pWindow->WaitForLine("focus 1")) << m_pWindow->Transcript();
        m_pProgram = std::make_unique<SessionProgram>(Sway());
        m_pProgram->SetEnvironment(Stack().ClientEnvironment());
        // The settings file beside the program, read at start: the first English label.
        std::ofstream(m_pProgram->ProgramDir() / "LqRemote.ini")
            << "[Info3]\nDrawText0=Thank you for listening\n";
        ASSERT_TRUE(m_pProgram->Start({"--portal"})) << m_pProgram->Error();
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
    // The pixels of the first slot file once it is a whole picture of the output; none by the deadline.
    Pixels WaitForSlot() {
        Pixels saved;
        WaitFor([&] {
            return !(saved = ReadSlot(Program().ProgramDir() / "DocBmp0.bmp", kWidth, kHeight)).empty();
        });
        return saved;
    }
    // Sends the codes that start an effect and waits until its overlay has the keyboard.
    void StartEffect(const std::vector<std::string>& codes) {
        const std::size_t nFrom = Window().Lines().size();
        ASSERT_EQ(Send(codes), 0);
        ASSERT_TRUE(Window().WaitForLine("focus 0", nFrom)) << Window().Transcript();
    }
    // A click of the seat's own left button where the pointer is: this kernel has no device through
    // which the remote's click could be sent.
    void ClickLeft() { ASSERT_TRUE(Sway().Seat().Click(BTN_LEFT)); }

    std::unique_ptr<PatternClient> m_pWindow;
    std::unique_ptr<SessionProgram> m_pProgram;
};

TEST_F(PortalProgramTest, TheDisplayLineNamesThePortalsAndThePageKeysSayOnceWhyTheyCannotBeSent) {
    EXPECT_NE(Program().ErrorOutput().find("vokrm: display: Wayland on "), std::string::npos);
    EXPECT_NE(Program().ErrorOutput().find(
                  "through the desktop portals (asked for with --portal), with "
                  "org.freedesktop.portal.ScreenCast (PipeWire), "
                  "org.freedesktop.portal.Screenshot; the overlay a full-screen window; no keys: "),
              std::string::npos)
        << Program().ErrorOutput();
    const std::size_t nFrom = Window().Lines().size();
    ASSERT_EQ(Send({"0x06", "0x04", "0x06"}), 0);
    const std::string line = "vokrm: cannot send Page Up/Page Down or clicks: ";
    ASSERT_TRUE(WaitFor([&] { return Program().ErrorOutput().find(line) != std::string::npos; }))
        << Program().ErrorOutput();
    const std::string out = Program().ErrorOutput();
    EXPECT_EQ(out.find(line), out.rfind(line)) << "said more than once:\n" << out;
    EXPECT_TRUE(Window().Lines("key", nFrom).empty());
}

TEST_F(PortalProgramTest, TheBandFreezesTheScreenAndFollowsThePointerOverTheOverlay) {
    ASSERT_TRUE(Sway().PointerTo(300, 400));
    ASSERT_EQ(Send({"0xF3"}), 0);
    // The overlay takes the keyboard, and shows the frozen slide with the band at the pointer's row once
    // the pointer moves over it (the portal does not say where it is).
    ASSERT_TRUE(Window().WaitForLine("focus 0")) << Window().Transcript();
    ASSERT_TRUE(Sway().PointerTo(300, 500));
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 500, 0, 300, 400) && !RowIsPattern(shot, 100, 0);
    }));
    // What the slide does now does not show.
    ASSERT_TRUE(Window().SwitchLook()) << Window().Transcript();
    const std::optional<PpmImage> shot = Shot();
    EXPECT_TRUE(RowIsPattern(shot, 500, 0, 300, 400));
    EXPECT_FALSE(RowIsPattern(shot, 500, 1, 300, 400));
}

TEST_F(PortalProgramTest, ASaveWritesTheFrozenScreenAndTheEndKeyGivesScreenAndKeyboardBack) {
    ASSERT_TRUE(Sway().PointerTo(100, 100));
    const std::size_t nBefore = Window().Lines().size();
    ASSERT_EQ(Send({"0xF3"}), 0);
    ASSERT_TRUE(Window().WaitForLine("focus 0", nBefore)) << Window().Transcript();
    ASSERT_EQ(Send({"0xF3", "0x06"}), 0);
    const Pixels saved = WaitForSlot();
    ASSERT_FALSE(saved.empty()) << "no slot file of " << kWidth << "x" << kHeight;
    EXPECT_EQ(WrongPixels(saved,
                          [](int x, int y, std::uint32_t pixel) {
                              return NearPointer(x, y, 100, 100) ||
                                     pixel == pattern_pixels::PatternPixel(x, y, 0);
                          }),
              0u);

    const std::size_t nBeforeEnd = Window().Lines().size();
    ASSERT_EQ(Send({"0xF5"}), 0);
    ASSERT_TRUE(Window().WaitForLine("focus 1", nBeforeEnd)) << Window().Transcript();
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 10, 0, 100, 100) && RowIsPattern(shot, kHeight - 1, 0);
    }));
}

TEST_F(PortalProgramTest, TheShadeHasItsEdgeAtThePointerAndTheLensMagnifiesThere) {
    ASSERT_TRUE(Sway().PointerTo(500, 500));
    StartEffect({"0xF7"});
    // The shade covers the pointer's row and all below it in one colour; the rows above stay as they were.
    // The pointer has not moved: the overlay learns where it is as it appears under it.
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 499, 0, 500, 500) && RowIsOneColour(shot, 500) &&
               RowIsOneColour(shot, kHeight - 1);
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

TEST_F(PortalProgramTest, TheZoomShowsThePartThatEndsAtThePointer) {
    // The pointer is frozen into the picture far from the part the zoom shows.
    ASSERT_TRUE(Sway().PointerTo(100, 100));
    StartEffect({"0xF8"});
    ASSERT_TRUE(Sway().PointerTo(1000, 600));
    // Twice enlarged, the part of w/2 by h/2 whose bottom-right corner is the pointer fills the output.
    const int nLeft = 1000 - kWidth / 2;
    const int nTop = 600 - kHeight / 2;
    const auto Want = [&](int x, int y) {
        return Pattern(nLeft + x * (kWidth / 2) / kWidth, nTop + y * (kHeight / 2) / kHeight);
    };
    ASSERT_TRUE(WaitForScreen([&] { return ScreenAt(0, 0) == Want(0, 0); }));
    const std::optional<PpmImage> shot = Shot();
    ASSERT_TRUE(shot.has_value());
    std::size_t nWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) nWrong += shot->At(x, y) != Want(x, y);
    EXPECT_EQ(nWrong, 0u);
    EXPECT_EQ(shot->At(kWidth - 1, kHeight - 1), Pattern(999, 599));
}

TEST_F(PortalProgramTest, APenStrokeSurvivesASwitchAndLandsInASlot) {
    ASSERT_TRUE(Sway().PointerTo(200, 400));
    // The lens shows at the pointer; the same key again turns it into the pen, and the picture is plain
    // (but for the pointer, which the pen shows, and the one frozen into the picture).
    StartEffect({"0xF2"});
    ASSERT_TRUE(Sway().PointerTo(200, 600));
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return shot && shot->At(230, 600) != Pattern(230, 600);
    }));
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(WaitForScreen([&] { return RowIsPattern(Shot(), 600, 0, 200, 600); }));

    // A click, a move, a click again: a stroke along row 600.
    ClickLeft();
    ASSERT_TRUE(Sway().PointerTo(600, 600));
    ASSERT_TRUE(WaitForScreen([&] { return ScreenAt(400, 600) != Pattern(400, 600); }));
    ClickLeft();
    const std::uint32_t ink = ScreenAt(400, 600);

    // The band keeps the stroke (it is in the frozen picture), and the save writes it.
    ASSERT_TRUE(Sway().PointerTo(400, 100));
    ASSERT_EQ(Send({"0xF3"}), 0);
    ASSERT_TRUE(WaitForScreen([&] { return RowIsPattern(Shot(), 100, 0); }));
    EXPECT_NE(ScreenAt(401, 600), Pattern(401, 600));
    ASSERT_EQ(Send({"0xF3", "0x06"}), 0);
    const Pixels saved = WaitForSlot();
    ASSERT_FALSE(saved.empty()) << "no slot file of " << kWidth << "x" << kHeight;
    EXPECT_EQ(saved[static_cast<std::size_t>(600 * kWidth + 400)], ink);
    EXPECT_EQ(saved[static_cast<std::size_t>(100 * kWidth + 400)], Pattern(400, 100));
    EXPECT_EQ(saved[static_cast<std::size_t>(500 * kWidth + 400)], Pattern(400, 500));
}

TEST_F(PortalProgramTest, AStampedLabelStaysWhereItWasStampedAndTheFloatingOneMovesOn) {
    // The pointer is frozen into the picture away from both places the label shows.
    ASSERT_TRUE(Sway().PointerTo(1100, 150));
    // The zoom key twice: the text stamp, whose label floats at the pointer.
    StartEffect({"0xF8", "0xF8"});
    ASSERT_TRUE(Sway().PointerTo(400, 300));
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
    // The click stamps it.
    ClickLeft();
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

// ---- The output at scale 2: 1280 x 720 device pixels, 640 x 360 in the layout. The compositor enlarges
// the slide's window, so the frozen picture is compared with what grim read before the freeze.

class PortalProgramAtScale2Test : public PortalProgramTest {
protected:
    static void SetUpTestSuite() {
        StartPortalStack(kWidth, kHeight);
        if (Sway().IsUp()) Sway().Msg({"output", "HEADLESS-1", "scale", "2"});
    }
};

TEST_F(PortalProgramAtScale2Test, TheOverlayCoversTheOutputInDevicePixelsAndTheSaveHasItsSize) {
    const std::vector<waylandtest::SwayOutput> outputs = Sway().Outputs();
    ASSERT_EQ(outputs.size(), 1u);
    ASSERT_EQ(outputs[0].rect, (waylandtest::LayoutRect{0, 0, kWidth / 2, kHeight / 2}));
    ASSERT_TRUE(Sway().PointerTo(100, 50));
    const std::optional<PpmImage> desktop = Shot();
    ASSERT_TRUE(desktop.has_value());
    ASSERT_EQ(desktop->nWidth, kWidth);
    ASSERT_EQ(desktop->nHeight, kHeight);
    const auto RowIsDesktop = [&](const std::optional<PpmImage>& shot, int y) {
        for (int x = 0; x < kWidth; ++x)
            if (!shot || shot->At(x, y) != desktop->At(x, y)) return false;
        return true;
    };

    // The shade's edge at the pointer's device row: the layout's 200 is the output's 400. Above it every
    // row as it was, one for one; from it to the output's last row, every pixel of every row shaded.
    StartEffect({"0xF7"});
    ASSERT_TRUE(Sway().PointerTo(300, 200));
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsDesktop(shot, 399) && RowIsOneColour(shot, 400) && !RowIsDesktop(shot, 400);
    }));
    const std::optional<PpmImage> shot = Shot();
    ASSERT_TRUE(shot.has_value());
    int nWrongAbove = 0;
    for (int y = 0; y < 400; ++y) nWrongAbove += !RowIsDesktop(shot, y);
    EXPECT_EQ(nWrongAbove, 0);
    int nWrongBelow = 0;
    for (int y = 400; y < kHeight; ++y)
        nWrongBelow += !RowIsOneColour(shot, y) || shot->At(0, y) != shot->At(0, 400);
    EXPECT_EQ(nWrongBelow, 0);

    // The band, then the save: the frozen picture at the output's device size.
    ASSERT_EQ(Send({"0xF3", "0xF3", "0x06"}), 0);
    const Pixels saved = WaitForSlot();
    ASSERT_FALSE(saved.empty()) << "no slot file of " << kWidth << "x" << kHeight;
    EXPECT_EQ(
        WrongPixels(saved, [&](int x, int y, std::uint32_t pixel) { return pixel == desktop->At(x, y); }),
        0u);
}

}  // namespace
