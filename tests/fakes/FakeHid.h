#pragma once
// A fake HID service: a list of interfaces set by the test, each with what its steps answer, and a report
// stream per device that the test feeds from any thread. It tracks every handle it gives out, so a test
// can check that nothing is left held.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/HidService.h"
#include "platform/StdThreadService.h"
#include "platform/ThreadService.h"

struct FakeHidInterface {
    HidEnumAnswer answer = HidEnumAnswer::Interface;
    std::string path;
    bool bPathFails = false;
    bool bOpenFails = false;
    bool bParserFails = false;
    bool bAttributesFail = false;
    bool bCapsFail = false;
    HidAttributes attributes;
    HidCaps caps;
};

// The remote, and devices that differ from it in one value.
FakeHidInterface FakeRemote(const std::string& path = "remote");
FakeHidInterface FakeOtherDevice(const std::string& path);

class FakeHid : public IHidService {
public:
    // Served. The list holds `interfaces`, member index = position, then NoMoreItems (unless
    // bEndless, when every index past the list is another device). An opened device is present while
    // an interface with its path is in the list and it is not unplugged (or bReadsFailWhilePresent).
    std::vector<FakeHidInterface> interfaces;
    bool bEndless = false;
    bool bFailList = false;
    bool bFailWake = false;
    bool bFailInterfaceNotices = false;
    bool bFailDeviceNotices = false;
    bool bReadsFailWhilePresent = false;  // Unplug fails the reads of a device that is still there

    // Recorded (window thread)
    std::vector<std::uint32_t> enumerated;  // member indexes asked for
    std::vector<std::string> opened;        // paths opened successfully
    std::vector<WindowHandle> deviceNoticeWindows;

    // --- The report stream, thread-safe ---
    // Queues a report for the open device; a reader blocked in ReadReport receives it.
    void PushReport(std::vector<std::uint8_t> report);
    // From now on every read of the open device fails, as when it is unplugged.
    void Unplug();
    // Waits until the reader has entered WaitForWake (after a failed read), or the timeout passes.
    bool WaitUntilReaderSleeps(int nTimeoutMs);
    // Waits until the reader has taken every queued report, or the timeout passes.
    bool WaitUntilDrained(int nTimeoutMs);
    int ReadCalls() const;
    // Waits until the reader has started its n-th read (so it is done with every earlier report).
    bool WaitUntilReading(int n, int nTimeoutMs);
    std::size_t LastReadSize() const;
    // Whether the buffer was all zero when the open device's reader first read into it.
    bool FirstReadBufferWasZero() const;

    // Handles still given out.
    int LiveHandles() const;

    HidListHandle GetInterfaceList() override;
    void DestroyInterfaceList(HidListHandle hList) override;
    HidEnumAnswer EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) override;
    bool InterfacePath(HidListHandle hList, std::uint32_t nMemberIndex, std::string& path) override;
    HidDeviceHandle OpenDevice(const char* pszPath) override;
    void CloseDevice(HidDeviceHandle hDevice) override;
    HidParserHandle GetPreparsedData(HidDeviceHandle hDevice) override;
    void FreePreparsedData(HidParserHandle hParser) override;
    bool GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) override;
    bool GetCaps(HidParserHandle hParser, HidCaps& caps) override;
    bool IsDevicePresent(HidDeviceHandle hDevice) override;
    NoticeHandle RegisterInterfaceNotices(WindowHandle hWnd) override;
    NoticeHandle RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) override;
    void UnregisterNotices(NoticeHandle hNotice) override;
    bool IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) override;
    WakeHandle CreateWake() override;
    void SignalWake(WakeHandle hWake) override;
    void CloseWake(WakeHandle hWake) override;
    HidReadResult ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                             std::size_t nSize) override;
    void WaitForWake(WakeHandle hWake) override;

    // The lParam of a removal notice for the device opened from path.
    static LParam NoticeFor(const std::string& path);

    std::vector<std::string> badHandles;  // releases of handles never given out

private:
    const FakeHidInterface* At(std::uint32_t nMemberIndex) const;
    std::uintptr_t NewHandle(std::set<std::uintptr_t>& live);
    void Release(std::set<std::uintptr_t>& live, std::uintptr_t h, const char* what);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uintptr_t m_nNext = 0x5000;
    std::set<std::uintptr_t> m_lists, m_devices, m_parsers, m_notices, m_wakes;
    std::set<std::uintptr_t> m_signalled;
    std::map<std::uintptr_t, std::size_t> m_deviceInterface;  // device -> position in `interfaces`
    std::map<std::uintptr_t, std::string> m_devicePath;       // device -> the path it was opened from
    std::map<std::uintptr_t, std::size_t> m_parserInterface;
    std::deque<std::vector<std::uint8_t>> m_reports;
    bool m_bUnplugged = false;
    bool m_bReaderSleeps = false;
    bool m_bReading = false;
    int m_nReadCalls = 0;
    std::size_t m_nLastReadSize = 0;
    bool m_bFirstReadSeen = false;
    bool m_bFirstReadZero = false;
};

// Real threads that can be told to fail.
class FakeThreads : public IThreadService {
public:
    bool bFailStart = false;
    int nStarted = 0;
    int nJoined = 0;

    ThreadHandle StartThread(ThreadFunction pfn, void* pArg) override {
        if (bFailStart) return nullptr;
        ++nStarted;
        return m_threads.StartThread(pfn, pArg);
    }
    void JoinThread(ThreadHandle hThread) override {
        ++nJoined;
        m_threads.JoinThread(hThread);
    }

private:
    CStdThreadService m_threads;
};
