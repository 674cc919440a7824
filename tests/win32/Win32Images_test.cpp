// The GDI image service: BMP files written by the core or by anyone else, and the program's built-in
// pictures, each read into a surface of the screen service's kind. The contract every image service
// keeps runs here on the system's loader; what is the Win32 service's alone follows it.

#include "platform/win32/Win32Images.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "gfx/Color.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Screen.h"
#include "snapshots/SlotFiles.h"
#include "tests/contracts/ImagesContract.h"
#include "tests/win32/Win32TestSupport.h"

namespace {

using namespace contracts;

// The system's loader; the pictures come as surfaces of the screen service, bottom-up DIB sections.
class Win32ImagesTraits {
public:
    static constexpr bool kBottomUp = true;
    // The service gives no picture for a file whose rows are stored top-down: the system's loader takes
    // none (Windows 10 and later refuse it, Wine makes a blank one of its size).
    static constexpr bool kReadsTopDownFiles = false;

    bool IsReady() const { return !m_scratch.Path().empty(); }
    CWin32ImageService& Images() { return m_images; }
    ModuleHandle Module() const { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }
    CWin32ScreenService& Screen() { return m_screen; }

    gfx::Surface SurfacePixels(SurfaceHandle h) { return m_screen.SurfacePixels(h); }
    void DeleteSurface(SurfaceHandle h) { m_screen.DeleteSurface(h); }

    std::string PathOf(const std::string& name) const { return m_scratch / name; }
    std::string ScratchPath() const { return m_scratch.Path(); }
    // The program's paths are in the system's ANSI code page: Chinese where the code page has it, else
    // accented Latin letters. Empty when neither fits.
    std::string NonAsciiFileName() const {
        for (const wchar_t* pszWide : {L"\u5FEB\u7167 1.bmp", L"Pr\u00E4sentation \u00E9t\u00E9.bmp"}) {
            char szName[MAX_PATH];
            BOOL bLost = FALSE;
            if (WideCharToMultiByte(CP_ACP, 0, pszWide, -1, szName, sizeof szName, nullptr, &bLost) > 0 &&
                !bLost)
                return szName;
        }
        return std::string();
    }
    std::string ResourceFile(const std::string& name) const {
        return std::string(VOKRM_SOURCE_DIR) + "/resources/" + name;
    }

private:
    CWin32ScreenService m_screen;
    CWin32ImageService m_images;
    win32test::ScratchDir m_scratch{"vokrm-images"};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ImagesContract, Win32ImagesTraits);

using Win32ImagesTest = ImagesFixture<Win32ImagesTraits>;

// A slot file as the snapshot save writes it, from a surface of the screen service (bottom-up, as the
// backdrop is), through the program's file service: the picture comes back as it was.
TEST_F(Win32ImagesTest, SlotFileWrittenByTheCoreLoadsBackUnchanged) {
    const Loaded backdrop(m_traits.Screen().CreateSurface(nullptr, 37, 23), Deleter{&m_traits});
    ASSERT_NE(backdrop, nullptr);
    const gfx::Surface view = ViewOf(backdrop);
    for (std::int32_t y = 0; y < view.nHeight; ++y)
        for (std::int32_t x = 0; x < view.nWidth; ++x)
            view.At(x, y) =
                gfx::MakePixel(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                               static_cast<std::uint8_t>(x ^ y));
    char szPath[MAX_PATH];
    ASSERT_TRUE(SlotFileName(m_traits.ScratchPath().c_str(), '\\', 7, szPath, sizeof szPath));
    CWin32FileService files;
    ASSERT_EQ(WriteSlotFile(files, view, szPath), 1);

    const Loaded h = LoadFile(szPath);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PixelsOf(h), PixelsOf(backdrop));
}

// A file whose rows are stored top-down is no picture to the system's loader (Wine makes a black one of
// its size): it gives none here, so the slot shows the placeholder rather than a black screen.
TEST_F(Win32ImagesTest, AFileWithTopDownRowsGivesNoPicture) {
    bmpcases::Picture picture = bmpcases::TestPicture(24, 6, 4);
    const bmpcases::Bytes bottomUp = CreateBmpImage(picture.View(), kBiRgb, 24, nullptr, nullptr);
    ASSERT_NE(LoadFile(Write("bottom-up.bmp", bottomUp)), nullptr);
    EXPECT_EQ(LoadFile(Write("top-down.bmp", bmpcases::TopDownBmp(bottomUp))), nullptr);
}

}  // namespace
