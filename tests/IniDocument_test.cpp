/*
 * Tests CIniDocument, which holds ini text in memory and reads and writes values in it.
 * Table-driven reads check lookup, trimming, quote stripping and cutting to a buffer, and confirm
 * that reading never changes the text. Writes are checked against the whole resulting text, then
 * read back. Refused writes must return false and leave the text untouched. Round trips write
 * twenty labels and a font value, then reparse the produced text to make sure it alone carries the
 * values.
 */
#include "labels/IniDocument.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The buffer size in characters, counting the terminating zero, so at most 259 characters of a
// value come back: a 300-character value reads as its first 259.
constexpr std::size_t kBuffer = 260;
// An opaque value full of commas and spaces that must be written and read back unchanged.
constexpr std::string_view kFont = "0,2,0,-16,0,0,3,18,1,0,0,700,0,Times New Roman";

// Key(0) is "DrawText0", up to Key(19), "DrawText19", for the round trips.
std::string Key(int i) { return "DrawText" + std::to_string(i); }

// "L<i>". Appended rather than `"L" + std::to_string(i)`: that makes the same text, but optimising GCC 12
// then warns of an overlapping copy inside the string that cannot happen.
std::string ShortLabel(int i) {
    std::string label = "L";
    label += std::to_string(i);
    return label;
}

// --- reading ---------------------------------------------------------------------------------------------

struct ReadCase {
    // nBufferSize counts the terminating zero, so expected holds at most nBufferSize - 1
    // characters. Sizes 1 and 0 both give "", even when there is a default.
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    std::string defaultValue;
    std::size_t nBufferSize;
    std::string expected;
};

// Only the first section with a matching name is searched, and within it the first matching key
// wins. A line needs a non-empty name before its first '=' to be a key.
TEST(IniRead, FindsValuesByThePrivateProfileRules) {
    const std::string longValue(300, 'x');
    // Quote rule, worked: k=""v"" is trimmed, loses only its outer matching pair, and reads as
    // "v". A lone quote, a quote at one end, or mismatched quotes stay as written.
    const std::vector<ReadCase> cases = {
        {"empty document", "", "Labels", "DrawText0", "dflt", kBuffer, "dflt"},
        {"missing section", "[Other]\nDrawText0=a\n", "Labels", "DrawText0", "dflt", kBuffer, "dflt"},
        {"missing key", "[Labels]\nDrawText1=a\n", "Labels", "DrawText0", "dflt", kBuffer, "dflt"},
        {"key only in a later section", "[Labels]\nx=1\n[Other]\nDrawText0=a\n", "Labels", "DrawText0",
         "dflt", kBuffer, "dflt"},
        {"key before any section", "DrawText0=a\n[Labels]\n", "Labels", "DrawText0", "dflt", kBuffer, "dflt"},
        {"found", "; c\n[Labels]\nDrawText0=Hello\n", "Labels", "DrawText0", "dflt", kBuffer, "Hello"},
        {"case-insensitive names", "[LaBeLs]\ndrawTEXT0=Hello\n", "labels", "DRAWTEXT0", "", kBuffer,
         "Hello"},
        {"blanks around names and value", " \t[ Labels\t]  \n \t DrawText0 \t= \t Hello World \t\n", "Labels",
         "DrawText0", "", kBuffer, "Hello World"},
        {"blanks around the asked names", "[Labels]\nDrawText0=a\n", " Labels\t", "\tDrawText0 ", "", kBuffer,
         "a"},
        {"first duplicate key wins", "[Labels]\nk=first\nK=second\n", "Labels", "k", "", kBuffer, "first"},
        {"first duplicate section wins", "[Labels]\nk=first\n[labels]\nk=second\n", "Labels", "k", "",
         kBuffer, "first"},
        {"only the first duplicate section is searched", "[Labels]\na=1\n[Labels]\nk=second\n", "Labels", "k",
         "dflt", kBuffer, "dflt"},
        {"value is everything after the first '='", "[s]\nk = a=b = c \n", "s", "k", "", kBuffer, "a=b = c"},
        {"empty value is not the default", "[s]\nk=\n", "s", "k", "dflt", kBuffer, ""},
        {"line without '=' is no key", "[s]\nk\n", "s", "k", "dflt", kBuffer, "dflt"},
        {"comment is no key", "[s]\n;k=v\n", "s", ";k", "dflt", kBuffer, "dflt"},
        {"line with an empty name is no key", "[s]\n=v\n", "s", "", "dflt", kBuffer, "dflt"},
        {"'[' without ']' does not start a section", "[s]\n[junk\nk=v\n", "s", "k", "", kBuffer, "v"},
        {"CRLF ending is not part of the value", "[s]\r\nk=v \r\n", "s", "k", "", kBuffer, "v"},
        {"last line without ending", "[s]\r\nk=v", "s", "k", "", kBuffer, "v"},
        {"byte order mark before the first section", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "", kBuffer, "v"},
        {"long value cut to the buffer", "[s]\nk=" + longValue + "\n", "s", "k", "", kBuffer,
         longValue.substr(0, 259)},
        {"value that just fits", "[s]\nk=" + longValue.substr(0, 259) + "\n", "s", "k", "", kBuffer,
         longValue.substr(0, 259)},
        {"long default cut to the buffer", "", "s", "k", longValue, kBuffer, longValue.substr(0, 259)},
        {"one-character buffer holds only the zero", "[s]\nk=v\n", "s", "k", "", 1, ""},
        {"no buffer", "[s]\nk=v\n", "s", "k", "dflt", 0, ""},
        // A lone CR ends a line, as it does for the Windows reader: files from old tools and other systems.
        {"lone CR line endings", "[s]\rk=v\r[t]\rx=1\r", "t", "x", "", kBuffer, "1"},
        {"lone CR ends a value", "[s]\r\nk=a\rb=2\r\n", "s", "k", "", kBuffer, "a"},
        {"key after a lone CR", "[s]\r\nk=a\rb=2\r\n", "s", "b", "", kBuffer, "2"},
        {"CR CR LF is two line ends", "[s]\r\r\nk=v\r\r\n", "s", "k", "", kBuffer, "v"},
        // One pair of the same quotes around a value is not part of it.
        {"double quotes", "[s]\nk=\"v w\"\n", "s", "k", "", kBuffer, "v w"},
        {"single quotes", "[s]\nk='v w'\n", "s", "k", "", kBuffer, "v w"},
        {"quoted blanks", "[s]\nk= \" \" \n", "s", "k", "", kBuffer, " "},
        {"two quotes are an empty value", "[s]\nk=\"\"\n", "s", "k", "dflt", kBuffer, ""},
        {"only one pair goes", "[s]\nk=\"\"v\"\"\n", "s", "k", "", kBuffer, "\"v\""},
        {"quotes inside stay", "[s]\nk=\"a\"b\"\n", "s", "k", "", kBuffer, "a\"b"},
        {"different quotes stay", "[s]\nk=\"v'\n", "s", "k", "", kBuffer, "\"v'"},
        {"a lone quote stays", "[s]\nk=\"\n", "s", "k", "", kBuffer, "\""},
        {"quote at one end stays", "[s]\nk=v\"\n", "s", "k", "", kBuffer, "v\""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CIniDocument doc(c.text);
        EXPECT_EQ(doc.ReadValue(c.section, c.key, c.defaultValue, c.nBufferSize), c.expected);
        // Reading must never change the held text.
        EXPECT_EQ(doc.Text(), c.text);
    }
}

// --- writing: the whole text after the write -------------------------------------------------------------

struct WriteCase {
    // after is the whole document text expected once the write is done.
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

// New sections go at the end after one blank line; new keys go after the section's last non-blank
// line. A replaced line is rewritten trimmed as Name=value, with the key's existing spelling and
// its own line ending. A new line takes the majority ending: "[A]\r\nx=1\n[B]\ny=2\n" has 1 CRLF
// against 3 LF, so LF; a 1-to-1 tie gives CRLF.
TEST(IniWrite, ChangesOnlyTheLineItMust) {
    const std::vector<WriteCase> cases = {
        {"empty document gets a CRLF section", "", "Labels", "k", "v", "[Labels]\r\nk=v\r\n"},
        {"new section after a blank line", "; top\n[A]\nx=1\n", "B", "k", "v",
         "; top\n[A]\nx=1\n\n[B]\nk=v\n"},
        {"new section without a second blank line", "[A]\r\nx=1\r\n\r\n", "B", "k", "v",
         "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        {"new section after a last line without ending", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
        {"new section after a blank last line without ending", "[A]\nx=1\n  ", "B", "k", "v",
         "[A]\nx=1\n  \n[B]\nk=v\n"},
        {"new key after the section's lines, before its trailing blanks",
         "[A]\r\nx=1\r\n; note\r\njunk\r\n\r\n \r\n[B]\r\ny=2\r\n", "a", "k", "v",
         "[A]\r\nx=1\r\n; note\r\njunk\r\nk=v\r\n\r\n \r\n[B]\r\ny=2\r\n"},
        {"new key in an empty section", "[A]\n\n[B]\n", "A", "k", "v", "[A]\nk=v\n\n[B]\n"},
        {"new key in the last section", "[A]\nx=1\n", "A", "k", "", "[A]\nx=1\nk=\n"},
        {"new key after a last line without ending ends its own line", "[A]\r\nx=1", "A", "k", "v",
         "[A]\r\nx=1\r\nk=v\r\n"},
        {"new key before a blank last line without ending", "[A]\nx=1\n\t", "A", "k", "v",
         "[A]\nx=1\nk=v\n\t"},
        {"new key in the first duplicate section", "[A]\nx=1\n[a]\n", "A", "k", "v", "[A]\nx=1\nk=v\n[a]\n"},
        {"key before any section is another key", "k=0\n[A]\n", "A", "k", "v", "k=0\n[A]\nk=v\n"},
        {"replace keeps the key's spelling and the line's ending", "[A]\r\n  DrawText0 = old \r\nz=1\r\n",
         "a", "drawtext0", "new", "[A]\r\nDrawText0=new\r\nz=1\r\n"},
        {"replace only the first duplicate key", "[A]\nk=1\nk=2\n", "A", "K", "3", "[A]\nk=3\nk=2\n"},
        {"replace the last line without ending", "[A]\nk=1", "A", "k", "22", "[A]\nk=22"},
        {"replace with an empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"new line takes the ending most lines use", "[A]\r\nx=1\n[B]\ny=2\n", "A", "k", "v",
         "[A]\r\nx=1\nk=v\n[B]\ny=2\n"},
        {"tie of endings gives CRLF", "[A]\r\nx=1\n", "A", "k", "v", "[A]\r\nx=1\nk=v\r\n"},
        {"names are written trimmed", "", " A\t", "\tk ", "v", "[A]\r\nk=v\r\n"},
        {"'=', ']' and ';' in a value are plain text", "[A]\n", "A", "k", "a=b];c", "[A]\nk=a=b];c\n"},
        // A key goes into the section the Windows reader sees it in, with the file's own line ending.
        {"new key in a file of lone CRs", "[A]\rx=1\r[B]\ry=2\r", "A", "k", "v", "[A]\rx=1\rk=v\r[B]\ry=2\r"},
        {"replace in a file of lone CRs", "[A]\rx=1\r[B]\ry=2\r", "B", "y", "3", "[A]\rx=1\r[B]\ry=3\r"},
        // A value in a pair of quotes gets one more pair, which the reader takes off again.
        {"quoted value", "[A]\n", "A", "k", "\"v\"", "[A]\nk=\"\"v\"\"\n"},
        {"value in single quotes", "[A]\n", "A", "k", "'v'", "[A]\nk=\"'v'\"\n"},
        {"value with a quote at one end", "[A]\n", "A", "k", "\"v", "[A]\nk=\"v\n"},
    };
    // Every accepted write must read back exactly as given. This includes quoted values, which are
    // wrapped in one extra pair of quotes that the reader strips again.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CIniDocument doc(c.before);
        ASSERT_TRUE(doc.WriteValue(c.section, c.key, c.value));
        EXPECT_EQ(doc.Text(), c.after);
        EXPECT_EQ(doc.ReadValue(c.section, c.key, "dflt", kBuffer), c.value);
    }
}

// Each field is a candidate write that must be refused against the same starting text.
struct RefusedCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

// Refused are writes that could add a line, turn the key into a section, a comment or an empty
// name, or end the section name early. Each must leave the text exactly as before.
TEST(IniWrite, RefusesWhatCouldInjectLines) {
    const std::string before = "[A]\r\nk=1\r\n";
    const std::vector<RefusedCase> cases = {
        {"CRLF in a value", "A", "k", "x\r\n[B]\r\ny=2"},
        {"LF in a value", "A", "k", "x\nk2=2"},
        {"CR in a value", "A", "k", "x\r"},
        {"zero byte in a value", "A", "k", std::string("x\0y", 3)},
        {"LF in a key", "A", "k\nz", "v"},
        {"'=' in a key", "A", "k=z", "v"},
        {"key that would be a section", "A", "[B]", "v"},
        {"key that would be a comment", "A", ";k", "v"},
        {"empty key", "A", "", "v"},
        {"blank key", "A", " \t", "v"},
        {"zero byte in a key", "A", std::string("k\0", 2), "v"},
        {"']' in a section", "A]x", "k", "v"},
        {"line break in a section", "A]\r\n[B", "k", "v"},
        {"LF in a section", "A\nB", "k", "v"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CIniDocument doc(before);
        EXPECT_FALSE(doc.WriteValue(c.section, c.key, c.value));
        EXPECT_EQ(doc.Text(), before);
    }
}

// --- round trip ------------------------------------------------------------------------------------------

TEST(IniRoundTrip, TwentyLabelsAndTheFontReadBackFromTheWrittenText) {
    // The starts are: empty; a comment plus another section whose DrawText0 must survive; and a
    // Lang section whose TextFont "old" must be replaced, followed by a blank line and another
    // section.
    const std::vector<std::string> starts = {"", "; settings\n[Other]\nDrawText0=keep\n",
                                             "[Lang]\r\nTextFont=old\r\n\r\n[Other]\r\nx=1\r\n"};
    for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        CIniDocument doc(start);
        for (int i = 0; i < 20; ++i) {
            // Label 7 is written empty to show that an empty value reads back as "" rather than
            // the default.
            ASSERT_TRUE(doc.WriteValue("Lang", Key(i), i == 7 ? "" : "Label " + std::to_string(i)));
        }
        ASSERT_TRUE(doc.WriteValue("Lang", "TextFont", kFont));

        // Parsing a new document from Text() proves the values live in the text and not in other
        // state of doc.
        const CIniDocument reread(doc.Text());
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(reread.ReadValue("Lang", Key(i), "dflt", kBuffer),
                      i == 7 ? "" : "Label " + std::to_string(i))
                << Key(i);
        }
        EXPECT_EQ(reread.ReadValue("Lang", "TextFont", "", kBuffer), kFont);
        EXPECT_EQ(reread.ReadValue("Other", "DrawText0", "dflt", kBuffer),
                  start.find("keep") != std::string::npos ? "keep" : "dflt");
        // For starts without "[Lang]", find gives npos and substr keeps the whole start, so the
        // entire original text must stay a prefix. For the third start the prefix is empty.
        EXPECT_TRUE(reread.Text().starts_with(start.substr(0, start.find("[Lang]"))));
    }
}

// From an empty document, all writes land in one CRLF section in the order written.
TEST(IniRoundTrip, EmptyDocumentGetsOneCrlfSectionInWriteOrder) {
    CIniDocument doc("");
    std::string expected = "[Lang]\r\n";
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(doc.WriteValue("Lang", Key(i), ShortLabel(i)));
        expected += Key(i) + "=" + ShortLabel(i) + "\r\n";
    }
    ASSERT_TRUE(doc.WriteValue("Lang", "TextFont", kFont));
    expected += "TextFont=" + std::string(kFont) + "\r\n";
    EXPECT_EQ(doc.Text(), expected);

    // Writing every value again replaces in place: the text is the same.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(doc.WriteValue("lang", Key(i), ShortLabel(i)));
    ASSERT_TRUE(doc.WriteValue("LANG", "textfont", kFont));
    EXPECT_EQ(doc.Text(), expected);
}

}  // namespace
