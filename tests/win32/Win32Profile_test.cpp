// The settings file through the system's private-profile functions: a round trip with a Chinese label in
// its ANSI (GBK) bytes, the rules the core relies on (the default, values cut to the buffer, writes that
// create and replace), and agreement with the portable implementation that the Linux program uses on
// the same files.

#include "platform/win32/Win32Profile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "labels/PortableProfile.h"
#include "platform/win32/Win32Files.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Read(IProfileService& profile, const std::string& file, const char* pszSection,
                 const char* pszKey, const char* pszDefault = "", std::uint32_t nSize = 260) {
    std::string buffer(nSize, '\x7F');
    const std::uint32_t n =
        profile.ReadValue(pszSection, pszKey, pszDefault, buffer.data(), nSize, file.c_str());
    const std::string value = buffer.c_str();
    // The answer is the length of what was copied.
    return n == value.size() ? value : "<length " + std::to_string(n) + " for " + value + ">";
}

// "你好, 世界" in GBK, the ANSI code page of Simplified Chinese systems.
const std::string kChineseLabel = "\xC4\xE3\xBA\xC3, \xCA\xC0\xBD\xE7";

}  // namespace

TEST(Win32ProfileRoundTrip, ValuesComeBackByteForByteAndTheFileHoldsThemAsWritten) {
    ScratchDir dir("vokrm-profile");
    CWin32ProfileService profile;
    const std::string file = dir / "LqRemote.ini";

    ASSERT_TRUE(profile.WriteValue("Info1", "DrawText0", kChineseLabel.c_str(), file.c_str()));
    ASSERT_TRUE(profile.WriteValue("Info1", "DrawText1", "", file.c_str()));
    ASSERT_TRUE(profile.WriteValue("Info3", "DrawText0", "Thank you", file.c_str()));
    ASSERT_TRUE(profile.WriteValue("Info1", "TextFont", "0,2,0,-16,0,0,3,18,1,0,0,700,0,Times New Roman",
                                   file.c_str()));

    EXPECT_EQ(Read(profile, file, "Info1", "DrawText0"), kChineseLabel);
    EXPECT_EQ(Read(profile, file, "Info1", "DrawText1", "default"), "") << "an empty value is still a value";
    EXPECT_EQ(Read(profile, file, "Info3", "DrawText0"), "Thank you");
    EXPECT_EQ(Read(profile, file, "Info1", "TextFont"), "0,2,0,-16,0,0,3,18,1,0,0,700,0,Times New Roman");

    // The file is the ANSI text earlier versions wrote and read: the label's bytes unchanged.
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("[Info1]\r\nDrawText0=" + kChineseLabel + "\r\nDrawText1=\r\n"), std::string::npos)
        << text;

    // A second write replaces the value and leaves the other section alone.
    ASSERT_TRUE(profile.WriteValue("Info1", "DrawText0", "replaced", file.c_str()));
    EXPECT_EQ(Read(profile, file, "Info1", "DrawText0"), "replaced");
    EXPECT_EQ(Read(profile, file, "Info3", "DrawText0"), "Thank you");
    EXPECT_EQ(ReadFile(file).find(kChineseLabel), std::string::npos);
}

TEST(Win32ProfileRules, DefaultsAndCutsAsTheCoreExpects) {
    ScratchDir dir("vokrm-profile");
    CWin32ProfileService profile;
    const std::string file = dir / "LqRemote.ini";
    const std::string longLabel(300, 'L');
    WriteFile(file, "[Info3]\r\nTip=tip text\r\nDrawText5=" + longLabel + "\r\n");

    EXPECT_EQ(Read(profile, dir / "absent.ini", "Info3", "Tip", "dflt"), "dflt");
    EXPECT_EQ(Read(profile, file, "Info2", "Tip", "dflt"), "dflt");
    EXPECT_EQ(Read(profile, file, "Info3", "DrawText0", ""), "");
    EXPECT_EQ(Read(profile, file, "Info3", "Tip", "dflt"), "tip text");
    EXPECT_EQ(Read(profile, file, "Info3", "DrawText5"), std::string(259, 'L')) << "cut to the buffer";
    EXPECT_EQ(Read(profile, file, "Info3", "Tip", "", 4), "tip");
    // A file in a directory that does not exist cannot be written.
    EXPECT_FALSE(profile.WriteValue("Info3", "DrawText0", "x", (dir / "absent\\LqRemote.ini").c_str()));
}

TEST(Win32ProfileAgreement, ThePortableImplementationReadsHandWrittenFilesAlike) {
    ScratchDir dir("vokrm-profile");
    CWin32ProfileService system;
    CWin32FileService files;
    CPortableProfile portable(files);
    struct Case {
        const char* pszText;
        const char* pszSection;
        const char* pszKey;
        std::uint32_t nSize;
    };
    const Case cases[] = {
        {"[Info3]\r\n  Tip  =  spaced out  \r\n", "Info3", "Tip", 260},
        {"[info3]\r\nTIP=case\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=first\r\nTip=second\r\n", "Info3", "Tip", 260},
        {"[Info3]\nTip=unix endings\n[Info1]\nTip=other\n", "Info3", "Tip", 260},
        {"[Info3]\r\n;Tip=comment\r\njunk line\r\nTip=after junk\r\n", "Info3", "Tip", 260},
        {"[Info1]\r\nTip=one\r\n[Info3]\r\nDrawText0=three\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=a=b\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=\xC4\xE3\xBA\xC3\r\n", "Info3", "Tip", 3},
        {"[Info3]\r\nTip=no line end", "Info3", "Tip", 260},
        {"Tip=before any section\r\n[Info3]\r\n", "Info3", "Tip", 260},
        // A lone CR ends a line: a key after it, in a later section, or with the value cut at the CR.
        {"[Info1]\rTip=one\r[Info3]\rTip=lone CR\r", "Info3", "Tip", 260},
        {"[Info3]\r\nDrawText0=a\rTip=after CR\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=cut\rhere\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\r\nTip=CR CR LF\r\r\n", "Info3", "Tip", 260},
        // One pair of the same quotes is taken off, blanks outside them first.
        {"[Info3]\r\nTip=\" \"\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip= ' quoted ' \r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=\"\"twice\"\"\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=\"mixed'\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=\"\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=\"\"\r\n", "Info3", "Tip", 260},
        {"[Info3]\r\nTip=a\"b\"\r\n", "Info3", "Tip", 260},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        // A file of its own per case: the system may keep a file it read in a cache.
        const std::string file = dir / ("case" + std::to_string(++nCase) + ".ini");
        WriteFile(file, c.pszText);
        EXPECT_EQ(Read(portable, file, c.pszSection, c.pszKey, "dflt", c.nSize),
                  Read(system, file, c.pszSection, c.pszKey, "dflt", c.nSize));
    }
}

// What the portable writer puts into a file reads back the same through the system's functions: a value
// in quotes of its own, a key added to a file whose lines end in lone CRs.
TEST(Win32ProfileAgreement, WhatThePortableImplementationWritesReadsAlike) {
    ScratchDir dir("vokrm-profile");
    CWin32ProfileService system;
    CWin32FileService files;
    CPortableProfile portable(files);
    const std::string file = dir / "written.ini";
    WriteFile(file, "[Info1]\rTip=one\r[Info3]\rDrawText0=zero\r");
    const ProfileEntry entries[] = {{"DrawText1", "\"quoted\""}, {"DrawText2", "'single'"}, {"Tip", "tip"}};
    ASSERT_TRUE(portable.WriteValues("Info3", entries, 260, file.c_str()));
    for (const char* pszKey : {"DrawText0", "DrawText1", "DrawText2", "Tip"}) {
        EXPECT_EQ(Read(system, file, "Info3", pszKey, "dflt"), Read(portable, file, "Info3", pszKey, "dflt"))
            << pszKey;
    }
    EXPECT_EQ(Read(system, file, "Info3", "DrawText1"), "\"quoted\"");
    EXPECT_EQ(Read(system, file, "Info1", "Tip"), "one");
}

// The batch calls over the system's functions: key by key, with the same results.
TEST(Win32ProfileBatch, ReadsAndWritesSeveralKeys) {
    ScratchDir dir("vokrm-profile");
    CWin32ProfileService profile;
    const std::string file = dir / "LqRemote.ini";
    const ProfileEntry entries[] = {
        {"DrawText0", kChineseLabel.c_str()}, {"DrawText1", ""}, {"TextFont", "font"}};
    ASSERT_TRUE(profile.WriteValues("Info1", entries, 260, file.c_str()));
    const char* const keys[] = {"DrawText0", "DrawText1", "TextFont", "Missing"};
    std::vector<std::string> values;
    profile.ReadValues("Info1", keys, "dflt", 260, values, file.c_str());
    EXPECT_EQ(values, (std::vector<std::string>{kChineseLabel, "", "font", "dflt"}));
    const char* const fontKey[] = {"TextFont"};
    profile.ReadValues("Info1", fontKey, "", 4, values, file.c_str());
    EXPECT_EQ(values, std::vector<std::string>{"fon"}) << "cut to the buffer";
}
