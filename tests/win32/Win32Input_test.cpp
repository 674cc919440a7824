// The Win32 input service on a real Wine desktop: key strokes reach the focused window, clicks reach
// the window under the cursor where the cursor is, and the extra information travels with them.

#include "platform/win32/Win32Input.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/win32/Win32TestSupport.h"

using win32test::PumpUntil;

namespace {

// One input message as the window procedure saw it, with the extra information the input service
// reported while it was handled.
struct Seen {
    UINT uMsg = 0;
    WPARAM wParam = 0;
    POINT pt{};  // client coordinates, for mouse messages
    LParam extra = 0;
};

// A topmost window of the test, active, with the keyboard focus and the cursor in its middle; it
// records the key and button messages that reach it.
class CInputWindow {
public:
    explicit CInputWindow(CWin32InputService& input) : m_input(input) {
        static const ATOM s_atom = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &CInputWindow::WndProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "VokrmInputTestWindow";
            return RegisterClassExA(&wc);
        }();
        if (s_atom == 0) return;
        m_hWnd =
            CreateWindowExA(WS_EX_TOPMOST, "VokrmInputTestWindow", "input", WS_POPUP | WS_VISIBLE, kOrigin.x,
                            kOrigin.y, 240, 160, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    }
    ~CInputWindow() {
        if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
    }
    CInputWindow(const CInputWindow&) = delete;
    CInputWindow& operator=(const CInputWindow&) = delete;

    static constexpr POINT kOrigin = {200, 150};  // the window's top-left corner on the screen
    static constexpr POINT kCursor = {97, 61};    // where the cursor is put, in client coordinates

    // Makes the window active, with the focus and the cursor, and forgets what it has seen; false when
    // it does not get there before the deadline.
    bool Prepare() {
        if (m_hWnd == nullptr) return false;
        SetForegroundWindow(m_hWnd);
        SetFocus(m_hWnd);
        SetCursorPos(kOrigin.x + kCursor.x, kOrigin.y + kCursor.y);
        const bool bReady = PumpUntil([this] {
            POINT pt{};
            return GetForegroundWindow() == m_hWnd && GetFocus() == m_hWnd && GetCursorPos(&pt) &&
                   pt.x == kOrigin.x + kCursor.x && pt.y == kOrigin.y + kCursor.y;
        });
        m_seen.clear();
        return bReady;
    }

    // The first n messages that arrive; fewer when the deadline passes first.
    std::vector<Seen> Next(std::size_t n) {
        PumpUntil([&] { return m_seen.size() >= n; });
        std::vector<Seen> first(m_seen.begin(),
                                m_seen.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_seen.size())));
        m_seen.erase(m_seen.begin(), m_seen.begin() + static_cast<std::ptrdiff_t>(first.size()));
        return first;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg == WM_NCCREATE) {
            const auto* pCreate = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        }
        auto* pThis = reinterpret_cast<CInputWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        const bool bKey = uMsg == WM_KEYDOWN || uMsg == WM_KEYUP;
        const bool bButton = uMsg >= WM_LBUTTONDOWN && uMsg <= WM_RBUTTONUP && uMsg != WM_LBUTTONDBLCLK;
        if (pThis != nullptr && (bKey || bButton)) {
            Seen seen;
            seen.uMsg = uMsg;
            seen.wParam = wParam;
            seen.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            seen.extra = pThis->m_input.MessageExtraInfo();
            pThis->m_seen.push_back(seen);
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }

    CWin32InputService& m_input;
    HWND m_hWnd = nullptr;
    std::vector<Seen> m_seen;
};

// One window for the suite: destroying the active window takes Wine seconds.
class Win32InputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pWindow = new CInputWindow(input); }
    static void TearDownTestSuite() {
        delete s_pWindow;
        s_pWindow = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(window.Prepare()) << "the test window did not get the focus"; }

    static inline CWin32InputService input;
    static inline CInputWindow* s_pWindow = nullptr;
    CInputWindow& window = *s_pWindow;
};

// A key stroke as the idle remote makes one: the press, then the release, with no scan code, no flags
// and no extra information. The focused window sees the key go down and come up.
TEST_F(Win32InputTest, KeyStrokeReachesTheFocusedWindow) {
    for (const std::uint8_t bVk : {std::uint8_t{VK_NEXT}, std::uint8_t{VK_PRIOR}}) {
        SCOPED_TRACE(bVk == VK_NEXT ? "Page Down" : "Page Up");
        input.KeyEvent(bVk, 0, 0, 0);
        input.KeyEvent(bVk, 0, KEYEVENTF_KEYUP, 0);
        const std::vector<Seen> seen = window.Next(2);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].uMsg, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(seen[0].wParam, bVk);
        EXPECT_EQ(seen[1].uMsg, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(seen[1].wParam, bVk);
    }
}

// A click as the remote makes one: press and release without movement, each carrying the extra
// information of the message being handled. Both arrive where the cursor is, and the cursor stays.
TEST_F(Win32InputTest, ClickArrivesWhereTheCursorIs) {
    const struct {
        const char* pszName;
        DWORD dwDown, dwUp;
        UINT uDown, uUp;
    } cases[] = {
        {"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, WM_RBUTTONDOWN, WM_RBUTTONUP},
    };
    POINT before{};
    ASSERT_TRUE(GetCursorPos(&before));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        input.MouseEvent(c.dwDown, 0, 0, 0, static_cast<std::uintptr_t>(input.MessageExtraInfo()));
        input.MouseEvent(c.dwUp, 0, 0, 0, static_cast<std::uintptr_t>(input.MessageExtraInfo()));
        const std::vector<Seen> seen = window.Next(2);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].uMsg, c.uDown);
        EXPECT_EQ(seen[1].uMsg, c.uUp);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.pt.x, CInputWindow::kCursor.x);
            EXPECT_EQ(s.pt.y, CInputWindow::kCursor.y);
        }
        POINT after{};
        ASSERT_TRUE(GetCursorPos(&after));
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    }
}

// The extra information given with an event is what the receiving window's thread reads back while it
// handles the message.
TEST_F(Win32InputTest, ExtraInformationTravelsWithTheEvent) {
    constexpr std::uintptr_t kKeyTag = 0x5EED;
    constexpr std::uintptr_t kClickTag = 0xC11C;
    input.KeyEvent(VK_NEXT, 0, 0, kKeyTag);
    input.KeyEvent(VK_NEXT, 0, KEYEVENTF_KEYUP, kKeyTag);
    input.MouseEvent(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, kClickTag);
    input.MouseEvent(MOUSEEVENTF_LEFTUP, 0, 0, 0, kClickTag);
    const std::vector<Seen> seen = window.Next(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].extra, static_cast<LParam>(kKeyTag));
    EXPECT_EQ(seen[1].extra, static_cast<LParam>(kKeyTag));
    EXPECT_EQ(seen[2].extra, static_cast<LParam>(kClickTag));
    EXPECT_EQ(seen[3].extra, static_cast<LParam>(kClickTag));
}

}  // namespace
