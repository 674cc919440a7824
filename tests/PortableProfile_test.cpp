// The settings file's values over whole-file reads and replaces.

#include "labels/PortableProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "labels/IniDocument.h"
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

// The label functions over the portable profile and the fake platform's files.
struct LabelsOverFiles {
    FakePlatform fp;
    CPortableProfile portable{fp.files};
    const Platform p{fp.process, fp.window, fp.screen, fp.input, fp.tray,
                     fp.dialogs, portable,  fp.text,   fp.files, fp.images};
};

// One load looks at the file once, and one save replaces it once: a save cut short can never leave
// some labels new and others old.
TEST(PortableProfile, ALoadReadsTheFileOnceAndASaveReplacesItOnce) {
    LabelsOverFiles f;
    f.fp.files.files[kFile] =
        "[Info3]\r\nDrawText3=three\r\nTextFont=0,2,0,-16,0,0,3,18,1,0,0,700,0,Arial\r\n";
    CLabelTable table;
    LoadLabels(f.p, nullptr, table);
    EXPECT_EQ(f.fp.LogMatching("ReadWholeFile").size(), 1u);
    EXPECT_STREQ(table.szText[3], "three");
    ASSERT_NE(table.hFont, nullptr);

    f.fp.ClearLog();
    std::strcpy(table.szText[0], "zero");
    SaveLabels(f.p, nullptr, table);
    EXPECT_EQ(f.fp.files.nReplaces, 1);
    EXPECT_EQ(f.fp.LogMatching("ReadWholeFile").size(), 1u);
    const CIniDocument saved(f.fp.files.files[kFile]);
    EXPECT_EQ(saved.ReadValue("Info3", "DrawText0", "", 260), "zero");
    EXPECT_EQ(saved.ReadValue("Info3", "DrawText3", "", 260), "three");
    EXPECT_EQ(saved.ReadValue("Info3", "DrawText19", "dflt", 260), "");
}

// A value that already reads as the one written keeps its bytes, however the file spells it; a save
// that changes no value leaves the file alone. Anything refused leaves all of the batch unwritten.
TEST(PortableProfile, ASaveWritesOnlyWhatChangedAndAllOrNothing) {
    ProfileFixture f;
    const std::string file = "[Info3]\r\n  DrawText0 =  'Hello'  \r\nDrawText1=Two\r\n";
    f.fp.files.files[kFile] = file;
    const ProfileEntry same[] = {{"DrawText0", "Hello"}, {"drawtext1", "Two"}};
    EXPECT_TRUE(f.profile.WriteValues("Info3", same, 260, kFile));
    EXPECT_EQ(f.fp.files.nReplaces, 0);
    EXPECT_EQ(f.fp.files.files[kFile], file);

    const ProfileEntry changed[] = {{"DrawText0", "Hello"}, {"DrawText1", "2"}, {"DrawText2", ""}};
    EXPECT_TRUE(f.profile.WriteValues("Info3", changed, 260, kFile));
    EXPECT_EQ(f.fp.files.nReplaces, 1);
    EXPECT_EQ(f.fp.files.files[kFile],
              "[Info3]\r\n  DrawText0 =  'Hello'  \r\nDrawText1=2\r\nDrawText2=\r\n");

    const std::string before = f.fp.files.files[kFile];
    const ProfileEntry refused[] = {{"DrawText0", "new"}, {"DrawText1", "x\r\nTip= "}};
    EXPECT_FALSE(f.profile.WriteValues("Info3", refused, 260, kFile));
    EXPECT_EQ(f.fp.files.files[kFile], before);
}

// A settings file made read-only is not replaced, as the Windows program's own writes fail on one.
TEST(PortableProfile, AReadOnlyFileIsKept) {
    ProfileFixture f;
    f.fp.files.files[kFile] = "[Info3]\r\nDrawText0=Old\r\n";
    f.fp.files.readOnly.insert(kFile);
    EXPECT_FALSE(f.profile.WriteValue("Info3", "DrawText0", "New", kFile));
    EXPECT_EQ(f.fp.files.files[kFile], "[Info3]\r\nDrawText0=Old\r\n");
    EXPECT_EQ(f.Read("Info3", "DrawText0"), "Old");
}

// Twenty labels in four sections take some 25 KB; a file past 1 MiB is no settings file, and reading
// it whole (or a link to an endless device) would only cost time and memory.
TEST(PortableProfile, AFileFarTooLargeIsNeitherReadNorOverwritten) {
    LabelsOverFiles f;
    const std::string huge = "[Info3]\r\nDrawText0=Keep\r\n; " + std::string(1u << 20, 'x') + "\r\n";
    f.fp.files.files[kFile] = huge;
    CLabelTable table;
    LoadLabels(f.p, nullptr, table);
    EXPECT_STREQ(table.szText[0], "");
    std::strcpy(table.szText[0], "Lost?");
    SaveLabels(f.p, nullptr, table);
    EXPECT_EQ(f.fp.files.nReplaces, 0);
    EXPECT_TRUE(f.fp.files.files[kFile] == huge) << "the file was changed";

    // Just within the bound, the same file serves.
    f.fp.files.files[kFile] = huge.substr(0, 1u << 20);
    LoadLabels(f.p, nullptr, table);
    EXPECT_STREQ(table.szText[0], "Keep");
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
