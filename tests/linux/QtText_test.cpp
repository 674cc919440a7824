// The Qt text service: font handles, and text painted into a surface.

#include "platform/linux/QtText.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/LinuxFont.h"
#include "platform/linux/LinuxSurface.h"
#include "tests/TextClipCases.h"
#include "tests/linux/QtTestApp.h"

namespace {

constexpr gfx::Pixel kPaper = 0x00102030;  // a colour no test draws with
constexpr gfx::Pixel kRgb = 0x00FFFFFF;

// A heap surface filled with paper, and what the tests ask of its pixels.
class Canvas {
   public:
    Canvas(std::int32_t nWidth, std::int32_t nHeight, gfx::Pixel paper = kPaper)
        : m_p(NewHeapSurface(nWidth, nHeight)) {
        for (std::int32_t y = 0; y < nHeight; ++y) std::fill_n(View().Row(y), nWidth, paper);
    }

    SurfaceHandle Handle() const { return ToSurfaceHandle(m_p.get()); }
    gfx::Surface View() const { return m_p->View(); }
    std::int32_t Width() const { return m_p->nWidth; }
    std::int32_t Height() const { return m_p->nHeight; }
    gfx::Pixel Rgb(std::int32_t x, std::int32_t y) const { return View().At(x, y) & kRgb; }

    std::vector<gfx::Pixel> Pixels() const {
        std::vector<gfx::Pixel> all;
        for (std::int32_t y = 0; y < Height(); ++y)
            all.insert(all.end(), View().Row(y), View().Row(y) + Width());
        return all;
    }

    // Whether (x, y) no longer holds paper.
    bool Inked(std::int32_t x, std::int32_t y, gfx::Pixel paper = kPaper) const { return Rgb(x, y) != paper; }

    std::int32_t InkCount(gfx::Pixel paper = kPaper) const { return Width() * Height() - CountOf(paper); }

    std::int32_t CountOf(gfx::Pixel rgb) const {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < Height(); ++y)
            for (std::int32_t x = 0; x < Width(); ++x) n += Rgb(x, y) == rgb ? 1 : 0;
        return n;
    }

    // The rightmost column with ink; -1 when there is none.
    std::int32_t LastInkedColumn() const {
        for (std::int32_t x = Width() - 1; x >= 0; --x)
            for (std::int32_t y = 0; y < Height(); ++y)
                if (Inked(x, y)) return x;
        return -1;
    }

    // The topmost row with ink in columns [x0, x1); Height() when there is none.
    std::int32_t FirstInkedRow(std::int32_t x0, std::int32_t x1) const {
        for (std::int32_t y = 0; y < Height(); ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (Inked(x, y)) return y;
        return Height();
    }

    bool SameColumns(const Canvas& other, std::int32_t x0, std::int32_t x1) const {
        for (std::int32_t y = 0; y < Height(); ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (Rgb(x, y) != other.Rgb(x, y)) return false;
        return true;
    }

   private:
    std::unique_ptr<LinuxSurface> m_p;
};

using textcases::Inside;

LogFont FontOfHeight(std::int32_t lfHeight, std::int32_t lfWeight = 400,
                     const char* pszFace = "DejaVu Sans") {
    LogFont lf;
    lf.lfHeight = lfHeight;
    lf.lfWeight = lfWeight;
    std::strncpy(lf.lfFaceName, pszFace, sizeof(lf.lfFaceName) - 1);
    return lf;
}

class QtTextTest : public ::testing::Test {
   protected:
    void SetUp() override { QtTestApp(); }
    void TearDown() override {
        for (const FontHandle h : m_fonts) m_text.DeleteFontHandle(h);
    }

    FontHandle Font(const LogFont& lf) {
        const FontHandle h = m_text.CreateFontFromLogFont(lf);
        EXPECT_NE(h, nullptr);
        m_fonts.push_back(h);
        return h;
    }

    const QFont& QtFontOf(FontHandle h) { return FromFontHandle(h)->font; }

    void Draw(const Canvas& canvas, const char* pszText, const EffectRect& rc, const TextStyle& style) {
        m_text.DrawTextInto(nullptr, canvas.Handle(), pszText, rc, style);
    }

    CQtTextService m_text;
    std::vector<FontHandle> m_fonts;
};

// --- Font handles ---

TEST_F(QtTextTest, FontHandleReadsBackTheLogFontItWasMadeFrom) {
    static_assert(sizeof(LogFont) == 60, "compared byte for byte: no padding");
    LogFont odd = FontOfHeight(27, 0, "Times New Roman");  // cell height, default weight: kept as given
    odd.lfWidth = 9;
    odd.lfEscapement = 2700;
    odd.lfOrientation = 2700;
    odd.lfItalic = 7;
    odd.lfCharSet = 136;
    odd.lfOutPrecision = 4;
    odd.lfClipPrecision = 1;
    odd.lfQuality = 3;
    odd.lfPitchAndFamily = 0x22;
    for (const LogFont& lf : {odd, FontOfHeight(-13), LogFont{}, DefaultLogFont()}) {
        SCOPED_TRACE(lf.lfFaceName);
        const FontHandle h = m_text.CreateFontFromLogFont(lf);
        ASSERT_NE(h, nullptr);
        LogFont back = FontOfHeight(-99, 100, "Not read");
        EXPECT_TRUE(m_text.ReadLogFont(h, back));
        EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
        EXPECT_EQ(QtFontOf(h), QFontFromLogFont(lf));
        EXPECT_TRUE(m_text.DeleteFontHandle(h));
    }
}

TEST_F(QtTextTest, NullFontHandleIsRefused) {
    LogFont lf = FontOfHeight(-11);
    EXPECT_FALSE(m_text.ReadLogFont(nullptr, lf));
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_FALSE(m_text.DeleteFontHandle(nullptr));
}

// --- Where text lands ---

// Whatever the clip rectangle, on or off the surface, nothing outside it changes; where it meets the
// surface, the text shows.
TEST_F(QtTextTest, DrawsInsideTheClipRectangleOnly) {
    const FontHandle hLarge = Font(FontOfHeight(-40, 700));
    for (const bool bOpaque : {false, true}) {
        for (const textcases::ClipCase& c : textcases::ClipRectangleCases()) {
            SCOPED_TRACE(std::string(c.pszName) + (bOpaque ? ", opaque" : ", transparent"));
            Canvas canvas(160, 60);
            TextStyle style;
            style.hFont = hLarge;
            style.crText = gfx::MakeColorRef(255, 255, 0);
            style.bOpaque = bOpaque;
            style.crBack = gfx::MakeColorRef(0, 0, 255);
            Draw(canvas, "WgWgWgWgWg", c.rc, style);
            // Outside, every byte of the pixel stays paper, the unused one too.
            const auto touched = [&](std::int32_t x, std::int32_t y) {
                return canvas.View().At(x, y) != kPaper;
            };
            EXPECT_EQ(textcases::InkedInsideOnly(canvas, c.rc, touched) > 0, c.bShows);
        }
    }
}

// A font far taller than the surface, as a damaged settings file could ask for, still draws within
// the clip rectangle.
TEST_F(QtTextTest, HugeFontStaysInsideTheClipRectangle) {
    for (const std::int32_t lfHeight : {INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(lfHeight);
        Canvas canvas(100, 100);
        TextStyle style;
        style.hFont = Font(FontOfHeight(lfHeight, 900));
        style.crText = gfx::MakeColorRef(255, 255, 255);
        const EffectRect rc{10, 10, 60, 60};
        Draw(canvas, "\xE2\x96\x88", rc, style);  // a full block: ink over the whole clip
        const auto touched = [&](std::int32_t x, std::int32_t y) { return canvas.View().At(x, y) != kPaper; };
        EXPECT_GT(textcases::InkedInsideOnly(canvas, rc, touched), 0);
    }
}

// The line's top-left corner is the clip rectangle's: an opaque background shows where the line
// begins.
TEST_F(QtTextTest, LineStartsAtTheClipRectanglesCorner) {
    Canvas canvas(200, 80);
    TextStyle style;
    style.hFont = Font(FontOfHeight(-20));
    style.bOpaque = true;
    style.crBack = gfx::MakeColorRef(255, 255, 255);
    Draw(canvas, "Label", EffectRect{37, 23, 150, 50}, style);
    EXPECT_EQ(canvas.Rgb(37, 23), 0xFFFFFFu);
    EXPECT_FALSE(canvas.Inked(36, 23));
    EXPECT_FALSE(canvas.Inked(37, 22));
}

// --- Background ---

// An opaque line fills the text's advance by the font's cell with the background, the cell being the
// height a positive LogFont height asks for; nothing else of the clip rectangle changes.
TEST_F(QtTextTest, OpaqueBackgroundFillsTheLineExtent) {
    const EffectRect rc{10, 5, 180, 70};
    for (const std::int32_t lfHeight : {30, -30, 14, -9}) {
        SCOPED_TRACE(lfHeight);
        const FontHandle h = Font(FontOfHeight(lfHeight));
        const QFontMetrics metrics(QtFontOf(h));
        const std::int32_t nAdvance = metrics.horizontalAdvance("Mg ");
        const gfx::Pixel back = gfx::MakePixel(0, 200, 220);

        Canvas canvas(200, 80);
        TextStyle style;
        style.hFont = h;
        style.bOpaque = true;
        style.crBack = gfx::MakeColorRef(0, 200, 220);
        Draw(canvas, "Mg ", rc, style);

        // The trailing blank holds no ink: its column shows the band's height.
        const std::int32_t xBlank = rc.left + nAdvance - 1;
        std::int32_t nBand = 0;
        while (rc.top + nBand < canvas.Height() && canvas.Rgb(xBlank, rc.top + nBand) == back) ++nBand;
        if (lfHeight > 0) {
            EXPECT_LE(std::abs(nBand - lfHeight), 1);
        } else {
            EXPECT_EQ(nBand, metrics.ascent() + metrics.descent());
            EXPECT_GT(nBand, -lfHeight);  // the cell is taller than the characters
        }
        for (std::int32_t y = 0; y < canvas.Height(); ++y) {
            for (std::int32_t x = 0; x < canvas.Width(); ++x) {
                const bool bInBand =
                    x >= rc.left && x < rc.left + nAdvance && y >= rc.top && y < rc.top + nBand;
                if (bInBand) {
                    ASSERT_NE(canvas.Rgb(x, y), kPaper) << "paper left in the band at " << x << "," << y;
                } else {
                    ASSERT_EQ(canvas.View().At(x, y), kPaper) << "outside the band at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(QtTextTest, TransparentBackgroundLeavesThePaperBetweenLetters) {
    Canvas canvas(200, 60);
    TextStyle style;
    style.hFont = Font(FontOfHeight(-30));
    style.crText = gfx::MakeColorRef(255, 255, 255);
    style.crBack = gfx::MakeColorRef(0, 200, 220);
    Draw(canvas, "Mg ", EffectRect{10, 5, 180, 50}, style);
    const std::int32_t nInk = canvas.InkCount();
    EXPECT_GT(nInk, 0);
    const QFontMetrics metrics(QtFontOf(style.hFont));
    const std::int32_t nExtent = metrics.horizontalAdvance("Mg ") * (metrics.ascent() + metrics.descent());
    EXPECT_LT(nInk, nExtent / 2);
    EXPECT_EQ(canvas.CountOf(gfx::MakePixel(0, 200, 220)), 0);
}

// --- Colours ---

// A ColorRef keeps red in its low byte, a pixel blue: solid strokes show exactly the colour asked
// for, and no channel the colour lacks appears anywhere.
TEST_F(QtTextTest, ColoursKeepTheirChannels) {
    const struct {
        const char* pszName;
        std::uint8_t r, g, b;
    } cases[] = {
        {"red", 255, 0, 0},
        {"green", 0, 255, 0},
        {"blue", 0, 0, 255},
        {"mixed", 0x40, 0x80, 0xC0},
    };
    const FontHandle hBold = Font(FontOfHeight(-60, 900));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Canvas canvas(120, 80, 0);
        TextStyle style;
        style.hFont = hBold;
        style.crText = gfx::MakeColorRef(c.r, c.g, c.b);
        Draw(canvas, "H", EffectRect{0, 0, 120, 80}, style);
        const gfx::Pixel ink = gfx::MakePixel(c.r, c.g, c.b);
        bool bSolid = false;
        for (std::int32_t y = 0; y < canvas.Height(); ++y) {
            for (std::int32_t x = 0; x < canvas.Width(); ++x) {
                const gfx::Pixel p = canvas.Rgb(x, y);
                bSolid = bSolid || p == ink;
                if (c.r == 0) {
                    ASSERT_EQ(p & 0xFF0000u, 0u);
                }
                if (c.g == 0) {
                    ASSERT_EQ(p & 0x00FF00u, 0u);
                }
                if (c.b == 0) {
                    ASSERT_EQ(p & 0x0000FFu, 0u);
                }
            }
        }
        EXPECT_TRUE(bSolid);

        Canvas band(120, 80, 0);
        style.crText = gfx::MakeColorRef(255, 255, 255);
        style.bOpaque = true;
        style.crBack = gfx::MakeColorRef(c.r, c.g, c.b);
        Draw(band, "H ", EffectRect{0, 0, 120, 80}, style);
        const std::int32_t xBlank = QFontMetrics(QtFontOf(hBold)).horizontalAdvance("H ") - 1;
        EXPECT_EQ(band.Rgb(xBlank, 0), ink);
    }
}

// --- End ellipsis ---

// A line too wide ends in an ellipsis inside the rectangle: its start is the full line's, its last
// glyph is low dots where the full line has letters, and its end is gone.
TEST_F(QtTextTest, TooWideLineEndsInAnEllipsis) {
    // No blanks: every column of the full line near the cut holds letters.
    const char* pszText = "PresentationRemoteLabel";
    const FontHandle h = Font(FontOfHeight(-24));
    const QFontMetrics metrics(QtFontOf(h));
    const std::int32_t nWidth = metrics.horizontalAdvance(QString::fromUtf8(pszText)) / 2;
    const std::int32_t nHeight = metrics.ascent() + metrics.descent();
    const EffectRect rcNarrow{0, 0, nWidth, nHeight};

    TextStyle style;
    style.hFont = h;
    style.crText = gfx::MakeColorRef(255, 255, 255);
    Canvas full(2 * nWidth + 80, nHeight);
    Draw(full, pszText, EffectRect{0, 0, 100000, 100000}, style);
    Canvas cut(full.Width(), nHeight);
    Draw(cut, pszText, rcNarrow, style);
    style.bEndEllipsis = true;
    Canvas elided(full.Width(), nHeight);
    Draw(elided, pszText, rcNarrow, style);

    const std::int32_t nLast = elided.LastInkedColumn();
    ASSERT_GE(nLast, 0);
    EXPECT_LT(nLast, nWidth);
    EXPECT_GT(full.LastInkedColumn(), nWidth);
    // The start is drawn as in the full line.
    const std::int32_t nStart = metrics.horizontalAdvance("Pres");
    EXPECT_TRUE(elided.SameColumns(full, 0, nStart));
    // The last glyph sits low on the line: dots, not letters, which reach up to the x-height at least.
    const std::int32_t nTail = nLast + 1 - metrics.horizontalAdvance(QChar(0x2026)) * 2 / 3;
    const std::int32_t nDotTop = metrics.ascent() - metrics.xHeight() / 2;
    EXPECT_GT(elided.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_LE(full.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_LE(cut.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_FALSE(elided.SameColumns(cut, 0, nWidth));
}

TEST_F(QtTextTest, LineThatFitsIsNotCut) {
    const FontHandle h = Font(FontOfHeight(-24));
    const QString text = QStringLiteral("Fits");
    const std::int32_t nAdvance = QFontMetrics(QtFontOf(h)).horizontalAdvance(text);
    for (const std::int32_t nWidth : {nAdvance, nAdvance + 1, nAdvance + 200}) {
        SCOPED_TRACE(nWidth);
        TextStyle style;
        style.hFont = h;
        style.crText = gfx::MakeColorRef(255, 255, 255);
        Canvas plain(nAdvance + 220, 40);
        Draw(plain, "Fits", EffectRect{0, 0, nWidth, 40}, style);
        style.bEndEllipsis = true;
        Canvas withFlag(nAdvance + 220, 40);
        Draw(withFlag, "Fits", EffectRect{0, 0, nWidth, 40}, style);
        EXPECT_GT(plain.InkCount(), 0);
        EXPECT_EQ(withFlag.Pixels(), plain.Pixels());
    }
}

// --- Default font, missing things, other scripts ---

TEST_F(QtTextTest, NullFontDrawsInTheDefaultFont) {
    Canvas withDefault(200, 40);
    Canvas withNull(200, 40);
    TextStyle style;
    style.crText = gfx::MakeColorRef(255, 255, 255);
    Draw(withNull, "Default label", EffectRect{0, 0, 200, 40}, style);
    style.hFont = Font(DefaultLogFont());
    Draw(withDefault, "Default label", EffectRect{0, 0, 200, 40}, style);
    EXPECT_GT(withNull.InkCount(), 0);
    EXPECT_EQ(withNull.Pixels(), withDefault.Pixels());
}

TEST_F(QtTextTest, NullSurfaceOrTextDrawsNothing) {
    TextStyle style;
    style.bOpaque = true;
    style.crBack = gfx::MakeColorRef(255, 255, 255);
    m_text.DrawTextInto(nullptr, nullptr, "text", EffectRect{0, 0, 50, 50}, style);
    Canvas canvas(50, 50);
    Draw(canvas, nullptr, EffectRect{0, 0, 50, 50}, style);
    EXPECT_EQ(canvas.InkCount(), 0);
    Draw(canvas, "", EffectRect{0, 0, 50, 50}, style);
    EXPECT_EQ(canvas.InkCount(), 0);
}

// Labels may be Chinese: the characters are drawn from whatever font has them, each its own shape
// (a missing glyph would draw the same box for both).
TEST_F(QtTextTest, ChineseTextIsDrawn) {
    // Without such a font every character would draw as the same empty box.
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "no font with Chinese characters on this machine: install fonts-wqy-microhei";
    for (const FontHandle hFont : {FontHandle{nullptr}, Font(FontOfHeight(-32))}) {
        TextStyle style;
        style.hFont = hFont;
        style.crText = gfx::MakeColorRef(255, 255, 255);
        Canvas first(60, 60);
        Draw(first, "\xE9\x80\x89", EffectRect{0, 0, 60, 60}, style);  // 选
        Canvas second(60, 60);
        Draw(second, "\xE6\x8B\xA9", EffectRect{0, 0, 60, 60}, style);  // 择
        EXPECT_GT(first.InkCount(), 20);
        EXPECT_GT(second.InkCount(), 20);
        EXPECT_NE(first.Pixels(), second.Pixels());
    }
}

}  // namespace
