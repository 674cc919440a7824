#pragma once
// The HID service over the device-setup and HID functions of Windows:
//   - The interface list is a device-setup list of the HID interface class, present devices only; a
//     member index is asked of the system as it is, so its three answers reach the search unchanged.
//   - A device is opened for reading and writing, shared, for overlapped reads. Each device keeps the
//     event of its one read in flight; the wake is an event of its own, manual-reset, so once signalled
//     it stays so.
//   - A read waits on both events. When the wake ends it, the read is cancelled and its end awaited
//     before the call returns, so the caller may close the device and free the buffer at once.
//   - Notices are the system's own: the interface class for arrivals, the open handle for removals.
//     A removal notice is told apart by that handle or by the device's path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/HidService.h"

class CWin32HidService : public IHidService {
public:
    CWin32HidService() = default;
    CWin32HidService(const CWin32HidService&) = delete;
    CWin32HidService& operator=(const CWin32HidService&) = delete;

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
    // Asks the device's driver for its attributes, which a removed device no longer answers.
    bool IsDevicePresent(HidDeviceHandle hDevice) override;

    NoticeHandle RegisterInterfaceNotices(WindowHandle hWnd) override;
    NoticeHandle RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) override;
    void UnregisterNotices(NoticeHandle hNotice) override;
    // lParam: the notice's DEV_BROADCAST_HDR, or 0.
    bool IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) override;

    WakeHandle CreateWake() override;
    void SignalWake(WakeHandle hWake) override;
    void CloseWake(WakeHandle hWake) override;
    // A wake already signalled answers Woken without starting a read. A device whose reports are longer
    // than nSize fails the read: the system hands out whole reports only.
    HidReadResult ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                             std::size_t nSize) override;
    // Returns at once for a null wake, which nobody could signal.
    void WaitForWake(WakeHandle hWake) override;
};
