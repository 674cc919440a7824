// The HID service on Wine: its own HID interfaces listed, opened and read about; the report stream over
// a named pipe that stands in for a device; device notices; and the device link's search over the real
// service.

#include "platform/win32/Win32Hid.h"

#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowService.h"
#include "platform/win32/Win32HidNotice.h"
#include "tests/WaitFor.h"
#include "tests/win32/HidTestSupport.h"

namespace {

using namespace win32hid;

constexpr char kHidClassSuffix[] = "{4d1e55b2-f16f-11cf-88cb-001111000030}";

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The four hex digits after key ("vid_", "pid_") in a device path.
bool HexAfter(const std::string& path, const char* pszKey, std::uint16_t& value) {
    const std::string lower = Lower(path);
    const std::size_t at = lower.find(pszKey);
    if (at == std::string::npos || at + std::strlen(pszKey) + 4 > lower.size()) return false;
    value = static_cast<std::uint16_t>(
        std::strtoul(lower.substr(at + std::strlen(pszKey), 4).c_str(), nullptr, 16));
    return true;
}

struct Wake {
    explicit Wake(CWin32HidService& hidService) : hid(hidService), h(hid.CreateWake()) {}
    ~Wake() { hid.CloseWake(h); }
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    CWin32HidService& hid;
    WakeHandle h;
};

// One ReadReport on a thread of its own, so the test can wait for it with a deadline. The thread lives
// on after the read until the object goes: the end of a thread cancels any read it left in flight, and
// would hide one.
class BackgroundRead {
public:
    BackgroundRead(CWin32HidService& hid, HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                   std::size_t nSize)
        : m_hRelease(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_thread([=, this, &hid] {
              m_bStarted.store(true);
              m_result = hid.ReadReport(hDevice, hWake, pBuffer, nSize);
              m_bDone.store(true);
              WaitForSingleObject(m_hRelease, INFINITE);
          }) {}
    ~BackgroundRead() {
        SetEvent(m_hRelease);
        m_thread.join();
        CloseHandle(m_hRelease);
    }
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    bool WaitStarted() {
        return WaitFor([this] { return m_bStarted.load(); });
    }
    // The read's answer; false when it had none by the deadline. unstick, when given, then ends the read
    // so the test fails instead of hanging.
    bool Finish(HidReadResult& result, const std::function<void()>& unstick = {}) {
        const auto done = [this] { return m_bDone.load(); };
        const bool bInTime = WaitFor(done);
        if (!bInTime && unstick) unstick();
        if (!bInTime && !WaitFor(done)) {
            // Nothing ends this read: it would hold the whole suite.
            std::fprintf(stderr, "A HID read did not end by its deadline\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
        result = m_result;
        return bInTime;
    }

private:
    const HANDLE m_hRelease;
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bDone{false};
    HidReadResult m_result;
    std::thread m_thread;
};

// Reads one report with a wake of its own, which the deadline signals.
HidReadResult ReadWithDeadline(CWin32HidService& hid, HidDeviceHandle hDevice, std::uint8_t* pBuffer,
                               std::size_t nSize) {
    Wake wake(hid);
    BackgroundRead read(hid, hDevice, wake.h, pBuffer, nSize);
    HidReadResult result;
    read.Finish(result, [&] { hid.SignalWake(wake.h); });
    return result;
}

// --- The interface list ---

TEST(Win32HidList, WalksWinesInterfacesToTheEndOfTheList) {
    CWin32HidService hid;
    const HidListHandle hList = hid.GetInterfaceList();
    ASSERT_NE(hList, nullptr);
    std::uint32_t n = 0;
    while (n < kMaxWalk && hid.EnumInterface(hList, n) == HidEnumAnswer::Interface) {
        std::string path;
        ASSERT_TRUE(hid.InterfacePath(hList, n, path)) << "member " << n;
        // Of the HID interface class, as the list was asked for.
        EXPECT_NE(Lower(path).find(kHidClassSuffix), std::string::npos) << path;
        ++n;
    }
    EXPECT_GE(n, 1u) << "Wine lists HID interfaces of its own";
    for (const std::uint32_t nPast : {n, n + 1, std::uint32_t{0xFFFFFFFFu}}) {
        EXPECT_EQ(hid.EnumInterface(hList, nPast), HidEnumAnswer::NoMoreItems) << nPast;
        std::string path = "unchanged";
        EXPECT_FALSE(hid.InterfacePath(hList, nPast, path)) << nPast;
    }
    hid.DestroyInterfaceList(hList);
}

// --- A device ---

// Wine's own devices and what they say of themselves.
struct KnownDevice {
    std::uint16_t VendorID, ProductID, UsagePage, Usage;
};
constexpr KnownDevice kWineDevices[] = {
    {0x845E, 0x0001, 0x01, 0x02},  // mouse
    {0x845E, 0x0002, 0x01, 0x06},  // keyboard
};

TEST(Win32HidDevice, OpensWinesInterfacesAndReadsWhatTheySayOfThemselves) {
    CWin32HidService hid;
    int nOpened = 0;
    for (const std::string& path : ListInterfacePaths(hid)) {
        SCOPED_TRACE(path);
        const HidDeviceHandle hDevice = hid.OpenDevice(path.c_str());
        if (hDevice == nullptr) continue;
        ++nOpened;
        HidAttributes attributes;
        ASSERT_TRUE(hid.GetAttributes(hDevice, attributes));
        std::uint16_t vid = 0, pid = 0;
        ASSERT_TRUE(HexAfter(path, "vid_", vid) && HexAfter(path, "pid_", pid));
        EXPECT_EQ(attributes.VendorID, vid);
        EXPECT_EQ(attributes.ProductID, pid);
        const HidParserHandle hParser = hid.GetPreparsedData(hDevice);
        ASSERT_NE(hParser, nullptr);
        HidCaps caps;
        ASSERT_TRUE(hid.GetCaps(hParser, caps));
        EXPECT_GE(caps.InputReportByteLength, 2u) << "an id byte and at least one byte of data";
        for (const KnownDevice& known : kWineDevices) {
            if (known.VendorID != vid || known.ProductID != pid) continue;
            EXPECT_EQ(caps.UsagePage, known.UsagePage);
            EXPECT_EQ(caps.Usage, known.Usage);
        }
        hid.FreePreparsedData(hParser);
        hid.CloseDevice(hDevice);
    }
    EXPECT_GE(nOpened, 1) << "Wine lets its own HID devices be opened";
}

TEST(Win32HidDevice, RefusesWhatIsNoDevice) {
    CWin32HidService hid;
    EXPECT_EQ(hid.OpenDevice(nullptr), nullptr);
    EXPECT_EQ(hid.OpenDevice("\\\\?\\hid#vid_0000&pid_0000#none#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
              nullptr);
}

// The first of Wine's devices that opens, with its path and report length; skips the test when none does.
class Win32HidWineDevice : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string& p : ListInterfacePaths(hid)) {
            hDevice = hid.OpenDevice(p.c_str());
            if (hDevice == nullptr) continue;
            const HidParserHandle hParser = hid.GetPreparsedData(hDevice);
            HidCaps caps;
            const bool bCaps = hParser != nullptr && hid.GetCaps(hParser, caps);
            hid.FreePreparsedData(hParser);
            if (bCaps && caps.InputReportByteLength >= 2) {
                path = p;
                nReportLength = caps.InputReportByteLength;
                return;
            }
            hid.CloseDevice(hDevice);
            hDevice = nullptr;
        }
        GTEST_SKIP() << "no HID device of Wine's could be opened";
    }
    void TearDown() override {
        if (hDevice != nullptr) hid.CloseDevice(hDevice);
    }

    CWin32HidService hid;
    HidDeviceHandle hDevice = nullptr;
    std::string path;
    std::size_t nReportLength = 0;
};

TEST_F(Win32HidWineDevice, WakeFromAnotherThreadEndsAPendingRead) {
    Wake wake(hid);
    std::vector<std::uint8_t> buffer(nReportLength);
    BackgroundRead read(hid, hDevice, wake.h, buffer.data(), buffer.size());
    ASSERT_TRUE(read.WaitStarted());
    hid.SignalWake(wake.h);
    HidReadResult result;
    read.Finish(result);
    EXPECT_EQ(result.status, HidReadStatus::Woken);
    // The wake stays signalled: the next read ends before it begins.
    EXPECT_EQ(hid.ReadReport(hDevice, wake.h, buffer.data(), buffer.size()).status, HidReadStatus::Woken);
    // The link's order from here: the reader has returned, so the device may be closed at once.
    hid.CloseDevice(hDevice);
    hDevice = nullptr;
}

TEST_F(Win32HidWineDevice, BufferShorterThanTheReportsFailsAtOnce) {
    std::vector<std::uint8_t> buffer(nReportLength - 1);
    EXPECT_EQ(ReadWithDeadline(hid, hDevice, buffer.data(), buffer.size()).status, HidReadStatus::Failed);
}

// --- The report stream, over a pipe ---

// A named pipe stands in for a device: it takes the same overlapped reads as a HID device. The test holds
// the other end and sends the reports, one at a time, as its end reads bytes rather than messages.
class Win32HidPipe : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> nPipes{0};
        const std::string name = "\\\\.\\pipe\\vokrm-hid-test-" + std::to_string(GetCurrentProcessId()) +
                                 "-" + std::to_string(nPipes++);
        m_hServer = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0,
                                     nullptr);
        ASSERT_NE(m_hServer, INVALID_HANDLE_VALUE);
        hDevice = hid.OpenDevice(name.c_str());
        ASSERT_NE(hDevice, nullptr);
        ASSERT_TRUE(ConnectNamedPipe(m_hServer, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
    }
    void TearDown() override {
        if (hDevice != nullptr) hid.CloseDevice(hDevice);
        Hangup();
    }

    bool Send(const std::vector<std::uint8_t>& report) {
        DWORD nWritten = 0;
        return WriteFile(m_hServer, report.data(), static_cast<DWORD>(report.size()), &nWritten, nullptr) &&
               nWritten == report.size();
    }
    // The device goes away.
    void Hangup() {
        if (m_hServer != INVALID_HANDLE_VALUE) CloseHandle(m_hServer);
        m_hServer = INVALID_HANDLE_VALUE;
    }

    CWin32HidService hid;
    HidDeviceHandle hDevice = nullptr;

private:
    HANDLE m_hServer = INVALID_HANDLE_VALUE;
};

TEST_F(Win32HidPipe, ReportComesWhetherQueuedOrAwaited) {
    // Queued before the read begins: the read is done as soon as it is asked for.
    ASSERT_TRUE(Send({0x00, 0xF2, 0x11}));
    std::uint8_t buffer[8] = {};
    HidReadResult r = ReadWithDeadline(hid, hDevice, buffer, sizeof buffer);
    ASSERT_EQ(r.status, HidReadStatus::Report);
    ASSERT_EQ(r.nBytes, 3u);
    EXPECT_EQ(buffer[1], 0xF2);
    EXPECT_EQ(buffer[2], 0x11);

    // Sent while a read waits for it.
    Wake wake(hid);
    std::uint8_t awaited[8];
    std::memset(awaited, 0xEE, sizeof awaited);
    BackgroundRead read(hid, hDevice, wake.h, awaited, sizeof awaited);
    ASSERT_TRUE(read.WaitStarted());
    ASSERT_TRUE(Send({0x00, 0x00}));  // key code 0 is a report like any other
    ASSERT_TRUE(read.Finish(r, [&] { hid.SignalWake(wake.h); }));
    ASSERT_EQ(r.status, HidReadStatus::Report);
    EXPECT_EQ(r.nBytes, 2u);
    EXPECT_EQ(awaited[0], 0x00);
    EXPECT_EQ(awaited[1], 0x00);
}

TEST_F(Win32HidPipe, WokenReadLeavesNoReadInFlight) {
    Wake wake(hid);
    std::uint8_t woken[8];
    std::memset(woken, 0xAB, sizeof woken);
    BackgroundRead read(hid, hDevice, wake.h, woken, sizeof woken);
    ASSERT_TRUE(read.WaitStarted());
    hid.SignalWake(wake.h);
    HidReadResult r;
    ASSERT_TRUE(read.Finish(r, [&] { Send({0x00}); })) << "the wake did not end the read";
    EXPECT_EQ(r.status, HidReadStatus::Woken);

    // Once signalled, the wake ends every later read before it begins, a report waiting or not.
    ASSERT_TRUE(Send({0x00, 0xF2}));
    std::uint8_t latched[8];
    std::memset(latched, 0xCD, sizeof latched);
    EXPECT_EQ(hid.ReadReport(hDevice, wake.h, latched, sizeof latched).status, HidReadStatus::Woken);

    // No read was left behind to take that report: it waits whole for the next read, and neither woken
    // read's buffer was ever written.
    std::uint8_t next[8] = {};
    r = ReadWithDeadline(hid, hDevice, next, sizeof next);
    ASSERT_EQ(r.status, HidReadStatus::Report);
    EXPECT_EQ(r.nBytes, 2u);
    EXPECT_EQ(next[1], 0xF2);
    for (std::size_t i = 0; i < sizeof woken; ++i) {
        EXPECT_EQ(woken[i], 0xAB) << i;
        EXPECT_EQ(latched[i], 0xCD) << i;
    }
}

TEST_F(Win32HidPipe, DeviceGoneFailsThePendingReadAndTheNext) {
    Wake wake(hid);
    std::uint8_t buffer[8] = {};
    BackgroundRead read(hid, hDevice, wake.h, buffer, sizeof buffer);
    ASSERT_TRUE(read.WaitStarted());
    Hangup();
    HidReadResult r;
    ASSERT_TRUE(read.Finish(r, [&] { hid.SignalWake(wake.h); }));
    EXPECT_EQ(r.status, HidReadStatus::Failed);
    EXPECT_EQ(ReadWithDeadline(hid, hDevice, buffer, sizeof buffer).status, HidReadStatus::Failed);

    // What the reader does then: sleep until the link is closed.
    std::atomic<bool> bWoken{false};
    std::thread sleeper([&] {
        hid.WaitForWake(wake.h);
        bWoken.store(true);
    });
    hid.SignalWake(wake.h);
    EXPECT_TRUE(WaitFor([&] { return bWoken.load(); }));
    sleeper.join();
}

// --- Notices ---

// A device notice as the system builds one: the header, then the rest of its type.
struct Notice {
    std::vector<unsigned char> bytes;
    const DEV_BROADCAST_HDR* Header() const {
        return reinterpret_cast<const DEV_BROADCAST_HDR*>(bytes.data());
    }
    LParam AsLParam() const { return reinterpret_cast<LParam>(bytes.data()); }

    static Notice ForHandle(HANDLE hFile) {
        Notice n;
        n.bytes.assign(sizeof(DEV_BROADCAST_HANDLE), 0);
        auto* p = reinterpret_cast<DEV_BROADCAST_HANDLE*>(n.bytes.data());
        p->dbch_size = sizeof(DEV_BROADCAST_HANDLE);
        p->dbch_devicetype = DBT_DEVTYP_HANDLE;
        p->dbch_handle = hFile;
        return n;
    }
    // bTerminated false: the name fills the notice to its end with no zero after it.
    static Notice ForInterface(const std::string& path, bool bTerminated = true) {
        const std::size_t nName = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
        Notice n;
        n.bytes.assign(std::max(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A), nName + path.size() + 1), 0);
        auto* p = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(n.bytes.data());
        p->dbcc_size = static_cast<DWORD>(bTerminated ? n.bytes.size() : nName + path.size());
        p->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        std::memcpy(n.bytes.data() + nName, path.data(), path.size());
        if (!bTerminated) n.bytes[nName + path.size()] = 'X';  // past the notice's own end
        return n;
    }
    Notice& WithSize(DWORD nSize) {
        reinterpret_cast<DEV_BROADCAST_HDR*>(bytes.data())->dbch_size = nSize;
        return *this;
    }
    Notice& WithType(DWORD nType) {
        reinterpret_cast<DEV_BROADCAST_HDR*>(bytes.data())->dbch_devicetype = nType;
        return *this;
    }
};

TEST(Win32HidNotice, NamesTheDeviceByItsHandleOrItsPathInAnyCase) {
    const HANDLE hFile = reinterpret_cast<HANDLE>(std::uintptr_t{0x1234});
    const HANDLE hOther = reinterpret_cast<HANDLE>(std::uintptr_t{0x5678});
    const std::string path =
        "\\\\?\\hid#vid_07e4&pid_a962#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const std::string shorter = path.substr(0, path.size() - 1);
    struct Case {
        const char* what;
        Notice notice;
        bool bForDevice;
    };
    const Case cases[] = {
        {"its handle", Notice::ForHandle(hFile), true},
        {"another handle", Notice::ForHandle(hOther), false},
        {"no handle", Notice::ForHandle(INVALID_HANDLE_VALUE), false},
        {"its path", Notice::ForInterface(path), true},
        {"its path in capitals", Notice::ForInterface(Upper(path)), true},
        {"a longer path", Notice::ForInterface(path + "0"), false},
        {"a shorter path", Notice::ForInterface(shorter), false},
        {"another device's path", Notice::ForInterface(Upper(path).replace(12, 4, "0001")), false},
        {"its path, unterminated to the notice's end", Notice::ForInterface(path, false), true},
        {"a handle notice cut short", Notice::ForHandle(hFile).WithSize(sizeof(DEV_BROADCAST_HDR)), false},
        {"a header cut short", Notice::ForHandle(hFile).WithSize(sizeof(DEV_BROADCAST_HDR) - 1), false},
        {"an interface notice with no room for a name",
         Notice::ForInterface(path).WithSize(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)), false},
        {"a volume", Notice::ForHandle(hFile).WithType(DBT_DEVTYP_VOLUME), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBroadcastForDevice(c.notice.Header(), hFile, path.c_str()), c.bForDevice) << c.what;
    EXPECT_FALSE(IsBroadcastForDevice(nullptr, hFile, path.c_str()));
    // An unterminated name is read no further than its notice reaches.
    EXPECT_FALSE(IsBroadcastForDevice(Notice::ForInterface(shorter, false).Header(), hFile, path.c_str()));
}

TEST_F(Win32HidWineDevice, TellsItsOwnRemovalNoticeFromAnotherDevices) {
    EXPECT_TRUE(hid.IsNoticeForDevice(Notice::ForInterface(Upper(path)).AsLParam(), hDevice));
    EXPECT_FALSE(hid.IsNoticeForDevice(Notice::ForInterface(path + "x").AsLParam(), hDevice));
    EXPECT_FALSE(hid.IsNoticeForDevice(0, hDevice));
    EXPECT_FALSE(hid.IsNoticeForDevice(Notice::ForInterface(path).AsLParam(), nullptr));
}

TEST_F(Win32HidWineDevice, RegistersAndUnregistersNoticesForAWindow) {
    TestWindow window;
    ASSERT_NE(window.hWnd, nullptr);
    const NoticeHandle hInterfaces = hid.RegisterInterfaceNotices(window.Handle());
    EXPECT_NE(hInterfaces, nullptr);
    const NoticeHandle hDeviceNotices = hid.RegisterDeviceNotices(window.Handle(), hDevice);
    EXPECT_NE(hDeviceNotices, nullptr);
    EXPECT_EQ(hid.RegisterDeviceNotices(window.Handle(), nullptr), nullptr);
    hid.UnregisterNotices(hDeviceNotices);
    hid.UnregisterNotices(hInterfaces);
}

}  // namespace
