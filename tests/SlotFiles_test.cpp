// Slot file names and writing a picture into a slot.

#include "snapshots/SlotFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/FakePlatform.h"

namespace {

// Builds the value from four bytes starting at at, least significant first, the way the file
// stores them. Each char is cast to unsigned char before widening, so a byte of 0x80 or more is
// not sign-extended into the upper bits. The caller must keep at + 3 inside s.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// Each case gives a directory, a separator and a slot, and the full path expected back. Slots
// outside 0 to 9 must be refused, and the empty-string check below shows what a refusal leaves in
// the buffer.
TEST(SlotFileName, NamesTheTenSlotsAndNeverCutsAPath) {
    struct Case {
        const char* pszDir;
        char chSeparator;
        std::int32_t nSlot;
        const char* pszPath;  // null: refused
    } const cases[] = {
        {"C:\\Program Files\\VokRM", '\\', 0, "C:\\Program Files\\VokRM\\DocBmp0.bmp"},
        {"C:", '\\', 9, "C:\\DocBmp9.bmp"},
        {"/home/ann/.config/vokrm", '/', 3, "/home/ann/.config/vokrm/DocBmp3.bmp"},
        {"C:", '\\', 10, nullptr},
        {"C:", '\\', -1, nullptr},
    };
    for (const Case& c : cases) {
        char szPath[260];
        // Filling with '#' first shows that a refused call still writes an empty string rather
        // than leaving stale bytes behind.
        std::memset(szPath, '#', sizeof(szPath));
        EXPECT_EQ(SlotFileName(c.pszDir, c.chSeparator, c.nSlot, szPath, sizeof(szPath)),
                  c.pszPath != nullptr);
        // A null expected path cannot be compared as a string, so a refusal is checked against "".
        EXPECT_STREQ(szPath, c.pszPath != nullptr ? c.pszPath : "");
    }
    // 247 characters of directory is the most that leaves room for "\DocBmp0.bmp" and the zero.
    char szPath[260];
    // Worked numbers: 247 characters of directory, 12 for the separator and "DocBmp0.bmp", and 1
    // for the zero make exactly 260. With 248 characters it would take 261, so the call is
    // refused.
    EXPECT_TRUE(SlotFileName(std::string(247, 'd').c_str(), '\\', 0, szPath, sizeof(szPath)));
    EXPECT_FALSE(SlotFileName(std::string(248, 'd').c_str(), '\\', 0, szPath, sizeof(szPath)));
    EXPECT_STREQ(szPath, "");
}

struct PictureFixture {
    static constexpr std::int32_t kW = 5, kH = 3;
    std::vector<gfx::Pixel> pixels = std::vector<gfx::Pixel>(kW * kH);
    gfx::Surface picture = gfx::Surface::TopDown(pixels.data(), kW, kH, kW * 4);
    FakePlatform fp;
    const char* pszPath = "C:\\VokRM\\DocBmp2.bmp";

    PictureFixture() {
        // Each pixel gets its own value, 0x00102030 plus its index, so the tests can tell from the
        // values which row landed where. Index 10 is the first pixel of the bottom row: row 2
        // times width 5.
        for (std::int32_t i = 0; i < kW * kH; ++i) pixels[static_cast<std::size_t>(i)] = 0x00102030u + i;
    }
};

TEST(WriteSlotFile, WritesA32BitPictureWholeEvenOverALongerFile) {
    PictureFixture f;
    // 500 bytes is far more than the 114 the new picture needs. If the old file were kept and only
    // partly overwritten, its length would show it.
    f.fp.files.files[f.pszPath] = std::string(500, 'x');  // an older, larger picture
    EXPECT_EQ(WriteSlotFile(f.fp.files, f.picture, f.pszPath), 1);
    const std::string& file = f.fp.files.files[f.pszPath];
    // The file is exactly the new picture: nothing of the old one is left behind.
    ASSERT_EQ(file.size(), 54u + 4u * PictureFixture::kW * PictureFixture::kH);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // The checks read the total size at offset 2, the pixel data offset at 10, the info header
    // size at 14, and width and height at 18 and 22.
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 10), 54u);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), 5u);
    EXPECT_EQ(Le32(file, 22), 3u);
    // The first row in the file is the picture's bottom row.
    EXPECT_EQ(Le32(file, 54), f.pixels[10]);
    // With a row stride of 20 bytes, offset 54 + 40 starts the third row in the file. That row
    // must hold pixel 0, the picture's top-left.
    EXPECT_EQ(Le32(file, 54 + 4 * 5 * 2), f.pixels[0]);
}

// A slot file made read-only is made writable and written over.
TEST(WriteSlotFile, AReadOnlySlotIsWrittenAllTheSame) {
    PictureFixture f;
    f.fp.files.files[f.pszPath] = "old picture";
    f.fp.files.readOnly.insert(f.pszPath);
    EXPECT_EQ(WriteSlotFile(f.fp.files, f.picture, f.pszPath), 1);
    EXPECT_EQ(f.fp.files.files[f.pszPath].substr(0, 2), "BM");
    EXPECT_EQ(f.fp.files.readOnly.count(f.pszPath), 0u);
}

TEST(WriteSlotFile, AFailedWriteKeepsTheOldPicture) {
    PictureFixture f;
    f.fp.files.files[f.pszPath] = "old picture";
    // bFailReplace makes the fake's replace step fail. The result is 0 and the old contents stay
    // as they were.
    f.fp.files.bFailReplace = true;
    EXPECT_EQ(WriteSlotFile(f.fp.files, f.picture, f.pszPath), 0);
    EXPECT_EQ(f.fp.files.files[f.pszPath], "old picture");
}

TEST(WriteSlotFile, NothingToWriteTouchesNoFile) {
    PictureFixture f;
    // An empty surface and an empty path each return 0. The log check shows that neither call
    // reached ReplaceWholeFile.
    EXPECT_EQ(WriteSlotFile(f.fp.files, gfx::Surface{}, f.pszPath), 0);
    EXPECT_EQ(WriteSlotFile(f.fp.files, f.picture, ""), 0);
    EXPECT_FALSE(f.fp.LogHas("ReplaceWholeFile"));
}

}  // namespace
