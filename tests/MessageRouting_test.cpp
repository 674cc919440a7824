// The window procedure's routing table, the connection state machine and the tray.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "shell/TrayIcon.h"
#include "tests/ShellTestSupport.h"

namespace {

// One row of the routing table: a window message, the state the fixture is put in before it, and
// what the window procedure must answer and cause.
struct RouteCase {
    const char* pszName;
    MsgId uMsg;
    WParam wParam;
    LParam lParam;
    // 1 starts the fixture connected and 0 disconnected; the test asserts that this matches
    // m_bConnected before sending.
    int bConnected;
    bool bRemoteNotice;  // whether a removal notice names the remote
    // The value the window procedure must put in its result.
    LResult lResult;
    // True where the procedure must leave the message to default handling, as the unknown command,
    // WM_USER and WM_CLOSE rows expect.
    bool bDefault;
    const char* pszExpect;     // a call-log entry the message must cause, or null
    const char* pszForbid;     // a call-log entry it must not cause, or null
    bool bRemoteGone = false;  // whether the open remote went away unnoticed
};

// Lets GoogleTest print a failing row by its name instead of its bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.pszName; }

// A tray notice carries the mouse message in lParam, so the tray rows pass the mouse message
// numbers there.
constexpr LParam kTrayLeftDown = WM_LBUTTONDOWN;
constexpr LParam kTrayRightDown = WM_RBUTTONDOWN;

// Each row checks a single log entry that must appear and a single one that must not, so one
// message often takes two rows. Example: DestroyConnected needs the icon deleted, and
// DestroyConnectedClosesTheLink needs the link closed. In ExitWithNotifyCode a notify code of 1 in
// the high word of wParam still leaves the exit command in the low word, and since the row starts
// disconnected the exit ends in PostQuit 0. In RemoteKeyLowByte, wParam 0x1704 is reduced to its
// low byte 0x04, which gives VK_PRIOR (0x21), as KeysArriveInReportOrder also shows.
const RouteCase kRoutes[] = {
    {"DestroyConnected", WM_DESTROY, 0, 0, 1, false, 0, false, "NotifyIcon NIM_DELETE", nullptr},
    {"DestroyConnectedClosesTheLink", WM_DESTROY, 0, 0, 1, false, 0, false, "Close", nullptr},
    {"DestroyDisconnected", WM_DESTROY, 0, 0, 0, false, 0, false, "PostQuit 0", "NotifyIcon"},
    {"DestroyDisconnectedLeavesTheLink", WM_DESTROY, 0, 0, 0, false, 0, false, nullptr, "Close"},
    {"KillFocusToOtherProgram", WM_KILLFOCUS, 0, 0, 1, false, 0, false, "ShowMainWindow SW_HIDE", nullptr},
    {"KillFocusToOwnWindow", WM_KILLFOCUS, 0x5000, 0, 1, false, 0, false, nullptr, "ShowMainWindow SW_HIDE"},
    {"Paint", WM_PAINT, 0, 0, 1, false, 1, false, "ValidateWholeWindow", nullptr},
    {"EraseBackground", WM_ERASEBKGND, 0, 0, 1, false, 0, false, nullptr, "DefWindowProc"},
    {"Exit", WM_COMMAND, ID_TRAY_EXIT, 0, 1, false, 0, false, "SendWindowMessage 0x2", nullptr},
    {"ExitWithNotifyCode", WM_COMMAND, (1u << 16) | ID_TRAY_EXIT, 0, 0, false, 0, false, "PostQuit 0",
     nullptr},
    {"Config", WM_COMMAND, ID_TRAY_CONFIG, 0, 1, false, 1, false, "RunModalDialog 100", nullptr},
    {"AboutHasNoHandler", WM_COMMAND, ID_ABOUT, 0, 1, false, 0, true, nullptr, nullptr},
    {"UnknownCommand", WM_COMMAND, 4242, 0, 1, false, 0, true, nullptr, nullptr},
    {"MouseMove", WM_MOUSEMOVE, 0, 0x00200010, 1, false, 0, false, nullptr, "DefWindowProc"},
    {"LeftDown", WM_LBUTTONDOWN, 0, 0, 1, false, 0, false, nullptr, "DefWindowProc"},
    {"LeftUp", WM_LBUTTONUP, 0, 0, 1, false, 0, false, nullptr, "DefWindowProc"},
    {"RightDown", WM_RBUTTONDOWN, 0, 0, 1, false, 0, false, nullptr, "DefWindowProc"},
    {"RightUpIsNotRouted", WM_RBUTTONUP, 0, 0, 1, false, 0, true, nullptr, nullptr},
    {"DoubleClickIsNotRouted", WM_LBUTTONDBLCLK, 0, 0, 1, false, 0, true, nullptr, nullptr},
    {"SuspendConnected", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, 1, false, 0, false, "Close", nullptr},
    {"SuspendDisconnected", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, 0, false, 0, false, nullptr, "Close"},
    {"ResumeDisconnected", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, 0, false, 0, false, "Open", nullptr},
    {"ResumeConnected", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, 1, false, 0, false, nullptr, "Open"},
    {"OtherPowerNotice", WM_POWERBROADCAST, 0x12, 0, 0, false, 0, false, nullptr, "Open"},
    {"ArrivalDisconnected", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, 0, false, 0, false, "Open", nullptr},
    {"ArrivalConnected", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, 1, false, 0, false, nullptr, "Open"},
    {"RemoteRemoved", WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 77, 1, true, 0, false, "Close", nullptr},
    {"OtherDeviceRemoved", WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 77, 1, false, 0, false,
     "IsRemoteNotice", "Close"},
    {"RemovalDisconnected", WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 77, 0, true, 0, false, nullptr,
     "Close"},
    {"OtherDeviceNotice", WM_DEVICECHANGE, 0x0007, 0, 0, false, 0, false, nullptr, "Open"},
    // An arrival while the open remote is gone: its removal notice was lost, so the link is made anew.
    {"ArrivalConnectedRemoteGone", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, 1, false, 0, false, "Close",
     nullptr, true},
    {"ArrivalConnectedRemoteGoneOpensAgain", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, 1, false, 0, false,
     "Open", nullptr, true},
    {"RemoteLostWhileGone", WM_REMOTE_LOST, 0, 0, 1, false, 0, false, "Close", nullptr, true},
    {"RemoteLostWhileGoneOpensAgain", WM_REMOTE_LOST, 0, 0, 1, false, 0, false, "Open", nullptr, true},
    // A notice of a link closed since: the open one is fine.
    {"RemoteLostButThere", WM_REMOTE_LOST, 0, 0, 1, false, 0, false, "IsRemoteGone", "Close"},
    {"RemoteLostDisconnected", WM_REMOTE_LOST, 0, 0, 0, false, 0, false, nullptr, "Open"},
    {"RemoteKeyLowByte", WM_REMOTE_KEY, 0x1704, 0, 1, false, 0, false, "KeyEvent vk 0x21", nullptr},
    {"TrayLeftDown", WM_TRAY_NOTIFY, 107, kTrayLeftDown, 1, false, 0, false, "TrackPopupMenu", nullptr},
    {"TrayRightDown", WM_TRAY_NOTIFY, 107, kTrayRightDown, 1, false, 0, false, "TrackPopupMenu", nullptr},
    {"TrayLeftUp", WM_TRAY_NOTIFY, 107, WM_LBUTTONUP, 1, false, 0, false, nullptr, "LoadMenuResource"},
    {"TrayDoubleClick", WM_TRAY_NOTIFY, 107, WM_LBUTTONDBLCLK, 1, false, 0, false, nullptr,
     "LoadMenuResource"},
    {"TrayMouseMove", WM_TRAY_NOTIFY, 107, WM_MOUSEMOVE, 1, false, 0, false, nullptr, "LoadMenuResource"},
    {"TrayOtherIcon", WM_TRAY_NOTIFY, 108, kTrayLeftDown, 1, false, 0, false, nullptr, "LoadMenuResource"},
    // A monitor came or went: the overlay ends, the remote stays.
    {"DisplayChange", WM_DISPLAYCHANGE, 32, 0x04380780, 1, false, 0, false, "ShowMainWindow SW_HIDE", "Close"},
    // A restarted taskbar has forgotten the icon: added again only while the remote is there to use.
    {"TaskbarCreatedConnected", WM_TASKBAR_CREATED, 0, 0, 1, false, 0, false, "NotifyIcon NIM_ADD", nullptr},
    {"TaskbarCreatedDisconnected", WM_TASKBAR_CREATED, 0, 0, 0, false, 0, false, nullptr, "NotifyIcon"},
    {"UserMessage", WM_USER, 0, 0, 1, false, 0, true, nullptr, nullptr},
    {"Close", WM_CLOSE, 0, 0, 1, false, 0, true, nullptr, nullptr},
};

// A plain fixture that takes one RouteCase per instance.
class RoutingTable : public testing::TestWithParam<RouteCase> {};

TEST_P(RoutingTable, AnswersAndActsAsTheTableSays) {
    const RouteCase& c = GetParam();
    ShellFixture f;
    // An open result of 2 brings the fixture up connected and 0 leaves it disconnected, as the
    // assert after it confirms.
    f.Start(c.bConnected ? 2 : 0);
    ASSERT_EQ(f.State().m_bConnected, c.bConnected);
    // Queued so that any reconnect the message causes succeeds, as the ArrivalDisconnected and
    // ResumeDisconnected rows need.
    f.link.openResults.push_back(2);
    f.link.bIsRemoteNotice = c.bRemoteNotice;
    f.link.bRemoteGone = c.bRemoteGone;
    // A running overlay, so that ending it shows as the window being hidden.
    ASSERT_EQ(f.program.App().Overlay().Begin(f.State().m_hMainWnd), 1);
    // Only the calls that the message itself causes are left in the log for the checks below.
    f.fp.ClearLog();

    // The procedure is called directly rather than through a message loop, so its return value can
    // be inspected.
    const WndResult r =
        f.program.WindowProcedure().MainWndProc(f.State().m_hMainWnd, c.uMsg, c.wParam, c.lParam);

    EXPECT_EQ(r.lResult, c.lResult);
    EXPECT_EQ(r.bDefault, c.bDefault);
    if (c.pszExpect != nullptr) {
        EXPECT_TRUE(f.fp.LogHas(c.pszExpect)) << c.pszExpect;
    }
    if (c.pszForbid != nullptr) {
        EXPECT_FALSE(f.fp.LogHas(c.pszForbid)) << c.pszForbid;
    }
    // No row may pass a handle that the fake platform does not know or has already freed.
    EXPECT_TRUE(f.fp.badHandles.empty());
}

// Each instance is named after its row's pszName, so a failure names the message case.
INSTANTIATE_TEST_SUITE_P(Messages, RoutingTable, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<RouteCase>& info) { return info.param.pszName; });

// Walks a single fixture through arrival, an unrelated removal, the remote's removal, suspend and
// two resumes. Each step starts from the state the step before it left.
TEST(Connection, FollowsArrivalRemovalSuspendAndResume) {
    ShellFixture f;
    f.Start(0);
    EXPECT_EQ(f.State().m_bConnected, 0);
    EXPECT_FALSE(f.fp.tray.bIconShown);

    f.link.openResults = {2};
    f.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    EXPECT_EQ(f.State().m_bConnected, 1);
    EXPECT_TRUE(f.fp.tray.bIconShown);
    EXPECT_TRUE(f.link.bPosting);
    EXPECT_EQ(f.link.uPostMsg, WM_REMOTE_KEY);
    EXPECT_EQ(f.link.hPostWnd, f.State().m_hMainWnd);

    // Unplugging a memory stick leaves the remote working.
    f.link.bIsRemoteNotice = false;
    // The fake link records the lParam of every removal notice it is asked about, which the checks
    // on noticeParams use.
    f.Send(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 1234);
    EXPECT_EQ(f.State().m_bConnected, 1);
    EXPECT_TRUE(f.fp.tray.bIconShown);
    EXPECT_EQ(f.link.nCloseCalls, 0);
    ASSERT_EQ(f.link.noticeParams.size(), 1u);
    EXPECT_EQ(f.link.noticeParams[0], 1234);

    f.link.bIsRemoteNotice = true;
    f.fp.ClearLog();
    f.Send(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 99);
    EXPECT_EQ(f.State().m_bConnected, 0);
    EXPECT_FALSE(f.fp.tray.bIconShown);
    EXPECT_FALSE(f.link.bPosting);
    // The link is closed before posting is disabled, and posting is disabled before the icon goes.
    EXPECT_LT(f.fp.IndexOf("Close"), f.fp.IndexOf("DisablePosting"));
    EXPECT_LT(f.fp.IndexOf("DisablePosting"), f.fp.IndexOf("NotifyIcon NIM_DELETE"));

    f.Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    // Suspending while already disconnected adds no close, so the count stays at 1.
    EXPECT_EQ(f.link.nCloseCalls, 1);

    // The first resume fails to open, so it must stay disconnected and write no debug line and
    // show no message box.
    f.link.openResults = {0};
    f.Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    EXPECT_EQ(f.State().m_bConnected, 0);
    EXPECT_TRUE(f.fp.process.debugLines.empty());
    EXPECT_TRUE(f.fp.process.messageBoxes.empty());

    f.link.openResults = {2};
    f.Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    EXPECT_EQ(f.State().m_bConnected, 1);
    // Only the successful resume writes a debug line.
    ASSERT_EQ(f.fp.process.debugLines.size(), 1u);
    EXPECT_EQ(f.fp.process.debugLines[0], "\xE5\x94\xA4\xE9\x86\x92\r\n");

    f.Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    EXPECT_EQ(f.State().m_bConnected, 0);
    EXPECT_FALSE(f.fp.tray.bIconShown);
    EXPECT_EQ(f.link.nCloseCalls, 2);
}

// Covers a remote whose removal notice was lost. The link's reader reports the loss, the stale
// link is closed, and the program searches again.
TEST(Connection, AGoneRemoteIsClosedAndSearchedForAgain) {
    ShellFixture f;
    f.Start(2);
    // Its removal notice was lost; its reader says so, and the remote is not there yet.
    f.link.bRemoteGone = true;
    f.link.openResults = {0};
    f.fp.ClearLog();
    f.Send(WM_REMOTE_LOST);
    EXPECT_EQ(f.State().m_bConnected, 0);
    EXPECT_FALSE(f.fp.tray.bIconShown);
    EXPECT_FALSE(f.link.bPosting);
    EXPECT_LT(f.fp.IndexOf("Close"), f.fp.IndexOf("DisablePosting"));
    EXPECT_LT(f.fp.IndexOf("DisablePosting"), f.fp.IndexOf("NotifyIcon NIM_DELETE"));
    // The search happens only after teardown: the icon is deleted before Open is tried.
    EXPECT_LT(f.fp.IndexOf("NotifyIcon NIM_DELETE"), f.fp.IndexOf("Open"));

    // A second notice of the same loss finds nothing to do; the remote coming back connects it.
    f.Send(WM_REMOTE_LOST);
    // The second notice arrives while disconnected and makes no further open attempt, so the count
    // stays at 2.
    EXPECT_EQ(f.link.nOpenCalls, 2);
    f.link.openResults = {2};
    f.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    EXPECT_EQ(f.State().m_bConnected, 1);
    EXPECT_TRUE(f.fp.tray.bIconShown);

    // Gone again, this time unplugged and plugged in with both notices lost but for the arrival: the
    // stale link goes and the new remote is connected in one step.
    f.link.bRemoteGone = true;
    f.link.openResults = {2};
    f.fp.ClearLog();
    f.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    EXPECT_EQ(f.State().m_bConnected, 1);
    EXPECT_TRUE(f.fp.tray.bIconShown);
    EXPECT_TRUE(f.link.bPosting);
    // In a single arrival the stale link is closed and the icon removed, then Open runs and the
    // icon is added again.
    EXPECT_LT(f.fp.IndexOf("Close"), f.fp.IndexOf("NotifyIcon NIM_DELETE"));
    EXPECT_LT(f.fp.IndexOf("NotifyIcon NIM_DELETE"), f.fp.IndexOf("Open"));
    EXPECT_LT(f.fp.IndexOf("Open"), f.fp.IndexOf("NotifyIcon NIM_ADD"));
    // One close from the lost notice earlier and one from this arrival.
    EXPECT_EQ(f.link.nCloseCalls, 2);
}

// The link must be open before posting to the window is enabled, and posting must be enabled
// before the icon shows.
TEST(Connection, ConnectSequenceOrder) {
    ShellFixture f;
    f.Start(0);
    f.fp.ClearLog();
    f.link.openResults = {2};
    f.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    const int nOpen = f.fp.IndexOf("Open");
    const int nEnable = f.fp.IndexOf("EnablePosting 0x465");
    const int nTray = f.fp.IndexOf("NotifyIcon NIM_ADD");
    EXPECT_GE(nOpen, 0);
    EXPECT_LT(nOpen, nEnable);
    EXPECT_LT(nEnable, nTray);
}

// Exiting while connected must tear down in a fixed order, release the single-instance mutex, and
// only then quit.
TEST(Connection, ExitWhileConnectedRemovesTheIconThenQuits) {
    ShellFixture f;
    f.Start(2);
    f.fp.ClearLog();
    f.Send(WM_COMMAND, ID_TRAY_EXIT);
    EXPECT_FALSE(f.fp.tray.bIconShown);
    EXPECT_FALSE(f.link.bPosting);
    EXPECT_EQ(f.link.nCloseCalls, 1);  // the reader ends and the remote is released before the program goes
    EXPECT_LT(f.fp.IndexOf("Close"), f.fp.IndexOf("DisablePosting"));
    EXPECT_LT(f.fp.IndexOf("DisablePosting"), f.fp.IndexOf("NotifyIcon NIM_DELETE"));
    EXPECT_LT(f.fp.IndexOf("NotifyIcon NIM_DELETE"), f.fp.IndexOf("ReleaseInstanceMutex"));
    EXPECT_LT(f.fp.IndexOf("ReleaseInstanceMutex"), f.fp.IndexOf("PostQuit 0"));
    EXPECT_EQ(f.fp.process.nLiveMutexes, 0);
}

// The four codes posted before the exit must reach the window thread in the order they were
// posted.
TEST(Connection, KeysArriveInReportOrder) {
    ShellFixture f;
    f.Start(2);
    // Reports queue up while the window thread is busy; code 0 is posted like any other and does nothing.
    for (WParam code : {0x04u, 0x06u, 0x00u, 0x04u}) ASSERT_TRUE(f.link.DeliverKey(f.fp.window, code));
    // The exit is posted last, so the loop handles every key report before it ends and returns 0.
    f.fp.window.PostWindowMessage(f.State().m_hMainWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(f.fp.window.RunMessageLoop(kFakeAccelTable), 0);
    // Codes 0x04, 0x06 and 0x04 each give a key down and a key up. Code 0 gives none, so four
    // reports make six events.
    const std::uint8_t expected[] = {VK_PRIOR, VK_PRIOR, VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR};
    ASSERT_EQ(f.fp.input.keys.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(f.fp.input.keys[i].vk, expected[i]) << i;
        // Even positions are key downs with no flags and odd positions are the matching key ups.
        EXPECT_EQ(f.fp.input.keys[i].flags, i % 2 == 0 ? 0u : KEYEVENTF_KEYUP) << i;
    }
}

// Checks that mouse messages reach a running effect, with the coordinates taken from lParam as
// unsigned words.
TEST(MouseRouting, ReachesTheEffectWithUnsignedCoordinatesAndButtonFlags) {
    ShellFixture f;
    f.Start(2);
    f.Send(WM_REMOTE_KEY, 0xF3);  // starts an effect
    ASSERT_NE(f.program.App().Overlay().GetEffectType(), 0);
    // lParam 0xFFFF8000 has a low word of 0x8000 and a high word of 0xFFFF. These must reach the
    // effect as 32768 and 65535, not sign-extended to -32768 and -1.
    f.Send(WM_MOUSEMOVE, 0, static_cast<LParam>(0xFFFF8000u));
    f.Send(WM_LBUTTONDOWN);
    f.Send(WM_LBUTTONUP);
    f.Send(WM_RBUTTONDOWN);
    ASSERT_EQ(CRecordingEffect::moves.size(), 1u);
    EXPECT_EQ(CRecordingEffect::moves[0].x, 0x8000);
    EXPECT_EQ(CRecordingEffect::moves[0].y, 0xFFFF);
    // The left down, left up and right down messages reach the effect as 1, 0 and 0, in that
    // order.
    EXPECT_EQ(CRecordingEffect::mouseButtons, (std::vector<int>{1, 0, 0}));
}

// SetTrayIcon is called directly on a fake platform, once to add and once to delete.
TEST(TrayIcon, RecordIsFilledAfreshAndTheTipCutTo63) {
    FakePlatform fp;
    const std::string strLong(100, 'x');
    SetTrayIcon(fp.platform, kFakeInstance, kFakeMainWindow, WM_TRAY_NOTIFY, TRAY_ADD, 107, strLong.c_str());
    SetTrayIcon(fp.platform, kFakeInstance, kFakeMainWindow, WM_TRAY_NOTIFY, TRAY_DELETE, 107, nullptr);
    ASSERT_EQ(fp.tray.notices.size(), 2u);
    const TrayIconData& add = fp.tray.notices[0].data;
    EXPECT_EQ(fp.tray.notices[0].dwMessage, NIM_ADD);
    EXPECT_EQ(add.hWnd, kFakeMainWindow);
    EXPECT_EQ(add.uID, 107u);
    EXPECT_EQ(add.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(add.uCallbackMessage, WM_TRAY_NOTIFY);
    EXPECT_NE(add.hIcon, nullptr);
    // A tip of 100 characters reaches the record as its first 63 characters only.
    EXPECT_EQ(std::string(add.szTip), std::string(63, 'x'));
    EXPECT_EQ(fp.tray.notices[1].dwMessage, NIM_DELETE);
    // The delete record carries no tip, so a record is not reused from the add.
    EXPECT_STREQ(fp.tray.notices[1].data.szTip, "");
    EXPECT_EQ(fp.tray.LiveIcons(), 0);  // each loaded icon is destroyed again
    EXPECT_TRUE(fp.process.messageBoxes.empty());
}

// A taskbar that started anew has lost the icon; one that only announces itself (any program may send
// the notice) still shows it. Either way the icon shows afterwards, once, with its tip, and no error box
// stops the presenter.
TEST(TrayIcon, ATaskbarStartedAnewShowsTheIconAgainWithoutABox) {
    // Both cases run in a fresh fixture: the taskbar forgot the icon, or it still shows it.
    for (const bool bStillShown : {false, true}) {
        ShellFixture f;
        f.Start(2);
        f.fp.tray.bIconShown = bStillShown;
        f.fp.ClearLog();
        f.Send(WM_TASKBAR_CREATED);
        EXPECT_TRUE(f.fp.tray.bIconShown) << bStillShown;
        // The tip shown must be the one held in the program state.
        EXPECT_EQ(f.fp.tray.strTip, f.State().m_szTip) << bStillShown;
        EXPECT_TRUE(f.fp.process.messageBoxes.empty()) << bStillShown;
        // Icons loaded for the re-add are destroyed again.
        EXPECT_EQ(f.fp.tray.LiveIcons(), 0);
    }
}

// Each failing system call shows its own error box, and the call goes on.
TEST(TrayIcon, EachSystemFailureShowsTheErrorBoxAndGoesOn) {
    struct Case {
        bool bFailLoad, bFailNotify, bFailDestroy;
        std::size_t nBoxes;
    } const cases[] = {
        {true, false, false, 1}, {false, true, false, 1}, {false, false, true, 1}, {true, true, false, 2}};
    for (const Case& c : cases) {
        FakePlatform fp;
        fp.tray.bFailLoadIcon = c.bFailLoad;
        fp.tray.bFailNotify = c.bFailNotify;
        fp.tray.bFailDestroyIcon = c.bFailDestroy;
        SetTrayIcon(fp.platform, kFakeInstance, kFakeMainWindow, WM_TRAY_NOTIFY, TRAY_ADD, 107, "tip");
        EXPECT_EQ(fp.process.messageBoxes.size(), c.nBoxes);
        ASSERT_EQ(fp.tray.notices.size(), 1u);  // the record goes out even without an icon
        // A failed load leaves hIcon null in the record that is sent.
        EXPECT_EQ(fp.tray.notices[0].data.hIcon == nullptr, c.bFailLoad);
        for (const MessageBoxRecord& box : fp.process.messageBoxes) {
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.uStyle, MB_OK | MB_ICONINFORMATION);
            EXPECT_EQ(box.hOwner, nullptr);
        }
    }
}

// The menu resource is chosen by language id: 2052 gives 109 and 1028 gives 141. All other ids in
// the table, 1033, 1031 and 2057, fall to 142.
TEST(TrayMenu, OpensTheMenuOfTheLanguageAtTheCursorAndReleasesIt) {
    struct Case {
        std::uint16_t wLangId;
        int nMenuId;
    } const cases[] = {{2052, 109}, {1028, 141}, {1033, 142}, {1031, 142}, {2057, 142}};
    for (const Case& c : cases) {
        ShellFixture f;
        f.fp.process.wLangId = c.wLangId;
        f.Start(2);
        // The pointer on a monitor right of and below the covered one: the menu takes desktop positions.
        f.fp.screen.cursor = ScreenPoint{300, 200};
        f.fp.screen.monitorOrigin = ScreenPoint{1920, 100};
        f.fp.ClearLog();
        f.Send(WM_TRAY_NOTIFY, 107, WM_RBUTTONDOWN);
        ASSERT_EQ(f.fp.tray.menuIds.size(), 1u);
        EXPECT_EQ(f.fp.tray.menuIds[0], c.nMenuId);
        ASSERT_EQ(f.fp.tray.popups.size(), 1u);
        // The cursor at (300, 200) plus the monitor origin (1920, 100) gives the desktop position
        // (2220, 300).
        EXPECT_EQ(f.fp.tray.popups[0].x, 2220);
        EXPECT_EQ(f.fp.tray.popups[0].y, 300);
        EXPECT_EQ(f.fp.tray.popups[0].uFlags, 0u);
        EXPECT_EQ(f.fp.tray.popups[0].hOwner, f.State().m_hMainWnd);
        // The loaded menu must be destroyed again once the popup returns.
        EXPECT_EQ(f.fp.tray.LiveMenus(), 0);
        int nLast = -1;
        // Each step must come after the one before it. IndexOfAfter searches only past the
        // previous match, so repeated names cannot satisfy the check out of order.
        for (const char* pszStep :
             {"LoadMenuResource", "DesktopCursorPos", "SubMenu 0", "BringToForeground", "TrackPopupMenu 2220,300",
              "PostWindowMessage 0x400", "DestroyMenuHandle"}) {
            const int n = f.fp.IndexOfAfter(pszStep, nLast);
            EXPECT_GT(n, nLast) << pszStep;
            nLast = n;
        }
    }
}

// Runs the whole program: the posted tray notice opens the menu, the fake chooses Exit, and
// WinMain must return 0 with the icon gone.
TEST(TrayMenu, ChoosingExitEndsTheProgram) {
    ShellFixture f;
    f.fp.tray.nChooseCommand = ID_TRAY_EXIT;
    f.link.openResults.push_back(2);
    f.fp.window.PostWindowMessage(kFakeMainWindow, WM_TRAY_NOTIFY, 107, WM_LBUTTONDOWN);
    EXPECT_EQ(f.program.WinMain(kFakeInstance, 1), 0);
    EXPECT_TRUE(f.fp.window.bQuit);
    EXPECT_FALSE(f.fp.tray.bIconShown);
}

// The dialog template is chosen by language id: 2052 gives 101 and 1028 gives 102. Every other id,
// here 1033 and 3076, gets 100. The dialog is given no owner window.
TEST(ConfigDialog, OpensTheTemplateOfTheLanguageWithoutOwner) {
    struct Case {
        std::uint16_t wLangId;
        int nTemplateId;
    } const cases[] = {{2052, 101}, {1028, 102}, {1033, 100}, {3076, 100}};
    for (const Case& c : cases) {
        ShellFixture f;
        f.fp.process.wLangId = c.wLangId;
        f.Start(2);
        const WndResult r = f.Send(WM_COMMAND, ID_TRAY_CONFIG);
        EXPECT_EQ(r.lResult, 1);
        ASSERT_EQ(f.fp.dialogs.templateIds.size(), 1u);
        EXPECT_EQ(f.fp.dialogs.templateIds[0], c.nTemplateId);
        EXPECT_EQ(f.fp.dialogs.owners[0], nullptr);
    }
}

// With a config dialog handle already set, a second config command creates no dialog and brings
// the open one to the foreground.
TEST(ConfigDialog, ASecondConfigWhileOpenBringsTheOpenOneForward) {
    ShellFixture f;
    f.Start(2);
    const WindowHandle hDialog = reinterpret_cast<WindowHandle>(std::uintptr_t{0x7000});
    f.program.App().hConfigDlg = hDialog;
    EXPECT_EQ(f.Send(WM_COMMAND, ID_TRAY_CONFIG).lResult, 1);
    EXPECT_TRUE(f.fp.dialogs.templateIds.empty());
    EXPECT_EQ(f.fp.window.hForeground, hDialog);
}

// whileOpen runs while the modal dialog is up, so these sends check that keys and device notices
// are still handled during it.
TEST(ConfigDialog, KeysAndNoticesAreHandledWhileItIsOpen) {
    ShellFixture f;
    f.Start(2);
    f.link.bIsRemoteNotice = true;
    f.fp.dialogs.whileOpen = [&] {
        f.Send(WM_REMOTE_KEY, 0x06);
        f.Send(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 5);
    };
    f.Send(WM_COMMAND, ID_TRAY_CONFIG);
    ASSERT_EQ(f.fp.input.keys.size(), 2u);
    // Code 0x06 gives VK_NEXT as a down and up pair, and the removal of the remote disconnects
    // even with the dialog open.
    EXPECT_EQ(f.fp.input.keys[0].vk, VK_NEXT);
    EXPECT_EQ(f.State().m_bConnected, 0);
}

}  // namespace
