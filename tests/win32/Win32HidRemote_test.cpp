// The device link of the core over the real Win32 HID service on Wine: the remote search walks Wine's
// own devices, finds none of them a remote, and gives back everything it took.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/StdThreadService.h"
#include "platform/WindowService.h"
#include "platform/win32/Win32Hid.h"
#include "remote/HidRemote.h"
#include "shell/ShellState.h"
#include "tests/win32/HidTestSupport.h"

namespace {

using namespace win32hid;

// --- The device link over the real service ---

// Forwards to the real service and counts what is taken and given back.
class CountingHid : public IHidService {
public:
    // Counters of what the link takes and gives back. A take counts only when the real call
    // returned a non-null handle, so a failed open raises nOpenTries but not nOpened.
    int nListsTaken = 0, nListsGiven = 0, nOpenTries = 0, nOpened = 0, nClosed = 0;
    int nParsersTaken = 0, nParsersGiven = 0, nNoticesTaken = 0, nNoticesGiven = 0, nWakes = 0;
    // Starts at OtherError rather than NoMoreItems, so a search that never calls EnumInterface
    // cannot pass the end-of-list check.
    HidEnumAnswer lastAnswer = HidEnumAnswer::OtherError;

    HidListHandle GetInterfaceList() override { return Count(m_hid.GetInterfaceList(), nListsTaken); }
    void DestroyInterfaceList(HidListHandle h) override {
        ++nListsGiven;
        m_hid.DestroyInterfaceList(h);
    }
    HidEnumAnswer EnumInterface(HidListHandle h, std::uint32_t n) override {
        return lastAnswer = m_hid.EnumInterface(h, n);
    }
    bool InterfacePath(HidListHandle h, std::uint32_t n, std::string& path) override {
        return m_hid.InterfacePath(h, n, path);
    }
    // Every try counts, failed ones too, so the expected number of tries can equal the length of
    // Wine's list even when Wine refuses to open some of its devices.
    HidDeviceHandle OpenDevice(const char* pszPath) override {
        ++nOpenTries;
        return Count(m_hid.OpenDevice(pszPath), nOpened);
    }
    void CloseDevice(HidDeviceHandle h) override {
        ++nClosed;
        m_hid.CloseDevice(h);
    }
    HidParserHandle GetPreparsedData(HidDeviceHandle h) override {
        return Count(m_hid.GetPreparsedData(h), nParsersTaken);
    }
    void FreePreparsedData(HidParserHandle h) override {
        ++nParsersGiven;
        m_hid.FreePreparsedData(h);
    }
    bool GetAttributes(HidDeviceHandle h, HidAttributes& a) override { return m_hid.GetAttributes(h, a); }
    bool GetCaps(HidParserHandle h, HidCaps& c) override { return m_hid.GetCaps(h, c); }
    bool IsDevicePresent(HidDeviceHandle h) override { return m_hid.IsDevicePresent(h); }
    // Both kinds of registration add to nNoticesTaken, and UnregisterNotices adds to one counter
    // for both, so takes and gives are compared as totals.
    NoticeHandle RegisterInterfaceNotices(WindowHandle hWnd) override {
        return Count(m_hid.RegisterInterfaceNotices(hWnd), nNoticesTaken);
    }
    NoticeHandle RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle h) override {
        return Count(m_hid.RegisterDeviceNotices(hWnd, h), nNoticesTaken);
    }
    void UnregisterNotices(NoticeHandle h) override {
        ++nNoticesGiven;
        m_hid.UnregisterNotices(h);
    }
    bool IsNoticeForDevice(LParam l, HidDeviceHandle h) override { return m_hid.IsNoticeForDevice(l, h); }
    // Counts only wakes actually created; the test expects none, since the link's reader is never
    // started.
    WakeHandle CreateWake() override { return Count(m_hid.CreateWake(), nWakes); }
    void SignalWake(WakeHandle h) override { m_hid.SignalWake(h); }
    void CloseWake(WakeHandle h) override { m_hid.CloseWake(h); }
    HidReadResult ReadReport(HidDeviceHandle h, WakeHandle w, std::uint8_t* p, std::size_t n) override {
        return m_hid.ReadReport(h, w, p, n);
    }
    void WaitForWake(WakeHandle h) override { m_hid.WaitForWake(h); }

private:
    // Raises n for a non-null handle and returns the handle unchanged, so each counting override
    // stays one expression around the real call.
    template <typename T>
    static T Count(T h, int& n) {
        if (h != nullptr) ++n;
        return h;
    }
    CWin32HidService m_hid;
};

// The link never starts its reader here, so nothing is posted through the window service.
class UnusedWindowService : public IWindowService {
public:
    bool RegisterWindowClass(const WindowClassDesc&) override { return false; }
    WindowHandle CreateMainWindow(const MainWindowDesc&) override { return nullptr; }
    bool ShowMainWindow(WindowHandle, int) override { return false; }
    bool PlaceTopmost(WindowHandle, int, int, int, int) override { return false; }
    WindowHandle ActiveWindow() override { return nullptr; }
    WindowHandle ActivateWindow(WindowHandle) override { return nullptr; }
    bool BringToForeground(WindowHandle) override { return false; }
    WinRect ClientRect(WindowHandle) override { return {}; }
    bool ValidateWholeWindow(WindowHandle) override { return false; }
    // Counts the post instead of refusing it, so any message the link posts shows up in nPosted,
    // which the test expects to stay 0.
    bool PostWindowMessage(WindowHandle, MsgId, WParam, LParam) override {
        ++nPosted;
        return true;
    }
    LResult SendWindowMessage(WindowHandle, MsgId, WParam, LParam) override { return 0; }
    void PostQuit(int) override {}
    int LoadStringResource(ModuleHandle, int, char*, int) override { return 0; }
    AccelHandle LoadAcceleratorTable(ModuleHandle, int) override { return nullptr; }
    int RunMessageLoop(AccelHandle) override { return 0; }
    int nPosted = 0;
};

// Wine's devices are no remote: the search looks at each of them, finds none and gives everything back.
TEST(Win32HidRemote, SearchOverWinesDevicesFindsNoRemoteAndHoldsNothing) {
    // Counts the interfaces with a separate service before any case runs, so the expected number
    // of open tries comes from the same list the link walks.
    const std::size_t nInterfaces = [] {
        CWin32HidService hid;
        return ListInterfacePaths(hid).size();
    }();
    ASSERT_GE(nInterfaces, 1u);
    struct Case {
        std::int32_t OsKind;
        std::size_t nOpenTries;
    };
    // The unknown kind asks for the largest member index first, which is past the end of any list.
    const Case cases[] = {{1, nInterfaces}, {0, nInterfaces}, {-1, 0}};
    // Each case builds a fresh window, counting service and state, so no count carries over from
    // one OS kind to the next. SCOPED_TRACE tags any failure with the kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.OsKind);
        TestWindow window;
        CountingHid hid;
        CStdThreadService threads;
        UnusedWindowService windows;
        ShellState state;
        state.OsKind = c.OsKind;
        state.m_hMainWnd = window.Handle();
        {
            // The inner block ends the link's life before the last two checks, so the
            // unregistration its destructor does is counted by then.
            CHidRemote link(hid, threads, windows, {state.m_hMainWnd, state.OsKind});
            // Takes the single notice registration that nNoticesTaken is expected to hold after
            // the search.
            EXPECT_EQ(link.RegisterArrival(window.Handle()), 1);
            // No Wine interface is a remote, so Open gives 0. Kinds 1 and 0 try every interface,
            // while kind -1 tries none.
            EXPECT_EQ(link.Open(), 0);
            EXPECT_FALSE(link.IsOpen());
            // Even kind -1, which opens nothing, must leave the last answer at NoMoreItems, so its
            // search still reached the end of the list.
            EXPECT_EQ(hid.lastAnswer, HidEnumAnswer::NoMoreItems) << "the search ends at the end of the list";
            EXPECT_EQ(static_cast<std::size_t>(hid.nOpenTries), c.nOpenTries);
            // Each device and parser the search opened, and each list it took, must already be
            // given back while the link is still alive.
            EXPECT_EQ(hid.nClosed, hid.nOpened);
            EXPECT_EQ(hid.nParsersGiven, hid.nParsersTaken);
            EXPECT_EQ(hid.nListsGiven, hid.nListsTaken);
            EXPECT_EQ(hid.nWakes, 0);
            EXPECT_EQ(hid.nNoticesTaken, 1) << "the arrival registration alone";
        }
        // Once the destructor has run, every notice registration taken must have been given back.
        EXPECT_EQ(hid.nNoticesGiven, hid.nNoticesTaken) << "the link ends its registration with itself";
        EXPECT_EQ(windows.nPosted, 0);
    }
}

}  // namespace
