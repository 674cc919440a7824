/*
 * Checks the label settings: joining the program's directory and the settings file name into a
 * fixed buffer, the "TextFont" text that stores a font as thirteen numbers and a face, and the
 * loading and saving of the labels and that font through the fake profile. Loading reads one batch
 * from the language's section of the file beside the program, and it creates the table's font when
 * the stored text parses. Saving writes the labels back as one batch into that section, plus the
 * font's text when the table holds a font. An unreadable program path leaves empty labels, no font
 * and no read.
 */
#include "labels/LabelSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/LogFontCheck.h"
#include "tests/fakes/FakePlatform.h"

namespace {

// The settings file beside the fake's default program; every read in the load test must name it.
constexpr const char* kIni = "C:\\Program Files\\VokRM\\LqRemote.ini";

// Key(7) is "DrawText7".
std::string Key(int i) { return "DrawText" + std::to_string(i); }

// " DrawText0 DrawText1 ... DrawText19", as the fake profile logs a batch of the labels.
std::string KeyList() {
    std::string list;
    // Appended piece by piece: `" " + Key(i)` makes the same text, but optimising GCC 12 then warns of an
    // overlapping copy inside the string that cannot happen.
    for (int i = 0; i < kLabelCount; ++i) {
        // The space comes before each key, so the list starts with one, as the fake's log puts it
        // after the section name.
        list += ' ';
        list += Key(i);
    }
    return list;
}

// The font that kBoldTimesValue stands for, set member by member for both directions of the
// conversion.
LogFont BoldTimes() {
    LogFont lf;
    lf.lfHeight = -16;
    lf.lfWeight = 700;
    lf.lfCharSet = 0;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 18;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    return lf;
}

// Members in the alphabetical order of their names: char set 0, clip precision 2, escapement 0,
// height -16, italic 0, orientation 0, out precision 3, pitch and family 18, quality 1, strike-out
// 0, underline 0, weight 700, width 0, then the face.
constexpr const char* kBoldTimesValue = "0,2,0,-16,0,0,3,18,1,0,0,700,0,Times New Roman";

// --- the settings path ---------------------------------------------------------------------------------

struct JoinCase {
    std::string dir;
    char chSeparator;
    bool bFits;
    std::string expected;
};
// Prints the length and only the first 16 characters, so the long directories do not flood a
// failure message.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.dir.size() << "-character directory " << c.dir.substr(0, 16);
}

class SettingsPath : public testing::TestWithParam<JoinCase> {};

TEST_P(SettingsPath, JoinsOrRefusesWhole) {
    const JoinCase& c = GetParam();
    char szPath[260];
    std::memset(szPath, 'x', sizeof(szPath));  // a refusal must not leave a stale or cut path behind
    // The return tells whether the whole path fit.
    EXPECT_EQ(JoinSettingsPath(c.dir.c_str(), c.chSeparator, szPath, sizeof(szPath)), c.bFits);
    // A refused path must leave an empty string, compared here as "".
    EXPECT_EQ(std::string(szPath), c.expected);
}

// "LqRemote.ini" and the separator take 13 characters: a 246-character directory fills all 259.
const std::string kDir246 = "C:\\" + std::string(243, 'd');
// One character too many: 260 characters and the terminator need 261 bytes, so the join must be
// refused.
const std::string kDir247 = kDir246 + "d";

INSTANTIATE_TEST_SUITE_P(Paths, SettingsPath,
                         testing::Values(JoinCase{"C:", '\\', true, "C:\\LqRemote.ini"},
                                         JoinCase{"/opt/vokrm", '/', true, "/opt/vokrm/LqRemote.ini"},
                                         JoinCase{kDir246, '\\', true, kDir246 + "\\LqRemote.ini"},
                                         JoinCase{kDir247, '\\', false, ""}));

// --- the "TextFont" value ------------------------------------------------------------------------------

TEST(TextFont, FormatsThirteenNumbersInMemberNameOrderThenTheFace) {
    EXPECT_EQ(FormatTextFont(BoldTimes()), kBoldTimesValue);
}

TEST(TextFont, ParseGivesEveryMemberBack) {
    LogFont lf;
    ASSERT_TRUE(ParseTextFont(kBoldTimesValue, lf));
    ExpectSameLogFont(BoldTimes(), lf);
}

TEST(TextFont, RoundTripKeepsEveryMemberApart) {
    // Distinct values everywhere, so two members swapped in either direction would show.
    LogFont lf;
    lf.lfHeight = -23;
    lf.lfWidth = 11;
    lf.lfEscapement = -900;
    lf.lfOrientation = -450;
    lf.lfWeight = 600;
    lf.lfItalic = 1;
    lf.lfUnderline = 2;
    lf.lfStrikeOut = 3;
    lf.lfCharSet = 255;
    lf.lfOutPrecision = 4;
    lf.lfClipPrecision = 5;
    lf.lfQuality = 6;
    lf.lfPitchAndFamily = 49;
    std::strcpy(lf.lfFaceName, "Courier New");
    LogFont back;
    // Formats, parses the text back into a separate font and compares all thirteen numbers and the
    // face.
    ASSERT_TRUE(ParseTextFont(FormatTextFont(lf).c_str(), back));
    ExpectSameLogFont(lf, back);
}

struct ParseCase {
    const char* pszValue;
    std::int32_t nHeight;
    std::int32_t nWeight;
    const char* pszFace;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.pszValue << '"'; }

class TextFontAccepted : public testing::TestWithParam<ParseCase> {};

TEST_P(TextFontAccepted, Reads) {
    LogFont lf;
    ASSERT_TRUE(ParseTextFont(GetParam().pszValue, lf));
    EXPECT_EQ(lf.lfHeight, GetParam().nHeight);
    EXPECT_EQ(lf.lfWeight, GetParam().nWeight);
    EXPECT_STREQ(lf.lfFaceName, GetParam().pszFace);
}

// Spaces around a number and a plus sign are accepted; spaces before the face are dropped while
// those inside it stay; a face longer than 31 characters is cut to its first 31.
INSTANTIATE_TEST_SUITE_P(
    Values, TextFontAccepted,
    testing::Values(ParseCase{"0,2,0,  -16,0,0,3,18,1,0,0,  +700,0,Arial", -16, 700, "Arial"},
                    ParseCase{"0,2,0,-16 ,0,0,3,18,1,0,0,700,0,Arial", -16, 700, "Arial"},
                    ParseCase{"0,2,0,-16,0,0,3,18,1,0,0,700,0,   Lucida  Sans", -16, 700, "Lucida  Sans"},
                    ParseCase{"0,2,0,-16,0,0,3,18,1,0,0,700,0,Abcdefghijklmnopqrstuvwxyz0123456789", -16, 700,
                              "Abcdefghijklmnopqrstuvwxyz01234"}));

class TextFontRefused : public testing::TestWithParam<const char*> {};

TEST_P(TextFontRefused, LeavesTheFontAlone) {
    // Starts from a full font, so any member written before the refusal would show.
    LogFont lf = BoldTimes();
    EXPECT_FALSE(ParseTextFont(GetParam(), lf));
    ExpectSameLogFont(BoldTimes(), lf);
}

INSTANTIATE_TEST_SUITE_P(Values, TextFontRefused,
                         testing::Values("",                                      //
                                         "0,2,0,-16,0,0,3,18,1,0,0,700",          // twelve numbers
                                         "0,2,0,-16,0,0,3,18,1,0,0,700,Arial",    // face in place of a number
                                         "0,2,0,-16,0,0,3,18,1,0,0,700,0",        // no comma, no face
                                         "0,2,0,-16,0,0,3,18,1,0,0,700,0,",       // no face
                                         "0,2,0,-16,0,0,3,18,1,0,0,700,0,   ",    // blank face
                                         "0,2,,-16,0,0,3,18,1,0,0,700,0,Arial",   // an empty number
                                         "0,2,0,-16x,0,0,3,18,1,0,0,700,0,Arial"  // junk after a number
                                         ));

// --- loading and saving --------------------------------------------------------------------------------

class LabelFile : public testing::Test {
protected:
    FakePlatform fp;
    CLabelTable table;
    ModuleHandle hInstance = nullptr;

    // Both go through the fake platform with a null module handle.
    void Load() { LoadLabels(fp.platform, hInstance, table); }
    void Save() { SaveLabels(fp.platform, hInstance, table); }
    std::string Label(int i) const { return table.szText[i]; }
};

TEST_F(LabelFile, LoadsTheTwentyLabelsOfTheLanguageSection) {
    for (int i = 0; i < kLabelCount; ++i) {
        // Stale text everywhere shows that every label is overwritten, label 7 included, though
        // its key is missing.
        std::strcpy(table.szText[i], "stale");
        if (i != 7) fp.profile.Set(kIni, "Info3", Key(i), "label " + std::to_string(i));
    }
    // An index past the table, which must never be read.
    fp.profile.Set(kIni, "Info3", "DrawText20", "one too many");

    Load();

    for (int i = 0; i < kLabelCount; ++i) {
        // The missing key loads as an empty label.
        EXPECT_EQ(Label(i), i == 7 ? "" : "label " + std::to_string(i)) << i;
    }
    // One look at the file, for the twenty labels and the font; no key of an index 20 or more.
    EXPECT_EQ(fp.LogMatching("ReadValue"),
              std::vector<std::string>{"ReadValues Info3" + KeyList() + " TextFont"});
    for (const ProfileRead& read : fp.profile.reads) EXPECT_EQ(read.file, kIni) << read.key;
    EXPECT_FALSE(fp.LogHas("WriteValue"));  // loading never touches the file
}

TEST_F(LabelFile, LongValueIsLoadedAsItsFirst259Characters) {
    std::string value;
    // 300 characters of the repeating alphabet.
    for (int i = 0; i < 300; ++i) value += static_cast<char>('a' + i % 26);
    fp.profile.Set(kIni, "Info3", "DrawText4", value);
    Load();
    // The label holds 259 characters and its terminator; the rest of the value is dropped.
    EXPECT_EQ(Label(4), value.substr(0, 259));
}

TEST_F(LabelFile, FileBesideAProgramWithSlashSeparators) {
    // The file is found beside the program, joined with its separator: "/opt/vokrm/vokrm" gives
    // "/opt/vokrm/LqRemote.ini".
    fp.process.strModulePath = "/opt/vokrm/vokrm";
    fp.process.cPathSeparator = '/';
    fp.profile.Set("/opt/vokrm/LqRemote.ini", "Info3", "DrawText0", "here");
    Load();
    EXPECT_EQ(Label(0), "here");
}

TEST_F(LabelFile, UnreadableProgramPathGivesEmptyLabelsAndReadsNothing) {
    fp.process.bFailModuleFileName = true;
    std::strcpy(table.szText[3], "stale");
    Load();
    // Even a stale label is cleared when the file cannot be located.
    EXPECT_EQ(Label(3), "");
    EXPECT_FALSE(fp.LogHas("ReadValue"));
    EXPECT_EQ(table.hFont, nullptr);
}

struct SectionCase {
    std::uint16_t wLangId;
    const char* pszSection;
};
void PrintTo(const SectionCase& c, std::ostream* os) { *os << "lang " << c.wLangId; }

class LabelSection : public testing::TestWithParam<SectionCase> {};

TEST_P(LabelSection, FollowsTheSystemLanguage) {
    // A parameterised test has no fixture, so each case builds its own fake with its own language.
    FakePlatform fp;
    fp.process.wLangId = GetParam().wLangId;
    // Label 0 of each section holds the section's own name, so the label loaded tells which
    // section was chosen.
    for (const char* pszSection : {"Info1", "Info2", "Info3", "Info-1"}) {
        fp.profile.Set(kIni, pszSection, "DrawText0", pszSection);
    }
    CLabelTable table;
    LoadLabels(fp.platform, nullptr, table);
    EXPECT_STREQ(table.szText[0], GetParam().pszSection);
}

// 2052 reads Info1, 1028 Info2, 1033 Info3, and any other id, here 1031, reads Info-1.
INSTANTIATE_TEST_SUITE_P(Langs, LabelSection,
                         testing::Values(SectionCase{2052, "Info1"}, SectionCase{1028, "Info2"},
                                         SectionCase{1033, "Info3"}, SectionCase{1031, "Info-1"}));

TEST_F(LabelFile, TextFontCreatesTheTableFont) {
    fp.profile.Set(kIni, "Info3", "TextFont", kBoldTimesValue);
    Load();
    ASSERT_NE(table.hFont, nullptr);
    // The fake maps the handle back to the font it was made from.
    const LogFont* pFont = fp.text.FontOf(table.hFont);
    ASSERT_NE(pFont, nullptr);
    ExpectSameLogFont(BoldTimes(), *pFont);
}

TEST_F(LabelFile, EmptyOrMalformedTextFontCreatesNoFont) {
    // An empty value and one with only four numbers before the face.
    for (const char* pszValue : {"", "0,2,0,-16,Arial"}) {
        fp.profile.Set(kIni, "Info3", "TextFont", pszValue);
        Load();
        EXPECT_EQ(table.hFont, nullptr) << pszValue;
    }
    // Neither value reached font creation.
    EXPECT_FALSE(fp.LogHas("CreateFontFromLogFont"));
}

TEST_F(LabelFile, SaveWritesEveryLabelIntoTheLanguageSectionOnly) {
    // A key outside the labels, which saving must keep.
    fp.profile.Set(kIni, "Info3", "Tip", "my remote");
    fp.profile.Set(kIni, "Info3", "TextFont", kBoldTimesValue);
    fp.profile.Set(kIni, "Info1", "DrawText0", "not mine");
    // A copy of the other language's section, compared whole after saving.
    const FakeProfile::Section info1Before = fp.profile.files[kIni]["Info1"];
    // Even labels get text and odd ones stay empty.
    for (int i = 0; i < kLabelCount; i += 2)
        std::strcpy(table.szText[i], ("text " + std::to_string(i)).c_str());

    Save();

    for (int i = 0; i < kLabelCount; ++i) {
        // Empty labels keep their key, so a later load finds them empty rather than missing.
        EXPECT_EQ(fp.profile.Get(kIni, "Info3", Key(i)), i % 2 == 0 ? "text " + std::to_string(i) : "") << i;
    }
    // The other section is left exactly as it was.
    EXPECT_EQ(fp.profile.files[kIni]["Info1"], info1Before);
    EXPECT_EQ(fp.profile.Get(kIni, "Info3", "Tip"), "my remote");
    // Without a font the earlier choice stays in the file.
    EXPECT_EQ(fp.profile.Get(kIni, "Info3", "TextFont"), kBoldTimesValue);
    // One batch: the twenty labels, neither the font nor the tip.
    EXPECT_EQ(fp.LogMatching("WriteValue"), std::vector<std::string>{"WriteValues Info3" + KeyList()});
}

TEST_F(LabelFile, SavedFontLoadsBackTheSame) {
    // An older font in the file, which saving must replace.
    fp.profile.Set(kIni, "Info3", "TextFont", "0,0,0,-12,0,0,0,0,0,0,0,400,0,Arial");
    // The table holds a font made from BoldTimes.
    table.hFont = fp.text.CreateFontFromLogFont(BoldTimes());
    std::strcpy(table.szText[19], "last");

    Save();
    // The font's text is written in the same format as kBoldTimesValue.
    EXPECT_EQ(fp.profile.Get(kIni, "Info3", "TextFont"), kBoldTimesValue);

    // A fresh table, so the label and the font can come only from the file.
    CLabelTable loaded;
    LoadLabels(fp.platform, hInstance, loaded);
    ASSERT_NE(loaded.hFont, nullptr);
    ASSERT_NE(fp.text.FontOf(loaded.hFont), nullptr);
    ExpectSameLogFont(BoldTimes(), *fp.text.FontOf(loaded.hFont));
    EXPECT_STREQ(loaded.szText[19], "last");
    // The fake saw no unknown or released handle.
    EXPECT_TRUE(fp.badHandles.empty());
}

}  // namespace
