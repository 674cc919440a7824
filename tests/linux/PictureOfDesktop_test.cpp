// Where a monitor lies in a screenshot the portal hands over, and the copy out of it.
#include "platform/linux/wayland/portal/PictureOfDesktop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a monitor area from its corner and its size, in the order MonitorArea takes them:
// position first, then extent.
MonitorArea Area(int x, int y, int cx, int cy) { return MonitorArea{{x, y}, {cx, cy}}; }

}  // namespace

// The desk spans x 0 to 3200 and y 0 to 1180, since the projector ends at 100 + 1080. So a
// 3200x1180 picture is the whole desktop, and each monitor keeps its desktop offset. A 1920x1080
// picture matches only the second monitor, which then starts at 0,0.
TEST(MonitorInPicture, TheWholeDesktopOrOneMonitorByTheSizeAlone) {
    // A laptop at the left, a projector at its right, lower; and a monitor left of the origin.
    const std::vector<MonitorArea> desk = {Area(0, 0, 1280, 720), Area(1280, 100, 1920, 1080)};
    // This desk runs from -800 to 1280, 2080 wide and 720 tall. The picture starts at the
    // desktop's left edge, so every monitor shifts right by 800: the left one lands at 0, the
    // laptop at 800.
    const std::vector<MonitorArea> leftOfOrigin = {Area(0, 0, 1280, 720), Area(-800, 0, 800, 600)};
    const struct {
        const char* name;
        QSize picture;
        std::vector<MonitorArea> monitors;
        MonitorArea area;
        QRect expected;
    } cases[] = {
        {"desktop, first monitor", {3200, 1180}, desk, desk[0], {0, 0, 1280, 720}},
        {"desktop, second monitor", {3200, 1180}, desk, desk[1], {1280, 100, 1920, 1080}},
        {"one monitor's picture", {1920, 1080}, desk, desk[1], {0, 0, 1920, 1080}},
        {"desktop left of the origin", {2080, 720}, leftOfOrigin, leftOfOrigin[1], {0, 0, 800, 600}},
        {"desktop left of the origin, first", {2080, 720}, leftOfOrigin, leftOfOrigin[0], {800, 0, 1280, 720}},
        {"neither size", {1000, 1000}, desk, desk[0], {}},
        {"a monitor not on the desktop", {3200, 1180}, desk, Area(5000, 0, 1280, 720), {}},
        {"an empty monitor", {3200, 1180}, desk, Area(0, 0, 0, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonitorInPicture(c.picture, c.monitors, c.area), c.expected);
    }
}

// Each picture pixel holds red x*10, green y*10 and blue 200, so its expected value follows from
// its coordinates in every format tried.
TEST(CopyPictureRect, CopiesTheRectangleInThePixelOrderOfSurfaces) {
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_ARGB32}) {
        SCOPED_TRACE(static_cast<int>(format));
        QImage picture(8, 6, format);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 10, y * 10, 200));
        std::vector<gfx::Pixel> pixels(5 * 4, 0xDEADBEEF);
        const gfx::Surface dst = gfx::Surface::TopDown(pixels.data(), 5, 4, 5 * 4);
        // Larger than the picture's right part: the rest of the destination stays as it was.
        ASSERT_TRUE(CopyPictureRect(picture, QRect(5, 2, 6, 6), dst));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const bool bCopied = x < 3;
                // For x=0, y=0 the copy holds picture pixel 5,2: red 50, green 20, blue 200.
                const gfx::Pixel expected = bCopied ? ((5 + x) * 10u << 16) | ((2 + y) * 10u << 8) | 200u : 0xDEADBEEF;
                // Copied pixels are compared without their top byte, which differs between
                // formats; untouched pixels must keep all 32 bits of the fill.
                EXPECT_EQ(dst.At(x, y) & (bCopied ? 0x00FFFFFFu : 0xFFFFFFFFu), expected) << x << "," << y;
            }
        }
    }
}

// Each call fails on a different input: a rectangle outside the picture, an empty picture, an
// empty destination. None may write to the pixels.
TEST(CopyPictureRect, NothingToCopyIsFalse) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::vector<gfx::Pixel> pixels(4, 0);
    const gfx::Surface dst = gfx::Surface::TopDown(pixels.data(), 2, 2, 8);
    EXPECT_FALSE(CopyPictureRect(picture, QRect(10, 10, 2, 2), dst));
    EXPECT_FALSE(CopyPictureRect(QImage(), QRect(0, 0, 2, 2), dst));
    EXPECT_FALSE(CopyPictureRect(picture, QRect(0, 0, 2, 2), gfx::Surface{}));
    EXPECT_EQ(pixels, std::vector<gfx::Pixel>(4, 0));
}
