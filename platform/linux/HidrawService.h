#pragma once
// The HID service over hidraw. Each top-level collection of a node is shown as an interface of its own,
// the way Windows shows them, with a device path of its own (see HidrawNames.h):
//   - The interface list holds, for each node <sysfs>/class/hidraw/hidrawN in order of N, one entry per
//     top-level collection of its report descriptor. A node whose descriptor cannot be read or parsed
//     holds one position, which answers OtherError: the search passes over it to the nodes after it.
//   - Opening a path opens its node through the opener, so the node's permissions decide; the report
//     layout comes from the node itself (ioctl), else from sysfs.
//   - Reads wait in poll() on the node and the wake (see HidrawReportStream.h).
//   - An open node is present until the kernel hangs it up or its sysfs entry goes, whichever is seen
//     first.
//   - Arrival and removal notices come from one udev monitor thread (see HidrawNotices.h).

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/HidService.h"
#include "platform/WindowService.h"
#include "platform/linux/HidrawNotices.h"
#include "platform/linux/HidrawSysfs.h"
#include "platform/linux/ReportDescriptor.h"

// Opens a device node for reading and writing; a file descriptor, or -1.
using HidNodeOpener = std::function<int(const char* pszNode)>;

// open(node, O_RDWR | O_CLOEXEC).
int OpenHidrawNode(const char* pszNode);

class CHidrawService : public IHidService {
public:
    // sysfsRoot and devRoot stand for /sys and /dev (tests give a fixture tree); notices are posted
    // through window.
    explicit CHidrawService(IWindowService& window, std::string sysfsRoot = "/sys",
                            std::string devRoot = "/dev", HidNodeOpener opener = OpenHidrawNode);
    // Ends the monitor thread. Lists, devices, parsers and wakes given out are the caller's to free.
    ~CHidrawService() override = default;
    CHidrawService(const CHidrawService&) = delete;
    CHidrawService& operator=(const CHidrawService&) = delete;

    HidListHandle GetInterfaceList() override;
    void DestroyInterfaceList(HidListHandle hList) override;
    HidEnumAnswer EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) override;
    bool InterfacePath(HidListHandle hList, std::uint32_t nMemberIndex, std::string& path) override;

    // Only paths of the forms this service gives out; a collection that the node does not have (any
    // longer) is refused as well.
    HidDeviceHandle OpenDevice(const char* pszPath) override;
    void CloseDevice(HidDeviceHandle hDevice) override;
    HidParserHandle GetPreparsedData(HidDeviceHandle hDevice) override;
    void FreePreparsedData(HidParserHandle hParser) override;
    // The version number stays 0: neither the node nor sysfs tells it.
    bool GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) override;
    bool GetCaps(HidParserHandle hParser, HidCaps& caps) override;
    bool IsDevicePresent(HidDeviceHandle hDevice) override;

    NoticeHandle RegisterInterfaceNotices(WindowHandle hWnd) override;
    // The window hears of every node, this one's removal included; IsNoticeForDevice tells them apart.
    NoticeHandle RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) override;
    void UnregisterNotices(NoticeHandle hNotice) override;
    bool IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) override;

    WakeHandle CreateWake() override;
    void SignalWake(WakeHandle hWake) override;
    void CloseWake(WakeHandle hWake) override;
    // A cut report (longer than nSize) comes back as its first nSize bytes. Failed as well for a device
    // whose report layout could not be read: without it, where the data starts is unknown.
    HidReadResult ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                             std::size_t nSize) override;
    // Returns at once for a null wake, which nobody could signal.
    void WaitForWake(WakeHandle hWake) override;

    // From now on onHeld(true) runs when the program holds a remote (it asked to hear of that device's
    // removal) and onHeld(false) when it lets it go; for what only a connected remote needs running.
    void SetOnRemoteHeld(std::function<void(bool bHeld)> onHeld);

    // Hands one udev event to the notices, as the monitor thread does (see CHidrawNotices::DeliverUevent).
    void DeliverUevent(const char* pszAction, const char* pszDevNode);

private:
    // The report layout of node N: from the open node when fd is one, else from sysfs.
    bool ReadLayout(int fd, std::uint32_t nNode, ReportDescriptorInfo& layout) const;

    const CHidrawSysfs m_sysfs;
    const std::string m_devRoot;
    const HidNodeOpener m_opener;
    CHidrawNotices m_notices;
    std::function<void(bool)> m_onRemoteHeld;
    std::set<NoticeHandle> m_deviceNotices;
};
