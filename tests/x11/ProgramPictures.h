#pragma once
// What the end-to-end tests of the program show on the screen and read back from its slot files: a
// pattern that stands for a slide, and the pixels of a saved picture.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace program_pictures {

using Pixels = std::vector<std::uint32_t>;

// The slide's colour at a screen position; another seed gives another colour at every position, and a
// picture taken from the wrong place does not match.
inline std::uint32_t Pattern(int x, int y, int nSeed) {
    return static_cast<std::uint32_t>(((x * 7 + nSeed * 40) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
                                      ((x + y) & 0xFF));
}

// The pixels of a slot file that is a complete 32-bit picture of w x h, top row first; none otherwise
// (another size, or a file still being written).
inline Pixels ReadSlot(const std::filesystem::path& slot, int w, int h) {
    std::ifstream in(slot, std::ios::binary);
    const std::vector<unsigned char> bmp((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    const auto Int32At = [&](std::size_t n) {
        return static_cast<std::int32_t>(bmp[n] | bmp[n + 1] << 8 | bmp[n + 2] << 16 |
                                         static_cast<std::uint32_t>(bmp[n + 3]) << 24);
    };
    if (bmp.size() != static_cast<std::size_t>(54 + 4 * w * h) || Int32At(18) != w || Int32At(22) != h)
        return {};
    Pixels px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* pRow = bmp.data() + 54 + static_cast<std::size_t>(h - 1 - y) * 4 * w;
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y * w + x)] =
                pRow[4 * x] | pRow[4 * x + 1] << 8 | pRow[4 * x + 2] << 16;
    }
    return px;
}

}  // namespace program_pictures
