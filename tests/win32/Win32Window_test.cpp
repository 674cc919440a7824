// The window service on a real Wine desktop: every message of the main window, those of its creation
// included, reaches the core's procedure, and DefWindowProcA does what the procedure leaves to it; keys
// posted from another thread arrive in order through the loop; the program's accelerators are
// translated before dispatch; placement, activation and validation; and a clean end.

#include "platform/win32/Win32Window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

ModuleHandle ThisModule() { return reinterpret_cast<ModuleHandle>(GetModuleHandleA(nullptr)); }

// A hidden pop-up of its own class, as the program creates its main window.
WindowHandle CreateTestWindow(CWin32WindowService& window, IWindowProcedure& procedure, const char* pszClass,
                              const char* pszTitle = "") {
    // Registration comes first because the window is created by class name; a failed registration
    // returns null before any creation is tried, so callers only need to test the returned handle.
    if (!window.RegisterWindowClass(WindowClassDesc{ThisModule(), pszClass, CS_HREDRAW | CS_VREDRAW, IDI_APP,
                                                    IDI_APP_SMALL, &procedure})) {
        return nullptr;
    }
    // Without WS_VISIBLE the window starts hidden, which the placement test relies on when
    // ShowMainWindow reports its earlier state. The zero position and size are replaced later
    // through PlaceTopmost.
    return window.CreateMainWindow(MainWindowDesc{WS_EX_TOOLWINDOW | WS_EX_TOPMOST, pszClass, pszTitle,
                                                  WS_POPUP, 0, 0, 0, 0, ThisModule()});
}

// GetWindowTextA cuts longer titles to 63 characters plus the terminator; the titles used here are
// far shorter.
std::string WindowText(WindowHandle hWnd) {
    char szText[64] = {};
    GetWindowTextA(reinterpret_cast<HWND>(hWnd), szText, sizeof szText);
    return szText;
}

// These ids sit above WM_USER, so the system gives them no meaning. kAnswer42 checks that a
// claimed result goes back to the sender, and kQuitMarker marks the end of the posted input in the
// accelerator test.
constexpr MsgId kAnswer42 = WM_USER + 7;
constexpr MsgId kQuitMarker = WM_USER + 8;

}  // namespace

TEST(Win32WindowRouting, EveryMessageReachesTheProcedureAndTheDefaultRunsWhenAsked) {
    // Returning true with r filled claims the message; returning false leaves it to
    // DefWindowProcA.
    CRecordingProcedure procedure([](const RecordedMessage& m, WndResult& r) {
        if (m.uMsg == kAnswer42) {
            r = WndResult{42, false};
            return true;
        }
        // Handled by the procedure: the default procedure must not set the text.
        if (m.uMsg == WM_SETTEXT && std::strcmp(reinterpret_cast<const char*>(m.lParam), "handled") == 0) {
            r = WndResult{TRUE, false};
            return true;
        }
        return false;
    });
    CWin32WindowService window;
    const WindowHandle hWnd = CreateTestWindow(window, procedure, "VokRMTestRouting", "title");
    ASSERT_NE(hWnd, nullptr);

    // The messages of creation reached it, for the window being created.
    for (const MsgId uMsg : {static_cast<MsgId>(WM_NCCREATE), static_cast<MsgId>(WM_CREATE)}) {
        const auto seen = procedure.Messages(uMsg);
        ASSERT_EQ(seen.size(), 1u) << uMsg;
        EXPECT_EQ(seen[0].hWnd, hWnd);
    }
    // Had the procedure claimed WM_NCCREATE, the default handling would not have run and the title
    // would be empty.
    EXPECT_EQ(WindowText(hWnd), "title") << "the default handling of WM_NCCREATE set the title";

    // The values 1 and -2 check that both parameters travel unchanged, the negative lParam keeping
    // its sign.
    EXPECT_EQ(window.SendWindowMessage(hWnd, kAnswer42, 1, -2), 42);
    const auto answered = procedure.Messages(kAnswer42);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].wParam, 1u);
    EXPECT_EQ(answered[0].lParam, -2);

    // This text is not claimed, so the default procedure stores it. The next one is claimed, so
    // the stored text stays "by default".
    window.SendWindowMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LParam>("by default"));
    EXPECT_EQ(WindowText(hWnd), "by default");
    window.SendWindowMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LParam>("handled"));
    EXPECT_EQ(WindowText(hWnd), "by default");
}

TEST(Win32WindowRouting, AProcedureThatRefusesCreationStopsIt) {
    CRecordingProcedure procedure([](const RecordedMessage& m, WndResult& r) {
        if (m.uMsg != WM_NCCREATE) return false;
        // A FALSE result for WM_NCCREATE makes the system abort creation, so the service must hand
        // back null.
        r = WndResult{FALSE, false};
        return true;
    });
    CWin32WindowService window;
    EXPECT_EQ(CreateTestWindow(window, procedure, "VokRMTestRefused"), nullptr);
    EXPECT_EQ(procedure.Messages(WM_NCCREATE).size(), 1u);
}

TEST(Win32WindowLoop, KeysPostedFromAnotherThreadArriveInOrderAndQuitEndsTheLoopWithItsCode) {
    CWin32WindowService window;
    // Codes 0 through 0xFF make 256 keys.
    constexpr WParam kLastKey = 0xFF;
    CRecordingProcedure procedure([&window](const RecordedMessage& m, WndResult& r) {
        if (m.uMsg != WM_REMOTE_KEY) return false;
        // Only the last key posts the quit, with code 7, and RunMessageLoop must return that code.
        if (m.wParam == kLastKey) window.PostQuit(7);
        r = WndResult{0, false};
        return true;
    });
    const WindowHandle hWnd = CreateTestWindow(window, procedure, "VokRMTestKeys");
    ASSERT_NE(hWnd, nullptr);

    LoopWatchdog watchdog;
    bool bAllPosted = true;
    // The posts come from another thread while this thread runs the loop, so they cross between
    // threads through the window's queue.
    std::thread reader([&] {
        for (WParam code = 0; code <= kLastKey; ++code)
            bAllPosted = window.PostWindowMessage(hWnd, WM_REMOTE_KEY, code, 0) && bAllPosted;
    });
    const int nExitCode = window.RunMessageLoop(nullptr);
    // Quit comes from handling key 0xFF, the last one posted, so by then the reader has made every
    // post.
    reader.join();

    EXPECT_EQ(nExitCode, 7);
    EXPECT_TRUE(bAllPosted);
    const auto keys = procedure.Messages(WM_REMOTE_KEY);
    // Exactly 256 means no key was lost or delivered twice.
    ASSERT_EQ(keys.size(), kLastKey + 1);
    for (WParam code = 0; code <= kLastKey; ++code) {
        EXPECT_EQ(keys[code].wParam, code);
        EXPECT_EQ(keys[code].hWnd, hWnd);
    }
}

TEST(Win32WindowLoop, TheProgramsAcceleratorsAreTranslatedBeforeDispatch) {
    CWin32WindowService window;
    CRecordingProcedure procedure([&window](const RecordedMessage& m, WndResult& r) {
        // The marker is posted after the three keys, so the loop ends only once they have been
        // handled.
        if (m.uMsg == kQuitMarker) window.PostQuit(0);
        // WM_SYSCHAR is claimed so the default procedure does not act on the untranslated key.
        // WM_COMMAND is left unclaimed and only recorded.
        if (m.uMsg != kQuitMarker && m.uMsg != WM_SYSCHAR) return false;
        r = WndResult{0, false};
        return true;
    });
    const WindowHandle hWnd = CreateTestWindow(window, procedure, "VokRMTestAccel");
    ASSERT_NE(hWnd, nullptr);
    const AccelHandle hAccel = window.LoadAcceleratorTable(ThisModule(), IDR_ACCEL);
    ASSERT_NE(hAccel, nullptr) << "accelerator table 109 of the program's resources";
    // An id that is not in the resources yields null.
    EXPECT_EQ(window.LoadAcceleratorTable(ThisModule(), 9999), nullptr);

    // Alt is down, as the message says and as the thread's key state says (systems look at either).
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    // The original state is kept in keys so it can be restored after the loop; 0x80 is the
    // key-down bit.
    BYTE altDown[256];
    std::memcpy(altDown, keys, sizeof keys);
    altDown[VK_MENU] = 0x80;
    ASSERT_TRUE(SetKeyboardState(altDown));
    constexpr LParam kAltHeld = 0x20000001;  // repeat count 1, context code: Alt is down
    window.PostWindowMessage(hWnd, WM_SYSCHAR, '/', kAltHeld);
    window.PostWindowMessage(hWnd, WM_SYSCHAR, '?', kAltHeld);
    window.PostWindowMessage(hWnd, WM_SYSCHAR, 'x', kAltHeld);  // no accelerator
    window.PostWindowMessage(hWnd, kQuitMarker, 0, 0);
    int nExitCode = 0;
    {
        LoopWatchdog watchdog;
        // With hAccel given, each message is checked against the table before dispatch, and a
        // match becomes WM_COMMAND.
        nExitCode = window.RunMessageLoop(hAccel);
    }
    // This is restored right after the loop so later code on this thread does not see Alt held.
    SetKeyboardState(keys);
    EXPECT_EQ(nExitCode, 0);

    std::vector<WParam> commands;
    for (const RecordedMessage& m : procedure.Messages(WM_COMMAND)) commands.push_back(m.wParam);
    // One command per accelerator, marked as coming from one (high word 1).
    EXPECT_EQ(commands, (std::vector<WParam>{0x10000u | ID_ABOUT, 0x10000u | ID_ABOUT}));
    const auto sysChars = procedure.Messages(WM_SYSCHAR);
    ASSERT_EQ(sysChars.size(), 1u) << "a translated key is not dispatched as well";
    EXPECT_EQ(sysChars[0].wParam, static_cast<WParam>('x'));
}

TEST(Win32WindowPlacement, TopmostOverTheGivenRectangleShownActivatedAndValidated) {
    CRecordingProcedure procedure;
    CWin32WindowService window;
    const WindowHandle hWnd = CreateTestWindow(window, procedure, "VokRMTestPlace");
    ASSERT_NE(hWnd, nullptr);
    const HWND hwnd = reinterpret_cast<HWND>(hWnd);

    // x 10, y 20, width 300 and height 200 give the right edge 10+300=310 and the bottom edge
    // 20+200=220.
    ASSERT_TRUE(window.PlaceTopmost(hWnd, 10, 20, 300, 200));
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ((std::vector<LONG>{rc.left, rc.top, rc.right, rc.bottom}),
              (std::vector<LONG>{10, 20, 310, 220}));
    EXPECT_NE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // A WS_POPUP without a border has no frame, so the client area is the whole 300 by 200 from
    // the origin.
    const WinRect client = window.ClientRect(hWnd);
    EXPECT_EQ((std::vector<int>{client.left, client.top, client.right, client.bottom}),
              (std::vector<int>{0, 0, 300, 200}));

    // ShowMainWindow reports whether the window was visible before the call, like ShowWindow.
    EXPECT_FALSE(window.ShowMainWindow(hWnd, SW_SHOW)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(hwnd));
    window.ActivateWindow(hWnd);
    EXPECT_EQ(window.ActiveWindow(), hWnd);

    // The whole client area is marked for repaint first, so validation has something to clear.
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
    EXPECT_TRUE(window.ValidateWholeWindow(hWnd));
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << "no paint request left";

    EXPECT_TRUE(window.ShowMainWindow(hWnd, SW_HIDE)) << "it was visible";
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // A null handle yields an empty rectangle, width 0, instead of failing.
    const WinRect none = window.ClientRect(nullptr);
    EXPECT_EQ(none.right - none.left, 0);
}

TEST(Win32WindowLifetime, CloseDestroysThroughTheProcedureAndTheServiceEndsCleanly) {
    HWND hwnd = nullptr;
    {
        CWin32WindowService window;
        CRecordingProcedure procedure([&window](const RecordedMessage& m, WndResult& r) {
            if (m.uMsg != WM_DESTROY) return false;
            // Quit is posted from WM_DESTROY with code 3, so the loop's result proves the close
            // went through destruction.
            window.PostQuit(3);
            r = WndResult{0, false};
            return true;
        });
        const WindowHandle hWnd = CreateTestWindow(window, procedure, "VokRMTestClose");
        ASSERT_NE(hWnd, nullptr);
        hwnd = reinterpret_cast<HWND>(hWnd);
        // WM_CLOSE is the default procedure's: it destroys the window, whose WM_DESTROY ends the loop.
        window.PostWindowMessage(hWnd, WM_CLOSE, 0, 0);
        LoopWatchdog watchdog;
        EXPECT_EQ(window.RunMessageLoop(nullptr), 3);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(procedure.Messages(WM_DESTROY).size(), 1u);
    }

    // A window still there when the service ends is destroyed without reaching its procedure, which
    // may be gone by then (the program ends its core objects first).
    CRecordingProcedure procedure;
    {
        // The window is still alive when this service leaves scope, so the service's end must
        // destroy it.
        CWin32WindowService window;
        const WindowHandle hWnd = CreateTestWindow(window, procedure, "VokRMTestEnd");
        ASSERT_NE(hWnd, nullptr);
        hwnd = reinterpret_cast<HWND>(hWnd);
    }
    EXPECT_FALSE(IsWindow(hwnd));
    // The procedure outlives the service here, yet it still received no WM_DESTROY.
    EXPECT_TRUE(procedure.Messages(WM_DESTROY).empty());
    // The class went with the service: it can be registered again.
    CWin32WindowService again;
    // Registering the same class name again works only if the ended service unregistered it.
    EXPECT_NE(CreateTestWindow(again, procedure, "VokRMTestEnd"), nullptr);
}

TEST(Win32WindowResources, StringsOfTheProgramCutToTheBuffer) {
    CWin32WindowService window;
    char szText[100] = {};
    // The count excludes the terminator: "VokRM" is 5 characters.
    EXPECT_EQ(window.LoadStringResource(ThisModule(), IDS_WINDOW_TITLE, szText, sizeof szText), 5);
    EXPECT_STREQ(szText, "VokRM");
    EXPECT_EQ(window.LoadStringResource(ThisModule(), IDS_WINDOW_CLASS, szText, sizeof szText), 5);
    EXPECT_STREQ(szText, "VOKRM");
    // A buffer of 3 holds 2 characters plus the terminator, and the count returned is 2.
    EXPECT_EQ(window.LoadStringResource(ThisModule(), IDS_WINDOW_TITLE, szText, 3), 2);
    EXPECT_STREQ(szText, "Vo");
    // An unknown id returns 0 and writes an empty string over the earlier "Vo".
    EXPECT_EQ(window.LoadStringResource(ThisModule(), 9999, szText, sizeof szText), 0);
    EXPECT_STREQ(szText, "");
}
