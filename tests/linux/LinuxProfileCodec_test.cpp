// The settings file's text on Linux: what is UTF-8 already, what the Windows code pages turn into, and
// where a cut may fall.

#include "platform/linux/LinuxProfileCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinuxProfileCodec, TellsWellFormedUtf8) {
    struct Case {
        std::string bytes;
        bool bValid;
    } const cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", true},              // 你好
        {"\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD", true},  // é, an emoji, U+FFFD
        {"\xC4\xE3\xBA\xC3", false},                     // 你好 in GBK
        {"\xC1\xC2", false},                             // 謝 in Big5
        {"Caf\xE9", false},                              // Windows-1252
        {"\xE4\xBD", false},                             // cut short
        {"\x80", false},                                 // a stray continuation byte
        {"\xC0\xAF", false},                             // overlong '/'
        {"\xE0\x80\xAF", false},                         // overlong, three bytes
        {"\xED\xA0\x80", false},                         // a surrogate
        {"\xF4\x90\x80\x80", false},                     // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.bValid) << testing::PrintToString(c.bytes);
}

TEST(LinuxProfileCodec, ReadsWindowsCodePagesAsUtf8AndKeepsUtf8AsItIs) {
    struct Case {
        std::string stored;
        std::uint32_t nCodePage;
        std::string text;
    } const cases[] = {
        {"\xC4\xE3\xBA\xC3", 936, "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"\xC1\xC2\xC1\xC2", 950, "\xE8\xAC\x9D\xE8\xAC\x9D"},
        {"Caf\xE9 \x80", 1252, "Caf\xC3\xA9 \xE2\x82\xAC"},
        // Valid UTF-8 is UTF-8, whatever the section's code page.
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 936, "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"Caf\xC3\xA9", 1252, "Caf\xC3\xA9"},
        // What the code page cannot read becomes one replacement character per byte, and the rest reads on.
        {"\xC4\xE3\x81", 1252, "\xC3\x84\xC3\xA3\xEF\xBF\xBD"},
        {"a\xC4\xE3\xBA", 936, "a\xE4\xBD\xA0\xEF\xBF\xBD"},  // a double-byte character cut short
        {"x\xE9y", 99999, "x\xEF\xBF\xBDy"},                  // a code page nobody knows
    };
    CLinuxProfileCodec codec;
    for (const Case& c : cases) {
        const std::string text = codec.StoredToText(c.stored, c.nCodePage);
        EXPECT_EQ(text, c.text) << testing::PrintToString(c.stored) << " in " << c.nCodePage;
        EXPECT_TRUE(IsValidUtf8(text));
    }
}

TEST(LinuxProfileCodec, CutsBetweenCharacters) {
    const std::string text = "ab\xE4\xBD\xA0\xF0\x9F\x98\x80";  // a, b, 你 (3 bytes), an emoji (4 bytes)
    struct Case {
        std::size_t nMax;
        std::size_t nCut;
    } const cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 2}, {5, 5}, {6, 5}, {8, 5}, {9, 9}, {100, 9}};
    CLinuxProfileCodec codec;
    for (const Case& c : cases) EXPECT_EQ(codec.CutLength(text, c.nMax), c.nCut) << c.nMax;
}

}  // namespace
