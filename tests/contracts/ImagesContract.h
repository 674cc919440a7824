#pragma once
// What every image service keeps, written once: pictures the core saved load back pixel for pixel,
// BMP files the program did not write load too, anything that is no whole BMP gives nothing, and each
// built-in picture is the committed file it was built from. Each platform's suite runs these cases with
// a traits class of its own:
//
//   Traits()                              ready when IsReady()
//   IImageService& Images()
//   ModuleHandle Module()                 the module the built-in pictures are in
//   gfx::Surface SurfacePixels(h), void DeleteSurface(h)   for the surfaces the service gives
//   static constexpr bool kBottomUp       the row order of those surfaces in memory
//   static constexpr bool kReadsTopDownFiles   whether the platform's reader takes rows stored top-down
//   std::string PathOf(name)              a file in a scratch directory of the test's own
//   std::string ScratchPath()             that directory
//   std::string NonAsciiFileName()        a name with letters beyond ASCII, in the encoding of the system's
//   paths std::string ResourceFile(name)        the path of a committed picture in the resources folder
//
// INSTANTIATE_TYPED_TEST_SUITE_P(Platform, ImagesContract, Traits) runs them where the names of namespace
// contracts are in sight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Surface.h"
#include "platform/ImageService.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "snapshots/BmpImage.h"
#include "tests/BmpCases.h"

namespace contracts {

inline bmpcases::Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bmpcases::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels of an uncompressed palette BMP with a 40-byte header, top row first, read independently
// of any platform's reader.
inline bool DecodePaletteBmp(const bmpcases::Bytes& f, std::int32_t& nWidth, std::int32_t& nHeight,
                             bmpcases::Pixels& pixels) {
    using bmpcases::U16;
    using bmpcases::U32;
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || U32(f, 14) != 40 || U32(f, 30) != 0) return false;
    nWidth = static_cast<std::int32_t>(U32(f, 18));
    nHeight = static_cast<std::int32_t>(U32(f, 22));
    const std::uint32_t nBits = U16(f, 28);
    if (nWidth <= 0 || nHeight <= 0 || (nBits != 4 && nBits != 8)) return false;
    const std::uint32_t nUsed = U32(f, 46) != 0 ? U32(f, 46) : (1u << nBits);
    const std::size_t nStride = (static_cast<std::size_t>(nWidth) * nBits + 31) / 32 * 4;
    const std::size_t nOffBits = U32(f, 10);
    pixels.clear();
    for (std::int32_t y = 0; y < nHeight; ++y) {
        const std::size_t row = nOffBits + nStride * static_cast<std::size_t>(nHeight - 1 - y);
        for (std::int32_t x = 0; x < nWidth; ++x) {
            const std::uint8_t byte = f.at(row + (nBits == 8 ? x : x / 2));
            const std::uint32_t index = nBits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
            if (index >= nUsed) return false;
            const std::size_t at = 54 + 4 * index;
            pixels.push_back(gfx::MakePixel(f.at(at + 2), f.at(at + 1), f.at(at)));
        }
    }
    return true;
}

// The committed file a built-in picture is built from.
inline std::string BuiltInPictureFile(const BitmapResource& bitmap) {
    std::string name = bitmap.nId == IDB_PLACEHOLDER ? "placeholder" : bitmap.pszName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return name + ".bmp";
}

template <class Traits>
class ImagesFixture : public ::testing::Test {
protected:
    // A loaded picture, freed as the core frees it.
    struct Deleter {
        Traits* pTraits;
        void operator()(SurfaceHandle h) const { pTraits->DeleteSurface(h); }
    };
    using Loaded = std::unique_ptr<std::remove_pointer_t<SurfaceHandle>, Deleter>;

    void SetUp() override { ASSERT_TRUE(m_traits.IsReady()); }

    Loaded LoadFile(const std::string& path) {
        return Loaded(m_traits.Images().LoadImageFile(m_traits.Module(), path.c_str()), Deleter{&m_traits});
    }
    Loaded LoadResource(int nId) {
        return Loaded(m_traits.Images().LoadImageResource(m_traits.Module(), nId), Deleter{&m_traits});
    }
    // Writes the bytes to a file of that name in the scratch directory; its path.
    std::string Write(const std::string& name, const bmpcases::Bytes& bytes) {
        const std::string path = m_traits.PathOf(name);
        bmpcases::WriteBytes(path, bytes);
        return path;
    }

    gfx::Surface ViewOf(const Loaded& h) { return m_traits.SurfacePixels(h.get()); }

    // The picture's pixels, top row first, with the surface's shape checked on the way: 32-bit rows
    // without padding, in the order the platform's surfaces have.
    bmpcases::Pixels PixelsOf(const Loaded& h) {
        const gfx::Surface s = ViewOf(h);
        EXPECT_FALSE(s.IsEmpty());
        EXPECT_EQ(s.nStride, (Traits::kBottomUp ? -1 : 1) * std::ptrdiff_t{s.nWidth} * 4);
        bmpcases::Pixels all;
        for (std::int32_t y = 0; y < s.nHeight; ++y) all.insert(all.end(), s.Row(y), s.Row(y) + s.nWidth);
        return all;
    }

    Traits m_traits;
};

template <class Traits>
class ImagesContract : public ImagesFixture<Traits> {};

TYPED_TEST_SUITE_P(ImagesContract);

// --- Files ---

// What the snapshot writer saves loads back pixel for pixel, at every depth it writes, with a width
// that needs row padding at each.
TYPED_TEST_P(ImagesContract, PictureSavedByTheCoreLoadsBackUnchanged) {
    for (const std::uint16_t nBits : {32, 24, 8, 4, 1}) {
        SCOPED_TRACE(nBits);
        bmpcases::Picture picture = bmpcases::TestPicture(nBits, 13, 7);
        const bmpcases::Bytes image = CreateBmpImage(picture.View(), kBiRgb, nBits, nullptr, nullptr);
        ASSERT_FALSE(image.empty());
        const auto h = this->LoadFile(this->Write("slot" + std::to_string(nBits) + ".bmp", image));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(this->ViewOf(h).nWidth, 13);
        EXPECT_EQ(this->ViewOf(h).nHeight, 7);
        EXPECT_EQ(this->PixelsOf(h), picture.pixels);
    }
}

// A capture may carry anything in the unused byte, and the writer keeps it at 32 bits; the picture
// loads with the byte cleared, as the core's pixels have it.
TYPED_TEST_P(ImagesContract, UnusedByteIsClearedOnLoad) {
    const bmpcases::Picture picture = bmpcases::TestPicture(32, 5, 3);
    bmpcases::Picture marked = picture;
    for (gfx::Pixel& px : marked.pixels) px |= 0xFF000000u;
    const auto h = this->LoadFile(
        this->Write("marked.bmp", CreateBmpImage(marked.View(), kBiRgb, 32, nullptr, nullptr)));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(this->PixelsOf(h), picture.pixels);
}

// Files the program did not write load too: run-length coding, the old header, a name beyond ASCII,
// and rows stored top-down where the platform's reader takes them.
TYPED_TEST_P(ImagesContract, OtherBmpFilesLoad) {
    bmpcases::Picture picture = bmpcases::TestPicture(24, 6, 4);
    const bmpcases::Bytes bottomUp = CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr);
    const std::string nonAscii = this->m_traits.NonAsciiFileName();
    ASSERT_FALSE(nonAscii.empty()) << "no file name with letters beyond ASCII";
    struct OtherFile {
        const char* pszWhat;
        std::string name;
        bmpcases::Bytes bytes;
        bmpcases::Pixels pixels;
    };
    std::vector<OtherFile> cases = {
        {"run-length coding", "rle.bmp", bmpcases::Rle8Bmp(), bmpcases::kRle8Pixels},
        {"the old 12-byte header", "core.bmp", bmpcases::CoreHeaderBmp(), bmpcases::kCoreHeaderPixels},
        {"a name beyond ASCII", nonAscii, bottomUp, picture.pixels},
    };
    if (TypeParam::kReadsTopDownFiles)
        cases.push_back({"top-down rows", "top-down.bmp", bmpcases::TopDownBmp(bottomUp), picture.pixels});
    for (const OtherFile& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const auto h = this->LoadFile(this->Write(c.name, c.bytes));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(this->PixelsOf(h), c.pixels);
    }
}

// Anything that is not a whole BMP gives no picture, and no crash.
TYPED_TEST_P(ImagesContract, FilesThatAreNoWholeBmpGiveNothing) {
    bmpcases::Picture picture = bmpcases::TestPicture(24, 40, 30);
    const bmpcases::Bytes whole = CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr);
    for (const bmpcases::BrokenFile& c : bmpcases::BrokenBmpFiles(whole)) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(this->LoadFile(this->Write("picture.bmp", c.bytes)), nullptr);
    }
    EXPECT_NE(this->LoadFile(this->Write("picture.bmp", whole)), nullptr)
        << "the file the cases were cut from loads";
}

TYPED_TEST_P(ImagesContract, PathsThatNameNoFileGiveNothing) {
    EXPECT_EQ(this->LoadFile(this->m_traits.PathOf("missing.bmp")), nullptr);
    EXPECT_EQ(this->LoadFile(this->m_traits.ScratchPath()), nullptr);
    EXPECT_EQ(this->m_traits.Images().LoadImageFile(this->m_traits.Module(), ""), nullptr);
    EXPECT_EQ(this->m_traits.Images().LoadImageFile(this->m_traits.Module(), nullptr), nullptr);
}

// --- Built-in pictures ---

// Each built-in picture has the inventory's size and the pixels of the committed file it was built
// from, read here without the platform's reader and through it.
TYPED_TEST_P(ImagesContract, EveryBuiltInPictureMatchesItsFile) {
    ASSERT_FALSE(BitmapResources().empty());
    for (const BitmapResource& bitmap : BitmapResources()) {
        SCOPED_TRACE(bitmap.pszName);
        const std::string file = this->m_traits.ResourceFile(BuiltInPictureFile(bitmap));
        std::int32_t nWidth = 0;
        std::int32_t nHeight = 0;
        bmpcases::Pixels expected;
        ASSERT_TRUE(DecodePaletteBmp(ReadBytes(file), nWidth, nHeight, expected));
        EXPECT_EQ(nWidth, bitmap.cx);
        EXPECT_EQ(nHeight, bitmap.cy);
        const auto fromFile = this->LoadFile(file);
        ASSERT_NE(fromFile, nullptr);

        const auto h = this->LoadResource(bitmap.nId);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(this->ViewOf(h).nWidth, bitmap.cx);
        EXPECT_EQ(this->ViewOf(h).nHeight, bitmap.cy);
        EXPECT_TRUE(this->PixelsOf(h) == expected);
        EXPECT_TRUE(this->PixelsOf(fromFile) == expected);
    }
}

// Ids of other resources, of nothing, and ids that only a cut to 16 bits would make a picture's.
TYPED_TEST_P(ImagesContract, IdsThatAreNoPictureGiveNothing) {
    for (const int nId :
         {0, -1, 130, 136, 139, IDI_APP, IDD_CONFIG_EN, IDS_WINDOW_TITLE, 65536 + IDB_PLACEHOLDER, 1 << 30}) {
        SCOPED_TRACE(nId);
        EXPECT_EQ(this->LoadResource(nId), nullptr);
    }
}

REGISTER_TYPED_TEST_SUITE_P(ImagesContract, PictureSavedByTheCoreLoadsBackUnchanged,
                            UnusedByteIsClearedOnLoad, OtherBmpFilesLoad, FilesThatAreNoWholeBmpGiveNothing,
                            PathsThatNameNoFileGiveNothing, EveryBuiltInPictureMatchesItsFile,
                            IdsThatAreNoPictureGiveNothing);

}  // namespace contracts
