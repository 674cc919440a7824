// The GDI text service: fonts made from a LogFont and read back, and text drawn into a surface through
// the overlay's memory context.

#include "platform/win32/Win32Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/win32/Win32GdiFont.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Surface.h"
#include "tests/TextClipCases.h"

namespace {

constexpr gfx::Pixel kPaper = 0x00102030;  // a colour no test draws with
constexpr gfx::Pixel kRgb = 0x00FFFFFF;

LogFont FontOfHeight(std::int32_t lfHeight, std::int32_t lfWeight = FW_NORMAL,
                     const char* pszFace = "DejaVu Sans") {
    LogFont lf;
    lf.lfHeight = lfHeight;
    lf.lfWeight = lfWeight;
    std::memcpy(lf.lfFaceName, pszFace, std::min(std::strlen(pszFace), sizeof(lf.lfFaceName) - 1));
    return lf;
}

using textcases::Inside;

// A surface of the screen service filled with paper, and what the tests ask of its pixels.
class Canvas {
   public:
    Canvas(CWin32ScreenService& screen, std::int32_t nWidth, std::int32_t nHeight, gfx::Pixel paper = kPaper)
        : m_screen(screen), m_h(screen.CreateSurface(nullptr, nWidth, nHeight)) {
        const gfx::Surface s = View();
        for (std::int32_t y = 0; y < s.nHeight; ++y)
            for (std::int32_t x = 0; x < s.nWidth; ++x) s.At(x, y) = paper;
    }
    ~Canvas() { m_screen.DeleteSurface(m_h); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SurfaceHandle Handle() const { return m_h; }
    gfx::Surface View() const { return m_screen.SurfacePixels(m_h); }
    std::int32_t Width() const { return View().nWidth; }
    std::int32_t Height() const { return View().nHeight; }
    gfx::Pixel Rgb(std::int32_t x, std::int32_t y) const { return View().At(x, y) & kRgb; }
    bool Inked(std::int32_t x, std::int32_t y) const { return Rgb(x, y) != kPaper; }

    std::vector<gfx::Pixel> Pixels() const {
        std::vector<gfx::Pixel> all;
        const gfx::Surface s = View();
        for (std::int32_t y = 0; y < s.nHeight; ++y)
            for (std::int32_t x = 0; x < s.nWidth; ++x) all.push_back(s.At(x, y) & kRgb);
        return all;
    }
    std::int32_t CountOf(gfx::Pixel rgb) const {
        std::int32_t n = 0;
        for (const gfx::Pixel p : Pixels()) n += p == rgb ? 1 : 0;
        return n;
    }
    std::int32_t InkCount() const { return Width() * Height() - CountOf(kPaper); }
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
    CWin32ScreenService& m_screen;
    SurfaceHandle m_h;
};

// What GDI itself measures of a font, independently of the service.
struct Metrics {
    SIZE extent{};  // of the measured text
    TEXTMETRICA tm{};
};

Metrics Measure(FontHandle hFont, const char* pszText) {
    Metrics m;
    HDC hDC = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hDC, FromFontHandle(hFont));
    GetTextExtentPoint32A(hDC, pszText, static_cast<int>(std::strlen(pszText)), &m.extent);
    GetTextMetricsA(hDC, &m.tm);
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    return m;
}

class Win32TextTest : public ::testing::Test {
   protected:
    void SetUp() override {
        m_hDC = m_screen.CreateMemoryContext(nullptr);
        ASSERT_NE(m_hDC, nullptr);
    }
    void TearDown() override {
        for (const FontHandle h : m_fonts) m_text.DeleteFontHandle(h);
        m_screen.DeleteMemoryContext(m_hDC);
    }

    FontHandle Font(const LogFont& lf) {
        const FontHandle h = m_text.CreateFontFromLogFont(lf);
        EXPECT_NE(h, nullptr);
        m_fonts.push_back(h);
        return h;
    }
    void Draw(const Canvas& canvas, const char* pszText, const EffectRect& rc, const TextStyle& style) {
        m_text.DrawTextInto(m_hDC, canvas.Handle(), pszText, rc, style);
    }

    CWin32ScreenService m_screen;
    CWin32TextService m_text;
    DrawContextHandle m_hDC = nullptr;
    std::vector<FontHandle> m_fonts;
};

// --- Font handles ---

// GDI keeps the record a font was made from: all thirteen numbers and the face name come back.
TEST_F(Win32TextTest, FontHandleReadsBackTheLogFontItWasMadeFrom) {
    static_assert(sizeof(LogFont) == sizeof(LOGFONTA), "compared byte for byte: no padding");
    LogFont odd = FontOfHeight(27, 0, "Times New Roman");
    odd.lfWidth = 9;
    odd.lfEscapement = 2700;
    odd.lfOrientation = 900;
    odd.lfItalic = 1;
    odd.lfUnderline = 1;
    odd.lfStrikeOut = 1;
    odd.lfCharSet = 136;
    odd.lfOutPrecision = 4;
    odd.lfClipPrecision = 1;
    odd.lfQuality = 3;
    odd.lfPitchAndFamily = 0x22;
    LogFont longest = FontOfHeight(-13, FW_BOLD, "Face name of thirty-one letters");
    const LogFont gbk = FontOfHeight(-16, FW_NORMAL, "\xCB\xCE\xCC\xE5");  // 宋体 in code page 936
    for (const LogFont& lf : {odd, longest, gbk, LogFont{}}) {
        SCOPED_TRACE(lf.lfFaceName);
        const FontHandle h = m_text.CreateFontFromLogFont(lf);
        ASSERT_NE(h, nullptr);
        LogFont back = FontOfHeight(-99, 100, "Not read");
        EXPECT_TRUE(m_text.ReadLogFont(h, back));
        EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
        EXPECT_TRUE(m_text.DeleteFontHandle(h));
    }
}

// A face name that fills its 32 bytes without an end is read no further than the record: the font
// gets its first 31 bytes.
TEST_F(Win32TextTest, FaceNameWithoutAnEndIsCutToTheRecord) {
    LogFont lf = FontOfHeight(-13);
    std::memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
    LogFont back;
    ASSERT_TRUE(m_text.ReadLogFont(Font(lf), back));
    EXPECT_EQ(std::string(back.lfFaceName), std::string(31, 'A'));
}

TEST_F(Win32TextTest, NullFontHandleIsRefused) {
    LogFont lf = FontOfHeight(-11);
    EXPECT_FALSE(m_text.ReadLogFont(nullptr, lf));
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_FALSE(m_text.DeleteFontHandle(nullptr));
}

// --- Where text lands ---

// Whatever the clip rectangle, on or off the surface, nothing outside it changes; where it meets the
// surface, the text shows.
TEST_F(Win32TextTest, DrawsInsideTheClipRectangleOnly) {
    const FontHandle hLarge = Font(FontOfHeight(-40, FW_BOLD));
    for (const bool bOpaque : {false, true}) {
        for (const textcases::ClipCase& c : textcases::ClipRectangleCases()) {
            SCOPED_TRACE(std::string(c.pszName) + (bOpaque ? ", opaque" : ", transparent"));
            Canvas canvas(m_screen, 160, 60);
            TextStyle style;
            style.hFont = hLarge;
            style.crText = RGB(255, 255, 0);
            style.bOpaque = bOpaque;
            style.crBack = RGB(0, 0, 255);
            Draw(canvas, "WgWgWgWgWg", c.rc, style);
            const auto touched = [&](std::int32_t x, std::int32_t y) { return canvas.Inked(x, y); };
            EXPECT_EQ(textcases::InkedInsideOnly(canvas, c.rc, touched) > 0, c.bShows);
        }
    }
}

// The line's top-left corner is the clip rectangle's: an opaque background shows where it begins.
TEST_F(Win32TextTest, LineStartsAtTheClipRectanglesCorner) {
    Canvas canvas(m_screen, 200, 80);
    TextStyle style;
    style.hFont = Font(FontOfHeight(-20));
    style.bOpaque = true;
    style.crBack = RGB(255, 255, 255);
    Draw(canvas, "Label", EffectRect{37, 23, 150, 50}, style);
    EXPECT_EQ(canvas.Rgb(37, 23), 0xFFFFFFu);
    EXPECT_FALSE(canvas.Inked(36, 23));
    EXPECT_FALSE(canvas.Inked(37, 22));
}

// --- Background ---

// An opaque line fills the text's extent (its advance by the font's cell height) with the background
// and changes nothing else; a transparent one leaves the paper between the letters.
TEST_F(Win32TextTest, OpaqueFillsTheLineTransparentLeavesThePaper) {
    const EffectRect rc{10, 5, 180, 70};
    const gfx::Pixel back = 0x00C8DC;  // red 0, green 200, blue 220
    for (const std::int32_t lfHeight : {30, -30, -9}) {
        SCOPED_TRACE(lfHeight);
        const FontHandle h = Font(FontOfHeight(lfHeight));
        const Metrics m = Measure(h, "Mg ");
        TextStyle style;
        style.hFont = h;
        style.crText = RGB(255, 255, 255);
        style.crBack = RGB(0, 200, 220);

        style.bOpaque = true;
        Canvas opaque(m_screen, 200, 80);
        Draw(opaque, "Mg ", rc, style);
        const EffectRect band{rc.left, rc.top, m.extent.cx, m.tm.tmHeight};
        EXPECT_EQ(opaque.Rgb(band.left + band.width - 1, band.top + band.height - 1), back)
            << "the blank's corner";
        for (std::int32_t y = 0; y < opaque.Height(); ++y)
            for (std::int32_t x = 0; x < opaque.Width(); ++x)
                ASSERT_EQ(opaque.Inked(x, y), Inside(band, x, y)) << "at " << x << "," << y;

        style.bOpaque = false;
        Canvas transparent(m_screen, 200, 80);
        Draw(transparent, "Mg ", rc, style);
        EXPECT_GT(transparent.InkCount(), 0);
        EXPECT_LT(transparent.InkCount(), band.width * band.height / 2);
        EXPECT_EQ(transparent.CountOf(back), 0);
    }
}

// --- Colours ---

// A ColorRef keeps red in its low byte, a pixel blue: solid strokes show exactly the colour asked for,
// and no channel the colour lacks appears anywhere.
TEST_F(Win32TextTest, ColoursKeepTheirChannels) {
    const struct {
        const char* pszName;
        std::uint8_t r, g, b;
    } cases[] = {{"red", 255, 0, 0}, {"green", 0, 255, 0}, {"blue", 0, 0, 255}, {"mixed", 0x40, 0x80, 0xC0}};
    const FontHandle hBold = Font(FontOfHeight(-60, FW_HEAVY));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const gfx::Pixel ink = gfx::MakePixel(c.r, c.g, c.b);
        Canvas canvas(m_screen, 120, 80, 0);
        TextStyle style;
        style.hFont = hBold;
        style.crText = RGB(c.r, c.g, c.b);
        Draw(canvas, "H", EffectRect{0, 0, 120, 80}, style);
        bool bSolid = false;
        for (const gfx::Pixel p : canvas.Pixels()) {
            bSolid = bSolid || p == ink;
            const gfx::Pixel lacking =
                (c.r == 0 ? 0xFF0000u : 0u) | (c.g == 0 ? 0x00FF00u : 0u) | (c.b == 0 ? 0x0000FFu : 0u);
            ASSERT_EQ(p & lacking, 0u);
        }
        EXPECT_TRUE(bSolid);

        Canvas band(m_screen, 120, 80, 0);
        style.crText = RGB(255, 255, 255);
        style.bOpaque = true;
        style.crBack = RGB(c.r, c.g, c.b);
        Draw(band, "H ", EffectRect{0, 0, 120, 80}, style);
        EXPECT_EQ(band.Rgb(Measure(hBold, "H ").extent.cx - 1, 0), ink);
    }
}

// --- End ellipsis ---

// A line too wide ends in an ellipsis inside the rectangle: its start is the full line's, its last
// glyph is low dots where the full line has letters, and its end is gone.
TEST_F(Win32TextTest, TooWideLineEndsInAnEllipsis) {
    const char* pszText = "PresentationRemoteLabel";  // no blanks: letters in every column near the cut
    const FontHandle h = Font(FontOfHeight(-24));
    const Metrics full = Measure(h, pszText);
    const std::int32_t nWidth = full.extent.cx / 2;
    const std::int32_t nHeight = full.tm.tmHeight;
    const EffectRect rcNarrow{0, 0, nWidth, nHeight};

    TextStyle style;
    style.hFont = h;
    style.crText = RGB(255, 255, 255);
    Canvas whole(m_screen, 2 * nWidth + 80, nHeight);
    Draw(whole, pszText, EffectRect{0, 0, 100000, 100000}, style);
    Canvas cut(m_screen, whole.Width(), nHeight);
    Draw(cut, pszText, rcNarrow, style);
    style.bEndEllipsis = true;
    Canvas elided(m_screen, whole.Width(), nHeight);
    Draw(elided, pszText, rcNarrow, style);

    const std::int32_t nLast = elided.LastInkedColumn();
    ASSERT_GE(nLast, 0);
    EXPECT_LT(nLast, nWidth);
    EXPECT_GT(whole.LastInkedColumn(), nWidth);
    EXPECT_TRUE(elided.SameColumns(whole, 0, Measure(h, "Pres").extent.cx));
    // The last glyph sits low on the line: dots, not letters, which reach up to half the x-height.
    const std::int32_t nTail = nLast + 1 - Measure(h, "..").extent.cx;
    const std::int32_t nDotTop = full.tm.tmAscent - full.tm.tmAscent / 4;
    EXPECT_GT(elided.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_LE(whole.FirstInkedRow(nTail, nLast + 1), nDotTop);
    EXPECT_LE(cut.FirstInkedRow(nTail, nLast + 1), nDotTop);
}

TEST_F(Win32TextTest, LineThatFitsIsNotCut) {
    const FontHandle h = Font(FontOfHeight(-24));
    const std::int32_t nAdvance = Measure(h, "Fits").extent.cx;
    for (const std::int32_t nWidth : {nAdvance, nAdvance + 1, nAdvance + 200}) {
        SCOPED_TRACE(nWidth);
        TextStyle style;
        style.hFont = h;
        style.crText = RGB(255, 255, 255);
        Canvas plain(m_screen, nAdvance + 220, 40);
        Draw(plain, "Fits", EffectRect{0, 0, nWidth, 40}, style);
        style.bEndEllipsis = true;
        Canvas withFlag(m_screen, nAdvance + 220, 40);
        Draw(withFlag, "Fits", EffectRect{0, 0, nWidth, 40}, style);
        EXPECT_GT(plain.InkCount(), 0);
        EXPECT_EQ(withFlag.Pixels(), plain.Pixels());
    }
}

// --- What is drawn ---

// Labels and paths are text: "&" is a character like any other, not the mark of a mnemonic.
TEST_F(Win32TextTest, AmpersandIsDrawnAsItself) {
    TextStyle style;
    style.hFont = Font(FontOfHeight(-24));
    style.crText = RGB(255, 255, 255);
    Canvas alone(m_screen, 100, 40);
    Draw(alone, "&", EffectRect{0, 0, 100, 40}, style);
    EXPECT_GT(alone.InkCount(), 0);
    Canvas with(m_screen, 100, 40);
    Draw(with, "A&B", EffectRect{0, 0, 100, 40}, style);
    Canvas without(m_screen, 100, 40);
    Draw(without, "AB", EffectRect{0, 0, 100, 40}, style);
    EXPECT_GT(with.LastInkedColumn(), without.LastInkedColumn());
}

// Without a font the context's own is used: the system font, as the snapshot path is drawn in.
TEST_F(Win32TextTest, NullFontDrawsInTheSystemFont) {
    TextStyle style;
    style.crText = RGB(255, 255, 255);
    Canvas withNull(m_screen, 200, 40);
    Draw(withNull, "Default label", EffectRect{0, 0, 200, 40}, style);
    style.hFont = ToFontHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    Canvas withSystem(m_screen, 200, 40);
    Draw(withSystem, "Default label", EffectRect{0, 0, 200, 40}, style);
    EXPECT_GT(withNull.InkCount(), 0);
    EXPECT_EQ(withNull.Pixels(), withSystem.Pixels());
}

// The memory context is shared with the overlay: its bitmap, font, colours and background mode are
// as they were after every draw.
TEST_F(Win32TextTest, MemoryContextIsLeftAsItWas) {
    HDC hDC = FromDrawContextHandle(m_hDC);
    const HGDIOBJ hBitmap = GetCurrentObject(hDC, OBJ_BITMAP);
    const HGDIOBJ hFont = GetCurrentObject(hDC, OBJ_FONT);
    const int nBkMode = GetBkMode(hDC);
    const COLORREF crBack = GetBkColor(hDC);
    const COLORREF crText = GetTextColor(hDC);
    TextStyle style;
    style.hFont = Font(FontOfHeight(-20));
    style.crText = RGB(1, 2, 3);
    style.bOpaque = nBkMode != OPAQUE;
    style.crBack = RGB(4, 5, 6);
    Canvas canvas(m_screen, 100, 40);
    Draw(canvas, "Shared", EffectRect{0, 0, 100, 40}, style);
    EXPECT_GT(canvas.InkCount(), 0);
    EXPECT_EQ(GetCurrentObject(hDC, OBJ_BITMAP), hBitmap);
    EXPECT_EQ(GetCurrentObject(hDC, OBJ_FONT), hFont);
    EXPECT_EQ(GetBkMode(hDC), nBkMode);
    EXPECT_EQ(GetBkColor(hDC), crBack);
    EXPECT_EQ(GetTextColor(hDC), crText);
}

TEST_F(Win32TextTest, NullSurfaceOrTextDrawsNothing) {
    TextStyle style;
    style.bOpaque = true;
    style.crBack = RGB(255, 255, 255);
    m_text.DrawTextInto(m_hDC, nullptr, "text", EffectRect{0, 0, 50, 50}, style);
    Canvas canvas(m_screen, 50, 50);
    Draw(canvas, nullptr, EffectRect{0, 0, 50, 50}, style);
    Draw(canvas, "", EffectRect{0, 0, 50, 50}, style);
    EXPECT_EQ(canvas.InkCount(), 0);
    // Without the shared context a context of the service's own is used.
    m_text.DrawTextInto(nullptr, canvas.Handle(), "text", EffectRect{0, 0, 50, 50}, style);
    EXPECT_GT(canvas.InkCount(), 0);
}

}  // namespace
