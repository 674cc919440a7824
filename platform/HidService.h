#pragma once
// HID devices: the list of the interfaces present, opening one and reading what it says about itself,
// window notices of arrivals and removals, and the stream of its input reports.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Types.h"

// The three answers to "the interface at member index i".
enum class HidEnumAnswer {
    Interface,    // there is one
    NoMoreItems,  // the list ends before i
    OtherError,   // this position cannot be read; later ones may
};

struct HidAttributes {
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::uint16_t VersionNumber = 0;
};

// The top-level collection and the report lengths, counted as Windows counts them: the longest
// report's bytes plus one for the report id, whether or not the device numbers its reports.
struct HidCaps {
    std::uint16_t Usage = 0;
    std::uint16_t UsagePage = 0;
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
};

// The capabilities out of a platform's own record that names them alike.
template <class Record>
HidCaps HidCapsOf(const Record& record) {
    HidCaps caps;
    caps.Usage = record.Usage;
    caps.UsagePage = record.UsagePage;
    caps.InputReportByteLength = record.InputReportByteLength;
    caps.OutputReportByteLength = record.OutputReportByteLength;
    caps.FeatureReportByteLength = record.FeatureReportByteLength;
    return caps;
}

enum class HidReadStatus {
    Report,  // a report was read: nBytes of it, byte 0 the report id (0 for a device without ids)
    Woken,   // the wake was signalled
    Failed,  // the device is gone or the read failed
};

struct HidReadResult {
    HidReadStatus status = HidReadStatus::Failed;
    std::size_t nBytes = 0;
};

class IHidService {
public:
    virtual ~IHidService() = default;

    // --- Finding a device (window thread) ---

    // A snapshot of the HID interfaces present; null when none can be had.
    virtual HidListHandle GetInterfaceList() = 0;
    virtual void DestroyInterfaceList(HidListHandle hList) = 0;
    // Whether the list holds an interface at nMemberIndex (indexes are unsigned, as the system takes them).
    virtual HidEnumAnswer EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) = 0;
    // The device path of that interface; false when it cannot be read.
    virtual bool InterfacePath(HidListHandle hList, std::uint32_t nMemberIndex, std::string& path) = 0;

    // Opens a device path for reading and writing, shared; null when it cannot be opened.
    virtual HidDeviceHandle OpenDevice(const char* pszPath) = 0;
    // Closes the device. No other thread may be reading it then.
    virtual void CloseDevice(HidDeviceHandle hDevice) = 0;
    // Null when the device's report layout cannot be read.
    virtual HidParserHandle GetPreparsedData(HidDeviceHandle hDevice) = 0;
    virtual void FreePreparsedData(HidParserHandle hParser) = 0;
    virtual bool GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) = 0;
    virtual bool GetCaps(HidParserHandle hParser, HidCaps& caps) = 0;
    // Whether the opened device is still there; false once it has gone away, even when a device has come
    // back under the same name since. Any thread, while the device is open.
    virtual bool IsDevicePresent(HidDeviceHandle hDevice) = 0;

    // --- Notices to the main window (window thread) ---

    // From now on the window receives WM_DEVICECHANGE with DBT_DEVICEARRIVAL and
    // DBT_DEVICEREMOVECOMPLETE for every HID interface; null when that cannot be arranged.
    virtual NoticeHandle RegisterInterfaceNotices(WindowHandle hWnd) = 0;
    // The window is told when this device goes away; null when that cannot be arranged.
    virtual NoticeHandle RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) = 0;
    virtual void UnregisterNotices(NoticeHandle hNotice) = 0;
    // Whether a WM_DEVICECHANGE notice (its lParam) names this device.
    virtual bool IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) = 0;

    // --- The report stream ---

    // A wake starts unsignalled; once signalled it stays so. Null on failure.
    virtual WakeHandle CreateWake() = 0;
    // Any thread.
    virtual void SignalWake(WakeHandle hWake) = 0;
    // Only after every thread waiting on it has ended.
    virtual void CloseWake(WakeHandle hWake) = 0;
    // The reader thread: blocks, without using the processor, until one input report has been read into
    // pBuffer (at most nSize bytes), the wake is signalled, or the read fails. No read is in progress
    // when it returns, whatever the answer.
    virtual HidReadResult ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                                     std::size_t nSize) = 0;
    // The reader thread: blocks, without using the processor, until the wake is signalled.
    virtual void WaitForWake(WakeHandle hWake) = 0;
};
