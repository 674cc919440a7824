// The committed picture files that the resource scripts embed. They are drawn by
// resources/make_pictures.py; these checks hold whatever the artwork, so a redraw that
// breaks a header, a palette or the prompt layout fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#ifndef VOKRM_SOURCE_DIR
#error "VOKRM_SOURCE_DIR must name the source tree"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens the named file under resources in the source tree in binary mode and reads all of it;
// returns false only when the file cannot be opened.
bool ReadResource(const std::string& name, Bytes& out) {
    std::ifstream in(std::string(VOKRM_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// vector::at throws on a short file, which the test reports as a failure instead of reading past
// the end.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
// Reinterprets the unsigned field so that widths and heights keep their sign.
std::int32_t I32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

struct Rgb {
    int r, g, b;
    // Defaulted equality lets EXPECT_EQ compare colours.
    bool operator==(const Rgb&) const = default;
};

// A parsed uncompressed DIB, as stored in a .bmp file.
struct Dib {
    Bytes file;
    std::uint32_t headerSize = 0, compression = 0, offBits = 0;
    std::int32_t width = 0, height = 0;
    // Only 4 and 8 get past ParseDib, and At handles only those two.
    int bpp = 0;
    std::vector<Rgb> palette;

    // Palette index at (x, y) counted from the top left; rows are stored bottom-up.
    int At(int x, int y) const {
        // For the 303-pixel prompts at 4 bits, 1212 bits round up to 1216, which is 152 bytes a
        // row.
        const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
        const std::size_t row = offBits + stride * static_cast<std::size_t>(height - 1 - y);
        if (bpp == 8) return file.at(row + x);
        const std::uint8_t pair = file.at(row + x / 2);
        // At 4 bits, the even pixel is the high nibble.
        return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    }
};

// Loads and parses a bitmap. Under Wine the Unix path works too, through the Z: drive.
#define LOAD_DIB(name, dib)                                                      \
    do {                                                                         \
        ASSERT_TRUE(ReadResource(name, (dib).file)) << "cannot read " << (name); \
        ASSERT_NO_FATAL_FAILURE(ParseDib(dib));                                  \
    } while (0)

// Uses ASSERT macros in a void function, so a fatal failure only returns from here; LOAD_DIB wraps
// the call in ASSERT_NO_FATAL_FAILURE so that the test stops too.
void ParseDib(Dib& d) {
    const Bytes& f = d.file;
    ASSERT_GE(f.size(), 54u);
    ASSERT_EQ(f[0], 'B');
    ASSERT_EQ(f[1], 'M');
    // Only expected, so a wrong file size is reported while parsing goes on.
    EXPECT_EQ(U32(f, 2), f.size());
    d.offBits = U32(f, 10);
    d.headerSize = U32(f, 14);
    d.width = I32(f, 18);
    d.height = I32(f, 22);
    EXPECT_EQ(U16(f, 26), 1u);
    d.bpp = static_cast<int>(U16(f, 28));
    d.compression = U32(f, 30);
    ASSERT_EQ(d.headerSize, 40u);
    ASSERT_TRUE(d.bpp == 4 || d.bpp == 8) << d.bpp;
    ASSERT_GT(d.width, 0);
    ASSERT_GT(d.height, 0) << "a negative height would mean top-down rows";
    const std::uint32_t used = U32(f, 46);
    // Byte 46 is biClrUsed; zero means a full table of 2^bpp entries.
    const std::size_t colours = used != 0 ? used : (1u << d.bpp);
    // The table must sit right after the 40-byte header, with the rows right after the table.
    ASSERT_EQ(d.offBits, 54 + 4 * colours);
    const std::size_t stride = (static_cast<std::size_t>(d.width) * d.bpp + 31) / 32 * 4;
    // The file must hold every row.
    ASSERT_GE(f.size(), d.offBits + stride * static_cast<std::size_t>(d.height));
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t at = 54 + 4 * i;
        // Entries are stored blue, green, red, reserved; Rgb takes them in red, green, blue order.
        d.palette.push_back({f[at + 2], f[at + 1], f[at]});
    }
}

// Entries 6, 7 and 8 are teal, silver and grey, the indices named below.
constexpr std::array<Rgb, 16> kStandard16 = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};
constexpr int kTeal = 6, kSilver = 7, kGrey = 8;

class BuiltinPicturesPrompt : public testing::TestWithParam<const char*> {};

TEST_P(BuiltinPicturesPrompt, HeaderAndPalette) {
    Dib d;
    LOAD_DIB(GetParam(), d);
    EXPECT_EQ(d.width, 303);
    EXPECT_EQ(d.height, 85);
    EXPECT_EQ(d.bpp, 4);
    EXPECT_EQ(d.compression, 0u);
    ASSERT_EQ(d.palette.size(), kStandard16.size());
    for (std::size_t i = 0; i < kStandard16.size(); ++i) EXPECT_EQ(d.palette[i], kStandard16[i]) << i;
}

TEST_P(BuiltinPicturesPrompt, SilverFieldGreyOutlineCentredTealText) {
    Dib d;
    LOAD_DIB(GetParam(), d);
    ASSERT_EQ(d.width, 303);
    ASSERT_EQ(d.height, 85);
    constexpr int kLeft = 7, kTop = 6, kRight = 298, kBottom = 78;
    int wrong = 0, teal = 0, minX = d.width, maxX = -1, minY = d.height, maxY = -1;
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const int v = d.At(x, y);
            // The outline is the rectangle from (7,6) to (298,78) inclusive. Pixels strictly
            // inside it are the field, and everything outside it must be silver.
            const bool inside = x > kLeft && x < kRight && y > kTop && y < kBottom;
            const bool onOutline = !inside && x >= kLeft && x <= kRight && y >= kTop && y <= kBottom;
            if (onOutline) {
                wrong += v != kGrey;
            } else if (!inside) {
                wrong += v != kSilver;
            } else if (v == kTeal) {
                ++teal;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            } else {
                wrong += v != kSilver;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // More than 200 teal pixels rules out an empty or almost empty prompt.
    ASSERT_GT(teal, 200);
    // The box centre must lie within 3 pixels of the picture centre, (151, 42).
    EXPECT_NEAR((minX + maxX) / 2.0, (d.width - 1) / 2.0, 3.0);
    EXPECT_NEAR((minY + maxY) / 2.0, (d.height - 1) / 2.0, 3.0);
    // One line: wide, and no taller than the tallest text allowed.
    EXPECT_GT(maxX - minX, 150);
    // The height is counted inclusively, so the text may span at most 27 rows.
    EXPECT_LE(maxY - minY + 1, 27);
}

INSTANTIATE_TEST_SUITE_P(BuiltinPictures, BuiltinPicturesPrompt,
                         testing::Values("idb_load_prompt_zh_cn.bmp", "idb_load_prompt_en.bmp",
                                         "idb_load_prompt_zh_tw.bmp", "idb_cover_prompt_zh_cn.bmp",
                                         "idb_cover_prompt_en.bmp", "idb_cover_prompt_zh_tw.bmp"));

TEST(BuiltinPictures, PlaceholderHeaderAndGreyPalette) {
    Dib d;
    LOAD_DIB("placeholder.bmp", d);
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_EQ(d.bpp, 8);
    EXPECT_EQ(d.compression, 0u);
    ASSERT_EQ(d.palette.size(), 256u);
    // Index i is grey level i, so the next test can read indices as brightness.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(d.palette[i], (Rgb{i, i, i})) << i;
}

TEST(BuiltinPictures, PlaceholderIsBlackDiscInBrightRingOnBlack) {
    Dib d;
    LOAD_DIB("placeholder.bmp", d);
    ASSERT_EQ(d.width, 1024);
    ASSERT_EQ(d.height, 768);
    // 8 × 8 blocks at all four corners and around the centre, (508..515, 380..387), must be black.
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            EXPECT_EQ(d.At(dx, dy), 0);
            EXPECT_EQ(d.At(1023 - dx, dy), 0);
            EXPECT_EQ(d.At(dx, 767 - dy), 0);
            EXPECT_EQ(d.At(1023 - dx, 767 - dy), 0);
            EXPECT_EQ(d.At(508 + dx, 380 + dy), 0);
        }
    }
    // Along every direction from the centre: black, then the bright limb at about the same
    // distance all round, then dimming again well before the picture's edge.
    constexpr int kRays = 48;
    int nearest = 1 << 30, farthest = -1;
    for (int k = 0; k < kRays; ++k) {
        // 48 rays, 7.5 degrees apart, from the centre (512, 384); radii up to 379 stay inside the
        // 1024 × 768 picture.
        const double angle = 2 * std::numbers::pi * k / kRays;
        int limb = -1, peak = 0;
        for (int r = 0; r < 380; ++r) {
            const int v = d.At(512 + static_cast<int>(std::lround(r * std::cos(angle))),
                               384 + static_cast<int>(std::lround(r * std::sin(angle))));
            // limb is the first radius brighter than 200, and peak is the brightest value on the
            // ray.
            if (limb < 0 && v > 200) limb = r;
            peak = std::max(peak, v);
        }
        // A limb nearer than 40, or none at all (-1), fails at once, since the other checks on the
        // ray would mean nothing.
        ASSERT_GE(limb, 40) << "direction " << k;
        EXPECT_GE(peak, 240) << "direction " << k;
        const int outer = d.At(512 + static_cast<int>(std::lround(379 * std::cos(angle))),
                               384 + static_cast<int>(std::lround(379 * std::sin(angle))));
        // The pixel at radius 379 must be dim, below 100.
        EXPECT_LT(outer, 100) << "direction " << k;
        nearest = std::min(nearest, limb);
        farthest = std::max(farthest, limb);
    }
    // Limb radii may differ by at most 4 pixels across all rays, so the ring is round.
    EXPECT_LE(farthest - nearest, 4);
}

TEST(BuiltinPictures, AppIconIsOneMaskedSixteenColourImage) {
    Bytes f;
    ASSERT_TRUE(ReadResource("app.ico", f));
    ASSERT_GE(f.size(), 22u + 40u);
    // Icon directory: reserved 0, type 1 and one image. Its entry gives 16 × 16 at bytes 6 and 7,
    // the bit count at 12, the length at 14 and the offset at 18.
    EXPECT_EQ(U16(f, 0), 0u);
    EXPECT_EQ(U16(f, 2), 1u);
    ASSERT_EQ(U16(f, 4), 1u);
    EXPECT_EQ(f[6], 16);
    EXPECT_EQ(f[7], 16);
    EXPECT_EQ(U16(f, 12), 4u);
    const std::uint32_t length = U32(f, 14), at = U32(f, 18);
    ASSERT_EQ(static_cast<std::size_t>(at) + length, f.size());
    EXPECT_EQ(U32(f, at), 40u);
    EXPECT_EQ(I32(f, at + 4), 16);
    // The icon's own header doubles the height.
    EXPECT_EQ(I32(f, at + 8), 32) << "the header counts the image and its mask";
    EXPECT_EQ(U16(f, at + 14), 4u);
    // The colour rows follow the 40-byte header and 16 table entries; each 16-pixel row is 8 bytes
    // at 4 bits. Each mask row is 2 bytes padded to 4, 64 bytes in all, which must end the file.
    const std::size_t xorAt = at + 40 + 16 * 4, andAt = xorAt + 16 * 8;
    ASSERT_EQ(andAt + 16 * 4, f.size());
    // Opaque pixels are black; the corners are transparent; the disc sits at the top centre.
    auto opaque = [&](int x, int y) { return ((f[andAt + (15 - y) * 4 + x / 8] >> (7 - x % 8)) & 1) == 0; };
    auto colour = [&](int x, int y) {
        const int pair = f[xorAt + (15 - y) * 8 + x / 2];
        const int i = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
        const std::size_t p = at + 40 + 4 * i;
        return Rgb{f[p + 2], f[p + 1], f[p]};
    };
    int opaqueCount = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!opaque(x, y)) continue;
            ++opaqueCount;
            EXPECT_EQ(colour(x, y), (Rgb{0, 0, 0})) << x << "," << y;
        }
    }
    // Between 21 and 127 opaque pixels: a visible shape, but less than half the icon.
    EXPECT_GT(opaqueCount, 20);
    EXPECT_LT(opaqueCount, 128);
    EXPECT_FALSE(opaque(0, 0));
    EXPECT_FALSE(opaque(15, 0));
    EXPECT_TRUE(opaque(7, 1));
    EXPECT_TRUE(opaque(8, 1));
}

}  // namespace
