// The remote going away without its removal notice (the system may drop notices under load): the link
// finds out from a failed read or from the next arrival notice, and the program closes the stale link and
// searches again, as the removal and arrival notices would have made it do.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/Messages.h"
#include "remote/HidRemote.h"
#include "resources/ResourceIds.h"
#include "shell/Program.h"
#include "tests/fakes/FakeHid.h"
#include "tests/fakes/FakePlatform.h"

namespace {

const ModuleHandle kInstance = reinterpret_cast<ModuleHandle>(std::uintptr_t{0x400000});
constexpr int kWaitMs = 10000;

// The program over the real device link and a fake HID service, started with remote r1 plugged in.
struct RemoteProgram : testing::Test {
    FakePlatform fp;
    FakeHid hid;
    FakeThreads threads;
    ShellState state;
    CHidRemote link{hid, threads, fp.window, {state.m_hMainWnd, state.OsKind}};
    CProgram program{fp.platform, link, state};

    void SetUp() override {
        hid.interfaces = {FakeRemote("r1")};
        program.WinMain(kInstance, 1);
        ASSERT_EQ(state.m_bConnected, 1);
    }
    void TearDown() override {
        fp.window.Dispatch(WM_COMMAND, ID_TRAY_EXIT);
        EXPECT_EQ(hid.LiveHandles(), 1);  // the arrival registration alone
        EXPECT_TRUE(hid.badHandles.empty());
    }

    // Keys pressed on whatever remote is open, handled by the window thread.
    void Press(std::initializer_list<std::uint8_t> codes) {
        const std::size_t nBefore = fp.window.Posted().size();
        for (std::uint8_t code : codes) hid.PushReport({0, code});
        ASSERT_TRUE(fp.window.WaitForPosted(nBefore + codes.size(), kWaitMs));
        fp.window.RunMessageLoop(nullptr);
    }
    // The remote's reads fail from now on; the window thread handles what the reader says of it.
    void ReadsFail() {
        const std::size_t nBefore = fp.window.Posted().size();
        hid.Unplug();
        ASSERT_TRUE(fp.window.WaitForPosted(nBefore + 1, kWaitMs));
        EXPECT_EQ(fp.window.Posted().back().msg, WM_REMOTE_LOST);
        fp.window.RunMessageLoop(nullptr);
    }
    void Arrival() { fp.window.Dispatch(WM_DEVICECHANGE, DBT_DEVICEARRIVAL); }
    std::vector<std::uint8_t> KeysDown() const {
        std::vector<std::uint8_t> down;
        for (const KeyEventRecord& k : fp.input.keys)
            if ((k.flags & KEYEVENTF_KEYUP) == 0) down.push_back(k.vk);
        return down;
    }
};

TEST_F(RemoteProgram, AFailedReadDisconnectsAndTheRemoteComingBackConnects) {
    Press({0x04});
    // Unplugged, and the removal notice lost.
    hid.interfaces.clear();
    ReadsFail();
    EXPECT_EQ(state.m_bConnected, 0);
    EXPECT_FALSE(fp.tray.bIconShown);
    EXPECT_EQ(hid.LiveHandles(), 1);

    hid.interfaces = {FakeRemote("r2")};
    Arrival();
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(fp.tray.bIconShown);
    Press({0x06});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_PRIOR, VK_NEXT}));
    EXPECT_EQ(hid.opened, (std::vector<std::string>{"r1", "r2"}));
}

TEST_F(RemoteProgram, AFailedReadWithTheRemoteAlreadyBackConnectsAtOnce) {
    // Unplugged and plugged in again before the reader noticed; both notices lost.
    hid.interfaces = {FakeRemote("r2")};
    ReadsFail();
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(fp.tray.bIconShown);
    EXPECT_EQ(hid.opened, (std::vector<std::string>{"r1", "r2"}));
    Press({0x06, 0x04});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_NEXT, VK_PRIOR}));
}

TEST_F(RemoteProgram, AFailedReadOfARemoteStillThereChangesNothing) {
    // Opening it again would fail its reads again, and again: the link stays as it is.
    hid.bReadsFailWhilePresent = true;
    ReadsFail();
    EXPECT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(fp.tray.bIconShown);
    EXPECT_EQ(threads.nStarted, 1);
    EXPECT_EQ(hid.ReadCalls(), 1);
    Arrival();
    EXPECT_EQ(threads.nStarted, 1);
}

TEST_F(RemoteProgram, AnArrivalWhileTheOpenRemoteIsGoneOpensTheNewOne) {
    // Another device arriving leaves the working link alone.
    hid.interfaces.push_back(FakeOtherDevice("mouse"));
    Arrival();
    EXPECT_EQ(hid.opened, std::vector<std::string>{"r1"});
    EXPECT_EQ(threads.nStarted, 1);

    // r1 is gone without a removal notice and before any read failed; r2 arrives.
    hid.interfaces = {FakeOtherDevice("mouse"), FakeRemote("r2")};
    Arrival();
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_EQ(threads.nJoined, 1);  // the stale reader ended
    EXPECT_EQ(hid.opened.back(), "r2");
    Press({0x06});
    EXPECT_EQ(KeysDown(), std::vector<std::uint8_t>{VK_NEXT});
}

}  // namespace
