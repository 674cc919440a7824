// The conversion of X images to surfaces, for screens that do not store pixels as a surface does: each
// layout of depth, byte order and colour masks gives blue, green, red, and nothing is written past the
// surface. No server is needed: the images are made in memory.

#include "platform/linux/x11/X11PixelConversion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/linux/LinuxSurface.h"
#include "tests/x11/X11TestPixels.h"

// Xlib last: its macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace x11test;

// --- Pixel conversion ---

struct ImageCase {
    const char* pszName;
    int nBitsPerPixel;
    int nDepth;
    int nByteOrder;
    unsigned long red, green, blue;
    std::vector<unsigned long> source;  // pixel values in the image's own terms, 3 x 2, rows first
    std::vector<gfx::Pixel> expected;   // the same pixels on the surface
};

// An image over the caller's memory, laid out as the case says, with one spare byte at each row's end
// (rounded up to whole 32-bit units) so a wrong stride shows.
XImage MakeImage(const ImageCase& c, int nWidth, int nHeight, std::vector<char>& bits) {
    XImage image{};
    image.width = nWidth;
    image.height = nHeight;
    image.format = ZPixmap;
    image.byte_order = c.nByteOrder;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = MSBFirst;
    image.bitmap_pad = 32;
    image.depth = c.nDepth;
    image.bits_per_pixel = c.nBitsPerPixel;
    image.bytes_per_line = ((nWidth * c.nBitsPerPixel + 31) / 32 + 1) * 4;
    image.red_mask = c.red;
    image.green_mask = c.green;
    image.blue_mask = c.blue;
    bits.assign(static_cast<std::size_t>(image.bytes_per_line) * static_cast<std::size_t>(nHeight), '\x5A');
    image.data = bits.data();
    return image;
}

TEST(CopyImageToSurface, ConvertsEachLayoutToBlueGreenRed) {
    // A mixed colour, the primaries, white and black: as the surface holds them, and as an image whose
    // masks match the surface's gives them.
    const std::vector<gfx::Pixel> kSix = {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    const std::vector<unsigned long> kSixRgb(kSix.begin(), kSix.end());
    const ImageCase cases[] = {
        {"32-bit, surface layout", 32, 24, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, kSixRgb, kSix},
        {"32-bit, most significant byte first", 32, 24, MSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, kSixRgb,
         kSix},
        {"32-bit, red and blue swapped",
         32,
         24,
         LSBFirst,
         0x0000FF,
         0x00FF00,
         0xFF0000,
         {0x563412, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000},
         kSix},
        {"24-bit packed", 24, 24, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, kSixRgb, kSix},
        // Fewer bits per channel: the mixed colour comes back as the nearest the channels can say.
        {"16-bit 5-6-5",
         16,
         16,
         LSBFirst,
         0xF800,
         0x07E0,
         0x001F,
         {0x8408, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000},
         {0x848242, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000}},
        {"15-bit 5-5-5, most significant byte first",
         16,
         15,
         MSBFirst,
         0x7C00,
         0x03E0,
         0x001F,
         {0x4210, 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000},
         {0x848484, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000}},
    };
    constexpr int kWidth = 3, kHeight = 2;
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<char> bits;
        XImage image = MakeImage(c, kWidth, kHeight, bits);
        ASSERT_NE(XInitImage(&image), 0);
        for (int i = 0; i < kWidth * kHeight; ++i)
            XPutPixel(&image, i % kWidth, i / kWidth, c.source[static_cast<std::size_t>(i)]);

        // A surface one pixel wider and taller: the image lands at its origin and nothing else changes.
        LinuxSurface* pSurface = NewHeapSurface(kWidth + 1, kHeight + 1);
        ASSERT_NE(pSurface, nullptr);
        const gfx::Surface dest = pSurface->View();
        Fill(dest, kMarker);
        ASSERT_TRUE(CopyImageToSurface(image, dest));
        for (int y = 0; y <= kHeight; ++y) {
            for (int x = 0; x <= kWidth; ++x) {
                const bool bImage = x < kWidth && y < kHeight;
                const gfx::Pixel want =
                    bImage ? c.expected[static_cast<std::size_t>(y * kWidth + x)] : kMarker;
                EXPECT_EQ(dest.At(x, y), want) << "(" << x << ", " << y << ")";
            }
        }
        delete pSurface;
    }
}

TEST(CopyImageToSurface, WritesNoFurtherThanASmallerSurface) {
    const ImageCase c{"32-bit", 32, 24, LSBFirst, 0xFF0000, 0x00FF00, 0x0000FF, {}, {}};
    std::vector<char> bits;
    XImage image = MakeImage(c, 8, 6, bits);
    ASSERT_NE(XInitImage(&image), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) XPutPixel(&image, x, y, PatternPixel(x, y, 3));
    // The surface sits in the middle of a larger block, so a write past it lands on the marker.
    LinuxSurface* pBlock = NewHeapSurface(5, 6);
    ASSERT_NE(pBlock, nullptr);
    Fill(pBlock->View(), kMarker);
    const gfx::Surface dest =
        gfx::Surface::TopDown(pBlock->pBits + pBlock->nStride + 4, 3, 4, pBlock->nStride);
    ASSERT_TRUE(CopyImageToSurface(image, dest));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool bInside = x >= 1 && x < 4 && y >= 1 && y < 5;
            const gfx::Pixel want = bInside ? PatternPixel(x - 1, y - 1, 3) : kMarker;
            EXPECT_EQ(pBlock->View().At(x, y), want) << "(" << x << ", " << y << ")";
        }
    }
    delete pBlock;
}

TEST(CopyImageToSurface, RefusesImagesWithoutColourMasks) {
    const ImageCase c{"8-bit palette", 8, 8, LSBFirst, 0, 0, 0, {}, {}};
    std::vector<char> bits;
    XImage image = MakeImage(c, 4, 4, bits);
    ASSERT_NE(XInitImage(&image), 0);
    LinuxSurface* pSurface = NewHeapSurface(4, 4);
    ASSERT_NE(pSurface, nullptr);
    Fill(pSurface->View(), kMarker);
    EXPECT_FALSE(CopyImageToSurface(image, pSurface->View()));
    EXPECT_EQ(pSurface->View().At(0, 0), kMarker);
    delete pSurface;
}

}  // namespace
