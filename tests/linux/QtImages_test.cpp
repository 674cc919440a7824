// The Qt image service: BMP files, written by the core or by anyone else, and the built-in pictures.

#include "platform/linux/QtImages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "gfx/Color.h"
#include "platform/linux/LinuxSurface.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "snapshots/BmpImage.h"
#include "tests/BmpCases.h"
#include "tests/linux/FifoGuard.h"
#include "tests/linux/QtTestApp.h"

namespace {

namespace fs = std::filesystem;
using namespace bmpcases;

fs::path ResourceDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources";
}

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels of an uncompressed palette BMP with a 40-byte header, top row first, read independently
// of Qt.
bool DecodePaletteBmp(const Bytes& f, std::int32_t& nWidth, std::int32_t& nHeight, Pixels& pixels) {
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

Pixels PixelsOf(const LinuxSurface& s) {
    Pixels all;
    const gfx::Surface v = s.View();
    for (std::int32_t y = 0; y < v.nHeight; ++y) all.insert(all.end(), v.Row(y), v.Row(y) + v.nWidth);
    return all;
}

class QtImagesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        QtTestApp();
        std::string dir = (fs::temp_directory_path() / "vokrm-images-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::unique_ptr<LinuxSurface> LoadFile(const fs::path& path) {
        return std::unique_ptr<LinuxSurface>(
            FromSurfaceHandle(m_images.LoadImageFile(nullptr, path.c_str())));
    }
    std::unique_ptr<LinuxSurface> LoadResource(int nId) {
        return std::unique_ptr<LinuxSurface>(FromSurfaceHandle(m_images.LoadImageResource(nullptr, nId)));
    }

    CQtImageService m_images;
    fs::path m_dir;
};

// --- Built-in pictures ---

TEST_F(QtImagesTest, EveryBuiltInPictureMatchesItsFile) {
    ASSERT_FALSE(BitmapResources().empty());
    for (const BitmapResource& bitmap : BitmapResources()) {
        SCOPED_TRACE(bitmap.pszName);
        const std::string file = bitmap.nId == IDB_PLACEHOLDER
                                     ? "placeholder.bmp"
                                     : QString::fromLatin1(bitmap.pszName).toLower().toStdString() + ".bmp";
        std::int32_t nWidth = 0;
        std::int32_t nHeight = 0;
        Pixels expected;
        ASSERT_TRUE(DecodePaletteBmp(ReadBytes(ResourceDir() / file), nWidth, nHeight, expected));

        const auto p = LoadResource(bitmap.nId);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nWidth, bitmap.cx);
        EXPECT_EQ(p->nHeight, bitmap.cy);
        EXPECT_EQ(nWidth, bitmap.cx);
        EXPECT_EQ(nHeight, bitmap.cy);
        EXPECT_TRUE(PixelsOf(*p) == expected);
    }
}

TEST_F(QtImagesTest, IdsThatAreNoPictureGiveNothing) {
    for (const int nId : {0, -1, 130, 136, 139, IDI_APP, IDD_CONFIG_EN, IDS_WINDOW_TITLE, 1 << 30}) {
        SCOPED_TRACE(nId);
        EXPECT_EQ(LoadResource(nId), nullptr);
    }
}

// --- Files ---

// What the snapshot writer saves loads back pixel for pixel, at every depth it writes, with a width
// that needs row padding at each.
TEST_F(QtImagesTest, PictureSavedByTheCoreLoadsBackUnchanged) {
    for (const std::uint16_t nBits : {32, 24, 8, 4, 1}) {
        SCOPED_TRACE(nBits);
        Picture picture = TestPicture(nBits, 13, 7);
        const Bytes image = CreateBmpImage(picture.View(), kBiRgb, nBits, nullptr, nullptr);
        ASSERT_FALSE(image.empty());
        const fs::path path = m_dir / ("slot" + std::to_string(nBits) + ".bmp");
        WriteBytes(path, image);
        const auto p = LoadFile(path);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nWidth, 13);
        EXPECT_EQ(p->nHeight, 7);
        EXPECT_EQ(PixelsOf(*p), picture.pixels);
    }
}

// A capture may carry anything in the unused byte, and the writer keeps it at 32 bits; the picture
// loads with the byte cleared, as the core's pixels have it.
TEST_F(QtImagesTest, UnusedByteIsClearedOnLoad) {
    Picture picture = TestPicture(32, 5, 3);
    Pixels marked = picture.pixels;
    for (gfx::Pixel& px : marked) px |= 0xFF000000u;
    Picture saved{5, 3, marked};
    WriteBytes(m_dir / "marked.bmp", CreateBmpImage(saved.View(), kBiRgb, 32, nullptr, nullptr));
    const auto p = LoadFile(m_dir / "marked.bmp");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixelsOf(*p), picture.pixels);
}

// Files the program did not write: rows stored top-down, run-length coding, a name in Chinese.
TEST_F(QtImagesTest, OtherBmpLayoutsLoad) {
    Picture picture = TestPicture(24, 6, 4);
    const Bytes bottomUp = CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr);
    // The same rows in the other order, announced by a negative height.
    Bytes topDown = bottomUp;
    const std::size_t nStride = (6 * 3 + 3) / 4 * 4;
    const std::size_t nOff = U32(bottomUp, 10);
    for (std::size_t y = 0; y < 4; ++y)
        std::copy_n(bottomUp.begin() + nOff + (3 - y) * nStride, nStride,
                    topDown.begin() + nOff + y * nStride);
    Put32(topDown, 22, static_cast<std::uint32_t>(-4));
    WriteBytes(m_dir / "top-down.bmp", topDown);
    const auto pTopDown = LoadFile(m_dir / "top-down.bmp");
    ASSERT_NE(pTopDown, nullptr);
    EXPECT_EQ(PixelsOf(*pTopDown), picture.pixels);

    WriteBytes(m_dir / "rle.bmp", Rle8Bmp());
    const auto pRle = LoadFile(m_dir / "rle.bmp");
    ASSERT_NE(pRle, nullptr);
    EXPECT_EQ(PixelsOf(*pRle), kRle8Pixels);

    const fs::path chinese = m_dir / "\xE5\xBF\xAB\xE7\x85\xA7 1.bmp";  // 快照 1.bmp
    WriteBytes(chinese, bottomUp);
    const auto pChinese = LoadFile(chinese);
    ASSERT_NE(pChinese, nullptr);
    EXPECT_EQ(PixelsOf(*pChinese), picture.pixels);
}

// Anything that is not a whole BMP gives no picture, and no crash.
TEST_F(QtImagesTest, FilesThatAreNoWholeBmpGiveNothing) {
    Picture picture = TestPicture(24, 40, 30);
    const Bytes whole = CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr);
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && png.save(&buffer, "PNG"));

    std::vector<BrokenFile> cases = BrokenBmpFiles(whole);
    // A real PNG under a BMP's name: Qt could read it, but a picture file is a BMP or nothing.
    cases.push_back({"PNG named .bmp", Bytes(pngBytes.begin(), pngBytes.end())});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteBytes(m_dir / "picture.bmp", c.bytes);
        EXPECT_EQ(LoadFile(m_dir / "picture.bmp"), nullptr);
    }
    WriteBytes(m_dir / "picture.bmp", whole);
    EXPECT_NE(LoadFile(m_dir / "picture.bmp"), nullptr) << "the file the cases were cut from loads";
}

// A FIFO under a slot's name gives no picture at once instead of waiting for a writer.
TEST_F(QtImagesTest, AFifoGivesNothingWithoutWaiting) {
    const std::string path = (m_dir / "DocBmp1.bmp").string();
    ASSERT_TRUE(MakeFifo(path));
    SurfaceHandle hPicture = nullptr;
    EXPECT_TRUE(
        EndsWithoutWaitingOn(path, [&] { hPicture = m_images.LoadImageFile(nullptr, path.c_str()); }));
    EXPECT_EQ(std::unique_ptr<LinuxSurface>(FromSurfaceHandle(hPicture)), nullptr);
}

TEST_F(QtImagesTest, PathsThatNameNoFileGiveNothing) {
    EXPECT_EQ(LoadFile(m_dir / "missing.bmp"), nullptr);
    EXPECT_EQ(LoadFile(m_dir), nullptr);
    EXPECT_EQ(m_images.LoadImageFile(nullptr, ""), nullptr);
    EXPECT_EQ(m_images.LoadImageFile(nullptr, nullptr), nullptr);
}

}  // namespace
