// The XTest input service against a real server: the page keys the program strokes reach the focused
// window as those keys, any other virtual-key code sends nothing, and clicks reach the window under the
// pointer without moving it.

#include "platform/linux/x11/XTestInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/x11/X11Open.h"

// Xlib last: its macros (None, Bool, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

constexpr std::uint32_t kKeyEventfExtendedKey = 0x0001;
constexpr std::uint32_t kMouseEventfMove = 0x0001;

// --- The virtual-key table ---

TEST(KeysymOfVirtualKey, NamesThePageKeysAndNoOther) {
    struct Case {
        std::uint8_t bVk;
        KeySym keysym;
    };
    // A letter is a key of any keyboard, but not one the program strokes.
    const Case cases[] = {{VK_PRIOR, XK_Prior}, {VK_NEXT, XK_Next}, {'A', NoSymbol}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeysymOfVirtualKey(c.bVk), c.keysym) << "VK 0x" << std::hex << int{c.bVk};
    }
}

// --- A focused window ---

// A window of the test's own connection, above all others, with the keyboard focus and the pointer in
// its middle; it reports key and button events.
class CFocusedWindow {
public:
    CFocusedWindow() : m_pDisplay(OpenX11Display(nullptr)) {
        if (m_pDisplay == nullptr) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                StructureNotifyMask | FocusChangeMask;
        m_window =
            XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 40, 30, 240, 160, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(m_pDisplay, m_window);
        XEvent event;
        m_bReady = Next([](const XEvent& e) { return e.type == MapNotify; }, event);
        if (!m_bReady) return;
        XSetInputFocus(m_pDisplay, m_window, RevertToPointerRoot, CurrentTime);
        XWarpPointer(m_pDisplay, 0, m_window, 0, 0, 0, 0, 120, 80);
        m_bReady = Next([](const XEvent& e) { return e.type == FocusIn; }, event);
        m_pointer = PointerOnRoot();
    }
    ~CFocusedWindow() {
        if (m_pDisplay == nullptr) return;
        XDestroyWindow(m_pDisplay, m_window);
        XCloseDisplay(m_pDisplay);
    }
    CFocusedWindow(const CFocusedWindow&) = delete;
    CFocusedWindow& operator=(const CFocusedWindow&) = delete;

    bool IsReady() const { return m_bReady; }
    // Where the pointer was put, in root coordinates.
    std::pair<int, int> Pointer() const { return m_pointer; }

    std::pair<int, int> PointerOnRoot() const {
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }

    // The next event that passes the filter, waiting at most until the deadline; false when none came.
    template <typename Filter>
    bool Next(Filter isWanted, XEvent& event) {
        const auto deadline = Clock::now() + kPatience;
        for (;;) {
            while (XPending(m_pDisplay) > 0) {
                XNextEvent(m_pDisplay, &event);
                if (isWanted(event)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{ConnectionNumber(m_pDisplay), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

    // The next key event, press or release.
    bool NextKey(XEvent& event) {
        return Next([](const XEvent& e) { return e.type == KeyPress || e.type == KeyRelease; }, event);
    }
    bool NextButton(XEvent& event) {
        return Next([](const XEvent& e) { return e.type == ButtonPress || e.type == ButtonRelease; }, event);
    }

private:
    Display* m_pDisplay;
    Window m_window = 0;
    bool m_bReady = false;
    std::pair<int, int> m_pointer;
};

class XTestInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server (DISPLAY)";
        ASSERT_TRUE(input.IsAvailable()) << "no XTest on the X server";
        ASSERT_TRUE(window.IsReady()) << "the test window did not get the focus";
    }

    // A key event as the window saw it: press or release, and the keysym of its key's first level.
    struct SeenKey {
        int nType = 0;
        KeySym keysym = NoSymbol;
        unsigned nState = 0;
    };
    SeenKey NextKey() {
        XEvent event{};
        if (!window.NextKey(event)) return SeenKey{};
        return SeenKey{event.type, XLookupKeysym(&event.xkey, 0), event.xkey.state};
    }

    CXTestInput input;
    CFocusedWindow window;
};

TEST_F(XTestInputTest, KeyStrokesReachTheFocusedWindow) {
    struct Case {
        std::uint8_t bVk;
        std::uint8_t bScan;
        std::uint32_t dwFlags;  // beside the press or release
        std::uintptr_t dwExtra;
        KeySym keysym;
    };
    const Case cases[] = {
        {VK_NEXT, 0, 0, 0, XK_Next},
        {VK_PRIOR, 0, 0, 0, XK_Prior},
        // The scan code, the extended-key flag and the extra information change nothing.
        {VK_NEXT, 0x51, kKeyEventfExtendedKey, 0x1234, XK_Next},
        {VK_PRIOR, 0x49, kKeyEventfExtendedKey, 0, XK_Prior},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "VK 0x" << std::hex << int{c.bVk});
        input.KeyEvent(c.bVk, c.bScan, c.dwFlags, c.dwExtra);
        input.KeyEvent(c.bVk, c.bScan, c.dwFlags | KEYEVENTF_KEYUP, c.dwExtra);
        const SeenKey press = NextKey();
        EXPECT_EQ(press.nType, KeyPress);
        EXPECT_EQ(press.keysym, c.keysym);
        const SeenKey release = NextKey();
        EXPECT_EQ(release.nType, KeyRelease);
        EXPECT_EQ(release.keysym, c.keysym);
    }
}

TEST_F(XTestInputTest, KeysWithoutAKeysymSendNothing) {
    // Codes no key has, and keys of a keyboard (Shift, a letter, Escape) the program never strokes.
    const std::uint8_t refused[] = {0x00, 0x07, 0x10, 'A', 0x1B, 0xFF};
    for (const std::uint8_t bVk : refused) {
        input.KeyEvent(bVk, 0, 0, 0);
        input.KeyEvent(bVk, 0, KEYEVENTF_KEYUP, 0);
    }
    input.KeyEvent(VK_NEXT, 0, 0, 0);
    input.KeyEvent(VK_NEXT, 0, KEYEVENTF_KEYUP, 0);
    // The first key the window sees is the one with a keysym.
    const SeenKey first = NextKey();
    EXPECT_EQ(first.nType, KeyPress);
    EXPECT_EQ(first.keysym, static_cast<KeySym>(XK_Next));
}

TEST_F(XTestInputTest, ClicksHappenWhereThePointerIs) {
    struct Click {
        int nType;
        unsigned nButton;
    };
    struct Case {
        const char* pszName;
        std::vector<std::uint32_t> calls;  // flags of each MouseEvent
        std::vector<Click> seen;
    };
    const Case cases[] = {
        {"left, down and up apart",
         {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
         {{ButtonPress, 1}, {ButtonRelease, 1}}},
        {"right, in one call",
         {MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP},
         {{ButtonPress, 3}, {ButtonRelease, 3}}},
        {"both, in order",
         {MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_LEFTUP | MOUSEEVENTF_LEFTDOWN},
         {{ButtonPress, 1}, {ButtonRelease, 1}, {ButtonPress, 3}, {ButtonRelease, 3}}},
        {"movement is not made",
         {kMouseEventfMove | MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP},
         {{ButtonPress, 1}, {ButtonRelease, 1}}},
    };
    const auto [x, y] = window.Pointer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (const std::uint32_t dwFlags : c.calls) input.MouseEvent(dwFlags, 40, -30, 120, 0);
        for (const Click& want : c.seen) {
            XEvent event{};
            ASSERT_TRUE(window.NextButton(event));
            EXPECT_EQ(event.type, want.nType);
            EXPECT_EQ(event.xbutton.button, want.nButton);
            EXPECT_EQ(event.xbutton.x_root, x);
            EXPECT_EQ(event.xbutton.y_root, y);
        }
        EXPECT_EQ(window.PointerOnRoot(), window.Pointer());
    }
}

TEST(XTestInputWithoutServer, DoesNothing) {
    CXTestInput input(":65000");
    EXPECT_FALSE(input.IsAvailable());
    // No connection to make events on: the calls return without touching one.
    input.KeyEvent(VK_NEXT, 0, 0, 0);
    input.KeyEvent(VK_NEXT, 0, KEYEVENTF_KEYUP, 0);
    input.MouseEvent(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    EXPECT_EQ(input.MessageExtraInfo(), 0);
}

}  // namespace
