#pragma once
// What the suites of the X11 screen service check captures with: the first pixel that differs from what
// was wanted, and a window whose background is a pattern the server repaints by itself. Include it after
// Qt's headers: it brings Xlib along.

#include <QRect>
#include <QSize>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/Surface.h"
#include "tests/x11/X11ServerFixture.h"
#include "tests/x11/X11TestPixels.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xutil.h>

namespace x11test {

inline constexpr gfx::Pixel kColourBits = 0x00FFFFFFu;  // the unused byte is whatever the server leaves there

// "(x, y): got G, want W" for the first pixel of rc whose colour is not want(x, y); empty when all are.
inline std::string FirstMismatch(const std::function<gfx::Pixel(int, int)>& got, const QRect& rc,
                                 const std::function<gfx::Pixel(int, int)>& want) {
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        for (int x = rc.left(); x <= rc.right(); ++x) {
            const gfx::Pixel g = got(x, y) & kColourBits, w = want(x, y) & kColourBits;
            if (g != w) {
                std::ostringstream out;
                out << "(" << x << ", " << y << "): got " << std::hex << g << ", want " << w;
                return out.str();
            }
        }
    }
    return {};
}

inline std::function<gfx::Pixel(int, int)> Pattern(unsigned seed) {
    return [seed](int x, int y) { return PatternPixel(x, y, seed); };
}

inline std::function<gfx::Pixel(int, int)> PixelsOf(const gfx::Surface& s) {
    return [s](int x, int y) { return s.At(x, y); };
}

// A window above all others, outside any window manager's care, whose background is a pattern: the
// server paints it again by itself whenever something uncovers it.
class CPatternWindow {
public:
    CPatternWindow(const CTestDisplay& display, const QSize& size) : m_display(display), m_size(size) {
        Display* pDisplay = display.get();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = StructureNotifyMask;
        m_window = XCreateWindow(pDisplay, display.Root(), 0, 0, static_cast<unsigned>(size.width()),
                                 static_cast<unsigned>(size.height()), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(pDisplay, m_window);
        XSync(pDisplay, False);
    }
    ~CPatternWindow() {
        XDestroyWindow(m_display.get(), m_window);
        if (m_pixmap != 0) XFreePixmap(m_display.get(), m_pixmap);
        XSync(m_display.get(), False);
    }
    CPatternWindow(const CPatternWindow&) = delete;
    CPatternWindow& operator=(const CPatternWindow&) = delete;

    // Makes the pattern of the seed the window's background.
    void SetPattern(unsigned seed) {
        Display* pDisplay = m_display.get();
        const int nScreen = DefaultScreen(pDisplay);
        const auto w = static_cast<unsigned>(m_size.width()), h = static_cast<unsigned>(m_size.height());
        const Pixmap pixmap =
            XCreatePixmap(pDisplay, m_window, w, h, static_cast<unsigned>(DefaultDepth(pDisplay, nScreen)));
        XImage* pImage = XCreateImage(pDisplay, DefaultVisual(pDisplay, nScreen),
                                      static_cast<unsigned>(DefaultDepth(pDisplay, nScreen)), ZPixmap, 0,
                                      nullptr, w, h, 32, 0);
        std::vector<char> bits(static_cast<std::size_t>(pImage->bytes_per_line) * h);
        pImage->data = bits.data();
        for (int y = 0; y < m_size.height(); ++y)
            for (int x = 0; x < m_size.width(); ++x) XPutPixel(pImage, x, y, PatternPixel(x, y, seed));
        const GC gc = XCreateGC(pDisplay, pixmap, 0, nullptr);
        XPutImage(pDisplay, pixmap, gc, pImage, 0, 0, 0, 0, w, h);
        XFreeGC(pDisplay, gc);
        pImage->data = nullptr;
        XDestroyImage(pImage);
        XSetWindowBackgroundPixmap(pDisplay, m_window, pixmap);
        if (m_pixmap != 0) XFreePixmap(pDisplay, m_pixmap);
        m_pixmap = pixmap;
        Show();
    }

    // Puts the window back on top and repaints it, should another window have come over it.
    void Show() {
        XRaiseWindow(m_display.get(), m_window);
        XClearWindow(m_display.get(), m_window);
        XSync(m_display.get(), False);
    }

private:
    const CTestDisplay& m_display;
    const QSize m_size;
    Window m_window = 0;
    Pixmap m_pixmap = 0;
};

}  // namespace x11test
