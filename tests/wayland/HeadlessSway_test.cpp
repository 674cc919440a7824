// The harness itself, on a desk of two outputs: they come up with the sizes and places asked, a pattern
// window fills the output it opens on and grim reads back exactly its pattern there, and the seat's
// keyboard and mouse reach the focused window.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "tests/wayland/PatternClient.h"
#include "tests/wayland/SwaySuite.h"
#include "tests/wayland/TwoOutputDesk.h"

namespace {

using waylandtest::LayoutRect;
using waylandtest::PatternClient;
using waylandtest::PpmImage;
using waylandtest::SwayOutput;
using waylandtest::SwayWindow;

const waylandtest::DeskOutput& kLeft = waylandtest::kLeftOutput;
const waylandtest::DeskOutput& kRight = waylandtest::kRightOutput;

class HeadlessSwayTest : public waylandtest::SwaySuite {
protected:
    static void SetUpTestSuite() { StartSway(waylandtest::TwoOutputDesk()); }
    static void TearDownTestSuite() { StopSway(); }

    // The pixels of a screenshot that differ from the window's pattern, the window's corner at (x0, y0)
    // of the picture and w x h in size.
    static std::size_t Mismatches(const PpmImage& shot, int x0, int y0, int w, int h,
                                  const PatternClient& window) {
        std::size_t nWrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) nWrong += shot.At(x0 + x, y0 + y) != window.Want(x, y);
        return nWrong;
    }
};

TEST_F(HeadlessSwayTest, TheOutputsComeUpWithTheSizesAndPlacesAsked) {
    const std::vector<SwayOutput> outputs = Sway().Outputs();
    ASSERT_EQ(outputs.size(), 2u);
    for (const waylandtest::DeskOutput& want : {kLeft, kRight}) {
        SCOPED_TRACE(want.pszName);
        const auto it = std::find_if(outputs.begin(), outputs.end(),
                                     [&](const SwayOutput& o) { return o.name == want.pszName; });
        ASSERT_NE(it, outputs.end());
        EXPECT_TRUE(it->bActive);
        EXPECT_EQ(it->rect, want.rect);
        const std::optional<PpmImage> shot = Sway().Screenshot(want.pszName);
        ASSERT_TRUE(shot.has_value());
        EXPECT_EQ(shot->nWidth, want.rect.nWidth);
        EXPECT_EQ(shot->nHeight, want.rect.nHeight);
    }
    // The whole layout: the box around both.
    const std::optional<PpmImage> all = Sway().Screenshot();
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->nWidth, 1280 + 1024);
    EXPECT_EQ(all->nHeight, 768);
}

TEST_F(HeadlessSwayTest, APatternWindowFillsItsOutputAndGrimReadsBackExactlyItsPattern) {
    for (const auto& [output, other] : {std::pair{kRight, kLeft}, std::pair{kLeft, kRight}}) {
        SCOPED_TRACE(output.pszName);
        const LayoutRect& r = output.rect;
        PatternClient window(Sway(), "vokrm-harness", output.pszName);
        ASSERT_TRUE(window.WaitReady()) << window.Transcript();
        // sway draws the pointer into the picture of its output, and screenshots show it: it goes to the
        // other output here.
        ASSERT_TRUE(Sway().PointerTo(other.rect.x + 10, other.rect.y + 10));
        const std::vector<SwayWindow> windows = Sway().Windows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].appId, "vokrm-harness");
        EXPECT_EQ(windows[0].output, output.pszName);
        EXPECT_EQ(windows[0].rect, r);

        std::optional<PpmImage> shot = Sway().Screenshot(output.pszName);
        ASSERT_TRUE(shot.has_value());
        EXPECT_EQ(shot->At(0, 0), window.Want(0, 0));
        EXPECT_EQ(shot->At(r.nWidth - 1, r.nHeight - 1), window.Want(r.nWidth - 1, r.nHeight - 1));
        EXPECT_EQ(Mismatches(*shot, 0, 0, r.nWidth, r.nHeight, window), 0u);
        // In a shot of the whole layout the window sits at its output's place.
        shot = Sway().Screenshot();
        ASSERT_TRUE(shot.has_value());
        EXPECT_EQ(Mismatches(*shot, r.x, r.y, r.nWidth, r.nHeight, window), 0u);

        // The other look is on screen as soon as the window says so.
        ASSERT_TRUE(window.SwitchLook()) << window.Transcript();
        shot = Sway().Screenshot(output.pszName);
        ASSERT_TRUE(shot.has_value());
        EXPECT_EQ(Mismatches(*shot, 0, 0, r.nWidth, r.nHeight, window), 0u);
    }
}

TEST_F(HeadlessSwayTest, TheSeatsKeyboardAndMouseReachTheFocusedWindow) {
    PatternClient window(Sway(), "vokrm-harness", kRight.pszName);
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    EXPECT_TRUE(window.WaitForLine("focus 1")) << window.Transcript();

    const std::size_t nBefore = window.Lines().size();
    ASSERT_TRUE(Sway().Seat().TypeKey(KEY_A));
    ASSERT_TRUE(window.WaitForLine("key 30 0", nBefore)) << window.Transcript();
    EXPECT_EQ(window.Lines("key", nBefore), (std::vector<std::string>{"key 30 1", "key 30 0"}));

    // Layout coordinates become the window's own.
    ASSERT_TRUE(Sway().PointerTo(kRight.rect.x + 300, 200));
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::string> moves = window.Lines("motion", nBefore);
        const std::vector<std::string> enters = window.Lines("enter", nBefore);
        return (!moves.empty() && moves.back() == "motion 300 200") ||
               (moves.empty() && !enters.empty() && enters.back() == "enter 300 200");
    })) << window.Transcript();
    const std::size_t nBeforeClick = window.Lines().size();
    ASSERT_TRUE(Sway().Seat().Click(BTN_LEFT));
    ASSERT_TRUE(window.WaitForLine("button 272 0", nBeforeClick)) << window.Transcript();
    EXPECT_EQ(window.Lines("button", nBeforeClick),
              (std::vector<std::string>{"button 272 1", "button 272 0"}));
}

}  // namespace
