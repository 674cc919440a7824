#pragma once
// A screenshot as grim writes it with -t ppm (binary PPM, 8 bits a channel), read into pixels of
// 0x00RRGGBB: the value a B, G, R, X pixel of the program's surfaces has as a 32-bit little-endian word,
// and what pattern_pixels::PatternPixel and the slot file reader give.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace waylandtest {

struct PpmImage {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint32_t> pixels;  // top row first

    bool Holds(int x, int y) const { return x >= 0 && y >= 0 && x < nWidth && y < nHeight; }
    // The pixel at (x, y); 0xFF000000, which no pixel has, outside the picture.
    std::uint32_t At(int x, int y) const {
        return Holds(x, y) ? pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                                    static_cast<std::size_t>(x)]
                           : 0xFF000000u;
    }
};

// The picture of a binary PPM file with a maximum of 255; none when the file is anything else or short.
inline std::optional<PpmImage> ReadPpm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int nMax = 0;
    PpmImage image;
    if (!(in >> magic >> image.nWidth >> image.nHeight >> nMax) || magic != "P6" || nMax != 255 ||
        image.nWidth <= 0 || image.nHeight <= 0)
        return std::nullopt;
    in.get();  // the one white-space character that ends the header
    const std::size_t nPixels =
        static_cast<std::size_t>(image.nWidth) * static_cast<std::size_t>(image.nHeight);
    std::vector<unsigned char> rgb(nPixels * 3);
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())))
        return std::nullopt;
    image.pixels.resize(nPixels);
    for (std::size_t i = 0; i < nPixels; ++i)
        image.pixels[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                          static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return image;
}

}  // namespace waylandtest
