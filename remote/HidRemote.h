#pragma once
// The device link: finds the remote among the HID interfaces present, opens it, has the main window
// told when it goes away, and runs the reader that turns each of its input reports into one message
// to the window.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/HidService.h"
#include "platform/ThreadService.h"
#include "platform/WindowService.h"
#include "remote/DeviceLink.h"

// The remote: vendor, product, and the usage page and usage of its top-level collection.
inline constexpr std::uint16_t kRemoteVendorId = 0x07E4;
inline constexpr std::uint16_t kRemoteProductId = 0xA962;
inline constexpr std::uint16_t kRemoteUsagePage = 0x01;  // Generic Desktop
inline constexpr std::uint16_t kRemoteUsage = 0x80;      // System Control

// The search looks at no more positions of the interface list than this.
inline constexpr int kSearchPositions = 127;
// The report buffer is never smaller than this, and larger when the device's reports are.
inline constexpr std::size_t kReportBufferMin = 80;

// The device being examined, and after a successful Open the remote.
struct HidDeviceRecord {
    HidDeviceHandle hDevice = nullptr;  // null: not opened
    HidParserHandle pPreparsed = nullptr;
    HidCaps caps;
    HidAttributes attributes;
};

// What the link reads of the program at each Open: the main window, which receives the removal
// notices, and the OS kind, which decides the member indexes searched. Both are set after the link is
// made, so the link holds references to where the program keeps them.
struct LinkHost {
    const WindowHandle& hMainWnd;
    const std::int32_t& nOsKind;  // -1 Windows 95 and unknown, 0 Windows 98 and Me, 1 NT family
};

class CHidRemote : public IDeviceLink {
public:
    CHidRemote(IHidService& hid, IThreadService& threads, IWindowService& window, LinkHost host);
    // Closes an open link and ends the arrival registration.
    ~CHidRemote() override;
    CHidRemote(const CHidRemote&) = delete;
    CHidRemote& operator=(const CHidRemote&) = delete;

    int RegisterArrival(WindowHandle hWnd) override;
    int Open() override;
    int Close() override;
    int EnablePosting(WindowHandle hWnd, MsgId uMsg) override;
    int DisablePosting() override;
    bool IsRemoteNotice(LParam lParam) override;
    bool IsRemoteGone() override;

    bool IsOpen() const { return m_hReader != nullptr; }

private:
    enum class Verdict { Match, Skip, Fail };

    // The member index asked for at search position i.
    std::uint32_t MemberIndex(int i) const;
    // Examines the interface at one member index; on Match the record holds the opened remote, otherwise
    // nothing of it is held any more.
    Verdict Examine(HidListHandle hList, std::uint32_t nIndex);
    static bool IsRemote(const HidDeviceRecord& record);
    // Registers for the remote's removal, makes the wake and the buffer and starts the reader; on
    // failure releases all of that and the device.
    bool StartReader();
    void ReleaseDevice();

    static void ReaderEntry(void* pThis);
    void ReaderThread(const HidDeviceRecord& record);

    IHidService& m_hid;
    IThreadService& m_threads;
    IWindowService& m_window;
    LinkHost m_host;

    // The link
    std::unique_ptr<HidDeviceRecord> m_pDevice;
    WakeHandle m_hReadEvent = nullptr;
    std::atomic<std::int32_t> m_bStopReader{0};
    NoticeHandle m_hHandleNotification = nullptr;
    NoticeHandle m_hInterfaceNotification = nullptr;
    ThreadHandle m_hReader = nullptr;

    // The reader: the buffer is made afresh for each reader and touched by it alone.
    std::unique_ptr<std::uint8_t[]> m_ReportBuffer;
    std::size_t m_nReportBuffer = 0;
    // Where the reader says that the remote is lost: the main window, read at Open.
    WindowHandle m_hLostWnd = nullptr;
    std::atomic<WindowHandle> m_hPostWnd{nullptr};
    std::atomic<MsgId> m_uPostMsg{0};
    std::atomic<std::int32_t> m_bPosting{0};
};
