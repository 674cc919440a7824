// The remote on a fixture tree, through the whole program: found at start-up among other HID devices,
// its keys reaching the key dispatch in order, a removal disconnecting it and a new arrival connecting it
// again, and the link closed at exit.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/StdThreadService.h"
#include "platform/linux/HidrawService.h"
#include "remote/HidRemote.h"
#include "resources/ResourceIds.h"
#include "shell/Program.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/HidrawFixture.h"

namespace {

const ModuleHandle kInstance = reinterpret_cast<ModuleHandle>(std::uintptr_t{0x400000});
constexpr int kWaitMs = 10000;

// A keyboard: Generic Desktop / Keyboard, eight bytes of input.
const Bytes kKeyboardDescriptor = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75,
                                   0x08, 0x95, 0x08, 0x81, 0x02, 0xC0};
const std::string kKeyboardUevent = "HID_ID=0003:0000046D:0000C31C\n";

struct LinuxRemote : testing::Test {
    HidrawTree tree;
    FakePlatform fp;
    CHidrawService hid{fp.window, tree.SysRoot(), tree.DevRoot(), tree.Opener()};
    CStdThreadService threads;
    ShellState state;
    CHidRemote link{hid, threads, fp.window, {state.m_hMainWnd, state.OsKind}};
    CProgram program{fp.platform, link, state};

    // Keys pressed on the remote: each one report, as the device sends it (no report id).
    void Press(const std::string& node, std::initializer_list<std::uint8_t> codes) {
        const std::size_t nBefore = fp.window.Posted().size();
        for (std::uint8_t code : codes) tree.Send(node, {code, 0x00});
        ASSERT_TRUE(fp.window.WaitForPosted(nBefore + codes.size(), kWaitMs));
        fp.window.RunMessageLoop(nullptr);
    }
    void Uevent(const char* pszAction, const std::string& node) {
        hid.DeliverUevent(pszAction, tree.DevPath(node).c_str());
        fp.window.RunMessageLoop(nullptr);
    }
    std::vector<std::uint8_t> KeysDown() const {
        std::vector<std::uint8_t> down;
        for (const KeyEventRecord& k : fp.input.keys)
            if ((k.flags & KEYEVENTF_KEYUP) == 0) down.push_back(k.vk);
        return down;
    }
};

TEST_F(LinuxRemote, ConnectsReadsDisconnectsAndReconnects) {
    tree.AddNode("hidraw0", kKeyboardDescriptor, kKeyboardUevent);
    tree.AddNode("hidraw3", kRemoteDescriptor);
    program.WinMain(kInstance, 1);
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(fp.tray.bIconShown);

    Press("hidraw3", {0x04, 0x06, 0x04});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_PRIOR, VK_NEXT, VK_PRIOR}));

    // Another device going away changes nothing; the remote going away disconnects it.
    Uevent("remove", "hidraw0");
    EXPECT_EQ(state.m_bConnected, 1);
    tree.RemoveNode("hidraw3");
    Uevent("remove", "hidraw3");
    EXPECT_EQ(state.m_bConnected, 0);
    EXPECT_FALSE(fp.tray.bIconShown);

    // Plugged in again, under another number.
    tree.AddNode("hidraw5", kRemoteDescriptor);
    Uevent("add", "hidraw5");
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(fp.tray.bIconShown);
    Press("hidraw5", {0x06});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_PRIOR, VK_NEXT, VK_PRIOR, VK_NEXT}));

    // Exit closes the link: the reader has ended and the device is closed.
    fp.window.Dispatch(WM_COMMAND, ID_TRAY_EXIT);
    EXPECT_EQ(state.m_bConnected, 0);
    EXPECT_TRUE(PeerClosed(tree.Peer("hidraw5")));
}

TEST_F(LinuxRemote, AFailedReadDisconnectsWithoutTheRemovalNoticeAndTheRemoteComesBack) {
    tree.AddNode("hidraw3", kRemoteDescriptor);
    program.WinMain(kInstance, 1);
    ASSERT_EQ(state.m_bConnected, 1);
    Press("hidraw3", {0x04});

    // Unplugged, and its removal notice lost: the reader's failed read tells the window.
    const std::size_t nBefore = fp.window.Posted().size();
    tree.RemoveNode("hidraw3");
    ASSERT_TRUE(fp.window.WaitForPosted(nBefore + 1, kWaitMs));
    fp.window.RunMessageLoop(nullptr);
    EXPECT_EQ(state.m_bConnected, 0);
    EXPECT_FALSE(fp.tray.bIconShown);

    tree.AddNode("hidraw4", kRemoteDescriptor);
    Uevent("add", "hidraw4");
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(fp.tray.bIconShown);
    Press("hidraw4", {0x06});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_PRIOR, VK_NEXT}));
    fp.window.Dispatch(WM_COMMAND, ID_TRAY_EXIT);
}

TEST_F(LinuxRemote, AnArrivalAfterALostRemovalReplacesTheStaleLink) {
    tree.AddNode("hidraw3", kRemoteDescriptor);
    program.WinMain(kInstance, 1);
    ASSERT_EQ(state.m_bConnected, 1);

    // Gone from the system, its removal notice lost, its reader not yet told; the remote arrives anew.
    tree.ForgetNode("hidraw3");
    tree.AddNode("hidraw4", kRemoteDescriptor);
    Uevent("add", "hidraw4");
    ASSERT_EQ(state.m_bConnected, 1);
    EXPECT_TRUE(PeerClosed(tree.Peer("hidraw3")));
    Press("hidraw4", {0x06});

    // Again, with the new node under the number of the old one. Whether the arrival or the old reader's
    // failed read is heard first, the link is made anew once: the old reader's word, if it came, is
    // handled by the time the arrival's turn of the loop ends, and leaves the new link alone.
    const std::size_t nOpens = tree.m_opened.size();
    tree.RemoveNode("hidraw4");
    tree.AddNode("hidraw4", kRemoteDescriptor);
    Uevent("add", "hidraw4");
    ASSERT_EQ(state.m_bConnected, 1);
    ASSERT_EQ(tree.m_opened.size(), nOpens + 1);
    EXPECT_EQ(tree.m_opened.back().node, tree.DevPath("hidraw4"));
    Press("hidraw4", {0x04});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_NEXT, VK_PRIOR}));
    fp.window.Dispatch(WM_COMMAND, ID_TRAY_EXIT);
}

TEST_F(LinuxRemote, ANodeTheUserMayNotOpenIsPassedOver) {
    tree.AddNode("hidraw1", kRemoteDescriptor, kRemoteUevent, false);
    tree.AddNode("hidraw2", kRemoteDescriptor);
    program.WinMain(kInstance, 1);
    ASSERT_EQ(state.m_bConnected, 1);
    Press("hidraw2", {0x06});
    EXPECT_EQ(KeysDown(), (std::vector<std::uint8_t>{VK_NEXT}));
    fp.window.Dispatch(WM_COMMAND, ID_TRAY_EXIT);
}

}  // namespace
