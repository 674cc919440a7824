// Finding and opening the remote among the HID interfaces present, and closing it again.

#include "remote/HidRemote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakeHid.h"
#include "tests/fakes/FakePlatform.h"

namespace {

// The OS kinds passed to CHidRemote. With kNt an interface that fails to open is skipped and the
// search goes on; with kWin98 that failure ends the search. Link's default of -1 makes member
// indexes start at 0xFFFFFFFF instead of 0.
constexpr std::int32_t kNt = 1;
constexpr std::int32_t kWin98 = 0;

// Members are built in declaration order, so hMainWnd and nOsKind must stay above link, which is
// built from them while they still hold nullptr and -1. The constructor body sets them only
// afterwards, so the kNt and kWin98 cases depend on the link reading these fields when it uses
// them.
struct Link {
    FakePlatform fp;
    FakeHid hid;
    FakeThreads threads;
    WindowHandle hMainWnd = nullptr;
    std::int32_t nOsKind = -1;
    CHidRemote link{hid, threads, fp.window, {hMainWnd, nOsKind}};

    explicit Link(std::int32_t nKind = kNt) {
        nOsKind = nKind;
        hMainWnd = kFakeMainWindow;
    }
};

// Returns a copy of d with the one bool member named by the pointer-to-member set. A case uses it
// to make a single interface fail at a single step.
FakeHidInterface With(FakeHidInterface d, bool FakeHidInterface::*flag) {
    d.*flag = true;
    return d;
}

// The remote with one value changed.
template <typename Change>
FakeHidInterface RemoteExcept(const std::string& path, Change change) {
    // Starts from a matching remote so that each case differs in one field only, which shows that
    // this field alone keeps the interface from matching.
    FakeHidInterface d = FakeRemote(path);
    change(d);
    return d;
}

// A position whose enumeration answers OtherError. UnreadablePositionSkipped shows that the search
// still asks for the next index after it.
FakeHidInterface Unreadable() {
    FakeHidInterface d;
    d.answer = HidEnumAnswer::OtherError;
    return d;
}

// nResult is what Open returns: 0 when nothing is held and 2 when the remote was opened.
// nEnumerated shows where the search stopped. An unmatched interface costs one index more, because
// the index past the list is also asked for: NoDevices asks for 1 index, and a lone non-matching
// interface asks for 2.
struct SearchCase {
    const char* name;
    std::int32_t nOsKind;
    std::vector<FakeHidInterface> interfaces;
    int nResult;
    std::string strOpened;    // the path of the remote that was opened, when nResult is 2
    std::size_t nEnumerated;  // how many member indexes were asked for
};

class Search : public testing::TestWithParam<SearchCase> {};

// Whatever the outcome, once the link is closed or has failed to open, no handle stays live, no
// bad handle was passed, and every started reader thread was joined.
TEST_P(Search, FindsTheRemoteOrHoldsNothing) {
    const SearchCase& c = GetParam();
    Link l(c.nOsKind);
    l.hid.interfaces = c.interfaces;
    EXPECT_EQ(l.link.Open(), c.nResult);
    EXPECT_EQ(l.hid.enumerated.size(), c.nEnumerated);
    if (c.nResult == 2) {
        ASSERT_FALSE(l.hid.opened.empty());
        EXPECT_EQ(l.hid.opened.back(), c.strOpened);
        EXPECT_TRUE(l.link.IsOpen());
        // Device, parser data, device notices and wake are held while the remote is open; the list is not.
        EXPECT_EQ(l.hid.LiveHandles(), 4);
        l.link.Close();
    } else {
        // A failed search must not start the reader thread.
        EXPECT_FALSE(l.link.IsOpen());
        EXPECT_EQ(l.threads.nStarted, 0);
    }
    EXPECT_EQ(l.hid.LiveHandles(), 0);
    EXPECT_TRUE(l.hid.badHandles.empty());
    EXPECT_EQ(l.threads.nStarted, l.threads.nJoined);
}

// A failure to get the path, parser data, attributes or caps ends the search at that index with 0,
// even with the remote next. That is why those cases ask for 1 index, while a mismatch or an
// unreadable position moves on. RemoteAfterOthers asks for 3 indexes, so the search stops at the
// match.
INSTANTIATE_TEST_SUITE_P(
    HidRemote, Search,
    testing::Values(
        SearchCase{"NoDevices", kNt, {}, 0, "", 1},
        SearchCase{"RemoteAloneAtIndexZero", kNt, {FakeRemote("r")}, 2, "r", 1},
        SearchCase{"RemoteAfterOthers",
                   kNt,
                   {FakeOtherDevice("a"), FakeOtherDevice("b"), FakeRemote("r")},
                   2,
                   "r",
                   3},
        SearchCase{"OtherUsageSkipped",
                   kNt,
                   {RemoteExcept("u", [](FakeHidInterface& d) { d.caps.Usage = 0x06; }), FakeRemote("r")},
                   2,
                   "r",
                   2},
        SearchCase{"OtherUsagePageSkipped",
                   kNt,
                   {RemoteExcept("p", [](FakeHidInterface& d) { d.caps.UsagePage = 0x0C; })},
                   0,
                   "",
                   2},
        SearchCase{"OtherProductSkipped",
                   kNt,
                   {RemoteExcept("p", [](FakeHidInterface& d) { d.attributes.ProductID = 0xA963; })},
                   0,
                   "",
                   2},
        SearchCase{
            "OtherVendorSkipped",
            kNt,
            {RemoteExcept("v", [](FakeHidInterface& d) { d.attributes.VendorID = 0x07E5; }), FakeRemote("r")},
            2,
            "r",
            2},
        SearchCase{"UnreadablePositionSkipped", kNt, {Unreadable(), FakeRemote("r")}, 2, "r", 2},
        SearchCase{"UnopenableSkippedOnNt",
                   kNt,
                   {With(FakeRemote("x"), &FakeHidInterface::bOpenFails), FakeRemote("r")},
                   2,
                   "r",
                   2},
        SearchCase{"UnopenableEndsTheSearchElsewhere",
                   kWin98,
                   {With(FakeRemote("x"), &FakeHidInterface::bOpenFails), FakeRemote("r")},
                   0,
                   "",
                   1},
        SearchCase{"PathFailureEndsTheSearch",
                   kNt,
                   {With(FakeOtherDevice("x"), &FakeHidInterface::bPathFails), FakeRemote("r")},
                   0,
                   "",
                   1},
        SearchCase{"ParserDataFailureEndsTheSearch",
                   kNt,
                   {With(FakeOtherDevice("x"), &FakeHidInterface::bParserFails), FakeRemote("r")},
                   0,
                   "",
                   1},
        SearchCase{"AttributesFailureEndsTheSearch",
                   kNt,
                   {With(FakeOtherDevice("x"), &FakeHidInterface::bAttributesFail), FakeRemote("r")},
                   0,
                   "",
                   1},
        SearchCase{"CapsFailureEndsTheSearch",
                   kNt,
                   {With(FakeOtherDevice("x"), &FakeHidInterface::bCapsFail), FakeRemote("r")},
                   0,
                   "",
                   1}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// An endless list bounds the search: exactly indexes 0 through 126 are asked for, and no handle
// from the 127 inspected interfaces is left open.
TEST(HidRemote, SearchLooksAt127PositionsAndNoMore) {
    Link l;
    l.hid.bEndless = true;  // the list never ends, and none of it is the remote
    EXPECT_EQ(l.link.Open(), 0);
    ASSERT_EQ(l.hid.enumerated.size(), 127u);
    EXPECT_EQ(l.hid.enumerated.front(), 0u);
    EXPECT_EQ(l.hid.enumerated.back(), 126u);
    EXPECT_EQ(l.hid.LiveHandles(), 0);

    // The remote at the 128th position is out of reach.
    Link far;
    // Positions 0 to 126 hold other devices, so the remote sits at index 127, one past the last
    // index asked for.
    far.hid.interfaces.assign(127, FakeOtherDevice("o"));
    far.hid.interfaces.push_back(FakeRemote("r"));
    EXPECT_EQ(far.link.Open(), 0);
}

// The first member index depends on the OS kind, and each later index is one more. For -1 the
// start is 0xFFFFFFFF, so the expected second index, 0xFFFFFFFFu + 1, wraps to 0 in uint32.
TEST(HidRemote, MemberIndexesFollowTheOsKind) {
    struct Case {
        std::int32_t nOsKind;
        std::uint32_t nFirst;
    };
    for (const Case c : {Case{kNt, 0u}, Case{kWin98, 0u}, Case{-1, 0xFFFFFFFFu}}) {
        Link l(c.nOsKind);
        l.hid.bEndless = true;
        l.link.Open();
        ASSERT_EQ(l.hid.enumerated.size(), 127u);
        EXPECT_EQ(l.hid.enumerated.front(), c.nFirst) << c.nOsKind;
        EXPECT_EQ(l.hid.enumerated[1], c.nFirst + 1) << c.nOsKind;
    }
}

// Each case fails one step after the remote has matched. Wake, thread start and list failures make
// Open return 0. A device-notice failure still leaves the remote open with 2. In every case Close
// then releases all handles.
TEST(HidRemote, FailuresAfterTheMatchReleaseEverything) {
    struct Case {
        const char* name;
        bool FakeHid::*fail;
        bool bThreadFails;
        int nResult;
    };
    for (const Case c : {Case{"wake", &FakeHid::bFailWake, false, 0}, Case{"thread", nullptr, true, 0},
                         Case{"device notices", &FakeHid::bFailDeviceNotices, false, 2},
                         Case{"list", &FakeHid::bFailList, false, 0}}) {
        SCOPED_TRACE(c.name);
        Link l;
        l.hid.interfaces = {FakeRemote("r")};
        // The thread case has no FakeHid flag to set; FakeThreads fails the start instead.
        if (c.fail != nullptr) l.hid.*c.fail = true;
        l.threads.bFailStart = c.bThreadFails;
        EXPECT_EQ(l.link.Open(), c.nResult);
        l.link.Close();
        EXPECT_EQ(l.hid.LiveHandles(), 0);
        EXPECT_TRUE(l.hid.badHandles.empty());
    }
}

// Device notices are registered once, for the main window. Only notices for the opened path count
// as the remote's, and after Close none do.
TEST(HidRemote, TheMainWindowIsToldOfTheRemotesRemoval) {
    Link l;
    l.hid.interfaces = {FakeOtherDevice("o"), FakeRemote("r")};
    ASSERT_EQ(l.link.Open(), 2);
    ASSERT_EQ(l.hid.deviceNoticeWindows.size(), 1u);
    EXPECT_EQ(l.hid.deviceNoticeWindows[0], kFakeMainWindow);
    EXPECT_TRUE(l.link.IsRemoteNotice(FakeHid::NoticeFor("r")));
    EXPECT_FALSE(l.link.IsRemoteNotice(FakeHid::NoticeFor("o")));
    l.link.Close();
    EXPECT_FALSE(l.link.IsRemoteNotice(FakeHid::NoticeFor("r")));
}

// hid outlives both links, so its handles can still be counted after the links are destroyed. A
// successful registration holds one handle; a failed one holds none and returns 0.
TEST(HidRemote, ArrivalNoticesAreAskedForOnceAndEndWithTheLink) {
    FakeHid hid;
    {
        FakePlatform fp;
        FakeThreads threads;
        WindowHandle hMainWnd = nullptr;
        std::int32_t nOsKind = -1;
        CHidRemote link{hid, threads, fp.window, {hMainWnd, nOsKind}};
        EXPECT_EQ(link.RegisterArrival(kFakeMainWindow), 1);
        EXPECT_EQ(hid.LiveHandles(), 1);
        hid.bFailInterfaceNotices = true;
        CHidRemote other{hid, threads, fp.window, {hMainWnd, nOsKind}};
        EXPECT_EQ(other.RegisterArrival(kFakeMainWindow), 0);
    }
    // The destroyed link released its arrival registration without any explicit call.
    EXPECT_EQ(hid.LiveHandles(), 0);
}

// A report posted through the first reader proves the reader ran. Close returns 1 and joins it.
TEST(HidRemote, OpenCloseOpenConnectsAgainWithANewReader) {
    Link l;
    l.hid.interfaces = {FakeRemote("r")};
    ASSERT_EQ(l.link.Open(), 2);
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    l.hid.PushReport({0, 0x04, 0x77, 0x66});
    ASSERT_TRUE(l.fp.window.WaitForPosted(1, 5000));
    EXPECT_EQ(l.link.Close(), 1);
    EXPECT_EQ(l.threads.nJoined, 1);
    EXPECT_EQ(l.hid.LiveHandles(), 0);

    // Reopening starts a second reader. That reader's first read buffer must be zeroed, so no
    // bytes from the old report can carry into the new message; the second message's wParam comes
    // from the new report alone.
    ASSERT_EQ(l.link.Open(), 2);
    l.hid.PushReport({0, 0x06});
    ASSERT_TRUE(l.fp.window.WaitForPosted(2, 5000));
    EXPECT_TRUE(l.hid.FirstReadBufferWasZero());
    EXPECT_EQ(l.threads.nStarted, 2);
    EXPECT_EQ(l.fp.window.Posted()[1].wParam, 0x06u);
    l.link.Close();
    EXPECT_EQ(l.hid.LiveHandles(), 0);
    EXPECT_TRUE(l.hid.badHandles.empty());
}

// Leaving the scope without Close must still join the reader thread and release every handle.
TEST(HidRemote, DestroyingAnOpenLinkEndsItsReader) {
    FakePlatform fp;
    FakeHid hid;
    FakeThreads threads;
    WindowHandle hMainWnd = nullptr;
    std::int32_t nOsKind = kNt;
    hid.interfaces = {FakeRemote("r")};
    {
        CHidRemote link{hid, threads, fp.window, {hMainWnd, nOsKind}};
        ASSERT_EQ(link.Open(), 2);
    }
    EXPECT_EQ(threads.nJoined, 1);
    EXPECT_EQ(hid.LiveHandles(), 0);
}

}  // namespace
