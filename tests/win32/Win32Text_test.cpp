// The GDI text service: fonts made from a LogFont and read back, and text drawn into a surface through
// the overlay's memory context. The contract every text service keeps runs here on GDI's fonts and the
// screen service's surfaces; what is the GDI service's alone follows it.

#include "platform/win32/Win32Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win32/Win32GdiFont.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Surface.h"
#include "tests/contracts/PixelProbe.h"
#include "tests/contracts/TextContract.h"

namespace {

using namespace contracts;

// GDI's text on surfaces of the screen service, drawn through a memory context as the overlay draws.
class Win32TextTraits {
public:
    // DrawTextA ends a cut line in three full stops.
    static constexpr const char* kEllipsis = "...";

    Win32TextTraits() : m_hDC(m_screen.CreateMemoryContext(nullptr)) {}
    ~Win32TextTraits() { m_screen.DeleteMemoryContext(m_hDC); }
    Win32TextTraits(const Win32TextTraits&) = delete;
    Win32TextTraits& operator=(const Win32TextTraits&) = delete;

    bool IsReady() const { return m_hDC != nullptr; }
    CWin32TextService& Text() { return m_text; }
    DrawContextHandle Context() const { return m_hDC; }

    SurfaceHandle NewSurface(std::int32_t nWidth, std::int32_t nHeight) {
        return m_screen.CreateSurface(nullptr, nWidth, nHeight);
    }
    gfx::Surface SurfacePixels(SurfaceHandle h) { return m_screen.SurfacePixels(h); }
    void DeleteSurface(SurfaceHandle h) { m_screen.DeleteSurface(h); }

    // What GDI itself measures of the font, independently of the service. GDI's text metrics carry no
    // x-height; half the ascent stands in for it (DejaVu Sans's is a little more).
    LineMetrics Measure(FontHandle hFont, const char* pszText) {
        HDC hDC = CreateCompatibleDC(nullptr);
        HGDIOBJ hOld = SelectObject(hDC, FromFontHandle(hFont));
        SIZE extent{};
        TEXTMETRICA tm{};
        GetTextExtentPoint32A(hDC, pszText, static_cast<int>(std::strlen(pszText)), &extent);
        GetTextMetricsA(hDC, &tm);
        SelectObject(hDC, hOld);
        DeleteDC(hDC);
        return LineMetrics{extent.cx, tm.tmHeight, tm.tmAscent, tm.tmAscent / 2};
    }

    // Without a font the context's own is used: the system font, as the snapshot path is drawn in.
    FontHandle NullFontStandIn() const {
        return ToFontHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    }

private:
    CWin32ScreenService m_screen;
    CWin32TextService m_text;
    DrawContextHandle m_hDC;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, TextContract, Win32TextTraits);

using Win32TextTest = TextFixture<Win32TextTraits>;

// A face name that fills its 32 bytes without an end is read no further than the record: the font
// gets its first 31 bytes.
TEST_F(Win32TextTest, FaceNameWithoutAnEndIsCutToTheRecord) {
    LogFont lf = FontOfHeight(-13);
    std::memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
    LogFont back;
    ASSERT_TRUE(Text().ReadLogFont(Font(lf), back));
    EXPECT_EQ(std::string(back.lfFaceName), std::string(31, 'A'));
}

// Labels and paths are text: "&" is a character like any other, not the mark of a mnemonic.
TEST_F(Win32TextTest, AmpersandIsDrawnAsItself) {
    TextStyle style;
    style.hFont = Font(FontOfHeight(-24));
    style.crText = RGB(255, 255, 255);
    Canvas alone(m_traits, 100, 40);
    Draw(alone, "&", EffectRect{0, 0, 100, 40}, style);
    EXPECT_GT(alone.InkCount(), 0);
    Canvas with(m_traits, 100, 40);
    Draw(with, "A&B", EffectRect{0, 0, 100, 40}, style);
    Canvas without(m_traits, 100, 40);
    Draw(without, "AB", EffectRect{0, 0, 100, 40}, style);
    EXPECT_GT(with.LastInkedColumn(), without.LastInkedColumn());
}

// The memory context is shared with the overlay: its bitmap, font, colours and background mode are
// as they were after every draw.
TEST_F(Win32TextTest, MemoryContextIsLeftAsItWas) {
    HDC hDC = FromDrawContextHandle(m_traits.Context());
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
    Canvas canvas(m_traits, 100, 40);
    Draw(canvas, "Shared", EffectRect{0, 0, 100, 40}, style);
    EXPECT_GT(canvas.InkCount(), 0);
    EXPECT_EQ(GetCurrentObject(hDC, OBJ_BITMAP), hBitmap);
    EXPECT_EQ(GetCurrentObject(hDC, OBJ_FONT), hFont);
    EXPECT_EQ(GetBkMode(hDC), nBkMode);
    EXPECT_EQ(GetBkColor(hDC), crBack);
    EXPECT_EQ(GetTextColor(hDC), crText);
}

}  // namespace
