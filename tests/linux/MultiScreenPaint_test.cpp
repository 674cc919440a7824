// The overlay's picture in the main window, pixel for pixel on each screen of the desk, whatever factor
// scales Qt's coordinates there: the surfaces hold device pixels, and so must the window.

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QWindow>
#include <memory>
#include <sstream>
#include <string>

#include "platform/Messages.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/QtScreenMap.h"
#include "tests/WaitFor.h"
#include "tests/linux/MultiScreenDesk.h"
#include "tests/x11/X11TestPixels.h"

namespace {

using namespace multiscreen;
using x11test::PatternPixel;

// The window's pixels as the platform holds them: device pixels.
const QImage* WindowPixels(CMainWidget& widget) {
    QBackingStore* pStore = widget.backingStore();
    return pStore != nullptr ? dynamic_cast<const QImage*>(pStore->paintDevice()) : nullptr;
}

// "(x, y): got G, want W" for the first device pixel of the window that is not the pattern of seed
// inside changed, or of base elsewhere; empty when all are.
std::string FirstMismatch(const QImage& shown, const QRect& changed, unsigned base, unsigned seed) {
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const gfx::Pixel want = PatternPixel(x, y, changed.contains(x, y) ? seed : base);
            const gfx::Pixel got = shown.pixel(x, y) & 0x00FFFFFFu;
            if (got != want) {
                std::ostringstream out;
                out << "(" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
                return out.str();
            }
        }
    }
    return {};
}

void FillPattern(const LinuxSurface& s, const QRect& rc, unsigned seed) {
    const gfx::Surface pixels = s.View();
    for (int y = rc.top(); y <= rc.bottom(); ++y)
        for (int x = rc.left(); x <= rc.right(); ++x) pixels.At(x, y) = PatternPixel(x, y, seed);
}

// As the overlay does it: the whole picture presented while the window is hidden, the window placed
// over the monitor and shown; then a rectangle at odd device coordinates redrawn and presented alone.
TEST(MultiScreenPaint, TheWindowShowsTheSurfacesDevicePixels) {
    for (const DeskScreen& d : kDesk) {
        SCOPED_TRACE(d.pszName);
        MainWindowOnDesk main;
        CMainWidget& widget = main.Widget();
        std::unique_ptr<LinuxSurface> pSurface(NewHeapSurface(d.device.width(), d.device.height()));
        ASSERT_NE(pSurface, nullptr);
        const QRect all(QPoint(0, 0), d.device.size());
        FillPattern(*pSurface, all, 1);
        widget.Present(pSurface.get(), all);
        main.service.PlaceTopmost(main.hWnd, d.device.x(), d.device.y(), d.device.width(), d.device.height());
        main.service.ShowMainWindow(main.hWnd, SW_SHOW);
        const QImage* pShown = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::processEvents();
            pShown = WindowPixels(widget);
            return widget.windowHandle()->isExposed() && pShown != nullptr &&
                   pShown->size() == d.device.size();
        })) << "shown at "
            << (pShown != nullptr ? pShown->width() : 0) << "x" << (pShown != nullptr ? pShown->height() : 0);
        EXPECT_EQ(FirstMismatch(*pShown, QRect(), 1, 1), "");

        const QRect changed(101, 51, 301, 199);
        FillPattern(*pSurface, changed, 2);
        widget.Present(pSurface.get(), changed);
        QCoreApplication::processEvents();
        EXPECT_EQ(FirstMismatch(*WindowPixels(widget), changed, 1, 2), "");
        main.service.ShowMainWindow(main.hWnd, SW_HIDE);
    }
}

}  // namespace
