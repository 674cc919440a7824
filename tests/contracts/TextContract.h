#pragma once
// What every text service keeps, written once: fonts read back as they were made, text drawn at the clip
// rectangle's corner and nowhere outside it, the background, the colours, the end ellipsis and the
// default font. Each platform's suite runs these cases with a traits class of its own:
//
//   Traits()                                  ready to draw when IsReady()
//   ITextService& Text()
//   DrawContextHandle Context()               the drawing context text is drawn with
//   SurfaceHandle NewSurface(w, h), gfx::Surface SurfacePixels(h), void DeleteSurface(h)
//   LineMetrics Measure(FontHandle, const char* pszText)   the line as the platform itself measures it
//   FontHandle NullFontStandIn()              the font text with no font is drawn in (the traits own it)
//   static constexpr const char* kEllipsis    what a line cut short ends in
//
// INSTANTIATE_TYPED_TEST_SUITE_P(Platform, TextContract, Traits) runs them where the names of namespace
// contracts are in sight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/EffectRect.h"
#include "platform/LogFont.h"
#include "platform/TextService.h"
#include "tests/TextClipCases.h"
#include "tests/contracts/PixelProbe.h"

namespace contracts {

// A line of text as the platform measures it, in pixels.
struct LineMetrics {
    std::int32_t nAdvance = 0;     // the line's width
    std::int32_t nCellHeight = 0;  // ascent plus descent
    std::int32_t nAscent = 0;
    std::int32_t nXHeight = 0;  // the height of the small letters
};

inline LogFont FontOfHeight(std::int32_t lfHeight, std::int32_t lfWeight = 400,
                            const char* pszFace = "DejaVu Sans") {
    LogFont lf;
    lf.lfHeight = lfHeight;
    lf.lfWeight = lfWeight;
    std::memcpy(lf.lfFaceName, pszFace, std::min(std::strlen(pszFace), sizeof(lf.lfFaceName) - 1));
    return lf;
}

// Records that set every member, in both kinds of height, with the longest face name and one beyond ASCII.
inline std::vector<LogFont> RoundTripLogFonts() {
    LogFont cell = FontOfHeight(27, 0, "Times New Roman");  // cell height, default weight: kept as given
    cell.lfWidth = 9;
    cell.lfEscapement = 2700;
    cell.lfOrientation = 2700;
    cell.lfItalic = 7;
    cell.lfCharSet = 136;
    cell.lfOutPrecision = 4;
    cell.lfClipPrecision = 1;
    cell.lfQuality = 3;
    cell.lfPitchAndFamily = 0x22;
    LogFont marked = cell;
    marked.lfOrientation = 900;
    marked.lfItalic = 1;
    marked.lfUnderline = 1;
    marked.lfStrikeOut = 1;
    return {
        cell,
        marked,
        FontOfHeight(-13),
        FontOfHeight(-13, 700, "Face name of thirty-one letters"),
        FontOfHeight(-16, 400, "\xCB\xCE\xCC\xE5"),  // 宋体 in code page 936
        LogFont{},
    };
}

// Heights of every kind: cell heights (positive) and character heights (negative), large and small.
inline constexpr std::int32_t kLineHeights[] = {30, -30, 14, -9};

template <class Traits>
class TextFixture : public ::testing::Test {
protected:
    using Canvas = contracts::Canvas<Traits>;

    void SetUp() override { ASSERT_TRUE(m_traits.IsReady()); }
    void TearDown() override {
        for (const FontHandle h : m_fonts) Text().DeleteFontHandle(h);
    }

    ITextService& Text() { return m_traits.Text(); }

    // A font deleted when the test ends.
    FontHandle Font(const LogFont& lf) {
        const FontHandle h = Text().CreateFontFromLogFont(lf);
        EXPECT_NE(h, nullptr);
        m_fonts.push_back(h);
        return h;
    }

    LineMetrics Measure(FontHandle hFont, const char* pszText) { return m_traits.Measure(hFont, pszText); }

    void Draw(const Canvas& canvas, const char* pszText, const EffectRect& rc, const TextStyle& style) {
        Text().DrawTextInto(m_traits.Context(), canvas.Handle(), pszText, rc, style);
    }

    Traits m_traits;
    std::vector<FontHandle> m_fonts;
};

template <class Traits>
class TextContract : public TextFixture<Traits> {};

TYPED_TEST_SUITE_P(TextContract);

// --- Font handles ---

TYPED_TEST_P(TextContract, FontHandleReadsBackTheLogFontItWasMadeFrom) {
    static_assert(sizeof(LogFont) == 60, "compared byte for byte: no padding");
    std::vector<LogFont> fonts = RoundTripLogFonts();
    // The record of the font that text without a font is drawn in, as a settings file would keep it.
    LogFont lfDefault;
    ASSERT_TRUE(this->Text().ReadLogFont(this->m_traits.NullFontStandIn(), lfDefault));
    fonts.push_back(lfDefault);
    for (const LogFont& lf : fonts) {
        SCOPED_TRACE(lf.lfFaceName);
        const FontHandle h = this->Text().CreateFontFromLogFont(lf);
        ASSERT_NE(h, nullptr);
        LogFont back = FontOfHeight(-99, 100, "Not read");
        EXPECT_TRUE(this->Text().ReadLogFont(h, back));
        EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
        EXPECT_TRUE(this->Text().DeleteFontHandle(h));
    }
}

TYPED_TEST_P(TextContract, NullFontHandleIsRefused) {
    LogFont lf = FontOfHeight(-11);
    EXPECT_FALSE(this->Text().ReadLogFont(nullptr, lf));
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_FALSE(this->Text().DeleteFontHandle(nullptr));
}

// --- Where text lands ---

// Whatever the clip rectangle, on or off the surface, no byte outside it changes; where it meets the
// surface, the text shows.
TYPED_TEST_P(TextContract, DrawsInsideTheClipRectangleOnly) {
    const FontHandle hLarge = this->Font(FontOfHeight(-40, 700));
    for (const bool bOpaque : {false, true}) {
        for (const textcases::ClipCase& c : textcases::ClipRectangleCases()) {
            SCOPED_TRACE(std::string(c.pszName) + (bOpaque ? ", opaque" : ", transparent"));
            typename TestFixture::Canvas canvas(this->m_traits, 160, 60);
            const TextStyle style{.hFont = hLarge,
                                  .crText = gfx::MakeColorRef(255, 255, 0),
                                  .bOpaque = bOpaque,
                                  .crBack = gfx::MakeColorRef(0, 0, 255)};
            this->Draw(canvas, "WgWgWgWgWg", c.rc, style);
            const auto touched = [&](std::int32_t x, std::int32_t y) { return canvas.Touched(x, y); };
            EXPECT_EQ(textcases::InkedInsideOnly(canvas, c.rc, touched) > 0, c.bShows);
        }
    }
}

// The line's top-left corner is the clip rectangle's: an opaque background shows where the line
// begins.
TYPED_TEST_P(TextContract, LineStartsAtTheClipRectanglesCorner) {
    typename TestFixture::Canvas canvas(this->m_traits, 200, 80);
    const TextStyle style{
        .hFont = this->Font(FontOfHeight(-20)), .bOpaque = true, .crBack = gfx::MakeColorRef(255, 255, 255)};
    this->Draw(canvas, "Label", EffectRect{37, 23, 150, 50}, style);
    EXPECT_EQ(canvas.Rgb(37, 23), 0xFFFFFFu);
    EXPECT_FALSE(canvas.Inked(36, 23));
    EXPECT_FALSE(canvas.Inked(37, 22));
}

// --- Background ---

// An opaque line fills the text's advance by the font's cell with the background, the cell being the
// height a positive LogFont height asks for; nothing else changes.
TYPED_TEST_P(TextContract, OpaqueBackgroundFillsTheLineExtent) {
    const EffectRect rc{10, 5, 180, 70};
    const gfx::Pixel back = gfx::MakePixel(0, 200, 220);
    for (const std::int32_t lfHeight : kLineHeights) {
        SCOPED_TRACE(lfHeight);
        const FontHandle h = this->Font(FontOfHeight(lfHeight));
        const LineMetrics m = this->Measure(h, "Mg ");
        if (lfHeight > 0) {
            EXPECT_LE(std::abs(m.nCellHeight - lfHeight), 1);
        } else {
            EXPECT_GT(m.nCellHeight, -lfHeight);  // the cell is taller than the characters
        }

        typename TestFixture::Canvas canvas(this->m_traits, 200, 80);
        const TextStyle style{.hFont = h,
                              .crText = gfx::MakeColorRef(255, 255, 255),
                              .bOpaque = true,
                              .crBack = gfx::MakeColorRef(0, 200, 220)};
        this->Draw(canvas, "Mg ", rc, style);

        // The trailing blank holds no ink: its column shows the band's height.
        const std::int32_t xBlank = rc.left + m.nAdvance - 1;
        std::int32_t nBand = 0;
        while (rc.top + nBand < canvas.Height() && canvas.Rgb(xBlank, rc.top + nBand) == back) ++nBand;
        EXPECT_EQ(nBand, m.nCellHeight);
        const EffectRect band{rc.left, rc.top, m.nAdvance, m.nCellHeight};
        for (std::int32_t y = 0; y < canvas.Height(); ++y) {
            for (std::int32_t x = 0; x < canvas.Width(); ++x) {
                if (textcases::Inside(band, x, y)) {
                    ASSERT_TRUE(canvas.Inked(x, y)) << "paper left in the band at " << x << "," << y;
                } else {
                    ASSERT_FALSE(canvas.Touched(x, y)) << "outside the band at " << x << "," << y;
                }
            }
        }
    }
}

// A transparent line leaves the paper between the letters and shows no background anywhere.
TYPED_TEST_P(TextContract, TransparentBackgroundLeavesThePaperBetweenLetters) {
    const gfx::Pixel back = gfx::MakePixel(0, 200, 220);
    for (const std::int32_t lfHeight : kLineHeights) {
        SCOPED_TRACE(lfHeight);
        typename TestFixture::Canvas canvas(this->m_traits, 200, 80);
        const TextStyle style{.hFont = this->Font(FontOfHeight(lfHeight)),
                              .crText = gfx::MakeColorRef(255, 255, 255),
                              .crBack = gfx::MakeColorRef(0, 200, 220)};
        this->Draw(canvas, "Mg ", EffectRect{10, 5, 180, 70}, style);
        const LineMetrics m = this->Measure(style.hFont, "Mg ");
        EXPECT_GT(canvas.InkCount(), 0);
        EXPECT_LT(canvas.InkCount(), m.nAdvance * m.nCellHeight / 2);
        EXPECT_EQ(canvas.CountOf(back), 0);
    }
}

// --- Colours ---

// A ColorRef keeps red in its low byte, a pixel blue: solid strokes show exactly the colour asked
// for, and no channel the colour lacks appears anywhere.
TYPED_TEST_P(TextContract, ColoursKeepTheirChannels) {
    const struct {
        const char* pszName;
        std::uint8_t r, g, b;
    } cases[] = {{"red", 255, 0, 0}, {"green", 0, 255, 0}, {"blue", 0, 0, 255}, {"mixed", 0x40, 0x80, 0xC0}};
    const FontHandle hBold = this->Font(FontOfHeight(-60, 900));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const gfx::Pixel ink = gfx::MakePixel(c.r, c.g, c.b);
        const gfx::Pixel lacking =
            (c.r == 0 ? 0xFF0000u : 0u) | (c.g == 0 ? 0x00FF00u : 0u) | (c.b == 0 ? 0x0000FFu : 0u);
        typename TestFixture::Canvas canvas(this->m_traits, 120, 80, 0);
        TextStyle style;
        style.hFont = hBold;
        style.crText = gfx::MakeColorRef(c.r, c.g, c.b);
        this->Draw(canvas, "H", EffectRect{0, 0, 120, 80}, style);
        bool bSolid = false;
        for (std::int32_t y = 0; y < canvas.Height(); ++y) {
            for (std::int32_t x = 0; x < canvas.Width(); ++x) {
                bSolid = bSolid || canvas.Rgb(x, y) == ink;
                ASSERT_EQ(canvas.Rgb(x, y) & lacking, 0u) << "at " << x << "," << y;
            }
        }
        EXPECT_TRUE(bSolid);

        typename TestFixture::Canvas band(this->m_traits, 120, 80, 0);
        style.crText = gfx::MakeColorRef(255, 255, 255);
        style.bOpaque = true;
        style.crBack = gfx::MakeColorRef(c.r, c.g, c.b);
        this->Draw(band, "H ", EffectRect{0, 0, 120, 80}, style);
        EXPECT_EQ(band.Rgb(this->Measure(hBold, "H ").nAdvance - 1, 0), ink);
    }
}

// --- End ellipsis ---

// A line too wide ends in an ellipsis inside the rectangle: its start is the full line's, its last
// glyph is low dots where the full line has letters, and its end is gone.
TYPED_TEST_P(TextContract, TooWideLineEndsInAnEllipsis) {
    const char* pszText = "PresentationRemoteLabel";  // no blanks: letters in every column near the cut
    const FontHandle h = this->Font(FontOfHeight(-24));
    const LineMetrics full = this->Measure(h, pszText);
    const std::int32_t nWidth = full.nAdvance / 2;
    const std::int32_t nHeight = full.nCellHeight;
    const EffectRect rcNarrow{0, 0, nWidth, nHeight};

    TextStyle style;
    style.hFont = h;
    style.crText = gfx::MakeColorRef(255, 255, 255);
    typename TestFixture::Canvas whole(this->m_traits, 2 * nWidth + 80, nHeight);
    this->Draw(whole, pszText, EffectRect{0, 0, 100000, 100000}, style);
    typename TestFixture::Canvas cut(this->m_traits, whole.Width(), nHeight);
    this->Draw(cut, pszText, rcNarrow, style);
    style.bEndEllipsis = true;
    typename TestFixture::Canvas elided(this->m_traits, whole.Width(), nHeight);
    this->Draw(elided, pszText, rcNarrow, style);

    const std::int32_t nLast = elided.LastInkedColumn();
    ASSERT_GE(nLast, 0);
    EXPECT_LT(nLast, nWidth);
    EXPECT_GT(whole.LastInkedColumn(), nWidth);
    // The start is drawn as in the full line.
    EXPECT_TRUE(elided.SameColumns(whole, 0, this->Measure(h, "Pres").nAdvance));
    // The last two thirds of the ellipsis sit low on the line: dots, not letters, which reach up to
    // half the x-height at least.
    const std::int32_t nTail = nLast + 1 - this->Measure(h, TypeParam::kEllipsis).nAdvance * 2 / 3;
    const std::int32_t nDotTop = full.nAscent - full.nXHeight / 2;
    EXPECT_GT(elided.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_LE(whole.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_LE(cut.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_FALSE(elided.SameColumns(cut, 0, nWidth));
}

TYPED_TEST_P(TextContract, LineThatFitsIsNotCut) {
    const FontHandle h = this->Font(FontOfHeight(-24));
    const std::int32_t nAdvance = this->Measure(h, "Fits").nAdvance;
    for (const std::int32_t nWidth : {nAdvance, nAdvance + 1, nAdvance + 200}) {
        SCOPED_TRACE(nWidth);
        TextStyle style;
        style.hFont = h;
        style.crText = gfx::MakeColorRef(255, 255, 255);
        typename TestFixture::Canvas plain(this->m_traits, nAdvance + 220, 40);
        this->Draw(plain, "Fits", EffectRect{0, 0, nWidth, 40}, style);
        style.bEndEllipsis = true;
        typename TestFixture::Canvas withFlag(this->m_traits, nAdvance + 220, 40);
        this->Draw(withFlag, "Fits", EffectRect{0, 0, nWidth, 40}, style);
        EXPECT_GT(plain.InkCount(), 0);
        EXPECT_EQ(withFlag.Pixels(), plain.Pixels());
    }
}

// --- Default font, missing things ---

TYPED_TEST_P(TextContract, NullFontDrawsInTheDefaultFont) {
    TextStyle style;
    style.crText = gfx::MakeColorRef(255, 255, 255);
    typename TestFixture::Canvas withNull(this->m_traits, 200, 40);
    this->Draw(withNull, "Default label", EffectRect{0, 0, 200, 40}, style);
    style.hFont = this->m_traits.NullFontStandIn();
    typename TestFixture::Canvas withDefault(this->m_traits, 200, 40);
    this->Draw(withDefault, "Default label", EffectRect{0, 0, 200, 40}, style);
    EXPECT_GT(withNull.InkCount(), 0);
    EXPECT_EQ(withNull.Pixels(), withDefault.Pixels());
}

TYPED_TEST_P(TextContract, NullSurfaceOrTextDrawsNothing) {
    TextStyle style;
    style.bOpaque = true;
    style.crBack = gfx::MakeColorRef(255, 255, 255);
    this->Text().DrawTextInto(this->m_traits.Context(), nullptr, "text", EffectRect{0, 0, 50, 50}, style);
    typename TestFixture::Canvas canvas(this->m_traits, 50, 50);
    this->Draw(canvas, nullptr, EffectRect{0, 0, 50, 50}, style);
    EXPECT_EQ(canvas.InkCount(), 0);
    this->Draw(canvas, "", EffectRect{0, 0, 50, 50}, style);
    EXPECT_EQ(canvas.InkCount(), 0);
    // Without a drawing context the service uses one of its own.
    this->Text().DrawTextInto(nullptr, canvas.Handle(), "text", EffectRect{0, 0, 50, 50}, style);
    EXPECT_GT(canvas.InkCount(), 0);
}

REGISTER_TYPED_TEST_SUITE_P(TextContract, FontHandleReadsBackTheLogFontItWasMadeFrom, NullFontHandleIsRefused,
                            DrawsInsideTheClipRectangleOnly, LineStartsAtTheClipRectanglesCorner,
                            OpaqueBackgroundFillsTheLineExtent,
                            TransparentBackgroundLeavesThePaperBetweenLetters, ColoursKeepTheirChannels,
                            TooWideLineEndsInAnEllipsis, LineThatFitsIsNotCut, NullFontDrawsInTheDefaultFont,
                            NullSurfaceOrTextDrawsNothing);

}  // namespace contracts
