/*
 * Tests CreateBmpImage, which writes a surface out as a whole BMP file in memory, along with the
 * DibColorCount and DibPaletteSize helpers. The 32- and 24-bit outputs are checked byte for byte
 * against hand-built files. Indexed outputs are checked for their packed rows and colour tables. A
 * header-driven decoder reads every depth back to the picture that was drawn. Picture gives each
 * test its own padded pixel memory, seen top-down or bottom-up, and the expected bytes are the
 * same either way. Failing calls must return an empty vector and leave the size output untouched.
 */
#include "snapshots/BmpImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Surface.h"

namespace {

using gfx::MakePixel;
using gfx::Pixel;
using gfx::Surface;
using Bytes = std::vector<std::uint8_t>;

// A surface in its own memory, rows padded by two pixels so a stride mistake shows.
struct Picture {
    std::int32_t nWidth;
    std::int32_t nHeight;
    std::vector<Pixel> vMemory;

    // Memory holds (w + 2) × h pixels, all zero, so the two spare pixels at the end of each row
    // stay zero.
    Picture(std::int32_t w, std::int32_t h)
        : nWidth(w), nHeight(h), vMemory(static_cast<std::size_t>((w + 2) * h), 0) {}
    // The row length counts the two spare pixels, so a width of 3 gives five pixels a row.
    std::ptrdiff_t RowBytes() const { return static_cast<std::ptrdiff_t>((nWidth + 2) * sizeof(Pixel)); }
    // Both views wrap the same buffer. A picture filled through one orientation must be read
    // through the same one, which is why the tests pass the same flag to ThreeByTwo and View.
    Surface View(bool bBottomUp) {
        return bBottomUp ? Surface::BottomUp(vMemory.data(), nWidth, nHeight, RowBytes())
                         : Surface::TopDown(vMemory.data(), nWidth, nHeight, RowBytes());
    }
};

// The 3x2 fixture; the fourth bytes are non-zero so keeping or dropping them shows.
Picture ThreeByTwo(bool bBottomUp) {
    Picture pic(3, 2);
    // Read as 0xAARRGGBB, the first pixel is red 0x10, green 0x20, blue 0x30. The files store it
    // as 30 20 10, followed by 01 at 32 bits.
    const Pixel aTop[3] = {0x01102030, 0x02405060, 0x03708090};
    const Pixel aBottom[3] = {0x04A0B0C0, 0x05D0E0F0, 0x06FF0011};
    const Surface s = pic.View(bBottomUp);
    for (std::int32_t x = 0; x < 3; ++x) {
        s.At(x, 0) = aTop[x];
        s.At(x, 1) = aBottom[x];
    }
    return pic;
}

// A 78-byte file: 54 bytes of headers plus 24 of rows, pixels from byte 54, a 3 × 2 picture, one
// plane and an image size of 24. Both depths need 24 bytes of rows: 3 × 4 = 12, or 3 × 3 = 9
// padded to 12, times two rows. The positive height makes the rows bottom-up.
Bytes Header(std::uint8_t bits) {
    return {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                       // file header
            40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, bits, 0, 0, 0, 0, 0,  // size .. compression
            24,  0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,    0, 0, 0, 0, 0};
}

// Takes a by value so the joined vector is built and returned without touching the caller's copy.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ExactCase {
    const char* pszName;
    // Bits asked of CreateBmpImage. The Own cases ask for 0 and expect the same 32-bit file as
    // asking for 32.
    std::uint16_t wAsked;
    bool bBottomUp;
    Bytes vExpected;
};

// The height is positive, so the bottom screen row comes first. Each pixel is blue, green, red,
// then the fourth byte kept as the fixture set it.
const Bytes kRows32 = {0xC0, 0xB0, 0xA0, 0x04, 0xF0, 0xE0, 0xD0, 0x05, 0x11, 0x00, 0xFF, 0x06,   // bottom row
                       0x30, 0x20, 0x10, 0x01, 0x60, 0x50, 0x40, 0x02, 0x90, 0x80, 0x70, 0x03};  // top row
// At 24 bits the fourth byte goes, and each 9-byte row gets three zero bytes to reach 12.
const Bytes kRows24 = {0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0x11, 0x00, 0xFF, 0, 0, 0,
                       0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0, 0, 0};

class BmpExactBytes : public testing::TestWithParam<ExactCase> {};

TEST_P(BmpExactBytes, MatchesByteForByte) {
    const ExactCase& c = GetParam();
    Picture pic = ThreeByTwo(c.bBottomUp);
    std::uint32_t dwSize = 0;
    // No palette is given and compression is kBiRgb; the size output must equal the vector's
    // length.
    const Bytes vImage = CreateBmpImage(pic.View(c.bBottomUp), kBiRgb, c.wAsked, nullptr, &dwSize);
    EXPECT_EQ(vImage, c.vExpected);
    EXPECT_EQ(dwSize, c.vExpected.size());
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpExactBytes,
                         testing::Values(ExactCase{"Own32TopDown", 0, false, Concat(Header(32), kRows32)},
                                         ExactCase{"Own32BottomUp", 0, true, Concat(Header(32), kRows32)},
                                         ExactCase{"Bits32TopDown", 32, false, Concat(Header(32), kRows32)},
                                         ExactCase{"Bits32BottomUp", 32, true, Concat(Header(32), kRows32)},
                                         ExactCase{"Bits24TopDown", 24, false, Concat(Header(24), kRows24)},
                                         ExactCase{"Bits24BottomUp", 24, true, Concat(Header(24), kRows24)}),
                         [](const testing::TestParamInfo<ExactCase>& info) { return info.param.pszName; });

// Indexed rows: leftmost pixel in the high bits, colour table right after the info header.
struct IndexedCase {
    const char* pszName;
    std::uint16_t wBits;
    std::vector<Pixel> vPixels;  // one screen row
    Bytes vRow;                  // expected padded row
    // Offset of the rows: 54 plus four bytes for each of the 2^bits table entries, so 62 at 1 bit,
    // 118 at 4 and 1078 at 8.
    std::uint32_t nOffBits;
};

class BmpIndexedBytes : public testing::TestWithParam<IndexedCase> {};

TEST_P(BmpIndexedBytes, DefaultPaletteRow) {
    const IndexedCase& c = GetParam();
    Picture pic(static_cast<std::int32_t>(c.vPixels.size()), 1);
    // One bottom-up row of the case's pixels, so the file holds exactly one padded row after the
    // table.
    const Surface s = pic.View(true);
    for (std::size_t x = 0; x < c.vPixels.size(); ++x) s.At(static_cast<std::int32_t>(x), 0) = c.vPixels[x];

    const Bytes vImage = CreateBmpImage(s, kBiRgb, c.wBits, nullptr, nullptr);
    ASSERT_EQ(vImage.size(), c.nOffBits + c.vRow.size());
    // The offset is checked in its two low bytes; 1078 is 0x0436, so bytes 10 and 11 hold 0x36 and
    // 0x04.
    EXPECT_EQ(vImage[10], c.nOffBits & 0xFF);
    EXPECT_EQ(vImage[11], c.nOffBits >> 8);
    EXPECT_EQ(vImage[28], c.wBits);
    EXPECT_EQ(Bytes(vImage.begin() + c.nOffBits, vImage.end()), c.vRow);
    // Entry 0 black, entry 1 white at 1 bit or maroon otherwise; blue, green, red, zero.
    EXPECT_EQ(Bytes(vImage.begin() + 54, vImage.begin() + 62),
              c.wBits == 1 ? Bytes({0, 0, 0, 0, 255, 255, 255, 0}) : Bytes({0, 0, 0, 0, 0, 0, 128, 0}));
    // Beyond the sixteen standard colours an 8-bit table is black.
    if (c.wBits == 8) {
        // Entries 16 to 255 fill bytes 118 to 1077.
        for (std::uint32_t i = 54 + 16 * 4; i < c.nOffBits; ++i) ASSERT_EQ(vImage[i], 0) << i;
    }
}

const Pixel kW = MakePixel(255, 255, 255);
const Pixel kK = MakePixel(0, 0, 0);

// Rows are palette indices packed left to right from the high bits. Red, green and blue give 9, 10
// and 12, so 0x9A 0xC0; yellow, (0,0,128) and white give 11, 4 and 15. Nine 1-bit pixels W K W W K
// K K W W give 10110001 1, so 0xB1 0x80. For the nearest cases, (250,5,5) goes to 9, grey 100 to 8
// and 200 to 7; at 1 bit, 100 goes to black and 200 to white, so 0x40. Each row is padded to four
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpIndexedBytes,
    testing::Values(
        IndexedCase{"Four",
                    4,
                    {MakePixel(255, 0, 0), MakePixel(0, 255, 0), MakePixel(0, 0, 255)},
                    {0x9A, 0xC0, 0, 0},
                    118},
        IndexedCase{
            "Eight", 8, {MakePixel(255, 255, 0), MakePixel(0, 0, 128), kW}, {11, 4, 15, 0}, 54 + 1024},
        IndexedCase{"One", 1, {kW, kK, kW, kW, kK, kK, kK, kW, kW}, {0xB1, 0x80, 0, 0}, 62},
        // Off-palette colours go to the nearest entry.
        IndexedCase{"FourNearest",
                    4,
                    {MakePixel(250, 5, 5), MakePixel(100, 100, 100), MakePixel(200, 200, 200)},
                    {0x98, 0x70, 0, 0},
                    118},
        IndexedCase{
            "OneNearest", 1, {MakePixel(100, 100, 100), MakePixel(200, 200, 200)}, {0x40, 0, 0, 0}, 62}),
    [](const testing::TestParamInfo<IndexedCase>& info) { return info.param.pszName; });

struct TieCase {
    std::uint32_t aPalette[2];
    std::uint8_t nExpectedBits;
};

class BmpNearestTie : public testing::TestWithParam<TieCase> {};

// The pixel (0,0,1) is one step from both (0,0,0) and (0,0,2), so the first two cases tie and both
// expect index 0, the high bit clear. Against (0,0,5) and (0,0,2), entry 1 is nearer and the byte
// is 0x80.
TEST_P(BmpNearestTie, GoesToTheLowerIndex) {
    const TieCase& c = GetParam();
    Picture pic(1, 1);
    pic.View(false).At(0, 0) = MakePixel(0, 0, 1);
    const Bytes vImage = CreateBmpImage(pic.View(false), kBiRgb, 1, c.aPalette, nullptr);
    // 66 = 54 header bytes + two 4-byte entries + one row padded to four bytes.
    ASSERT_EQ(vImage.size(), 66u);
    EXPECT_EQ(vImage[62], c.nExpectedBits);
    // Byte 54 is the low byte of entry 0, which shows the given palette became the table instead
    // of the default one.
    EXPECT_EQ(vImage[54], c.aPalette[0] & 0xFF);  // the given palette is the table
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpNearestTie,
                         testing::Values(TieCase{{MakePixel(0, 0, 0), MakePixel(0, 0, 2)}, 0x00},
                                         TieCase{{MakePixel(0, 0, 2), MakePixel(0, 0, 0)}, 0x00},
                                         TieCase{{MakePixel(0, 0, 5), MakePixel(0, 0, 2)}, 0x80}));

// A small reader that goes only by the headers, as the platform's loader does.
std::uint32_t Get32(const Bytes& v, std::size_t at) {
    // v[at] promotes to int; the top byte is widened to unsigned first so that shifting it by 24
    // cannot overflow a signed int.
    return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<std::uint32_t>(v[at + 3]) << 24);
}
std::uint16_t Get16(const Bytes& v, std::size_t at) {
    return static_cast<std::uint16_t>(v[at] | (v[at + 1] << 8));
}

struct Decoded {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::vector<Pixel> vPixels;  // screen order, top row first, 0x00RRGGBB
};

::testing::AssertionResult Decode(const Bytes& v, Decoded& out) {
    // Returns an AssertionResult so that ASSERT_TRUE(Decode(...)) prints which header check
    // failed.
    if (v.size() < 54 || v[0] != 'B' || v[1] != 'M') return ::testing::AssertionFailure() << "no BM header";
    if (Get32(v, 2) != v.size()) return ::testing::AssertionFailure() << "bfSize " << Get32(v, 2);
    // Only a 40-byte info header, one plane and compression 0 are read; anything else fails.
    if (Get32(v, 14) != 40 || Get16(v, 26) != 1 || Get32(v, 30) != 0)
        return ::testing::AssertionFailure() << "info header";
    out.nWidth = static_cast<std::int32_t>(Get32(v, 18));
    out.nHeight = static_cast<std::int32_t>(Get32(v, 22));
    const std::uint16_t wBits = Get16(v, 28);
    // Depths up to 8 bits must carry a full 2^bits table right after the headers, and deeper ones
    // carry none; the offset check enforces both.
    const std::uint32_t nColors = wBits <= 8 ? (1u << wBits) : 0;
    const std::uint32_t nOff = Get32(v, 10);
    if (nOff != 54 + 4 * nColors) return ::testing::AssertionFailure() << "bfOffBits " << nOff;
    // Rows round up to whole 32-bit words: 9 pixels at 1 bit take 4 bytes, and 5 pixels at 24 bits
    // take 15 bytes padded to 16.
    const std::size_t nRow = (static_cast<std::size_t>(out.nWidth) * wBits + 31) / 32 * 4;
    // biSizeImage must equal the padded rows times the height, and the file must end right after
    // them.
    if (Get32(v, 34) != nRow * out.nHeight || nOff + nRow * out.nHeight != v.size())
        return ::testing::AssertionFailure() << "biSizeImage " << Get32(v, 34);
    out.vPixels.assign(static_cast<std::size_t>(out.nWidth * out.nHeight), 0);
    for (std::int32_t y = 0; y < out.nHeight; ++y) {
        // Screen row y is stored height - 1 - y rows in, since a positive height means bottom-up
        // rows.
        const std::size_t row = nOff + nRow * static_cast<std::size_t>(out.nHeight - 1 - y);
        for (std::int32_t x = 0; x < out.nWidth; ++x) {
            Pixel& px = out.vPixels[static_cast<std::size_t>(y * out.nWidth + x)];
            if (wBits == 32) {
                // The fourth byte is masked off, so whatever the writer puts there does not affect
                // the comparison.
                px = Get32(v, row + 4 * x) & 0x00FFFFFF;
            } else if (wBits == 24) {
                px = v[row + 3 * x] | (v[row + 3 * x + 1] << 8) | (v[row + 3 * x + 2] << 16);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * wBits;
                // The leftmost pixel is in the high bits. At 4 bits, pixel 1 starts at bit 4 and
                // shifts by 0 into the low nibble; at 1 bit, pixel 0 shifts by 7.
                const std::uint32_t index = (v[row + bit / 8] >> (8 - wBits - bit % 8)) & ((1u << wBits) - 1);
                // The index is looked up in the file's own table, which is what lets a given
                // palette round-trip.
                px = Get32(v, 54 + 4 * index) & 0x00FFFFFF;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct RoundTripCase {
    std::uint16_t wBits;
    std::int32_t nWidth;
    std::int32_t nHeight;
    bool bOwnPalette;
};

// 2^bits entries. The casts wrap i × 37 into a byte, and green 255 - i differs for each i, so no
// two entries share a colour and each index decodes back exactly.
std::vector<std::uint32_t> OwnPalette(std::uint16_t wBits) {
    std::vector<std::uint32_t> v(1u << wBits);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = MakePixel(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i));
    return v;
}

class BmpRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(BmpRoundTrip, ReaderSeesTheSamePicture) {
    const RoundTripCase& c = GetParam();
    // A palette is passed only for depths up to 8 with bOwnPalette set; otherwise the writer uses
    // its own table.
    const std::vector<std::uint32_t> vPalette =
        c.wBits <= 8 && c.bOwnPalette ? OwnPalette(c.wBits) : std::vector<std::uint32_t>{};
    // Colours that are expected to decode back exactly from the writer's own table; at 1 bit only
    // the first two, black and white, are used.
    const std::vector<Pixel> vStandard = {MakePixel(0, 0, 0), MakePixel(255, 255, 255), MakePixel(128, 0, 0),
                                          MakePixel(0, 255, 255), MakePixel(192, 192, 192)};
    for (const bool bBottomUp : {false, true}) {
        Picture pic(c.nWidth, c.nHeight);
        const Surface s = pic.View(bBottomUp);
        std::vector<Pixel> vExpected;
        for (std::int32_t y = 0; y < c.nHeight; ++y)
            for (std::int32_t x = 0; x < c.nWidth; ++x) {
                // Mixing y × 7 and x × 3 spreads colours over the picture, so a mistake in row or
                // pixel order changes the decoded vector.
                const std::size_t k = static_cast<std::size_t>(y * 7 + x * 3);
                Pixel px;
                if (c.wBits > 8)
                    px = MakePixel(static_cast<std::uint8_t>(x * 40 + 1),
                                   static_cast<std::uint8_t>(y * 90 + 2), static_cast<std::uint8_t>(k));
                else if (!vPalette.empty())
                    px = vPalette[k % vPalette.size()];
                else
                    px = vStandard[k % (c.wBits == 1 ? 2 : vStandard.size())];
                // The top byte 0xAB is set on the surface but left out of the expected picture, so
                // it must not change any decoded colour.
                s.At(x, y) = px | 0xAB000000u;
                vExpected.push_back(px);
            }
        std::uint32_t dwSize = 0;
        const Bytes vImage =
            CreateBmpImage(s, kBiRgb, c.wBits, vPalette.empty() ? nullptr : vPalette.data(), &dwSize);
        Decoded d;
        ASSERT_TRUE(Decode(vImage, d)) << (bBottomUp ? "bottom-up" : "top-down");
        EXPECT_EQ(dwSize, vImage.size());
        EXPECT_EQ(d.nWidth, c.nWidth);
        EXPECT_EQ(d.nHeight, c.nHeight);
        EXPECT_EQ(d.vPixels, vExpected) << (bBottomUp ? "bottom-up" : "top-down");
    }
}

// Widths that do not fill whole words exercise row padding; for example, 33 pixels at 1 bit take 8
// bytes a row. The loop above runs each case in both orientations.
INSTANTIATE_TEST_SUITE_P(Bmp, BmpRoundTrip,
                         testing::Values(RoundTripCase{32, 1, 1, false}, RoundTripCase{32, 5, 3, false},
                                         RoundTripCase{24, 1, 3, false}, RoundTripCase{24, 3, 1, false},
                                         RoundTripCase{24, 5, 3, false}, RoundTripCase{8, 3, 3, true},
                                         RoundTripCase{8, 5, 1, false}, RoundTripCase{4, 1, 1, true},
                                         RoundTripCase{4, 7, 3, true}, RoundTripCase{4, 9, 3, false},
                                         RoundTripCase{1, 3, 1, true}, RoundTripCase{1, 9, 3, false},
                                         RoundTripCase{1, 33, 3, true}));

struct FailureCase {
    const char* pszName;
    Surface surface;
    std::uint32_t dwCompression;
    std::uint16_t wBits;
};

// Real memory behind the failure surfaces. The cases expect rejection before any pixel is read, so
// four pixels are enough.
Pixel g_aSomePixels[4] = {};
std::uint8_t* SomePixels() { return reinterpret_cast<std::uint8_t*>(g_aSomePixels); }

class BmpFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BmpFailure, GivesAnEmptyImageAndLeavesTheSize) {
    const FailureCase& c = GetParam();
    // Preset so that any write of the size on failure shows up.
    std::uint32_t dwSize = 0xDEADBEEF;
    EXPECT_TRUE(CreateBmpImage(c.surface, c.dwCompression, c.wBits, nullptr, &dwSize).empty());
    EXPECT_EQ(dwSize, 0xDEADBEEF);
}

// Size limits: a width of 0x7FFFFFFF at 4 bytes a pixel makes one row larger than 4 GiB. A width
// of 16384 gives 65536 bytes a row, and times 65536 rows that is exactly 2^32. For 1073741811
// pixels, 4294967244 row bytes plus 54 header bytes is 4294967298, three past the largest 32-bit
// value.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpFailure,
    testing::Values(FailureCase{"NullPixels", Surface{nullptr, 2, 2, 8}, kBiRgb, 32},
                    FailureCase{"ZeroWidth", Surface{SomePixels(), 0, 2, 8}, kBiRgb, 32},
                    FailureCase{"ZeroHeight", Surface{SomePixels(), 2, 0, 8}, kBiRgb, 32},
                    FailureCase{"NegativeHeight", Surface{SomePixels(), 2, -2, 8}, kBiRgb, 32},
                    FailureCase{"Rle8", Surface{SomePixels(), 2, 2, 8}, 1, 8},
                    FailureCase{"Rle4", Surface{SomePixels(), 2, 2, 8}, 2, 4},
                    FailureCase{"Bitfields", Surface{SomePixels(), 2, 2, 8}, 3, 32},
                    FailureCase{"Bits16", Surface{SomePixels(), 2, 2, 8}, kBiRgb, 16},
                    FailureCase{"Bits2", Surface{SomePixels(), 2, 2, 8}, kBiRgb, 2},
                    FailureCase{"Bits48", Surface{SomePixels(), 2, 2, 8}, kBiRgb, 48},
                    // Sizes beyond the 32-bit fields fail before a pixel is read.
                    FailureCase{"RowBeyond4GiB", Surface{SomePixels(), 0x7FFFFFFF, 1, 8}, kBiRgb, 32},
                    FailureCase{"ImageOf4GiB", Surface{SomePixels(), 16384, 65536, 8}, kBiRgb, 32},
                    FailureCase{"HeadersTipOver", Surface{SomePixels(), 1073741811, 1, 8}, kBiRgb, 32}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.pszName; });

struct CountCase {
    std::uint16_t wBits;
    std::uint32_t dwClrUsed;
    std::uint32_t nCount;
    std::uint64_t nSize;
};

class BmpColorCount : public testing::TestWithParam<CountCase> {};

// Only biBitCount and biClrUsed are set here, and they are the inputs both results are checked
// against.
TEST_P(BmpColorCount, CountAndSize) {
    const CountCase& c = GetParam();
    BmpInfoHeader bih;
    bih.biBitCount = c.wBits;
    bih.biClrUsed = c.dwClrUsed;
    EXPECT_EQ(DibColorCount(bih), c.nCount);
    EXPECT_EQ(DibPaletteSize(bih), c.nSize);
}

// A non-zero biClrUsed wins even at 24 bits. Otherwise the count is 2^bits up to 8 bits, and none
// above that or at 0 bits. The table size is four bytes per entry held in 64 bits, so 0xFFFFFFFF
// entries give 0x3FFFFFFFC instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Bmp, BmpColorCount,
                         testing::Values(CountCase{1, 0, 2, 8}, CountCase{4, 0, 16, 64},
                                         CountCase{8, 0, 256, 1024}, CountCase{0, 0, 0, 0},
                                         CountCase{16, 0, 0, 0}, CountCase{24, 0, 0, 0},
                                         CountCase{32, 0, 0, 0}, CountCase{8, 5, 5, 20},
                                         CountCase{24, 3, 3, 12},
                                         CountCase{1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x3FFFFFFFCull}));

}  // namespace
