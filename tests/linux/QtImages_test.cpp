// The Qt image service: BMP files, written by the core or by anyone else, and the built-in pictures. The
// contract every image service keeps runs here on Qt's reader and heap surfaces; what is the Linux
// service's alone follows it.

#include "platform/linux/QtImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/linux/LinuxSurface.h"
#include "tests/contracts/ImagesContract.h"
#include "tests/linux/FifoGuard.h"
#include "tests/linux/QtTestApp.h"
#include "tests/linux/ScratchDir.h"

namespace {

using namespace contracts;

// Qt's reader; the pictures come as heap surfaces, top row first, and go with the surface.
class QtImagesTraits {
public:
    static constexpr bool kBottomUp = false;
    static constexpr bool kReadsTopDownFiles = true;

    QtImagesTraits() { QtTestApp(); }

    bool IsReady() const { return !m_scratch.Path().empty(); }
    CQtImageService& Images() { return m_images; }
    ModuleHandle Module() const { return nullptr; }

    gfx::Surface SurfacePixels(SurfaceHandle h) { return FromSurfaceHandle(h)->View(); }
    void DeleteSurface(SurfaceHandle h) { delete FromSurfaceHandle(h); }

    std::string PathOf(const std::string& name) const { return m_scratch / name; }
    std::string ScratchPath() const { return m_scratch.Path(); }
    // Linux paths are UTF-8.
    std::string NonAsciiFileName() const { return "\xE5\xBF\xAB\xE7\x85\xA7 1.bmp"; }  // 快照 1.bmp
    std::string ResourceFile(const std::string& name) const {
        return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources" /
                name)
            .string();
    }

private:
    CQtImageService m_images;
    ::ScratchDir m_scratch{"vokrm-images"};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ImagesContract, QtImagesTraits);

using QtImagesTest = ImagesFixture<QtImagesTraits>;

// A FIFO under a slot's name gives no picture at once instead of waiting for a writer.
TEST_F(QtImagesTest, AFifoGivesNothingWithoutWaiting) {
    const std::string path = m_traits.PathOf("DocBmp1.bmp");
    ASSERT_TRUE(MakeFifo(path));
    SurfaceHandle hPicture = nullptr;
    EXPECT_TRUE(EndsWithoutWaitingOn(
        path, [&] { hPicture = m_traits.Images().LoadImageFile(nullptr, path.c_str()); }));
    EXPECT_EQ(std::unique_ptr<LinuxSurface>(FromSurfaceHandle(hPicture)), nullptr);
}

}  // namespace
