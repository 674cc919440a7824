// The settings file on disk as the Linux program reads and writes it: files written by the Windows
// program in its code pages, values cut to their buffers, a file the user made read-only or linked
// elsewhere, files that are no settings file at all, and the start-up rule on the tip.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "labels/LabelSettings.h"
#include "labels/PortableProfile.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProfileCodec.h"
#include "tests/FileTestHelpers.h"
#include "tests/ShellTestSupport.h"
#include "tests/linux/FifoGuard.h"
#include "tests/linux/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using namespace filetest;

// The program's directory, and a platform whose settings go through the real files there.
struct SettingsOnDisk {
    ScratchDir dir{"vokrm-settings"};
    FakePlatform fp;
    CLinuxFileService files;
    CLinuxProfileCodec codec;
    CPortableProfile profile{files, &codec};
    const Platform p{fp.process, fp.window, fp.screen, fp.input, fp.tray,
                     fp.dialogs, profile,   fp.text,   files,    fp.images};
    const std::string ini = dir / "LqRemote.ini";

    explicit SettingsOnDisk(std::uint16_t wLangId = 2052) {
        fp.process.strModulePath = dir / "vokrm";
        fp.process.cPathSeparator = '/';
        fp.process.wLangId = wLangId;
    }
    void Load(CLabelTable& table) { LoadLabels(p, nullptr, table); }
    void Save(const CLabelTable& table) { SaveLabels(p, nullptr, table); }
    // What the dialog's OK does after an edit of the first label; gives that label as it was loaded.
    std::string EditFirstLabel(const char* pszText) {
        CLabelTable table;
        Load(table);
        const std::string loaded = table.szText[0];
        std::strcpy(table.szText[0], pszText);
        Save(table);
        return loaded;
    }
};

unsigned int ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFFu;
}

// --- files from Windows --------------------------------------------------------------------------------

struct CodePageCase {
    std::uint16_t wLangId;
    const char* pszSection;
    std::string stored;  // as a Windows system of that language wrote it
    std::string text;    // the same text in UTF-8
};

const CodePageCase kCodePageCases[] = {
    {2052, "Info1", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7",
     "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C"},
    {1028, "Info2", "\xC1\xC2\xC1\xC2 \xA7\x41", "\xE8\xAC\x9D\xE8\xAC\x9D \xE4\xBD\xA0"},
    {1033, "Info3", "Caf\xE9 \x80 5", "Caf\xC3\xA9 \xE2\x82\xAC 5"},
    {1031, "Info-1",
     "Gr\xFC\xDF"
     "e",
     "Gr\xC3\xBC\xC3\x9F"
     "e"},
};

// Twenty labels of one section in the given bytes: label i is the value with i after it.
std::string SectionOf(const char* pszSection, const std::string& value) {
    std::string text = std::string("[") + pszSection + "]\r\n";
    for (int i = 0; i < kLabelCount; ++i)
        text += "DrawText" + std::to_string(i) + "=" + value + std::to_string(i) + "\r\n";
    return text;
}

TEST(SettingsFromWindows, LabelsInTheSectionsCodePageLoadAsTextAndAreKeptByASave) {
    std::string file;
    for (const CodePageCase& c : kCodePageCases) file += SectionOf(c.pszSection, c.stored);
    for (const CodePageCase& c : kCodePageCases) {
        SCOPED_TRACE(c.pszSection);
        SettingsOnDisk s(c.wLangId);
        WriteFile(s.ini, file);
        CLabelTable table;
        s.Load(table);
        for (int i = 0; i < kLabelCount; ++i) EXPECT_EQ(table.szText[i], c.text + std::to_string(i)) << i;

        // OK without an edit: not one byte of the file changes.
        s.Save(table);
        EXPECT_TRUE(ReadFile(s.ini) == file);

        // An edited label is written in the program's own text; every other one keeps its bytes.
        std::strcpy(table.szText[4], "\xE2\x9C\x93 new");
        s.Save(table);
        const std::string after = ReadFile(s.ini);
        std::string expected = file;
        const std::string oldLine = "DrawText4=" + c.stored + "4\r\n";
        const std::size_t at = expected.find(oldLine, expected.find(std::string("[") + c.pszSection + "]"));
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, oldLine.size(), "DrawText4=\xE2\x9C\x93 new\r\n");
        EXPECT_TRUE(after == expected) << after;

        CLabelTable again;
        s.Load(again);
        EXPECT_STREQ(again.szText[4], "\xE2\x9C\x93 new");
        EXPECT_EQ(again.szText[5], c.text + "5");
    }
}

// A value longer than its buffer is cut between two characters, never inside one; kept unedited, the
// whole value stays in the file.
TEST(SettingsCuts, ALongLabelIsCutBetweenCharactersAndKeptWholeByASave) {
    SettingsOnDisk s;
    std::string longLabel;
    for (int i = 0; i < 100; ++i) longLabel += "\xE4\xB8\xAD";  // 300 bytes of a three-byte character
    const std::string file = "[Info1]\r\nDrawText0=" + longLabel + "\r\nTip=" + longLabel + "\r\n";
    WriteFile(s.ini, file);

    CLabelTable table;
    s.Load(table);
    EXPECT_EQ(std::string(table.szText[0]), longLabel.substr(0, 258));

    char szTip[260];
    s.profile.ReadValue("Info1", "Tip", "", szTip, sizeof(szTip), s.ini.c_str());
    EXPECT_EQ(std::string(szTip), longLabel.substr(0, 258));

    for (int i = 1; i < kLabelCount; ++i) std::strcpy(table.szText[i], "x");
    s.Save(table);
    EXPECT_NE(ReadFile(s.ini).find("DrawText0=" + longLabel + "\r\n"), std::string::npos);
}

// A path on Linux may be far longer than a Windows one: a program folder 400 bytes deep keeps its
// settings file beside the program like any other.
TEST(SettingsPaths, AProgramFolderDeeperThanAWindowsPathKeepsItsLabels) {
    SettingsOnDisk s;
    const fs::path deep =
        fs::path(s.dir.Path()) / std::string(130, 'a') / std::string(130, 'b') / std::string(130, 'c');
    ASSERT_TRUE(fs::create_directories(deep));
    s.fp.process.strModulePath = (deep / "vokrm").string();

    CLabelTable table;
    std::strcpy(table.szText[0], "deep");
    s.Save(table);
    ASSERT_TRUE(fs::exists(deep / "LqRemote.ini"));
    CLabelTable loaded;
    s.Load(loaded);
    EXPECT_STREQ(loaded.szText[0], "deep");
}

// --- files the user set up -----------------------------------------------------------------------------

// The owner took the write permission away: the save fails quietly, as it does on Windows, and the file
// stays as it is (root could write it anyway; the rule is the file's own mode).
TEST(SettingsFileRights, AReadOnlyFileIsNotReplaced) {
    SettingsOnDisk s;
    const std::string file = "[Info1]\r\nDrawText0=old\r\n";
    for (const unsigned int uMode : {0444u, 0400u, 0555u}) {
        SCOPED_TRACE(uMode);
        WriteFile(s.ini, file);
        ASSERT_EQ(chmod(s.ini.c_str(), uMode), 0);
        EXPECT_EQ(s.EditFirstLabel("new"), "old");
        EXPECT_EQ(ReadFile(s.ini), file);
        EXPECT_EQ(ModeOf(s.ini), uMode);
        ASSERT_EQ(chmod(s.ini.c_str(), 0644), 0);
    }
}

// A settings file kept elsewhere and linked in: the save writes the file the link names, and the link
// stays a link.
TEST(SettingsFileRights, ALinkedFileIsWrittenThrough) {
    SettingsOnDisk s;
    fs::create_directory(s.dir / "shared");
    WriteFile(s.dir / "shared/settings.ini", "[Info1]\r\nDrawText0=old\r\n");
    ASSERT_EQ(chmod((s.dir / "shared/settings.ini").c_str(), 0640), 0);
    fs::create_symlink("shared/settings.ini", s.ini);

    EXPECT_EQ(s.EditFirstLabel("new"), "old");

    EXPECT_TRUE(fs::is_symlink(s.ini));
    EXPECT_EQ(fs::read_symlink(s.ini), "shared/settings.ini");
    EXPECT_NE(ReadFile(s.dir / "shared/settings.ini").find("DrawText0=new\r\n"), std::string::npos);
    EXPECT_EQ(ModeOf(s.dir / "shared/settings.ini"), 0640u);
    EXPECT_EQ(NamesIn(s.dir / "shared"), std::vector<std::string>{"settings.ini"});
}

// --- what is no settings file --------------------------------------------------------------------------

TEST(SettingsNotAFile, AFifoIsNeitherWaitedOnNorReplaced) {
    SettingsOnDisk s;
    ASSERT_TRUE(MakeFifo(s.ini));
    CLabelTable table;
    std::strcpy(table.szText[0], "stale");
    EXPECT_TRUE(EndsWithoutWaitingOn(s.ini, [&] { s.Load(table); }));
    EXPECT_STREQ(table.szText[0], "");
    std::strcpy(table.szText[0], "new");
    EXPECT_TRUE(EndsWithoutWaitingOn(s.ini, [&] { s.Save(table); }));
    struct stat st {};
    ASSERT_EQ(lstat(s.ini.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SettingsNotAFile, AnEndlessDeviceOrAHugeFileReadsAsNoneAndIsKept) {
    SettingsOnDisk s;
    fs::create_symlink("/dev/zero", s.ini);
    EXPECT_EQ(s.EditFirstLabel("new"), "");
    EXPECT_TRUE(fs::is_symlink(s.ini));
    fs::remove(s.ini);

    const std::string huge = "[Info1]\r\nDrawText0=keep\r\n;" + std::string(2u << 20, 'x') + "\r\n";
    WriteFile(s.ini, huge);
    EXPECT_EQ(s.EditFirstLabel("new"), "");
    EXPECT_TRUE(ReadFile(s.ini) == huge) << "the file was changed";
}

// --- the tip at start-up -------------------------------------------------------------------------------

// A tip of exactly one space stops the program. Blanks around a value are not part of it, so only
// quotes can give that tip; the Windows reader takes one pair of quotes off, and so does this one.
TEST(SettingsTip, OneSpaceInQuotesStopsTheStart) {
    struct Case {
        const char* pszLine;
        bool bStops;
        const char* pszTip;
    } const cases[] = {
        {"Tip=\" \"", true, nullptr},  {"Tip=' '", true, nullptr},  {"Tip = \" \" ", true, nullptr},
        {"Tip= ", false, ""},          {"Tip=\"  \"", false, "  "}, {"Tip=\" a\"", false, " a"},
        {"Tip=Ready", false, "Ready"}, {"Tip=\"\"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLine);
        SettingsOnDisk s(1033);
        WriteFile(s.ini, std::string("[Info3]\r\n") + c.pszLine + "\r\n");
        FakeDeviceLink link{s.fp};
        ShellState state;
        CProgram program{s.p, link, state, &CreateRecordingEffect};
        link.openResults.push_back(2);
        const int nExit = program.WinMain(kFakeInstance, 1);
        EXPECT_EQ(nExit, c.bStops ? 0 : kLoopRanDry);
        EXPECT_EQ(s.fp.process.messageBoxes.size(), c.bStops ? 1u : 0u);
        if (!c.bStops) {
            EXPECT_STREQ(state.m_szTip, c.pszTip);
        }
    }
}

}  // namespace
