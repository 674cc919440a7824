#pragma once
// Pictures and BMP files for the image services of every platform: pictures the core could have saved,
// files it did not write, and files that are no whole BMP. Each platform's suite loads them through its
// own service, so what loads and what gives nothing is written once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Surface.h"

namespace bmpcases {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<gfx::Pixel>;

// Any path the streams take: a std::filesystem path, or a narrow name as the program's own are.
template <class Path>
void WriteBytes(const Path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t U16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
inline std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// A picture the core could have saved: pixels of its own, as the BMP writer takes them.
struct Picture {
    std::int32_t nWidth;
    std::int32_t nHeight;
    Pixels pixels;

    gfx::Surface View() {
        return gfx::Surface::TopDown(pixels.data(), nWidth, nHeight, std::ptrdiff_t{nWidth} * 4);
    }
};

// Colours the writer keeps whatever the bit count: black and white at 1 bit, the sixteen standard
// colours at 4 and 8 bits, anything at 24 and 32. Neighbours differ, so a shifted row or column shows.
inline Picture TestPicture(std::uint16_t nBits, std::int32_t nWidth, std::int32_t nHeight) {
    static const gfx::Pixel kStandard[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                           0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                           0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    Picture p{nWidth, nHeight, {}};
    for (std::int32_t y = 0; y < nHeight; ++y) {
        for (std::int32_t x = 0; x < nWidth; ++x) {
            const std::int32_t i = x * 7 + y * 3;
            if (nBits == 1) {
                p.pixels.push_back((x + y) % 3 == 0 ? 0xFFFFFFu : 0u);
            } else if (nBits <= 8) {
                p.pixels.push_back(kStandard[i % 16]);
            } else {
                p.pixels.push_back(gfx::MakePixel(static_cast<std::uint8_t>(x * 19),
                                                  static_cast<std::uint8_t>(y * 37),
                                                  static_cast<std::uint8_t>(i)));
            }
        }
    }
    return p;
}

// The BMP compression codes the cases name.
constexpr std::uint32_t kBmpRle8 = 1;
constexpr std::uint32_t kBmpPng = 5;

// The 40-byte header and nothing else a reader needs, for files whose pixel data is beside the point;
// the pixel data would start after nColors palette entries.
inline Bytes BmpHeader(std::int32_t nWidth, std::int32_t nHeight, std::uint16_t nBits,
                       std::uint32_t nCompression = 0, std::uint32_t nSizeImage = 0,
                       std::uint32_t nColors = 0) {
    Bytes b(54 + 4 * nColors, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(nWidth));
    Put32(b, 22, static_cast<std::uint32_t>(nHeight));
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(nBits);
    Put32(b, 30, nCompression);
    Put32(b, 34, nSizeImage);
    Put32(b, 46, nColors);
    return b;
}

// A 4 x 2 run-length coded picture: a red row over a blue one.
inline Bytes Rle8Bmp() {
    const Bytes runs = {4, 1, 0, 0, 4, 2, 0, 1};  // bottom row first; end of line; end of picture
    Bytes b = BmpHeader(4, 2, 8, kBmpRle8, static_cast<std::uint32_t>(runs.size()), 3);
    const std::uint8_t palette[] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0};  // black, blue, red
    std::copy(std::begin(palette), std::end(palette), b.begin() + 54);
    // Room made first: an insert that grows the vector makes optimising GCC 12 warn of a copy past its end.
    const std::size_t nHead = b.size();
    b.resize(nHead + runs.size());
    std::copy(runs.begin(), runs.end(), b.begin() + static_cast<std::ptrdiff_t>(nHead));
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

inline const Pixels kRle8Pixels = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,
                                   0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF};

// A 2 x 2 picture with the 12-byte header of old files: blue, green over red, white.
inline Bytes CoreHeaderBmp() {
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0};
    const Bytes rows = {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};  // bottom row first
    b.insert(b.end(), rows.begin(), rows.end());
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

inline const Pixels kCoreHeaderPixels = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};

// The same picture as an uncompressed bottom-up file with a 40-byte header, its rows stored top-down
// instead, as a negative height announces.
inline Bytes TopDownBmp(const Bytes& bottomUp) {
    const std::int32_t nHeight = static_cast<std::int32_t>(U32(bottomUp, 22));
    const std::size_t nStride =
        (static_cast<std::size_t>(U32(bottomUp, 18)) * U16(bottomUp, 28) + 31) / 32 * 4;
    const std::size_t nOff = U32(bottomUp, 10);
    Bytes topDown = bottomUp;
    for (std::int32_t y = 0; y < nHeight; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(nOff + (nHeight - 1 - y) * nStride),
                    nStride, topDown.begin() + static_cast<std::ptrdiff_t>(nOff + y * nStride));
    Put32(topDown, 22, static_cast<std::uint32_t>(-nHeight));
    return topDown;
}

// A whole 8 x 8 red PNG file: a picture other readers take, but a picture file is a BMP or nothing.
inline const Bytes kPngFile = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                               0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02,
                               0x00, 0x00, 0x00, 0x4B, 0x6D, 0x29, 0xDC, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44,
                               0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0x80, 0x15, 0x31, 0x0C, 0x2D,
                               0x09, 0x00, 0x28, 0xFF, 0x3F, 0xC1, 0xCE, 0x77, 0xC8, 0x4F, 0x00, 0x00, 0x00,
                               0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

struct BrokenFile {
    const char* pszName;
    Bytes bytes;
};

// Files that are no whole BMP, most cut or bent from `whole`, a 24-bit 40 x 30 file of the core's:
// every image service gives no picture for any of them, and does not crash.
inline std::vector<BrokenFile> BrokenBmpFiles(const Bytes& whole) {
    const auto Changed = [&](std::size_t at, std::uint32_t v) {
        Bytes b = whole;
        Put32(b, at, v);
        return b;
    };
    Bytes hugeClaim = BmpHeader(100000, 100000, 24);
    hugeClaim.resize(hugeClaim.size() + 100, 0x55);
    Bytes hugeClaimTopDown = hugeClaim;
    Put32(hugeClaimTopDown, 22, static_cast<std::uint32_t>(-100000));
    Bytes rleCut = Rle8Bmp();
    rleCut.resize(rleCut.size() - 3);
    return {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"PNG signature", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}},
        {"PNG named .bmp", kPngFile},
        {"file header only", Bytes(whole.begin(), whole.begin() + 14)},
        {"headers, no pixels", Bytes(whole.begin(), whole.begin() + 54)},
        {"half the pixels",
         Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
        {"one byte short", Bytes(whole.begin(), whole.end() - 1)},
        {"100000 x 100000 claimed", hugeClaim},
        {"100000 x -100000 claimed", hugeClaimTopDown},
        {"negative width", Changed(18, static_cast<std::uint32_t>(-40))},
        {"zero height", Changed(22, 0)},
        {"unknown compression", Changed(30, 77)},
        {"PNG inside", Changed(30, kBmpPng)},
        {"run-length data cut short", rleCut},
    };
}

}  // namespace bmpcases
