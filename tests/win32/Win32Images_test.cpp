// The GDI image service: BMP files written by the core or by anyone else, and the program's built-in
// pictures, each read into a surface of the screen service's kind.

#include "platform/win32/Win32Images.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Screen.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "snapshots/BmpImage.h"
#include "snapshots/SlotFiles.h"
#include "tests/BmpCases.h"

namespace {

using namespace bmpcases;

// A file name with letters beyond ASCII, in the system's ANSI code page as the program's paths are:
// Chinese where the code page has it, else accented Latin letters. Empty when neither fits.
std::string NonAsciiFileName() {
    for (const wchar_t* pszWide : {L"\u5FEB\u7167 1.bmp", L"Pr\u00E4sentation \u00E9t\u00E9.bmp"}) {
        char szName[MAX_PATH];
        BOOL bLost = FALSE;
        if (WideCharToMultiByte(CP_ACP, 0, pszWide, -1, szName, sizeof szName, nullptr, &bLost) > 0 && !bLost)
            return szName;
    }
    return std::string();
}

// A directory of the test's own under the system's temporary directory, removed with its files.
class CScratchDir {
   public:
    CScratchDir() {
        char szTemp[MAX_PATH];
        const DWORD n = GetTempPathA(MAX_PATH, szTemp);
        if (n == 0 || n >= MAX_PATH) return;
        m_dir = std::string(szTemp) + "vokrm-images-" + std::to_string(GetCurrentProcessId());
        if (!CreateDirectoryA(m_dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            m_dir.clear();
    }
    ~CScratchDir() {
        for (const std::string& file : m_files) DeleteFileA(file.c_str());
        if (!m_dir.empty()) RemoveDirectoryA(m_dir.c_str());
    }
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    bool IsReady() const { return !m_dir.empty(); }
    const std::string& Dir() const { return m_dir; }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir + "\\" + name;
        WriteBytes(path, bytes);
        Remember(path);
        return path;
    }
    // A file someone else wrote here, to be removed with the rest.
    void Remember(const std::string& path) { m_files.push_back(path); }

   private:
    std::string m_dir;
    std::vector<std::string> m_files;
};

class Win32ImagesTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.IsReady()); }

    // A loaded picture, freed by the screen service as the core frees it.
    struct Deleter {
        CWin32ScreenService* pScreen;
        void operator()(SurfaceHandle_* h) const { pScreen->DeleteSurface(h); }
    };
    using Loaded = std::unique_ptr<SurfaceHandle_, Deleter>;

    Loaded LoadFile(const std::string& path) {
        return Loaded(m_images.LoadImageFile(Instance(), path.c_str()), Deleter{&m_screen});
    }
    Loaded LoadResource(int nId) {
        return Loaded(m_images.LoadImageResource(Instance(), nId), Deleter{&m_screen});
    }
    static ModuleHandle Instance() { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }

    // The picture's pixels, top row first, with the surface's shape checked on the way.
    Pixels PixelsOf(const Loaded& h) {
        const gfx::Surface s = m_screen.SurfacePixels(h.get());
        EXPECT_FALSE(s.IsEmpty());
        EXPECT_EQ(s.nStride, -std::ptrdiff_t{s.nWidth} * 4) << "a bottom-up 32-bit surface";
        Pixels all;
        for (std::int32_t y = 0; y < s.nHeight; ++y) all.insert(all.end(), s.Row(y), s.Row(y) + s.nWidth);
        return all;
    }

    CWin32ScreenService m_screen;
    CWin32ImageService m_images;
    CScratchDir m_scratch;
};

// --- Files ---

// What the snapshot writer saves loads back pixel for pixel, at every depth it writes, with a width
// that needs row padding at each.
TEST_F(Win32ImagesTest, PictureSavedByTheCoreLoadsBackUnchanged) {
    for (const std::uint16_t nBits : {32, 24, 8, 4, 1}) {
        SCOPED_TRACE(nBits);
        Picture picture = TestPicture(nBits, 13, 7);
        const Bytes image = CreateBmpImage(picture.View(), kBiRgb, nBits, nullptr, nullptr);
        ASSERT_FALSE(image.empty());
        const Loaded h = LoadFile(m_scratch.Write("slot" + std::to_string(nBits) + ".bmp", image));
        ASSERT_NE(h, nullptr);
        const gfx::Surface s = m_screen.SurfacePixels(h.get());
        EXPECT_EQ(s.nWidth, 13);
        EXPECT_EQ(s.nHeight, 7);
        EXPECT_EQ(PixelsOf(h), picture.pixels);
    }
}

// A slot file as the snapshot save writes it, from a surface of the screen service (bottom-up, as the
// backdrop is), through the program's file service: the picture comes back as it was.
TEST_F(Win32ImagesTest, SlotFileWrittenByTheCoreLoadsBackUnchanged) {
    const SurfaceHandle hBackdrop = m_screen.CreateSurface(nullptr, 37, 23);
    ASSERT_NE(hBackdrop, nullptr);
    const Loaded backdrop(hBackdrop, Deleter{&m_screen});
    const gfx::Surface view = m_screen.SurfacePixels(hBackdrop);
    for (std::int32_t y = 0; y < view.nHeight; ++y)
        for (std::int32_t x = 0; x < view.nWidth; ++x)
            view.At(x, y) =
                gfx::MakePixel(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                               static_cast<std::uint8_t>(x ^ y));
    char szPath[MAX_PATH];
    ASSERT_TRUE(SlotFileName(m_scratch.Dir().c_str(), '\\', 7, szPath, sizeof szPath));
    CWin32FileService files;
    ASSERT_EQ(WriteSlotFile(files, view, szPath), 1);
    m_scratch.Remember(szPath);

    const Loaded h = LoadFile(szPath);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PixelsOf(h), PixelsOf(backdrop));
}

// A capture may carry anything in the unused byte, and the writer keeps it at 32 bits; the picture
// loads with the byte cleared, as the core's pixels have it.
TEST_F(Win32ImagesTest, UnusedByteIsClearedOnLoad) {
    Picture picture = TestPicture(32, 5, 3);
    Picture marked = picture;
    for (gfx::Pixel& px : marked.pixels) px |= 0xFF000000u;
    const Loaded h =
        LoadFile(m_scratch.Write("marked.bmp", CreateBmpImage(marked.View(), kBiRgb, 32, nullptr, nullptr)));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PixelsOf(h), picture.pixels);
}

// A 2 x 2 picture with the 12-byte header of old files: blue, green over red, white.
Bytes CoreHeaderBmp() {
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0};
    const Bytes rows = {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};  // bottom row first
    b.insert(b.end(), rows.begin(), rows.end());
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// Files the program did not write load too: run-length coding, the old header, a name beyond ASCII.
TEST_F(Win32ImagesTest, OtherBmpFilesLoad) {
    const Loaded pRle = LoadFile(m_scratch.Write("rle.bmp", Rle8Bmp()));
    ASSERT_NE(pRle, nullptr);
    EXPECT_EQ(PixelsOf(pRle), kRle8Pixels);

    const Loaded pCore = LoadFile(m_scratch.Write("core.bmp", CoreHeaderBmp()));
    ASSERT_NE(pCore, nullptr);
    EXPECT_EQ(PixelsOf(pCore), (Pixels{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}));

    const std::string name = NonAsciiFileName();
    ASSERT_FALSE(name.empty()) << "no name with letters beyond ASCII in the ANSI code page";
    Picture picture = TestPicture(24, 6, 4);
    const Loaded pNamed =
        LoadFile(m_scratch.Write(name, CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr)));
    ASSERT_NE(pNamed, nullptr);
    EXPECT_EQ(PixelsOf(pNamed), picture.pixels);
}

// Anything that is not a whole BMP gives no picture, and no crash.
TEST_F(Win32ImagesTest, FilesThatAreNoWholeBmpGiveNothing) {
    Picture picture = TestPicture(24, 40, 30);
    const Bytes whole = CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr);
    const std::vector<BrokenFile> cases = BrokenBmpFiles(whole);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(LoadFile(m_scratch.Write("broken.bmp", c.bytes)), nullptr);
    }
    EXPECT_NE(LoadFile(m_scratch.Write("whole.bmp", whole)), nullptr) << "the file the cases were cut from";
}

TEST_F(Win32ImagesTest, PathsThatNameNoFileGiveNothing) {
    EXPECT_EQ(LoadFile(m_scratch.Dir() + "\\missing.bmp"), nullptr);
    EXPECT_EQ(LoadFile(m_scratch.Dir()), nullptr);
    EXPECT_EQ(m_images.LoadImageFile(Instance(), ""), nullptr);
    EXPECT_EQ(m_images.LoadImageFile(Instance(), nullptr), nullptr);
}

// --- Built-in pictures ---

// Each built-in picture has the inventory's size and the pixels of the committed file it was built
// from (read through the same service, so both go through one conversion).
TEST_F(Win32ImagesTest, EveryBuiltInPictureMatchesItsFile) {
    ASSERT_FALSE(BitmapResources().empty());
    for (const BitmapResource& bitmap : BitmapResources()) {
        SCOPED_TRACE(bitmap.pszName);
        std::string file = bitmap.nId == IDB_PLACEHOLDER ? "placeholder" : bitmap.pszName;
        std::transform(file.begin(), file.end(), file.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        const Loaded fromFile = LoadFile(std::string(VOKRM_SOURCE_DIR) + "/resources/" + file + ".bmp");
        ASSERT_NE(fromFile, nullptr);

        const Loaded h = LoadResource(bitmap.nId);
        ASSERT_NE(h, nullptr);
        const gfx::Surface s = m_screen.SurfacePixels(h.get());
        EXPECT_EQ(s.nWidth, bitmap.cx);
        EXPECT_EQ(s.nHeight, bitmap.cy);
        EXPECT_TRUE(PixelsOf(h) == PixelsOf(fromFile));
    }
}

TEST_F(Win32ImagesTest, IdsThatAreNoPictureGiveNothing) {
    for (const int nId :
         {0, -1, 130, 136, 139, IDI_APP, IDD_CONFIG_EN, IDS_WINDOW_TITLE, 65536 + IDB_PLACEHOLDER}) {
        SCOPED_TRACE(nId);
        EXPECT_EQ(LoadResource(nId), nullptr);
    }
}

}  // namespace
