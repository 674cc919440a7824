// The settings file's values over whole-file reads and replaces.

#include "labels/PortableProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "labels/LabelSettings.h"
#include "tests/fakes/FakePlatform.h"

namespace {

constexpr const char* kFile = "C:\\Program Files\\VokRM\\LqRemote.ini";

struct ProfileFixture {
    FakePlatform fp;
    CPortableProfile profile{fp.files};

    std::string Read(const char* pszSection, const char* pszKey, std::uint32_t nSize = 260) {
        std::string buffer(nSize, '#');
        const std::uint32_t n = profile.ReadValue(pszSection, pszKey, "dflt", buffer.data(), nSize, kFile);
        EXPECT_EQ(n, std::strlen(buffer.c_str()));
        return buffer.c_str();
    }
};

TEST(PortableProfile, MissingFileGivesTheDefaultAndAWriteCreatesIt) {
    ProfileFixture f;
    EXPECT_EQ(f.Read("Info3", "Tip"), "dflt");
    EXPECT_TRUE(f.profile.WriteValue("Info3", "DrawText0", "Thank you", kFile));
    ASSERT_EQ(f.fp.files.files.count(kFile), 1u);
    EXPECT_EQ(f.Read("info3", "drawtext0"), "Thank you");
    EXPECT_EQ(f.Read("Info3", "Tip"), "dflt");
}

TEST(PortableProfile, LongValuesAreCutToTheBuffer) {
    ProfileFixture f;
    f.fp.files.files[kFile] = "[Info3]\r\nDrawText1=" + std::string(300, 'a') + "\r\n";
    EXPECT_EQ(f.Read("Info3", "DrawText1"), std::string(259, 'a'));
    EXPECT_EQ(f.Read("Info3", "DrawText1", 1), "");
}

TEST(PortableProfile, AFailedSaveLeavesTheOldFileWhole) {
    ProfileFixture f;
    const std::string old = "[Info1]\r\nTip=Hello\r\n[Info3]\r\nDrawText0=Old\r\n";
    f.fp.files.files[kFile] = old;
    f.fp.files.bFailReplace = true;
    EXPECT_FALSE(f.profile.WriteValue("Info3", "DrawText0", "New", kFile));
    EXPECT_EQ(f.fp.files.files[kFile], old);
}

TEST(PortableProfile, AnUnreadableFileIsNeverOverwritten) {
    ProfileFixture f;
    f.fp.files.files[kFile] = "[Info3]\r\nDrawText0=Keep me\r\n";
    f.fp.files.unreadable.insert(kFile);
    EXPECT_EQ(f.Read("Info3", "DrawText0"), "dflt");
    EXPECT_FALSE(f.profile.WriteValue("Info3", "DrawText0", "Lost?", kFile));
    EXPECT_EQ(f.fp.files.files[kFile], "[Info3]\r\nDrawText0=Keep me\r\n");
    EXPECT_EQ(f.fp.files.nReplaces, 0);
}

TEST(PortableProfile, AValueCannotAddLinesToTheFile) {
    ProfileFixture f;
    f.fp.files.files[kFile] = "[Info3]\r\nTip=Hi\r\n";
    EXPECT_FALSE(f.profile.WriteValue("Info3", "DrawText0", "x\r\nTip= ", kFile));
    EXPECT_FALSE(f.profile.WriteValue("Info3", "DrawText0", nullptr, kFile));
    EXPECT_EQ(f.fp.files.files[kFile], "[Info3]\r\nTip=Hi\r\n");
    EXPECT_EQ(f.Read("Info3", "Tip"), "Hi");
}

TEST(PortableProfile, LabelsAndTheirFontSurviveASaveAndALoad) {
    FakePlatform fp;
    CPortableProfile portable{fp.files};
    const Platform p{fp.process, fp.window, fp.screen, fp.input, fp.tray,
                     fp.dialogs, portable,  fp.text,   fp.files, fp.images};
    fp.files.files[kFile] = "[Info1]\r\nTip=Other language\r\n; a comment\r\n";

    CLabelTable saved;
    for (int i = 0; i < kLabelCount; ++i)
        std::snprintf(saved.szText[i], kLabelChars, "Label %d with  blanks", i);
    saved.szText[7][0] = '\0';
    LogFont lf{};
    lf.lfHeight = -16;
    lf.lfWeight = 700;
    lf.lfCharSet = 134;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    saved.hFont = fp.text.CreateFontFromLogFont(lf);
    SaveLabels(p, nullptr, saved);

    CLabelTable loaded;
    LoadLabels(p, nullptr, loaded);
    for (int i = 0; i < kLabelCount; ++i) EXPECT_STREQ(loaded.szText[i], saved.szText[i]) << i;
    ASSERT_NE(loaded.hFont, nullptr);
    const LogFont* pLoaded = fp.text.FontOf(loaded.hFont);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(FormatTextFont(*pLoaded), FormatTextFont(lf));
    // The other language's section and the comment are still there, byte for byte.
    EXPECT_EQ(fp.files.files[kFile].rfind("[Info1]\r\nTip=Other language\r\n; a comment\r\n", 0), 0u);
}

}  // namespace
