// The hidraw HID service on a fixture tree.

#include "platform/linux/HidrawService.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "tests/WaitFor.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/HidrawFixture.h"

namespace {

// The same collection with its input as report 5, three bytes.
const Bytes kNumberedDescriptor = {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, 0x05,
                                   0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0};
// Three top-level collections: a keyboard (input report 1, 8 bytes), a consumer control (input report 2,
// 2 bytes) and a vendor collection (input report 3, 4 bytes; output report 4, 2 bytes).
const Bytes kThreeCollections = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xC0,  //
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,  //
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02,  //
    0x85, 0x04, 0x95, 0x02, 0x91, 0x02, 0xC0};
// A collection that is never closed.
const Bytes kMalformedDescriptor = {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00};

// Two distinct handles that are not null. They are only compared against what was posted and are
// never used as windows.
const WindowHandle kWindowA = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1000});
const WindowHandle kWindowB = reinterpret_cast<WindowHandle>(std::uintptr_t{0x2000});

// The udev monitor threads of this process, found by the name the monitor gives its thread.
std::size_t MonitorThreads() {
    // Counts only threads carrying the monitor's name, so the test binary's other threads do not
    // add to the count.
    std::size_t n = 0;
    std::error_code ec;
    // If /proc/self/task cannot be read, ec makes the iterator empty and the count stays at 0.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string name;
        // comm holds the name followed by a newline, which getline drops before the comparison.
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "vokrm-udev") ++n;
    }
    return n;
}

// Runs one call on a thread of its own and tells the test where it is: blocked in the kernel, or done.
class BackgroundCall {
public:
    // The thread starts inside the constructor and at once stores into m_tid and m_bDone. Both are
    // declared before m_thread, so they are built before it; that declaration order must be kept.
    explicit BackgroundCall(std::function<void()> call)
        : m_thread([this, call = std::move(call)] {
              // The kernel thread id, not std::thread's id, is what names the thread's entry under
              // /proc/self/task.
              m_tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
              call();
              // Set only after the call has returned, so IsDone never reports true while the call
              // is still running.
              m_bDone.store(true);
          }) {}
    // Joining means destroying the object waits for the call. A call that never returns would hold
    // the test here, which is why ReadAroundBlock signals the wake before it returns.
    ~BackgroundCall() { m_thread.join(); }
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    bool IsDone() const { return m_bDone.load(); }

    // True once the thread sleeps in the kernel without having returned: it waits and does not spin.
    bool WaitUntilBlocked() const {
        // 'S' is the kernel's interruptible sleep, and requiring the call not to be done rules out
        // a thread that has already finished. Until the thread has stored its id, the state is
        // '?', which never matches, so WaitFor keeps polling.
        return WaitFor([&] { return !IsDone() && ThreadState() == 'S'; });
    }
    bool WaitUntilDone() const {
        return WaitFor([&] { return IsDone(); });
    }

private:
    char ThreadState() const {
        const pid_t tid = m_tid.load();
        if (tid == 0) return '?';
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name in parentheses may itself hold spaces or ')', so the last ')' is used, and the
        // state letter follows it after one space. For example "123 (a b) S 1 ..." gives 'S'.
        const std::size_t nClose = line.rfind(')');
        return nClose != std::string::npos && nClose + 2 < line.size() ? line[nClose + 2] : '?';
    }

    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;
};

// HidrawTree's file tree lives as long as the fixture, while TearDown drops only the service. A
// test that loops over TearDown and SetUp therefore gets a fresh service over files that earlier
// cases wrote.
class HidrawServiceTest : public ::testing::Test, protected HidrawTree {
protected:
    // Drops the service, and with it its handles and monitor, before HidrawTree's destructor
    // closes the device ends and removes the tree.
    void TearDown() override { m_pService.reset(); }

    CHidrawService& Service() {
        if (!m_pService)
            m_pService = std::make_unique<CHidrawService>(m_window, SysRoot(), DevRoot(), Opener());
        return *m_pService;
    }

    // The paths of the interface list, in list order.
    std::vector<std::string> ListPaths() {
        std::vector<std::string> paths;
        const HidListHandle hList = Service().GetInterfaceList();
        EXPECT_NE(hList, nullptr);
        std::string path;
        // Walks indexes until NoMoreItems; entries answering OtherError are still collected,
        // because their path is still given out.
        for (std::uint32_t i = 0; Service().EnumInterface(hList, i) != HidEnumAnswer::NoMoreItems; ++i) {
            EXPECT_TRUE(Service().InterfacePath(hList, i, path));
            paths.push_back(path);
        }
        Service().DestroyInterfaceList(hList);
        return paths;
    }

    FakeCallLog m_log;
    // Built from m_log, which is declared first so that it exists by then.
    FakeWindow m_window{m_log};

private:
    std::unique_ptr<CHidrawService> m_pService;
};

// One node opened for reading, with a wake; both are closed when the test ends.
class HidrawReadTest : public HidrawServiceTest {
protected:
    // Closes the reader's wake and device while the service still exists, and only then drops the
    // service.
    void TearDown() override {
        CloseReader();
        HidrawServiceTest::TearDown();
    }

    // Adds the node and opens it at path (the node's own name when empty), with a wake to read with.
    testing::AssertionResult OpenReader(const std::string& node, const Bytes& descriptor,
                                        const std::string& path = "") {
        // Closes any earlier reader first, so a case loop can open again without leaving handles
        // behind.
        CloseReader();
        AddNode(node, descriptor);
        // path can pick one collection, such as "hidraw2#1", while the node added is still
        // "hidraw2".
        const std::string devicePath = DevPath(path.empty() ? node : path);
        m_hDevice = Service().OpenDevice(devicePath.c_str());
        if (m_hDevice == nullptr) return testing::AssertionFailure() << devicePath << " does not open";
        m_hWake = Service().CreateWake();
        if (m_hWake == nullptr) return testing::AssertionFailure() << "no wake";
        return testing::AssertionSuccess();
    }

    HidReadResult Read(std::uint8_t* pBuffer, std::size_t nSize) {
        return Service().ReadReport(m_hDevice, m_hWake, pBuffer, nSize);
    }

    // A read started on another thread, which must block; then whileBlocked runs and the read must end.
    // Its result. A read that does not end is woken, so the test never hangs on it.
    HidReadResult ReadAroundBlock(std::uint8_t* pBuffer, std::size_t nSize,
                                  const std::function<void()>& whileBlocked) {
        HidReadResult r;
        // The reader writes into r and the buffer by reference, so both must outlive the thread,
        // which BackgroundCall's join ensures.
        BackgroundCall reader([&] { r = Read(pBuffer, nSize); });
        EXPECT_TRUE(reader.WaitUntilBlocked());
        whileBlocked();
        EXPECT_TRUE(reader.WaitUntilDone());
        // Signals the wake only when the read is still running, so the join in BackgroundCall's
        // destructor can finish.
        if (!reader.IsDone()) Service().SignalWake(m_hWake);
        return r;
    }

    HidDeviceHandle m_hDevice = nullptr;
    WakeHandle m_hWake = nullptr;

private:
    void CloseReader() {
        // The wake is closed before the device, the reverse of the order in which OpenReader
        // opened them.
        if (m_hWake != nullptr) Service().CloseWake(m_hWake);
        if (m_hDevice != nullptr) Service().CloseDevice(m_hDevice);
        m_hWake = nullptr;
        m_hDevice = nullptr;
    }
};

// --- The interface list ---

TEST_F(HidrawServiceTest, ListsNodesInNumberOrderAndEachCollectionOfANode) {
    // Added out of order and with a two-digit number, so the list must sort by value: hidraw10
    // comes after hidraw2, not between 1 and 2 as text order would put it.
    AddNode("hidraw10", kRemoteDescriptor);
    AddNode("hidraw2", kThreeCollections);
    AddNode("hidraw1", kNumberedDescriptor);
    // A node with one collection is listed by its bare name. hidraw2, which has three, gets one
    // entry per collection, suffixed #0 to #2.
    const std::vector<std::string> expected = {DevPath("hidraw1"), DevPath("hidraw2#0"), DevPath("hidraw2#1"),
                                               DevPath("hidraw2#2"), DevPath("hidraw10")};
    EXPECT_EQ(ListPaths(), expected);

    const HidListHandle hList = Service().GetInterfaceList();
    ASSERT_NE(hList, nullptr);
    // Five entries, so index 4 is the last and 5 is past the end. The largest index must not wrap
    // round to a valid one.
    EXPECT_EQ(Service().EnumInterface(hList, 4), HidEnumAnswer::Interface);
    EXPECT_EQ(Service().EnumInterface(hList, 5), HidEnumAnswer::NoMoreItems);
    EXPECT_EQ(Service().EnumInterface(hList, 0xFFFFFFFFu), HidEnumAnswer::NoMoreItems);
    std::string path = "unchanged";
    EXPECT_FALSE(Service().InterfacePath(hList, 5, path));
    Service().DestroyInterfaceList(hList);
}

TEST_F(HidrawServiceTest, TakesOnlyEntriesNamedHidrawAndANumber) {
    // Only hidraw followed by digits with no leading zero is taken. A number too large to keep is
    // dropped rather than cut down: 4294967299 is 2^32 + 3 and must not turn into hidraw3.
    const char* const ignored[] = {
        "hidraw",          "hidraw01", "hidraw3a", "hidraw-1",  "hidraw+3",
        "xhidraw3",        "HIDRAW3",  "hidraw 3", "hidraw0x3", "hidraw1048576" /* past 20 bits */,
        "hidraw4294967299" /* wraps to 3 */};
    for (const char* pszName : ignored) AddNode(pszName, kRemoteDescriptor);
    AddNode("hidraw3", kRemoteDescriptor);
    EXPECT_EQ(ListPaths(), std::vector<std::string>{DevPath("hidraw3")});
}

TEST_F(HidrawServiceTest, ListIsEmptyWithoutTheClassDirectoryAndANullListAnswersOtherError) {
    // With no hidraw class directory the list is still made; it is simply empty.
    std::filesystem::remove_all(ClassDir());
    const HidListHandle hList = Service().GetInterfaceList();
    ASSERT_NE(hList, nullptr);
    EXPECT_EQ(Service().EnumInterface(hList, 0), HidEnumAnswer::NoMoreItems);
    Service().DestroyInterfaceList(hList);
    // A null list is an error, unlike an empty one.
    EXPECT_EQ(Service().EnumInterface(nullptr, 0), HidEnumAnswer::OtherError);
    std::string path;
    EXPECT_FALSE(Service().InterfacePath(nullptr, 0, path));
}

TEST_F(HidrawServiceTest, EachCollectionOfANodeHasItsOwnCaps) {
    AddNode("hidraw2", kThreeCollections);
    struct Case {
        const char* pszName;
        std::uint16_t wUsagePage, wUsage, wInput, wOutput;
    } const cases[] = {
        {"hidraw2#0", 0x01, 0x06, 9, 0},
        {"hidraw2#1", 0x0C, 0x01, 3, 0},
        {"hidraw2#2", 0xFF00, 0x01, 5, 3},
    };
    // Input and output lengths count a report id byte in front of the data. So the keyboard's 8
    // bytes give 9, the consumer control's 2 bytes give 3, and the vendor collection's 4 in and 2
    // out give 5 and 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const HidDeviceHandle hDevice = Service().OpenDevice(DevPath(c.pszName).c_str());
        ASSERT_NE(hDevice, nullptr);
        const HidParserHandle hParser = Service().GetPreparsedData(hDevice);
        ASSERT_NE(hParser, nullptr);
        HidCaps caps;
        ASSERT_TRUE(Service().GetCaps(hParser, caps));
        EXPECT_EQ(caps.UsagePage, c.wUsagePage);
        EXPECT_EQ(caps.Usage, c.wUsage);
        EXPECT_EQ(caps.InputReportByteLength, c.wInput);
        EXPECT_EQ(caps.OutputReportByteLength, c.wOutput);
        HidAttributes attributes;
        ASSERT_TRUE(Service().GetAttributes(hDevice, attributes));
        // Vendor and product come from the HID_ID line of kRemoteUevent and are the same for every
        // collection of the node.
        EXPECT_EQ(attributes.VendorID, 0x07E4);
        EXPECT_EQ(attributes.ProductID, 0xA962);
        Service().FreePreparsedData(hParser);
        Service().CloseDevice(hDevice);
    }
}

TEST_F(HidrawServiceTest, ANodeWithoutAUsableLayoutIsPassedOverAndHasNoPreparsedData) {
    struct Case {
        const char* pszWhat;
        std::optional<Bytes> descriptor;
    } const cases[] = {{"missing", std::nullopt}, {"malformed", kMalformedDescriptor}, {"empty", Bytes{}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A fresh service for each case; the files under hidraw4 are written over by later cases,
        // not removed.
        TearDown();
        SetUp();
        AddNode("hidraw4", c.descriptor);
        AddNode("hidraw5", kRemoteDescriptor);
        const HidListHandle hList = Service().GetInterfaceList();
        ASSERT_NE(hList, nullptr);
        // The node keeps its place, but the search is told to go on past it.
        EXPECT_EQ(Service().EnumInterface(hList, 0), HidEnumAnswer::OtherError);
        EXPECT_EQ(Service().EnumInterface(hList, 1), HidEnumAnswer::Interface);
        EXPECT_EQ(Service().EnumInterface(hList, 2), HidEnumAnswer::NoMoreItems);
        std::string path;
        ASSERT_TRUE(Service().InterfacePath(hList, 0, path));
        EXPECT_EQ(path, DevPath("hidraw4"));
        Service().DestroyInterfaceList(hList);

        // The listed path still opens, but without a layout there is nothing to read reports
        // against.
        const HidDeviceHandle hDevice = Service().OpenDevice(path.c_str());
        ASSERT_NE(hDevice, nullptr);
        EXPECT_EQ(Service().GetPreparsedData(hDevice), nullptr);
        const WakeHandle hWake = Service().CreateWake();
        std::uint8_t buffer[8] = {};
        // Fails at once, with no report sent, rather than waiting for data it could not interpret.
        EXPECT_EQ(Service().ReadReport(hDevice, hWake, buffer, sizeof buffer).status, HidReadStatus::Failed);
        Service().CloseWake(hWake);
        Service().CloseDevice(hDevice);
        // With no collections known, no collection suffix is accepted.
        EXPECT_EQ(Service().OpenDevice(DevPath("hidraw4#0").c_str()), nullptr);
    }
}

// --- Opening ---

TEST_F(HidrawServiceTest, OpensOnlyThePathsItGivesOut) {
    AddNode("hidraw1", kRemoteDescriptor);
    AddNode("hidraw2", kThreeCollections);
    const std::string root = DevRoot();
    // Besides malformed numbers and suffixes, this refuses other spellings of a real node's path:
    // dot segments, doubled slashes, a trailing slash, another root, and a suffix on a node that
    // has one collection or none on a node that has several. Only the exact strings the list gives
    // out will open.
    const std::string refused[] = {
        "",
        "hidraw1",
        "dev/hidraw1",
        std::filesystem::path(root).parent_path().string() + "/other/hidraw1",
        root + "x/hidraw1",
        root,
        root + "/",
        root + "/../dev/hidraw1",
        root + "/./hidraw1",
        root + "//hidraw1",
        root + "/sub/hidraw1",
        root + "/hidraw1/..",
        root + "/hidraw01",
        root + "/hidraw+1",
        root + "/hidraw",
        root + "/hidraw1 ",
        root + "/hidraw4294967297",  // wraps to 1
        root + "/hidraw1#0",         // one collection: named without its index
        root + "/hidraw2",           // several: the index is needed
        root + "/hidraw2#3",
        root + "/hidraw2#01",
        root + "/hidraw2#",
        root + "/hidraw2#-1",
        root + "/hidraw2#1#1",
        root + "/hidraw2#4294967297",
    };
    for (const std::string& path : refused) {
        EXPECT_EQ(Service().OpenDevice(path.c_str()), nullptr) << path;
    }
    EXPECT_EQ(Service().OpenDevice(nullptr), nullptr);
    // The opener was asked for the nodes themselves and nothing else, and gave back every descriptor.
    for (const Opened& o : m_opened) {
        EXPECT_TRUE(o.node == DevPath("hidraw1") || o.node == DevPath("hidraw2")) << o.node;
        EXPECT_TRUE(PeerClosed(o.peer)) << o.node;
    }

    for (const char* pszName : {"hidraw1", "hidraw2#0", "hidraw2#2"}) {
        const HidDeviceHandle hDevice = Service().OpenDevice(DevPath(pszName).c_str());
        EXPECT_NE(hDevice, nullptr) << pszName;
        Service().CloseDevice(hDevice);
    }
    // CloseDevice must close the descriptor behind each successful open as well.
    for (const Opened& o : m_opened) EXPECT_TRUE(PeerClosed(o.peer)) << o.node;
}

TEST_F(HidrawServiceTest, ANodeThatCannotBeOpenedGivesNoDevice) {
    // Listed from sysfs even though the fixture refuses the open with EACCES.
    AddNode("hidraw6", kRemoteDescriptor, kRemoteUevent, /*bOpenable=*/false);
    EXPECT_EQ(ListPaths(), std::vector<std::string>{DevPath("hidraw6")});
    EXPECT_EQ(Service().OpenDevice(DevPath("hidraw6").c_str()), nullptr);
}

TEST_F(HidrawServiceTest, AttributesComeFromTheUeventFileWhenTheNodeCannotTellThem) {
    struct Case {
        std::optional<std::string> uevent;
        bool bOk;
        std::uint16_t wVendor, wProduct;
    } const cases[] = {
        {kRemoteUevent, true, 0x07E4, 0xA962},
        {"HID_ID=0005:0000046d:0000b01a", true, 0x046D, 0xB01A},  // lower case, no line end
        {"HID_ID=3:7E4:A962\n", true, 0x07E4, 0xA962},
        {"DRIVER=hid-generic\nHID_NAME=Remote\n", false, 0, 0},
        {"XHID_ID=0003:000007E4:0000A962\n", false, 0, 0},
        {"HID_ID=0003:000007E4\n", false, 0, 0},
        {"HID_ID=0003:000007E4:0000A962:0001\n", false, 0, 0},
        {"HID_ID=0003:0000G7E4:0000A962\n", false, 0, 0},
        {"HID_ID=0003::0000A962\n", false, 0, 0},
        {"HID_ID=0003:0x7E4:0000A962\n", false, 0, 0},
        {"HID_ID=0003:000007E4:0000A962 \n", false, 0, 0},
        {"HID_ID=0003:000107E4:0000A962\n", false, 0, 0},  // more than 16 bits: not to be cut to 07E4
        {"HID_ID=0003:000007E4:0001A962\n", false, 0, 0},
        {"HID_ID=0003:0000000007E4:0000A962\n", false, 0, 0},
        {std::nullopt, false, 0, 0},
    };
    // HID_ID needs exactly three colon-separated hex fields with nothing trailing. Vendor and
    // product must each fit 16 bits, and too many digits fail even when the value would fit. For
    // example "HID_ID=3:7E4:A962" gives vendor 0x07E4 and product 0xA962.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uevent.value_or("(no uevent file)"));
        TearDown();
        SetUp();
        AddNode("hidraw3", kRemoteDescriptor, c.uevent);
        const HidDeviceHandle hDevice = Service().OpenDevice(DevPath("hidraw3").c_str());
        ASSERT_NE(hDevice, nullptr);
        HidAttributes attributes;
        // The preset 0x5555 shows whether a failing call leaves the struct as it was.
        attributes.VendorID = attributes.ProductID = 0x5555;
        EXPECT_EQ(Service().GetAttributes(hDevice, attributes), c.bOk);
        if (c.bOk) {
            EXPECT_EQ(attributes.VendorID, c.wVendor);
            EXPECT_EQ(attributes.ProductID, c.wProduct);
            EXPECT_EQ(attributes.VersionNumber, 0);
        } else {
            EXPECT_EQ(attributes.VendorID, 0x5555);
            EXPECT_EQ(attributes.ProductID, 0x5555);
        }
        Service().CloseDevice(hDevice);
    }
}

// --- Reports ---

TEST_F(HidrawReadTest, ReportsComeWithTheirIdInByteZeroAndAreCutToTheBuffer) {
    // Buffer bytes past what the read reports must keep this value, which proves nothing is
    // written beyond nBytes.
    constexpr std::uint8_t kGuard = 0xEE;
    struct Case {
        const char* pszWhat;
        const Bytes& descriptor;
        Bytes sent;
        std::size_t nSize;
        Bytes expected;
    } const cases[] = {
        {"no ids: a 0 in front", kRemoteDescriptor, {0x22, 0x01}, 3, {0x00, 0x22, 0x01}},
        {"ids: as sent", kNumberedDescriptor, {0x05, 0x22, 0x01, 0x02}, 4, {0x05, 0x22, 0x01, 0x02}},
        {"ids: cut", kNumberedDescriptor, {0x05, 0x22, 0x01, 0x02}, 2, {0x05, 0x22}},
        {"no ids: cut", kRemoteDescriptor, {0x22, 0x01}, 2, {0x00, 0x22}},
        {"no ids: longer than declared, cut",
         kRemoteDescriptor,
         {0x22, 0x01, 0x02, 0x03},
         3,
         {0x00, 0x22, 0x01}},
        {"no ids: room for the 0 only", kRemoteDescriptor, {0x22, 0x01}, 1, {0x00}},
        {"no room at all", kNumberedDescriptor, {0x05, 0x22, 0x01, 0x02}, 0, {}},
    };
    // Byte 0 always holds the report id. When the layout has no ids, a 0 is put in front, so
    // {0x22, 0x01} comes back as {0x00, 0x22, 0x01}; the result is then cut to nSize, down to
    // nothing for 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        TearDown();
        SetUp();
        ASSERT_TRUE(OpenReader("hidraw0", c.descriptor));
        Send("hidraw0", c.sent);
        // 16 bytes is more than any case asks for, which leaves guard bytes after every cut.
        Bytes buffer(16, kGuard);
        const HidReadResult r = Read(buffer.data(), c.nSize);
        EXPECT_EQ(r.status, HidReadStatus::Report);
        ASSERT_EQ(r.nBytes, c.expected.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.nBytes)), c.expected);
        EXPECT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(r.nBytes), buffer.end()),
                  Bytes(buffer.size() - r.nBytes, kGuard));
    }
}

TEST_F(HidrawReadTest, ACollectionHearsOnlyItsOwnReportsAndWaitsOnThroughTheOthers) {
    // Only report id 2 belongs to collection #1. Ids 1 and 3, which belong to the other
    // collections, and the unknown id 9 must be taken from the queue and skipped.
    ASSERT_TRUE(OpenReader("hidraw2", kThreeCollections, "hidraw2#1"));
    Send("hidraw2", {0x01, 1, 2, 3, 4, 5, 6, 7, 8});
    Send("hidraw2", {0x03, 9, 9, 9, 9});
    Send("hidraw2", {0x09, 7});  // an id no collection has
    Send("hidraw2", {0x02, 0x41, 0x00});
    std::uint8_t buffer[16] = {};
    HidReadResult r = Read(buffer, sizeof buffer);
    ASSERT_EQ(r.status, HidReadStatus::Report);
    EXPECT_EQ(Bytes(buffer, buffer + r.nBytes), (Bytes{0x02, 0x41, 0x00}));

    // Only reports of the others waiting: the read takes them and goes back to sleep in the kernel.
    Send("hidraw2", {0x01, 1, 2, 3, 4, 5, 6, 7, 8});
    Send("hidraw2", {0x03, 9, 9, 9, 9});
    // The read must consume the two foreign reports and go back to sleep; only the id 2 report
    // sent while it sleeps ends it.
    r = ReadAroundBlock(buffer, sizeof buffer, [&] { Send("hidraw2", {0x02, 0x42, 0x00}); });
    EXPECT_EQ(r.status, HidReadStatus::Report);
    EXPECT_EQ(Bytes(buffer, buffer + r.nBytes), (Bytes{0x02, 0x42, 0x00}));
}

TEST_F(HidrawReadTest, TheWakeEndsABlockedReadAndThenAnswersEveryReadAtOnce) {
    ASSERT_TRUE(OpenReader("hidraw0", kRemoteDescriptor));
    std::uint8_t buffer[8] = {};
    // Signalling from this thread must end the read blocked on the other one.
    const HidReadResult r = ReadAroundBlock(buffer, sizeof buffer, [&] { Service().SignalWake(m_hWake); });
    EXPECT_EQ(r.status, HidReadStatus::Woken);

    // Signalled for good: even with a report waiting, the wake wins, again and again.
    Send("hidraw0", {0x22, 0x00});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(buffer, sizeof buffer).status, HidReadStatus::Woken);
    Service().WaitForWake(m_hWake);  // returns at once
}

TEST_F(HidrawReadTest, AReadFailsWhenTheDeviceGoesAway) {
    ASSERT_TRUE(OpenReader("hidraw0", kRemoteDescriptor));
    std::uint8_t buffer[8] = {};
    // Closing the device's end makes the blocked read end with Failed rather than sleep on.
    const HidReadResult r = ReadAroundBlock(buffer, sizeof buffer, [&] { ClosePeer("hidraw0"); });
    EXPECT_EQ(r.status, HidReadStatus::Failed);
    // And it stays gone.
    EXPECT_EQ(Read(buffer, sizeof buffer).status, HidReadStatus::Failed);
}

TEST_F(HidrawServiceTest, AnOpenNodeIsPresentUntilItHangsUpOrLeavesSysfs) {
    AddNode("hidraw0", kRemoteDescriptor);
    AddNode("hidraw1", kRemoteDescriptor);
    const HidDeviceHandle hHungUp = Service().OpenDevice(DevPath("hidraw0").c_str());
    const HidDeviceHandle hForgotten = Service().OpenDevice(DevPath("hidraw1").c_str());
    ASSERT_NE(hHungUp, nullptr);
    ASSERT_NE(hForgotten, nullptr);
    EXPECT_TRUE(Service().IsDevicePresent(hHungUp));
    EXPECT_TRUE(Service().IsDevicePresent(hForgotten));
    // A report waiting to be read is no sign of anything.
    Send("hidraw0", {0x01, 0x02});
    EXPECT_TRUE(Service().IsDevicePresent(hHungUp));

    // Two ways of going away: a hang-up on the open descriptor, and the node leaving sysfs while
    // its descriptor stays open.
    ClosePeer("hidraw0");
    ForgetNode("hidraw1");
    EXPECT_FALSE(Service().IsDevicePresent(hHungUp));
    EXPECT_FALSE(Service().IsDevicePresent(hForgotten));
    // A new node under the same number is not the one that was opened.
    AddNode("hidraw0", kRemoteDescriptor);
    EXPECT_FALSE(Service().IsDevicePresent(hHungUp));
    EXPECT_FALSE(Service().IsDevicePresent(nullptr));
    Service().CloseDevice(hHungUp);
    Service().CloseDevice(hForgotten);
}

TEST_F(HidrawServiceTest, WaitForWakeSleepsUntilAnotherThreadSignals) {
    const WakeHandle hWake = Service().CreateWake();
    ASSERT_NE(hWake, nullptr);
    {
        // Scoped so that the waiter is joined before the wake is closed.
        BackgroundCall waiter([&] { Service().WaitForWake(hWake); });
        EXPECT_TRUE(waiter.WaitUntilBlocked());
        EXPECT_FALSE(waiter.IsDone());
        Service().SignalWake(hWake);
        EXPECT_TRUE(waiter.WaitUntilDone());
    }
    Service().CloseWake(hWake);
}

TEST_F(HidrawReadTest, NullHandlesAreRefusedOrIgnored) {
    ASSERT_TRUE(OpenReader("hidraw0", kRemoteDescriptor));
    CHidrawService& hid = Service();
    // Each of these must take null without effect.
    hid.DestroyInterfaceList(nullptr);
    hid.CloseDevice(nullptr);
    hid.FreePreparsedData(nullptr);
    hid.SignalWake(nullptr);
    hid.CloseWake(nullptr);
    hid.UnregisterNotices(nullptr);
    hid.WaitForWake(nullptr);
    EXPECT_EQ(hid.GetPreparsedData(nullptr), nullptr);
    HidAttributes attributes;
    EXPECT_FALSE(hid.GetAttributes(nullptr, attributes));
    HidCaps caps;
    EXPECT_FALSE(hid.GetCaps(nullptr, caps));
    EXPECT_FALSE(hid.IsNoticeForDevice(0, nullptr));

    std::uint8_t buffer[8] = {};
    Send("hidraw0", {0x22, 0x00});
    // Each bad argument is refused before the queued report is taken, which the read below shows.
    EXPECT_EQ(hid.ReadReport(nullptr, m_hWake, buffer, sizeof buffer).status, HidReadStatus::Failed);
    EXPECT_EQ(hid.ReadReport(m_hDevice, nullptr, buffer, sizeof buffer).status, HidReadStatus::Failed);
    EXPECT_EQ(hid.ReadReport(m_hDevice, m_hWake, nullptr, sizeof buffer).status, HidReadStatus::Failed);
    // The report is still there for a proper read.
    const HidReadResult r = Read(buffer, sizeof buffer);
    EXPECT_EQ(r.status, HidReadStatus::Report);
    // Three bytes: the 0 put in front plus the two sent.
    EXPECT_EQ(r.nBytes, 3u);
}

// --- Notices ---

TEST_F(HidrawServiceTest, AddAndRemovePostArrivalAndRemovalWithTheNodeNumber) {
    const NoticeHandle hNotice = Service().RegisterInterfaceNotices(kWindowA);
    ASSERT_NE(hNotice, nullptr);
    Service().DeliverUevent("add", "/dev/hidraw7");
    Service().DeliverUevent("remove", "/dev/hidraw12");
    // A bare name without the /dev/ prefix is taken as well.
    Service().DeliverUevent("add", "hidraw0");
    const std::vector<MessageRecord> posted = m_window.Posted();
    ASSERT_EQ(posted.size(), 3u);
    const struct {
        WParam event;
        LParam nNode;
    } expected[] = {{DBT_DEVICEARRIVAL, 7}, {DBT_DEVICEREMOVECOMPLETE, 12}, {DBT_DEVICEARRIVAL, 0}};
    for (std::size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].hWnd, kWindowA);
        EXPECT_EQ(posted[i].msg, WM_DEVICECHANGE);
        EXPECT_EQ(posted[i].wParam, expected[i].event);
        EXPECT_EQ(posted[i].lParam, expected[i].nNode);
    }
    Service().UnregisterNotices(hNotice);
}

TEST_F(HidrawServiceTest, OtherEventsAndOtherNodesPostNothing) {
    const NoticeHandle hNotice = Service().RegisterInterfaceNotices(kWindowA);
    ASSERT_NE(hNotice, nullptr);
    // Only the exact lower-case actions add and remove count. The node must be hidraw plus a
    // number with no leading zero, below 2^20 and with nothing after it. Null and empty strings
    // are ignored.
    const struct {
        const char* pszAction;
        const char* pszDevNode;
    } ignored[] = {
        {"change", "/dev/hidraw7"},
        {"bind", "/dev/hidraw7"},
        {"ADD", "/dev/hidraw7"},
        {"add", "/dev/input/event3"},
        {"add", "/dev/hidraw07"},
        {"add", "/dev/hidraw"},
        {"add", "/dev/hidraw7/"},
        {"remove", "/dev/hidraw1048576"},
        {"add", nullptr},
        {nullptr, "/dev/hidraw7"},
        {"add", ""},
    };
    for (const auto& e : ignored) Service().DeliverUevent(e.pszAction, e.pszDevNode);
    EXPECT_TRUE(m_window.Posted().empty());
    Service().UnregisterNotices(hNotice);
}

TEST_F(HidrawServiceTest, ANoticeNamesTheDeviceOfItsNodeNumber) {
    AddNode("hidraw7", kRemoteDescriptor);
    AddNode("hidraw2", kThreeCollections);
    const HidDeviceHandle hRemote = Service().OpenDevice(DevPath("hidraw7").c_str());
    const HidDeviceHandle hOther = Service().OpenDevice(DevPath("hidraw2#1").c_str());
    ASSERT_NE(hRemote, nullptr);
    ASSERT_NE(hOther, nullptr);
    // A notice matches a device by node number alone, so hidraw2#1 answers to 2 and hidraw7 does
    // not.
    EXPECT_TRUE(Service().IsNoticeForDevice(7, hRemote));
    EXPECT_FALSE(Service().IsNoticeForDevice(7, hOther));
    EXPECT_TRUE(Service().IsNoticeForDevice(2, hOther));
    EXPECT_FALSE(Service().IsNoticeForDevice(2, hRemote));
    // A value with bits above the low 32 must not be cut down to 7, and a negative one must not
    // match either.
    EXPECT_FALSE(Service().IsNoticeForDevice(7 + (LParam{1} << 32), hRemote));
    EXPECT_FALSE(Service().IsNoticeForDevice(-7, hRemote));
    Service().CloseDevice(hRemote);
    Service().CloseDevice(hOther);
}

TEST_F(HidrawServiceTest, EachWindowGetsOneMessagePerEventHoweverOftenItIsRegistered) {
    AddNode("hidraw7", kRemoteDescriptor);
    const HidDeviceHandle hDevice = Service().OpenDevice(DevPath("hidraw7").c_str());
    ASSERT_NE(hDevice, nullptr);
    const NoticeHandle hInterfaceA = Service().RegisterInterfaceNotices(kWindowA);
    const NoticeHandle hDeviceA = Service().RegisterDeviceNotices(kWindowA, hDevice);
    const NoticeHandle hInterfaceB = Service().RegisterInterfaceNotices(kWindowB);
    ASSERT_NE(hInterfaceA, nullptr);
    ASSERT_NE(hDeviceA, nullptr);
    ASSERT_NE(hInterfaceB, nullptr);
    // Each registration gets a handle of its own, so each can be unregistered separately.
    EXPECT_NE(hInterfaceA, hDeviceA);

    Service().DeliverUevent("remove", "/dev/hidraw7");
    const std::vector<MessageRecord> posted = m_window.Posted();
    // Window A registered twice but gets one post, and it comes before B's.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].hWnd, kWindowA);
    EXPECT_EQ(posted[1].hWnd, kWindowB);
    for (const MessageRecord& m : posted) {
        EXPECT_EQ(m.wParam, DBT_DEVICEREMOVECOMPLETE);
        EXPECT_TRUE(Service().IsNoticeForDevice(m.lParam, hDevice));
    }
    Service().UnregisterNotices(hInterfaceA);
    Service().UnregisterNotices(hDeviceA);
    Service().UnregisterNotices(hInterfaceB);
    Service().CloseDevice(hDevice);
}

TEST_F(HidrawServiceTest, UnregisteringStopsThePostsAndRegisteringAgainRestartsThem) {
    const NoticeHandle hA = Service().RegisterInterfaceNotices(kWindowA);
    const NoticeHandle hB = Service().RegisterInterfaceNotices(kWindowB);
    ASSERT_NE(hA, nullptr);
    ASSERT_NE(hB, nullptr);
    // One monitor, however many registrations. (A thread that has just ended may still be listed for
    // a moment, hence the waits.)
    EXPECT_TRUE(WaitFor([] { return MonitorThreads() == 1; }));
    Service().UnregisterNotices(hB);
    Service().UnregisterNotices(hB);  // a second time: no longer known, nothing happens
    Service().DeliverUevent("add", "/dev/hidraw3");
    ASSERT_EQ(m_window.Posted().size(), 1u);
    EXPECT_EQ(m_window.Posted()[0].hWnd, kWindowA);

    Service().UnregisterNotices(hA);  // the last one: the monitor ends
    EXPECT_TRUE(WaitFor([] { return MonitorThreads() == 0; }));
    // With no registration left, uevents are no longer posted.
    Service().DeliverUevent("add", "/dev/hidraw3");
    EXPECT_EQ(m_window.Posted().size(), 1u);

    // A new registration after the last one ended must bring the posts back.
    const NoticeHandle hAgain = Service().RegisterInterfaceNotices(kWindowB);
    ASSERT_NE(hAgain, nullptr);
    Service().DeliverUevent("remove", "/dev/hidraw3");
    ASSERT_EQ(m_window.Posted().size(), 2u);
    EXPECT_EQ(m_window.Posted()[1].hWnd, kWindowB);
    EXPECT_EQ(m_window.Posted()[1].wParam, DBT_DEVICEREMOVECOMPLETE);
    Service().UnregisterNotices(hAgain);
}

// What only a connected remote needs (a screen cast) follows the device the program holds: its removal
// notice, not the notices every HID interface gets.
TEST_F(HidrawServiceTest, TheRemoteCountsAsHeldWhileItsRemovalNoticeIsRegistered) {
    std::vector<bool> changes;
    // Records every call, so a repeated true or false would show up in the vector.
    Service().SetOnRemoteHeld([&](bool bHeld) { changes.push_back(bHeld); });
    AddNode("hidraw7", kRemoteDescriptor);
    const HidDeviceHandle hDevice = Service().OpenDevice(DevPath("hidraw7").c_str());
    ASSERT_NE(hDevice, nullptr);
    const NoticeHandle hInterfaces = Service().RegisterInterfaceNotices(kWindowA);
    // Interface notices alone do not make the remote held.
    EXPECT_TRUE(changes.empty());
    const NoticeHandle hDeviceA = Service().RegisterDeviceNotices(kWindowA, hDevice);
    const NoticeHandle hDeviceB = Service().RegisterDeviceNotices(kWindowB, hDevice);
    // Only the first device registration reports true; the second adds nothing.
    EXPECT_EQ(changes, std::vector<bool>{true});
    Service().UnregisterNotices(hDeviceA);
    Service().UnregisterNotices(hInterfaces);
    // With one device registration still open, dropping the other and the interface notices
    // changes nothing.
    EXPECT_EQ(changes, std::vector<bool>{true});
    Service().UnregisterNotices(hDeviceB);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // A handle already unregistered is no longer known and changes nothing.
    Service().UnregisterNotices(hDeviceB);
    EXPECT_EQ(changes.size(), 2u);
    Service().CloseDevice(hDevice);
}

TEST_F(HidrawServiceTest, RegistrationNeedsAWindowAndADevice) {
    EXPECT_EQ(Service().RegisterInterfaceNotices(nullptr), nullptr);
    EXPECT_EQ(Service().RegisterDeviceNotices(kWindowA, nullptr), nullptr);
    // Neither refused registration counts, so the uevent has no one to be posted to.
    Service().DeliverUevent("add", "/dev/hidraw3");
    EXPECT_TRUE(m_window.Posted().empty());
}

TEST(HidrawServiceLifetime, AServiceEndsItsMonitorWithRegistrationsStillOpen) {
    FakeCallLog log;
    FakeWindow window{log};
    // Three rounds show that each service's destructor ends its monitor, even with both of its
    // registrations still open, and that nothing is posted afterwards.
    for (int i = 0; i < 3; ++i) {
        // Made from the window alone, without the fixture's tree or opener.
        CHidrawService hid(window);
        EXPECT_NE(hid.RegisterInterfaceNotices(kWindowA), nullptr);
        EXPECT_NE(hid.RegisterInterfaceNotices(kWindowB), nullptr);
    }
    EXPECT_TRUE(WaitFor([] { return MonitorThreads() == 0; }));
    EXPECT_TRUE(window.Posted().empty());
}

}  // namespace
