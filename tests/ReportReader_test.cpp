// The reader of the remote's input reports: one message per report while posting is on, in order, with
// the key code by value; no spinning; a clean hand-over when the link closes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "remote/HidRemote.h"
#include "tests/fakes/FakeHid.h"
#include "tests/fakes/FakePlatform.h"

namespace {

constexpr int kWaitMs = 10000;

struct OpenLink {
    FakePlatform fp;
    FakeHid hid;
    FakeThreads threads;
    WindowHandle hMainWnd = nullptr;
    std::int32_t nOsKind = -1;
    CHidRemote link{hid, threads, fp.window, {hMainWnd, nOsKind}};

    explicit OpenLink(std::uint16_t nReportLength = 2) {
        nOsKind = 1;
        hMainWnd = kFakeMainWindow;
        hid.interfaces = {FakeRemote("r")};
        hid.interfaces[0].caps.InputReportByteLength = nReportLength;
        EXPECT_EQ(link.Open(), 2);
    }
    ~OpenLink() { link.Close(); }
    std::vector<WParam> PostedKeys() const {
        std::vector<WParam> keys;
        for (const MessageRecord& m : fp.window.Posted()) keys.push_back(m.wParam);
        return keys;
    }
};

TEST(ReportReader, ReportsAreDroppedUntilPostingIsOn) {
    OpenLink l;
    l.hid.PushReport({0, 0x04});
    ASSERT_TRUE(l.hid.WaitUntilReading(2, kWaitMs));
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    l.hid.PushReport({0, 0x06});
    ASSERT_TRUE(l.fp.window.WaitForPosted(1, kWaitMs));
    // The first report was read before posting was on: only the second one is posted.
    l.link.Close();
    const std::vector<MessageRecord> posted = l.fp.window.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hWnd, kFakeMainWindow);
    EXPECT_EQ(posted[0].msg, WM_REMOTE_KEY);
    EXPECT_EQ(posted[0].wParam, 0x06u);
    EXPECT_EQ(posted[0].lParam, 0);
}

TEST(ReportReader, EveryReportOfTwoBytesOrMoreIsPostedOnceInOrder) {
    OpenLink l;
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    // Key code 0 is posted like any other; a one-byte report has no key code and is not.
    l.hid.PushReport({3, 0x00});
    l.hid.PushReport({3});
    l.hid.PushReport({3, 0xF3, 0x01});
    ASSERT_TRUE(l.fp.window.WaitForPosted(2, kWaitMs));
    ASSERT_TRUE(l.hid.WaitUntilDrained(kWaitMs));
    l.link.Close();
    EXPECT_EQ(l.PostedKeys(), (std::vector<WParam>{0x00, 0xF3}));
}

TEST(ReportReader, AFloodArrivesCompleteAndInOrder) {
    OpenLink l;
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    constexpr int kReports = 10000;
    std::thread feeder([&] {
        for (int i = 0; i < kReports; ++i) l.hid.PushReport({0, static_cast<std::uint8_t>(i), 0xEE});
    });
    feeder.join();
    ASSERT_TRUE(l.fp.window.WaitForPosted(kReports, kWaitMs));
    l.link.Close();
    const std::vector<WParam> keys = l.PostedKeys();
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kReports));
    for (int i = 0; i < kReports; ++i)
        ASSERT_EQ(keys[static_cast<std::size_t>(i)], static_cast<WParam>(i & 0xFF)) << i;
}

TEST(ReportReader, AFailedReadPostsNoKeyTellsTheWindowOnceAndSleepsUntilTheLinkCloses) {
    OpenLink l;
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    EXPECT_FALSE(l.link.IsRemoteGone());
    l.hid.Unplug();
    ASSERT_TRUE(l.hid.WaitUntilReaderSleeps(kWaitMs));
    // Asleep after exactly one read: it did not go round again.
    EXPECT_EQ(l.hid.ReadCalls(), 1);
    EXPECT_TRUE(l.link.IsRemoteGone());
    l.hid.PushReport({0, 0x04});
    l.link.Close();
    EXPECT_EQ(l.hid.ReadCalls(), 1);
    // The one message says the remote is lost, to the main window, whether or not keys are posted.
    const std::vector<MessageRecord> posted = l.fp.window.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_REMOTE_LOST);
    EXPECT_EQ(posted[0].hWnd, kFakeMainWindow);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_FALSE(l.link.IsRemoteGone());
    EXPECT_EQ(l.hid.LiveHandles(), 0);
}

TEST(ReportReader, ALinkOpenedAgainIsNotGoneForTheOldOnesFailure) {
    OpenLink l;
    l.hid.Unplug();
    ASSERT_TRUE(l.hid.WaitUntilReaderSleeps(kWaitMs));
    ASSERT_TRUE(l.link.IsRemoteGone());
    l.link.Close();
    ASSERT_EQ(l.link.Open(), 2);
    EXPECT_FALSE(l.link.IsRemoteGone());
    // Nor is a link whose remote the system no longer lists, although its reads have not failed yet.
    l.hid.interfaces = {FakeRemote("elsewhere")};
    EXPECT_TRUE(l.link.IsRemoteGone());
}

TEST(ReportReader, CloseWhileWaitingEndsTheReaderBeforeItReturns) {
    OpenLink l;
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    EXPECT_EQ(l.link.Close(), 1);
    EXPECT_EQ(l.threads.nJoined, 1);
    EXPECT_TRUE(l.fp.window.Posted().empty());
    EXPECT_TRUE(l.hid.badHandles.empty());
    EXPECT_EQ(l.hid.LiveHandles(), 0);
}

TEST(ReportReader, TheBufferFitsTheDevicesLongestReport) {
    struct Case {
        std::uint16_t nLength;
        std::size_t nReadSize;
    };
    // The read asks for the device's report length; a device without one is read with the whole buffer.
    for (const Case c : {Case{2, 2}, Case{80, 80}, Case{300, 300}, Case{0, 80}}) {
        OpenLink l(c.nLength);
        l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
        std::vector<std::uint8_t> report(c.nReadSize, 0xAB);
        report[1] = 0x42;
        l.hid.PushReport(report);
        ASSERT_TRUE(l.fp.window.WaitForPosted(1, kWaitMs));
        EXPECT_EQ(l.hid.LastReadSize(), c.nReadSize);
        l.link.Close();
        EXPECT_EQ(l.PostedKeys(), (std::vector<WParam>{0x42}));
    }
}

TEST(ReportReader, OpenAndCloseCyclesDuringAFloodLoseNothingAndLeakNothing) {
    OpenLink l;
    l.link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    std::atomic<bool> bStop{false};
    std::thread feeder([&] {
        while (!bStop.load()) l.hid.PushReport({0, 0x04});
    });
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(l.link.Close(), 1);
        ASSERT_EQ(l.link.Open(), 2);
    }
    bStop.store(true);
    feeder.join();
    l.link.Close();
    EXPECT_EQ(l.threads.nStarted, 1001);
    EXPECT_EQ(l.threads.nJoined, 1001);
    EXPECT_EQ(l.hid.LiveHandles(), 0);
    EXPECT_TRUE(l.hid.badHandles.empty());
    for (const WParam key : l.PostedKeys()) ASSERT_EQ(key, 0x04u);
}

}  // namespace
