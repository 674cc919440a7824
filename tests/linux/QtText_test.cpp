// The Qt text service: font handles, and text painted into a surface. The contract every text service
// keeps runs here on Qt's fonts and heap surfaces; what is the Qt service's alone follows it.

#include "platform/linux/QtText.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/linux/LinuxFont.h"
#include "platform/linux/LinuxSurface.h"
#include "tests/TextClipCases.h"
#include "tests/contracts/PixelProbe.h"
#include "tests/contracts/TextContract.h"
#include "tests/linux/QtTestApp.h"

namespace {

using namespace contracts;

const QFont& QtFontOf(FontHandle h) { return FromFontHandle(h)->font; }

// Qt's text on heap surfaces, as the overlay's own are; Qt needs no drawing context.
class QtTextTraits {
public:
    // Qt elides with the one-character ellipsis where the font has it.
    static constexpr const char* kEllipsis = "\xE2\x80\xA6";

    QtTextTraits() { QtTestApp(); }
    ~QtTextTraits() {
        if (m_hDefault != nullptr) m_text.DeleteFontHandle(m_hDefault);
    }
    QtTextTraits(const QtTextTraits&) = delete;
    QtTextTraits& operator=(const QtTextTraits&) = delete;

    bool IsReady() const { return true; }
    CQtTextService& Text() { return m_text; }
    DrawContextHandle Context() const { return nullptr; }

    SurfaceHandle NewSurface(std::int32_t nWidth, std::int32_t nHeight) {
        return ToSurfaceHandle(NewHeapSurface(nWidth, nHeight));
    }
    gfx::Surface SurfacePixels(SurfaceHandle h) { return FromSurfaceHandle(h)->View(); }
    void DeleteSurface(SurfaceHandle h) { delete FromSurfaceHandle(h); }

    LineMetrics Measure(FontHandle hFont, const char* pszText) {
        const QFontMetrics metrics(QtFontOf(hFont));
        return LineMetrics{metrics.horizontalAdvance(QString::fromUtf8(pszText)),
                           metrics.ascent() + metrics.descent(), metrics.ascent(), metrics.xHeight()};
    }

    // Text without a font is drawn in the default font the Linux layer describes as a LogFont.
    FontHandle NullFontStandIn() {
        if (m_hDefault == nullptr) m_hDefault = m_text.CreateFontFromLogFont(DefaultLogFont());
        return m_hDefault;
    }

private:
    CQtTextService m_text;
    FontHandle m_hDefault = nullptr;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, TextContract, QtTextTraits);

using QtTextTest = TextFixture<QtTextTraits>;

// The font a handle draws with is the one its LogFont describes, the default font's among them.
TEST_F(QtTextTest, FontHandleHoldsTheQtFontOfItsLogFont) {
    std::vector<LogFont> fonts = RoundTripLogFonts();
    fonts.push_back(DefaultLogFont());
    for (const LogFont& lf : fonts) {
        SCOPED_TRACE(lf.lfFaceName);
        EXPECT_EQ(QtFontOf(Font(lf)), QFontFromLogFont(lf));
    }
}

// A font far taller than the surface, as a damaged settings file could ask for, still draws within
// the clip rectangle.
TEST_F(QtTextTest, HugeFontStaysInsideTheClipRectangle) {
    for (const std::int32_t lfHeight : {INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(lfHeight);
        Canvas canvas(m_traits, 100, 100);
        TextStyle style;
        style.hFont = Font(FontOfHeight(lfHeight, 900));
        style.crText = gfx::MakeColorRef(255, 255, 255);
        const EffectRect rc{10, 10, 60, 60};
        Draw(canvas, "\xE2\x96\x88", rc, style);  // a full block: ink over the whole clip
        const auto touched = [&](std::int32_t x, std::int32_t y) { return canvas.Touched(x, y); };
        EXPECT_GT(textcases::InkedInsideOnly(canvas, rc, touched), 0);
    }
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
        Canvas first(m_traits, 60, 60);
        Draw(first, "\xE9\x80\x89", EffectRect{0, 0, 60, 60}, style);  // 选
        Canvas second(m_traits, 60, 60);
        Draw(second, "\xE6\x8B\xA9", EffectRect{0, 0, 60, 60}, style);  // 择
        EXPECT_GT(first.InkCount(), 20);
        EXPECT_GT(second.InkCount(), 20);
        EXPECT_NE(first.Pixels(), second.Pixels());
    }
}

}  // namespace
