// The conversions between the core's LogFont and Qt's QFont.

#include "platform/linux/LinuxFont.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/LogFontCheck.h"
#include "tests/linux/QtTestApp.h"

namespace {

class LinuxFontTest : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp(); }
};

// A LogFont with a character height and a weight on the scale comes back exactly, whatever its face:
// a face this machine lacks keeps its name in the QFont, and only the drawing falls back.
TEST_F(LinuxFontTest, RoundTripThroughQFontKeepsEveryMember) {
    // 28 bytes of ASCII and one 3-byte character: exactly the 31 bytes a face name holds.
    const std::string face31 = std::string(28, 'F') + "\xE4\xB8\xAD";
    ASSERT_EQ(face31.size(), 31u);
    const struct {
        const char* pszName;
        LogFont lf;
    } cases[] = {
        {"small regular", MakeLogFont(-12, 400, false, false, false, "DejaVu Sans")},
        {"large bold", MakeLogFont(-48, 700, false, false, false, "DejaVu Serif")},
        {"thin italic", MakeLogFont(-20, 100, true, false, false, "DejaVu Sans")},
        {"underline and strike-out", MakeLogFont(-16, 400, false, true, true, "DejaVu Sans Mono")},
        {"all styles, heaviest", MakeLogFont(-30, 1000, true, true, true, "DejaVu Sans")},
        {"weight between the named ones", MakeLogFont(-18, 550, false, false, false, "DejaVu Sans")},
        {"one pixel", MakeLogFont(-1, 400, false, false, false, "DejaVu Sans")},
        {"absent Windows face with blanks", MakeLogFont(-14, 400, false, false, false, "Times New Roman")},
        {"CJK face", MakeLogFont(-24, 400, false, false, false, "AR PL UMing CN")},
        {"31-byte face ending in a multi-byte character",
         MakeLogFont(-15, 600, true, false, false, face31.c_str())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QFont font = QFontFromLogFont(c.lf);
        EXPECT_EQ(font.pixelSize(), -c.lf.lfHeight);
        EXPECT_EQ(font.family().toStdString(), FaceOf(c.lf));
        ExpectSameLogFont(c.lf, LogFontFromQFont(font, c.lf));
    }
}

// A positive height is the cell, ascent plus descent: the font drawn fills it, to a pixel of hinting,
// and reads back as the smaller character height.
TEST_F(LinuxFontTest, PositiveHeightIsTheCellHeight) {
    for (const std::int32_t nCell : {10, 13, 20, 33, 64, 150}) {
        for (const char* pszFace : {"DejaVu Sans", "DejaVu Serif", "AR PL UMing CN"}) {
            SCOPED_TRACE(std::to_string(nCell) + " " + pszFace);
            const LogFont lf = MakeLogFont(nCell, 400, false, false, false, pszFace);
            const QFont font = QFontFromLogFont(lf);
            const QFontMetrics metrics(font);
            EXPECT_LE(std::abs(metrics.ascent() + metrics.descent() - nCell), 1);
            const LogFont back = LogFontFromQFont(font, lf);
            EXPECT_EQ(back.lfHeight, -font.pixelSize());
            EXPECT_LT(back.lfHeight, 0);
            EXPECT_LE(-back.lfHeight, nCell);
        }
    }
}

TEST_F(LinuxFontTest, HeightZeroIsTheApplicationDefaultSize) {
    const QFont font = QFontFromLogFont(MakeLogFont(0, 400, false, false, false, "DejaVu Sans"));
    QFont expected;
    expected.setFamily("DejaVu Sans");
    EXPECT_EQ(QFontInfo(font).pixelSize(), QFontInfo(expected).pixelSize());
    EXPECT_GT(QFontInfo(font).pixelSize(), 0);
}

// Heights no screen could show, as a damaged settings file might hold, give a large font, not an
// overflow: the most negative height has no positive counterpart.
TEST_F(LinuxFontTest, AbsurdHeightsGiveALargeFont) {
    for (const std::int32_t lfHeight : {INT32_MIN, -2000000000, 2000000000, INT32_MAX}) {
        SCOPED_TRACE(lfHeight);
        const QFont font = QFontFromLogFont(MakeLogFont(lfHeight, 400, false, false, false, "DejaVu Sans"));
        EXPECT_GE(font.pixelSize(), 4096);
        EXPECT_GT(QFontMetrics(font).ascent(), 0);
    }
}

TEST_F(LinuxFontTest, WeightsMapOntoQtScale) {
    const struct {
        std::int32_t lfWeight;
        int nQtWeight;
    } cases[] = {
        {0, QFont::Normal},   {1, 1},       {100, QFont::Thin},
        {400, QFont::Normal}, {550, 550},   {700, QFont::Bold},
        {900, QFont::Black},  {1000, 1000}, {1001, 1000},
        {-5, QFont::Normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lfWeight);
        LogFont lf;
        lf.lfWeight = c.lfWeight;
        EXPECT_EQ(QFontFromLogFont(lf).weight(), c.nQtWeight);
    }
}

TEST_F(LinuxFontTest, StylesFollowAnyNonZeroFlag) {
    LogFont lf;
    lf.lfItalic = 255;
    lf.lfUnderline = 2;
    lf.lfStrikeOut = 1;
    const QFont font = QFontFromLogFont(lf);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    const LogFont back = LogFontFromQFont(font, lf);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_EQ(back.lfStrikeOut, 1);
    const QFont plain = QFontFromLogFont(LogFont{});
    EXPECT_FALSE(plain.italic());
    EXPECT_FALSE(plain.underline());
    EXPECT_FALSE(plain.strikeOut());
}

// A face name longer than 31 bytes is cut where a character begins, never inside one.
TEST_F(LinuxFontTest, LongFaceNamesAreCutAtACharacterBoundary) {
    const struct {
        const char* pszName;
        std::string family;
        std::string expected;
    } cases[] = {
        {"ASCII", std::string(40, 'a'), std::string(31, 'a')},
        {"two-byte character across the cut", std::string(30, 'b') + "\xC3\xA9", std::string(30, 'b')},
        {"three-byte character across the cut", std::string(29, 'c') + "\xE4\xB8\xAD" + "x",
         std::string(29, 'c')},
        {"three-byte character ending at the cut", std::string(28, 'd') + "\xE4\xB8\xAD" + "xyz",
         std::string(28, 'd') + "\xE4\xB8\xAD"},
        {"four-byte character across the cut", std::string(28, 'e') + "\xF0\x9F\x98\x80",
         std::string(28, 'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        QFont font;
        font.setFamily(QString::fromStdString(c.family));
        font.setPixelSize(12);
        ExpectSameLogFont(MakeLogFont(-12, font.weight(), false, false, false, c.expected.c_str()),
                          LogFontFromQFont(font, WithForeignMembers()));
    }
}

// A face name filling all 32 bytes, with no terminating zero, is read no further than its 31 bytes.
TEST_F(LinuxFontTest, UnterminatedFaceNameIsReadWithinItsLimit) {
    LogFont lf;
    std::memset(lf.lfFaceName, 'Z', sizeof(lf.lfFaceName));
    EXPECT_EQ(QFontFromLogFont(lf).family().toStdString(), std::string(31, 'Z'));
    // Cut inside a character, the partial character is left out rather than decoded as garbage.
    std::memset(lf.lfFaceName, 'Y', 30);
    lf.lfFaceName[30] = '\xE4';
    lf.lfFaceName[31] = '\xB8';
    EXPECT_EQ(QFontFromLogFont(lf).family().toStdString(), std::string(30, 'Y'));
}

TEST_F(LinuxFontTest, EmptyFaceNameKeepsTheDefaultFamily) {
    EXPECT_EQ(QFontFromLogFont(LogFont{}).family(), QFont().family());
}

// The default LogFont describes the font Qt draws with when none is chosen: the same face and size.
TEST_F(LinuxFontTest, DefaultLogFontDescribesTheApplicationFont) {
    const LogFont lf = DefaultLogFont();
    const QFont application;
    EXPECT_EQ(lf.lfHeight, -QFontInfo(application).pixelSize());
    EXPECT_LT(lf.lfHeight, 0);
    EXPECT_EQ(lf.lfWeight, application.weight());
    EXPECT_EQ(FaceOf(lf), QFontInfo(application).family().toStdString());
    EXPECT_FALSE(FaceOf(lf).empty());
    EXPECT_EQ(lf.lfCharSet, 1);  // any character set
    EXPECT_EQ(lf.lfEscapement, 0);
    const QFont font = QFontFromLogFont(lf);
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(application).family());
    EXPECT_EQ(QFontMetrics(font).height(), QFontMetrics(application).height());
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance("Label 1"),
              QFontMetrics(application).horizontalAdvance("Label 1"));
}

}  // namespace
