#pragma once
// The BMP file image of a surface: file header, info header, optional colour table and the pixel
// rows bottom-up, all little-endian. Built entirely in memory so the caller can write it in one go.

#include <cstdint>
#include <vector>

#include "gfx/Surface.h"

inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
inline constexpr std::uint32_t kBiRgb = 0;  // uncompressed rows, the only compression written

// The 40-byte info header, field for field; serialized byte by byte, never copied as a struct.
struct BmpInfoHeader {
    std::uint32_t biSize = kBmpInfoHeaderSize;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows stored bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = kBiRgb;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
std::uint32_t DibColorCount(const BmpInfoHeader& bih);
// Bytes of the colour table, four per colour. 64-bit so a hostile biClrUsed cannot wrap.
std::uint64_t DibPaletteSize(const BmpInfoHeader& bih);

// The complete BMP file image of src, or an empty vector on failure (empty surface, a compression
// other than kBiRgb, a bit count other than 0, 1, 4, 8, 24 or 32, sizes beyond 32-bit fields, no
// memory). A bit count of 0 means the surface's own, 32. At 32 bits the fourth byte of each pixel
// is copied as the surface holds it; at 24 bits it is dropped.
//
// At 1, 4 and 8 bits every pixel becomes the index of the nearest palette colour (squared distance
// in red, green and blue; ties go to the lower index). pPalette then holds DibColorCount entries
// (2, 16 or 256) as gfx::Pixel values (0x00RRGGBB); they go into the colour table with a zero
// fourth byte. A null pPalette means the default palette: black and white at 1 bit; at 4 and 8
// bits the sixteen standard colours black, maroon, green, olive, navy, purple, teal, silver, grey,
// red, lime, yellow, blue, fuchsia, aqua, white, the remaining 240 entries at 8 bits black.
//
// When pdwSize is given and the image is built, the image size (bfSize) is stored there.
std::vector<std::uint8_t> CreateBmpImage(const gfx::Surface& src, std::uint32_t dwCompression,
                                         std::uint16_t wBitCount, const std::uint32_t* pPalette,
                                         std::uint32_t* pdwSize);
