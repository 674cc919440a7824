// Pictures for the fake platform: BMP files from the fake files, built-in pictures from a table.

#include <cstdint>
#include <string>

#include "resources/ResourceIds.h"
#include "tests/fakes/FakePlatform.h"

namespace {

// Reads a little-endian 32-bit value. The top byte is widened to uint32 before its shift so it
// cannot reach an int's sign bit. The caller must keep at + 3 in range.
std::uint32_t Get32(const std::string& v, std::size_t at) {
    return static_cast<std::uint8_t>(v[at]) | (static_cast<std::uint8_t>(v[at + 1]) << 8) |
           (static_cast<std::uint8_t>(v[at + 2]) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(v[at + 3])) << 24);
}

std::uint16_t Get16(const std::string& v, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(v[at]) |
                                      (static_cast<std::uint8_t>(v[at + 1]) << 8));
}

std::uint8_t Byte(const std::string& v, std::size_t at) { return static_cast<std::uint8_t>(v[at]); }

}  // namespace

// Pixels are row-major with y outer: a 2 by 2 picture holds (0,0), (1,0), (0,1), (1,1).
FakePicture FakePicture::Filled(std::int32_t nWidth, std::int32_t nHeight,
                                const std::function<gfx::Pixel(std::int32_t, std::int32_t)>& fn) {
    FakePicture p{nWidth, nHeight, {}};
    p.pixels.reserve(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight));
    for (std::int32_t y = 0; y < nHeight; ++y)
        for (std::int32_t x = 0; x < nWidth; ++x) p.pixels.push_back(fn(x, y));
    return p;
}

bool DecodeFakeBmp(const std::string& v, FakePicture& picture) {
    // Only a file with the "BM" mark, at least 54 bytes, and an info header of at least 40 bytes
    // is taken.
    if (v.size() < 54 || v[0] != 'B' || v[1] != 'M' || Get32(v, 14) < 40) return false;
    const auto nWidth = static_cast<std::int32_t>(Get32(v, 18));
    const auto nRawHeight = static_cast<std::int32_t>(Get32(v, 22));
    const std::uint16_t wBits = Get16(v, 28);
    const std::uint32_t dwOff = Get32(v, 10);
    // Only uncompressed 24- or 32-bit pictures are decoded.
    if ((wBits != 24 && wBits != 32) || Get32(v, 30) != 0) return false;
    // Width must be 1 to 4096. Height must be nonzero within ±4096, and a negative height means
    // rows are stored top-down.
    if (nWidth <= 0 || nWidth > 4096 || nRawHeight == 0 || nRawHeight < -4096 || nRawHeight > 4096)
        return false;
    const bool bTopDown = nRawHeight < 0;
    const std::int32_t nHeight = bTopDown ? -nRawHeight : nRawHeight;
    // Rows are padded to whole 4-byte units: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
    // bytes, 9 of pixels and 3 of padding.
    const std::size_t nRow = (static_cast<std::size_t>(nWidth) * wBits + 31) / 32 * 4;
    // Subtracting from the size instead of adding to the offset keeps the check from overflowing.
    if (dwOff > v.size() || v.size() - dwOff < nRow * static_cast<std::size_t>(nHeight)) return false;

    picture = FakePicture{nWidth, nHeight, {}};
    for (std::int32_t y = 0; y < nHeight; ++y) {
        // Bottom-up files store the last row first, so row y of the picture reads stored row
        // nHeight - 1 - y.
        const std::size_t nStored = static_cast<std::size_t>(bTopDown ? y : nHeight - 1 - y);
        const std::size_t row = dwOff + nRow * nStored;
        for (std::int32_t x = 0; x < nWidth; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * (wBits / 8);
            // The first stored byte becomes the low 8 bits and the third the bits 16 to 23; a
            // 32-bit pixel's fourth byte is dropped.
            picture.pixels.push_back(Byte(v, at) | (Byte(v, at + 1) << 8) | (Byte(v, at + 2) << 16));
        }
    }
    return true;
}

void FakeImages::AddBuiltinPictures() {
    resources[IDB_PLACEHOLDER] =
        FakePicture::Filled(kFakePlaceholderWidth, kFakePlaceholderHeight,
                            [](std::int32_t, std::int32_t) { return kFakePlaceholderPixel; });
    // Each prompt is one solid value offset by its id, so a single pixel tells a test which prompt
    // was drawn.
    for (const int id : {IDB_LOAD_PROMPT_ZH_CN, IDB_LOAD_PROMPT_EN, IDB_LOAD_PROMPT_ZH_TW,
                         IDB_COVER_PROMPT_ZH_CN, IDB_COVER_PROMPT_EN, IDB_COVER_PROMPT_ZH_TW}) {
        const gfx::Pixel p = kFakePromptBase + static_cast<gfx::Pixel>(id);
        resources[id] = FakePicture::Filled(kFakePromptWidth, kFakePromptHeight,
                                            [p](std::int32_t, std::int32_t) { return p; });
    }
}

SurfaceHandle FakeImages::LoadImageFile(ModuleHandle hInstance, const char* pszPath) {
    const std::string path = pszPath != nullptr ? pszPath : "";
    calls.Add("LoadImageFile " + path);
    instances.push_back(hInstance);
    // The fake files are read directly, so no ReadWholeFile entry is logged. A missing, unreadable
    // or undecodable file gives nullptr, and each success adds a new surface.
    const auto it = files.files.find(path);
    FakePicture picture;
    if (it == files.files.end() || files.unreadable.count(path) != 0 || !DecodeFakeBmp(it->second, picture))
        return nullptr;
    return screen.AddSurface(picture.nWidth, picture.nHeight, picture.pixels);
}

SurfaceHandle FakeImages::LoadImageResource(ModuleHandle hInstance, int nResourceId) {
    calls.Add("LoadImageResource " + std::to_string(nResourceId));
    // The instance is recorded even when the id is unknown and nullptr follows.
    instances.push_back(hInstance);
    const auto it = resources.find(nResourceId);
    if (it == resources.end()) return nullptr;
    return screen.AddSurface(it->second.nWidth, it->second.nHeight, it->second.pixels);
}
