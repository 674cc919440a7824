// The text stamp end to end through the overlay host over the fake platform: where the floating label
// lands and where it is cut, its colour and background, the label and colour keys, stamping into the
// backdrop, moving, switching away and back, the label font and the cursor.

#include "overlay/effects/TextStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Color.h"
#include "gfx/EffectRect.h"
#include "gfx/Surface.h"
#include "labels/LabelTable.h"
#include "overlay/Effect.h"
#include "overlay/EffectPalette.h"
#include "overlay/Overlay.h"
#include "tests/EffectTestSupport.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;

// Every pixel names its position; its red byte 0xF0..0xF3 matches no palette colour.
Pixel Picture(std::int32_t x, std::int32_t y) {
    return 0xF00000u | (static_cast<Pixel>(y) << 10) | static_cast<Pixel>(x);
}

Pixel Ink(int nColor) { return gfx::PixelFromColorRef(EffectPalette[static_cast<std::size_t>(nColor)]); }

// A label as the fake renders it: nGlyphs glyph cells then nDots dot cells from (x, y), cut to the
// label area that ends at right and bottom.
struct Label {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t nGlyphs = 0;
    std::int32_t nDots = 0;
    std::int32_t h = 0;  // line height
    Pixel ink = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool Covers(std::int32_t px, std::int32_t py) const {
        if (px < x || py < y || px >= right || py >= bottom) return false;
        const std::int32_t nCell = (px - x) / kFakeGlyphWidth;
        const std::int32_t dx = (px - x) % kFakeGlyphWidth;
        const std::int32_t dy = py - y;
        if (nCell < nGlyphs) return dx < kFakeGlyphWidth - 1 && dy < h - 1;
        if (nCell < nGlyphs + nDots) return dx < 2 && dy >= h - 3 && dy < h - 1;
        return false;
    }
};

// The picture with the labels drawn over it in order.
PixelFn Over(std::vector<Label> labels) {
    return [labels](std::int32_t x, std::int32_t y) {
        Pixel p = Picture(x, y);
        for (const Label& l : labels)
            if (l.Covers(x, y)) p = l.ink;
        return p;
    };
}

// The real effect, with the surfaces it draws on in view.
using StampUnderTest = ExposedEffect<CTextStamp>;
StampUnderTest*& g_pStamp = StampUnderTest::pLive;

// The next effect after a switch: it starts by putting the backdrop over the whole canvas.
class RestoringEffect : public CEffect {
public:
    explicit RestoringEffect(const EffectContext& ctx) : CEffect(ctx, true) {}
    int OnRemoteButton(int) override { return 0; }
    int Start() override {
        RestoreRect(CanvasRect());
        PresentRect(CanvasRect());
        return 1;
    }
};

CEffect* CreateForTest(int nType, const EffectContext& ctx) {
    if (nType == EFFECT_TEXT_STAMP) return new StampUnderTest(ctx);
    if (nType == EFFECT_HIGHLIGHT_BAND) return new RestoringEffect(ctx);
    return nullptr;
}

constexpr std::int32_t kW = 120;
constexpr std::int32_t kH = 90;
constexpr std::int32_t kFontHeight = 12;

class TextStamp : public testing::Test {
protected:
    TextStamp() {
        Screen(kW, kH);
        table.hFont = MakeFont(-kFontHeight);
    }
    ~TextStamp() override { g_pStamp = nullptr; }
    TextStamp(const TextStamp&) = delete;
    TextStamp& operator=(const TextStamp&) = delete;

    void Screen(std::int32_t w, std::int32_t h) {
        nWidth = w;
        nHeight = h;
        fp.screen.SetScreenSize(w, h);
        fp.screen.FillScreen(&Picture);
    }
    FontHandle MakeFont(std::int32_t lfHeight) {
        LogFont lf;
        lf.lfHeight = lfHeight;
        std::strcpy(lf.lfFaceName, "Cells");
        return fp.text.CreateFontFromLogFont(lf);
    }
    void SetLabel(int i, const char* pszText) { std::strcpy(table.szText[i], pszText); }

    // Begins the overlay with the cursor at (x, y) and starts the stamp.
    void StartAt(std::int32_t x, std::int32_t y) {
        fp.screen.cursor = ScreenPoint{x, y};
        ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
        ASSERT_EQ(host.SelectEffect(EFFECT_TEXT_STAMP), 1);
        ASSERT_NE(g_pStamp, nullptr);
    }
    // The arguments of a move are not the cursor: the stamp reads the cursor itself.
    void MoveTo(std::int32_t x, std::int32_t y) {
        fp.screen.cursor = ScreenPoint{x, y};
        host.OnMouseMove(0, 0);
    }
    // A short label that fits, in the default fixture font, at (x, y).
    Label At(std::int32_t x, std::int32_t y, const char* pszText, int nColor = 0,
             std::int32_t h = kFontHeight) const {
        const auto nGlyphs = static_cast<std::int32_t>(std::strlen(pszText));
        return Label{x, y, nGlyphs, 0, h, Ink(nColor), std::min(x + 500, nWidth), std::min(y + 200, nHeight)};
    }

    std::string Canvas(const PixelFn& want) const {
        return FirstDifference(g_pStamp->CanvasPixels(), nWidth, nHeight, want);
    }
    std::string Backdrop(const PixelFn& want) const {
        return FirstDifference(g_pStamp->BackdropPixels(), nWidth, nHeight, want);
    }
    std::string Window(const PixelFn& want) {
        return FirstDifference(fp.screen.WindowView(), nWidth, nHeight, want);
    }
    // Canvas and window show `shown`, the backdrop holds `kept`.
    void ExpectPictures(const std::vector<Label>& shown, const std::vector<Label>& kept) {
        EXPECT_EQ(Canvas(Over(shown)), "");
        EXPECT_EQ(Window(Over(shown)), "");
        EXPECT_EQ(Backdrop(Over(kept)), "");
    }

    FakePlatform fp;
    CLabelTable table;
    EffectContext ctx{fp.platform, &table};
    COverlay host{ctx, &CreateForTest};
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
};

// --- Where the label lands ---------------------------------------------------------------------------

struct AreaCase {
    const char* name;
    std::int32_t w, h;      // screen
    std::int32_t x, y;      // cursor
    std::int32_t lfHeight;  // label font
    std::string text;
    EffectRect area;  // the label area: at most 500 x 200, cut at the right and bottom edges
    std::int32_t nGlyphs, nDots;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

const AreaCase kAreaCases[] = {
    {"Inside", 120, 90, 30, 40, -12, "Hello", {30, 40, 90, 50}, 5, 0},
    // 100 pixels hold 16 cells: 13 glyphs and the three dots, the last 4 columns stay clear.
    {"CutAtTheRightEdge", 120, 90, 20, 10, -12, std::string(30, 'W'), {20, 10, 100, 80}, 13, 3},
    {"CutAtTheLastRow", 120, 91, 10, 84, -12, "Low", {10, 84, 110, 7}, 3, 0},
    // Room for three cells only: all dots, no glyph.
    {"CutInTheCorner", 120, 91, 102, 85, -6, "Corner", {102, 85, 18, 6}, 0, 3},
    {"AtMost500By200", 600, 230, 10, 5, -250, std::string(100, 'W'), {10, 5, 500, 200}, 80, 3},
    {"OneShortOf500By200", 600, 230, 101, 31, -12, std::string(100, 'W'), {101, 31, 499, 199}, 80, 3},
};

class TextStampArea : public TextStamp, public testing::WithParamInterface<AreaCase> {};

TEST_P(TextStampArea, LabelSitsAtTheCursorCutToItsArea) {
    const AreaCase& c = GetParam();
    Screen(c.w, c.h);
    table.hFont = MakeFont(c.lfHeight);
    SetLabel(0, c.text.c_str());

    StartAt(c.x, c.y);

    const Label label{c.x,
                      c.y,
                      c.nGlyphs,
                      c.nDots,
                      -c.lfHeight,
                      Ink(0),
                      c.area.left + c.area.width,
                      c.area.top + c.area.height};
    ExpectPictures({label}, {});
    ASSERT_FALSE(fp.text.texts.empty());
    EXPECT_EQ(fp.text.texts.back().rcClip, c.area);
    EXPECT_TRUE(fp.badHandles.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TextStampArea, testing::ValuesIn(kAreaCases),
                         [](const testing::TestParamInfo<AreaCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TextStamp, LabelHasNoBackground) {
    SetLabel(0, "AB");
    StartAt(30, 40);

    // Each glyph leaves its cell's last column and last row to the picture.
    const PixelFn want = Over({At(30, 40, "AB")});
    for (const auto& [x, y] : {std::pair{35, 40}, std::pair{35, 50}, std::pair{30, 51}, std::pair{41, 51}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(g_pStamp->CanvasPixels().At(x, y), Picture(x, y));
        EXPECT_EQ(fp.screen.WindowAt(x, y), Picture(x, y));
    }
    EXPECT_EQ(g_pStamp->CanvasPixels().At(34, 50), Ink(0));
    EXPECT_EQ(Canvas(want), "");
}

// --- The remote's keys ---------------------------------------------------------------------------

TEST_F(TextStamp, UpKeyStepsTheLabelAndWrapsAfterTheLast) {
    // Label i is i + 1 cells long, so each shows as itself and a shorter one must clear a longer one.
    for (int i = 0; i < kLabelCount; ++i)
        SetLabel(i, std::string(static_cast<std::size_t>(i + 1), 'x').c_str());
    StartAt(0, 40);

    for (int k = 1; k <= kLabelCount + 1; ++k) {
        SCOPED_TRACE(k);
        host.OnRemoteButton(1);
        const int nLabel = k % kLabelCount;
        EXPECT_EQ(table.nCurrent, nLabel);
        ExpectPictures({At(0, 40, table.szText[nLabel])}, {});
    }
}

TEST_F(TextStamp, DownKeyStepsTheColourAndWrapsAfterTheLast) {
    SetLabel(0, "Hue");
    SetLabel(1, "Other");
    StartAt(30, 40);

    for (int k = 1; k <= kPaletteSize + 1; ++k) {
        SCOPED_TRACE(k);
        host.OnRemoteButton(2);
        EXPECT_EQ(table.nCurrent, 0);
        ExpectPictures({At(30, 40, "Hue", k % kPaletteSize)}, {});
    }
}

TEST_F(TextStamp, OtherKeyNumbersChangeNothingButRedrawAtTheCursor) {
    SetLabel(0, "Zero");
    SetLabel(1, "One");
    SetLabel(2, "Two");
    StartAt(10, 10);
    host.OnRemoteButton(1);
    host.OnRemoteButton(2);

    for (const int n : {0, 3, -1}) {
        SCOPED_TRACE(n);
        // The cursor moved without a move event: the key alone brings the label there.
        fp.screen.cursor = ScreenPoint{20 + 10 * n, 50};

        host.OnRemoteButton(n);

        EXPECT_EQ(table.nCurrent, 1);
        ExpectPictures({At(20 + 10 * n, 50, "One", 1)}, {});
    }
}

// --- Stamping --------------------------------------------------------------------------------------

struct ButtonCase {
    const char* name;
    std::vector<int> downs;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

const ButtonCase kButtonCases[] = {
    {"LeftPress", {1}},
    {"LeftReleaseOrRightPress", {0}},
    {"Click", {1, 0}},
};

class TextStampButton : public TextStamp, public testing::WithParamInterface<ButtonCase> {};

TEST_P(TextStampButton, StampsTheLabelWhereItIs) {
    SetLabel(0, "Stamp");
    StartAt(30, 40);
    host.OnRemoteButton(2);

    for (const int down : GetParam().downs) host.OnMouseButton(down);

    const Label stamped = At(30, 40, "Stamp", 1);
    ExpectPictures({stamped}, {stamped});
    MoveTo(50, 70);
    ExpectPictures({stamped, At(50, 70, "Stamp", 1)}, {stamped});
}

INSTANTIATE_TEST_SUITE_P(Buttons, TextStampButton, testing::ValuesIn(kButtonCases),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TextStamp, PressMoveReleaseStampsAtBothPlaces) {
    SetLabel(0, "Drag");
    StartAt(10, 10);

    host.OnMouseButton(1);
    MoveTo(40, 30);
    host.OnMouseButton(0);
    MoveTo(60, 70);

    const Label first = At(10, 10, "Drag");
    const Label second = At(40, 30, "Drag");
    ExpectPictures({first, second, At(60, 70, "Drag")}, {first, second});
}

// --- Moving and switching ------------------------------------------------------------------------

TEST_F(TextStamp, MovingTakesTheFloatingLabelAlong) {
    SetLabel(0, "Float");
    struct Move {
        const char* name;
        std::int32_t x, y;
    };
    StartAt(30, 40);
    // Apart, then overlapping the previous place, then back over it.
    for (const Move m : {Move{"apart", 70, 10}, Move{"overlapping", 73, 14}, Move{"back", 70, 10}}) {
        SCOPED_TRACE(m.name);
        MoveTo(m.x, m.y);
        ExpectPictures({At(m.x, m.y, "Float")}, {});
    }
}

TEST_F(TextStamp, StampedLabelOutlivesASwitchAndTheFloatingOneDoesNot) {
    SetLabel(0, "Kept");
    StartAt(10, 10);
    host.OnMouseButton(1);
    MoveTo(40, 50);
    host.ReleaseEffect();

    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);

    const Label stamped = At(10, 10, "Kept");
    EXPECT_EQ(Window(Over({stamped})), "");
    EXPECT_EQ(
        FirstDifference(fp.screen.SurfacePixels(fp.text.texts.back().hSurface), kW, kH, Over({stamped})), "");
}

TEST_F(TextStamp, EveryStartBeginsWithTheFirstLabelInTheFirstColour) {
    for (int i = 0; i < kLabelCount; ++i) {
        // Appended rather than `"L" + std::to_string(i)`: optimising GCC 12 warns of an overlapping copy
        // inside that string that cannot happen.
        std::string label = "L";
        label += std::to_string(i);
        SetLabel(i, label.c_str());
    }
    table.nCurrent = 7;
    StartAt(20, 20);
    ExpectPictures({At(20, 20, "L0")}, {});

    for (int k = 0; k < 3; ++k) host.OnRemoteButton(1);
    for (int k = 0; k < 5; ++k) host.OnRemoteButton(2);
    ASSERT_EQ(table.nCurrent, 3);
    host.ReleaseEffect();
    // The floating label is left behind in canvas and window; the new start must clear both.
    fp.screen.cursor = ScreenPoint{60, 50};

    ASSERT_EQ(host.SelectEffect(EFFECT_TEXT_STAMP), 1);

    EXPECT_EQ(table.nCurrent, 0);
    ExpectPictures({At(60, 50, "L0")}, {});
}

TEST_F(TextStamp, EmptyLabelDrawsNothing) {
    SetLabel(1, "Shown");
    StartAt(30, 40);
    ExpectPictures({}, {});

    host.OnRemoteButton(1);
    ExpectPictures({At(30, 40, "Shown")}, {});

    host.OnRemoteButton(1);
    host.OnMouseButton(1);
    ExpectPictures({}, {});
}

// Cursors at the int32 limits: the label area is worked out without overflow, a label there shows
// nothing on the screen and stamps nothing into the backdrop, and the label comes back at the next
// ordinary cursor position.
TEST_F(TextStamp, CursorsAtTheInt32LimitsShowAndStampNothing) {
    SetLabel(0, "Far");
    SetLabel(1, "Away");
    for (const ScreenPoint pt : kExtremeCursors) {
        SCOPED_TRACE("at " + PointName(pt));
        StartAt(pt.x, pt.y);
        ExpectPictures({}, {});
        host.OnMouseButton(1);
        ExpectPictures({}, {});

        MoveTo(30, 40);
        ExpectPictures({At(30, 40, "Far")}, {});
        MoveTo(pt.x, pt.y);
        host.OnRemoteButton(1);
        host.OnRemoteButton(2);
        host.OnMouseButton(0);
        ExpectPictures({}, {});
        MoveTo(50, 60);
        ExpectPictures({At(50, 60, "Away", 1)}, {});
        EXPECT_TRUE(fp.badHandles.empty());
        host.End();
    }
}

// --- The label font ------------------------------------------------------------------------------

TEST_F(TextStamp, DrawsWithTheTablesFontOfTheMoment) {
    struct Case {
        const char* name;
        std::int32_t lfHeight;  // 0: no font in the table
        std::int32_t nLine;     // the line height it draws with
    };
    for (const Case c : {Case{"ReplacedFont", -7, 7}, Case{"NoFont", 0, kFakeDefaultTextHeight}}) {
        SCOPED_TRACE(c.name);
        SetLabel(0, "Font");
        table.hFont = MakeFont(-kFontHeight);
        StartAt(30, 40);
        ExpectPictures({At(30, 40, "Font")}, {});

        // The label dialog's OK: the old font goes, another one takes its place.
        ASSERT_TRUE(fp.text.DeleteFontHandle(table.hFont));
        const FontHandle hNew = c.lfHeight != 0 ? MakeFont(c.lfHeight) : nullptr;
        table.hFont = hNew;
        MoveTo(50, 20);

        ASSERT_FALSE(fp.text.texts.empty());
        EXPECT_EQ(fp.text.texts.back().style.hFont, hNew);
        EXPECT_TRUE(fp.badHandles.empty());
        ExpectPictures({At(50, 20, "Font", 0, c.nLine)}, {});
        host.End();
    }
}

// --- The cursor and a missing table -------------------------------------------------------------------

TEST_F(TextStamp, HidesTheCursorWhileItRuns) {
    ASSERT_EQ(fp.screen.nCursorCount, 0);
    StartAt(5, 5);
    EXPECT_EQ(fp.screen.nCursorCount, -1);

    host.ReleaseEffect();
    EXPECT_EQ(fp.screen.nCursorCount, 0);
}

TEST_F(TextStamp, WithoutALabelTableItDrawsNothingAndGoesOn) {
    ctx.pLabelTable = nullptr;
    COverlay bare{ctx, &CreateForTest};
    fp.screen.cursor = ScreenPoint{30, 40};
    ASSERT_EQ(bare.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(bare.SelectEffect(EFFECT_TEXT_STAMP), 1);
    ASSERT_NE(g_pStamp, nullptr);

    for (const int n : {1, 2, 3}) bare.OnRemoteButton(n);
    fp.screen.cursor = ScreenPoint{50, 60};
    bare.OnMouseMove(0, 0);
    bare.OnMouseButton(1);

    EXPECT_TRUE(fp.text.texts.empty());
    ExpectPictures({}, {});
    EXPECT_TRUE(fp.badHandles.empty());
}

}  // namespace
