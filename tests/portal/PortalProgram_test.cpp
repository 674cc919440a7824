// The real program on the portal route (--portal), on a headless sway whose desktop portal answers
// screenshots: the route GNOME and KDE Plasma sessions take. The screen cast cannot start on these
// machines (the portal will not cast an output drawn in software), so every freeze here is a screenshot
// through the portal. The overlay is the program's full-screen window; no uinput device exists in this
// kernel, so the page keys cannot be sent and the program says so, once, and goes on with the aids.
//
// The portal's screenshot shows sway's pointer where it was at the freeze: checks keep away from it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/portal/PortalStack.h"
#include "tests/wayland/PatternClient.h"
#include "tests/wayland/SessionProgram.h"
#include "tests/wayland/SwaySuite.h"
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
    return x >= px - kPointerReach && x < px + kPointerReach && y >= py - kPointerReach && y < py + kPointerReach;
}

// Whether row y shows the pattern in the given look, but for the columns near the pointer.
bool RowIsPattern(const std::optional<PpmImage>& shot, int y, int nLook, int px = -1000, int py = -1000) {
    if (!shot || !shot->Holds(0, y)) return false;
    for (int x = 0; x < shot->nWidth; ++x)
        if (!NearPointer(x, y, px, py) && shot->At(x, y) != pattern_pixels::PatternPixel(x, y, nLook)) return false;
    return true;
}

class PortalProgramTest : public waylandtest::SwaySuite {
protected:
    static void SetUpTestSuite() {
        StartSway({waylandtest::OutputPlacement{kWidth, kHeight, 0, 0}});
        if (Sway().IsUp()) s_pStack = std::make_unique<portaltest::PortalStack>(Sway());
    }
    static void TearDownTestSuite() {
        s_pStack.reset();
        StopSway();
    }

    void SetUp() override {
        waylandtest::SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(s_pStack, nullptr);
        if (s_pStack->IsUnavailable()) GTEST_SKIP() << s_pStack->Error();
        ASSERT_TRUE(s_pStack->IsUp()) << s_pStack->Error();
        m_pWindow = std::make_unique<PatternClient>(Sway(), "vokrm-slide");
        ASSERT_TRUE(m_pWindow->WaitReady()) << m_pWindow->Transcript();
        ASSERT_TRUE(m_pWindow->WaitForLine("focus 1")) << m_pWindow->Transcript();
        m_pProgram = std::make_unique<SessionProgram>(Sway());
        m_pProgram->SetEnvironment(s_pStack->ClientEnvironment());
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

    static inline std::unique_ptr<portaltest::PortalStack> s_pStack;
    std::unique_ptr<PatternClient> m_pWindow;
    std::unique_ptr<SessionProgram> m_pProgram;
};

TEST_F(PortalProgramTest, TheDisplayLineNamesThePortalsAndThePageKeysSayOnceWhyTheyCannotBeSent) {
    EXPECT_NE(Program().ErrorOutput().find("vokrm: display: Wayland on "), std::string::npos);
    EXPECT_NE(Program().ErrorOutput().find("through the desktop portals (asked for with --portal), with "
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
    Pixels saved;
    ASSERT_TRUE(WaitFor([&] {
        return !(saved = ReadSlot(Program().ProgramDir() / "DocBmp0.bmp", kWidth, kHeight)).empty();
    })) << "no slot file of " << kWidth << "x" << kHeight;
    std::size_t nWrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            nWrong += !NearPointer(x, y, 100, 100) &&
                      saved[static_cast<std::size_t>(y * kWidth + x)] != pattern_pixels::PatternPixel(x, y, 0);
    EXPECT_EQ(nWrong, 0u);

    const std::size_t nBeforeEnd = Window().Lines().size();
    ASSERT_EQ(Send({"0xF5"}), 0);
    ASSERT_TRUE(Window().WaitForLine("focus 1", nBeforeEnd)) << Window().Transcript();
    ASSERT_TRUE(WaitForScreen([&] {
        const std::optional<PpmImage> shot = Shot();
        return RowIsPattern(shot, 10, 0, 100, 100) && RowIsPattern(shot, kHeight - 1, 0);
    }));
}

}  // namespace
