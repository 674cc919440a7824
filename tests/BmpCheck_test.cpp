// The BMP header check that both systems run before their loaders read a slot file.

#include "gfx/BmpCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Stores the low 16 bits of v little-endian, low byte first, as every BMP field is stored.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Writes the low half at at and the high half at at + 2, so 54 becomes the bytes 36 00 00 00.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFFu);
    Put16(b, at + 2, v >> 16);
}

// The headers of a w x h file of the given depth and compression, its pixel data starting at byte 54.
std::vector<std::uint8_t> Head(std::int32_t w, std::int32_t h, std::uint32_t nBits,
                               std::uint32_t nCompression = 0, std::uint32_t nSizeImage = 0) {
    // Unset bytes stay zero, including the file-size field at byte 2, so each case's verdict rests
    // on the nFileSize argument and not on that field.
    std::vector<std::uint8_t> b(kBmpHeadBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Standard BMP offsets: 10 is the pixel offset (a 14-byte file header plus a 40-byte info
    // header), 14 the info size, 18 width, 22 height, 26 planes, 28 bits, 30 compression and 34
    // the image size.
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    // A negative size goes in as two's complement, so a height of -2 is stored as FE FF FF FF.
    Put32(b, 18, static_cast<std::uint32_t>(w));
    Put32(b, 22, static_cast<std::uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, nBits);
    Put32(b, 30, nCompression);
    Put32(b, 34, nSizeImage);
    return b;
}

// Rows padded to four bytes: 3 pixels of 24 bits take 12 bytes a row.
constexpr std::uint64_t k3x2x24 = 54 + 12 * 2;

TEST(BmpCheck, WholeFilesPassAndShortOrStrangeOnesDoNot) {
    struct Case {
        const char* pszName;
        std::vector<std::uint8_t> head;
        std::uint64_t nFileSize;
        bool bWhole;
    };
    std::vector<std::uint8_t> notBmp = Head(3, 2, 24);
    notBmp[0] = 'X';
    std::vector<std::uint8_t> cut = Head(3, 2, 24);
    // Thirty bytes keep the sizes and the bit count but cut off the compression field at byte 30.
    cut.resize(30);
    std::vector<std::uint8_t> core(26, 0);  // the 12-byte header: 16-bit sizes
    core[0] = 'B';
    core[1] = 'M';
    // Pixel data starts at 26 = 14 + 12; three 24-bit pixels pad to 12 bytes, so two rows make the
    // whole file 50 bytes.
    Put32(core, 10, 26);
    Put32(core, 14, 12);
    Put16(core, 18, 3);
    Put16(core, 20, 2);
    Put16(core, 22, 1);
    Put16(core, 24, 24);
    // Worked sizes: bit fields at 32 bits need 54 + 3 × 4 × 2 = 78 bytes, with no mask bytes
    // counted. Run lengths need the 10-byte image size after byte 54, so 64 passes and 63 fails.
    // With no image size, 54 bytes are enough. JPEG compression fails even with 1000 bytes.
    const Case cases[] = {
        {"24 bits, exactly whole", Head(3, 2, 24), k3x2x24, true},
        {"24 bits, one byte short", Head(3, 2, 24), k3x2x24 - 1, false},
        {"top-down rows", Head(3, -2, 24), k3x2x24, true},
        {"32 bits with bit fields", Head(3, 2, 32, 3), 54 + 24, true},
        {"run lengths with their size", Head(3, 2, 8, 1, 10), 64, true},
        {"run lengths cut short", Head(3, 2, 8, 1, 10), 63, false},
        {"run lengths without a size", Head(3, 2, 4, 2), 54, true},
        {"JPEG inside", Head(3, 2, 24, 4), 1000, false},
        {"no width", Head(0, 2, 24), 1000, false},
        {"negative width", Head(-3, 2, 24), 1000, false},
        {"no height", Head(3, 0, 24), 1000, false},
        {"no bits", Head(3, 2, 0), 1000, false},
        {"more pixels than a surface holds", Head(1 << 15, 1 << 14, 1), std::uint64_t{1} << 40, false},
        {"not a BMP", notBmp, k3x2x24, false},
        {"headers cut short", cut, k3x2x24, false},
        {"the 12-byte header", core, 26 + 12 * 2, true},
        {"the 12-byte header, short", core, 26 + 12 * 2 - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(BmpHeadIsWhole(c.head.data(), c.head.size(), c.nFileSize), c.bWhole);
    }
    // A null header with no length is rejected.
    EXPECT_FALSE(BmpHeadIsWhole(nullptr, 0, 100));
}

}  // namespace
