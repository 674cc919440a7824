#pragma once
// A full-screen window of a bench's own showing a known pattern, the pointer in the middle of the
// screen, and small probes read back from the screen that tell the pattern from the pattern darkened by
// an effect drawn over it (away from the pointer) and from any other picture.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Every channel at least 64, so darkening shows in each, and neighbours differ.
inline std::uint32_t Pattern(int x, int y) {
    const auto r = static_cast<std::uint32_t>(64 + (x * 7 + y * 3) % 192);
    const auto g = static_cast<std::uint32_t>(64 + (y * 5 + x / 16 * 29) % 192);
    const auto b = static_cast<std::uint32_t>(64 + (x + y) * 11 % 192);
    return r << 16 | g << 8 | b;
}

// Whether p is the wanted colour made darker: no channel brighter, not the same.
inline bool IsDarker(std::uint32_t p, std::uint32_t want) {
    for (int nShift = 0; nShift < 24; nShift += 8)
        if ((p >> nShift & 0xFF) > (want >> nShift & 0xFF)) return false;
    return p != want;
}

enum class Look { Plain, Darkened, Other };

// The pattern window and its probes; these sit in the corners and at the quarters of the screen, away
// from its middle row and column.
class PatternScreen {
public:
    explicit PatternScreen(const std::string& display) : m_d(XOpenDisplay(display.c_str())) {
        if (m_d == nullptr) return;
        const int nScreen = DefaultScreen(m_d);
        m_nWidth = DisplayWidth(m_d, nScreen);
        m_nHeight = DisplayHeight(m_d, nScreen);
        const Window root = DefaultRootWindow(m_d);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        m_w =
            XCreateWindow(m_d, root, 0, 0, static_cast<unsigned>(m_nWidth), static_cast<unsigned>(m_nHeight),
                          0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        // As the window's background the server itself repaints the pattern wherever the program's
        // window uncovers it.
        const Pixmap pattern = PatternPixmap();
        XSetWindowBackgroundPixmap(m_d, m_w, pattern);
        XFreePixmap(m_d, pattern);
        XMapRaised(m_d, m_w);
        XWarpPointer(m_d, None, root, 0, 0, 0, 0, m_nWidth / 2, m_nHeight / 2);
        XSync(m_d, False);
        const int nEdge = kProbe * 2;
        m_probes = {{nEdge, nEdge},
                    {m_nWidth - nEdge, m_nHeight - nEdge},
                    {m_nWidth / 4, m_nHeight / 4},
                    {m_nWidth * 3 / 4, m_nHeight / 4},
                    {m_nWidth / 4, m_nHeight * 3 / 4},
                    {m_nWidth * 3 / 4, m_nHeight * 3 / 4}};
    }
    ~PatternScreen() {
        if (m_d != nullptr) XCloseDisplay(m_d);
    }
    PatternScreen(const PatternScreen&) = delete;
    PatternScreen& operator=(const PatternScreen&) = delete;

    bool IsOpen() const { return m_d != nullptr; }

    // Whether every probe shows the look before the deadline; polled tightly.
    bool WaitFor(Look want, std::chrono::steady_clock::time_point deadline) {
        while (!AllProbesShow(want)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

private:
    static constexpr int kProbe = 4;  // a probe's side, in pixels

    struct Probe {
        int x;
        int y;
    };

    Pixmap PatternPixmap() {
        const int nScreen = DefaultScreen(m_d);
        const auto nW = static_cast<unsigned>(m_nWidth);
        const auto nH = static_cast<unsigned>(m_nHeight);
        XImage* img = XCreateImage(m_d, DefaultVisual(m_d, nScreen), 24, ZPixmap, 0, nullptr, nW, nH, 32, 0);
        img->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(img->bytes_per_line) * nH));
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x) XPutPixel(img, x, y, Pattern(x, y));
        const Pixmap pixmap = XCreatePixmap(m_d, DefaultRootWindow(m_d), nW, nH, 24);
        XPutImage(m_d, pixmap, DefaultGC(m_d, nScreen), img, 0, 0, 0, 0, nW, nH);
        XDestroyImage(img);
        return pixmap;
    }

    bool AllProbesShow(Look want) {
        return std::all_of(m_probes.begin(), m_probes.end(),
                           [&](const Probe& p) { return LookAt(p) == want; });
    }

    // Plain: the pattern; darkened: some pixels darker and the rest the pattern, not all black (a
    // window not yet drawn); anything else: another picture.
    Look LookAt(const Probe& probe) {
        XImage* img =
            XGetImage(m_d, DefaultRootWindow(m_d), probe.x, probe.y, kProbe, kProbe, AllPlanes, ZPixmap);
        if (img == nullptr) return Look::Other;
        int nSame = 0;
        int nDarker = 0;
        int nBlack = 0;
        for (int y = 0; y < kProbe; ++y) {
            for (int x = 0; x < kProbe; ++x) {
                const auto p = static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
                const std::uint32_t want = Pattern(probe.x + x, probe.y + y);
                nSame += p == want;
                nDarker += IsDarker(p, want);
                nBlack += p == 0;
            }
        }
        XDestroyImage(img);
        constexpr int kAll = kProbe * kProbe;
        if (nSame == kAll) return Look::Plain;
        return nSame + nDarker == kAll && nBlack < kAll ? Look::Darkened : Look::Other;
    }

    Display* m_d;
    Window m_w = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<Probe> m_probes;
};

}  // namespace bench
