#include "platform/win32/Win32Hid.h"

#include <windows.h>
// After <windows.h>, whose types they use.
#include <dbt.h>
#include <setupapi.h>

// MinGW declares the HID functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <string.h>  // strnlen

#include <cstddef>
#include <memory>
#include <new>

#include "platform/win32/Win32HidNotice.h"

namespace {

// --- The objects behind the handles ---

struct HidInterfaceList {
    HDEVINFO hInfo = INVALID_HANDLE_VALUE;
    GUID hidClass{};
};

struct HidDevice {
    HANDLE hFile = INVALID_HANDLE_VALUE;
    HANDLE hReadDone = nullptr;  // the event of the device's one read in flight
    std::string path;            // as opened, for telling its interface notices apart

    HidDevice() = default;
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;
    ~HidDevice() {
        if (hReadDone != nullptr) CloseHandle(hReadDone);
        if (hFile != INVALID_HANDLE_VALUE) CloseHandle(hFile);
    }
};

HidInterfaceList* AsList(HidListHandle h) { return reinterpret_cast<HidInterfaceList*>(h); }
HidDevice* AsDevice(HidDeviceHandle h) { return reinterpret_cast<HidDevice*>(h); }
PHIDP_PREPARSED_DATA AsParser(HidParserHandle h) { return reinterpret_cast<PHIDP_PREPARSED_DATA>(h); }
HANDLE AsEvent(WakeHandle h) { return reinterpret_cast<HANDLE>(h); }
HWND AsWindow(WindowHandle h) { return reinterpret_cast<HWND>(h); }
HDEVNOTIFY AsNotice(NoticeHandle h) { return reinterpret_cast<HDEVNOTIFY>(h); }
NoticeHandle ToNotice(HDEVNOTIFY h) { return reinterpret_cast<NoticeHandle>(h); }

// --- The interface list ---

// The interface at a member index; the system's last error tells why there is none.
bool EnumAt(const HidInterfaceList& list, std::uint32_t nMemberIndex, SP_DEVICE_INTERFACE_DATA& data) {
    data = SP_DEVICE_INTERFACE_DATA{};
    data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    return SetupDiEnumDeviceInterfaces(list.hInfo, nullptr, &list.hidClass, nMemberIndex, &data) != FALSE;
}

// The device path of an interface: the system is first asked how large its detail record is, then
// for the record itself.
bool ReadDevicePath(const HidInterfaceList& list, SP_DEVICE_INTERFACE_DATA& data, std::string& path) {
    DWORD nRequired = 0;
    // Without a buffer this call fails by design; only the size it reports matters.
    SetupDiGetDeviceInterfaceDetailA(list.hInfo, &data, nullptr, 0, &nRequired, nullptr);
    constexpr std::size_t nPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (nRequired <= nPathOffset || nRequired < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
    std::unique_ptr<unsigned char[]> pBuffer(new (std::nothrow) unsigned char[nRequired]);
    if (pBuffer == nullptr) return false;
    auto* pDetail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(pBuffer.get());
    // The size of the record's fixed part in this build's own layout, not the size of the buffer.
    pDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(list.hInfo, &data, pDetail, nRequired, nullptr, nullptr))
        return false;
    const std::size_t nMaxPath = nRequired - nPathOffset;
    path.assign(pDetail->DevicePath, strnlen(pDetail->DevicePath, nMaxPath));
    return true;
}

// --- Reading ---

// Ends a read that may still be in flight and waits until the system is done with its buffer.
void EndRead(const HidDevice& device, OVERLAPPED& overlapped) {
    CancelIo(device.hFile);
    DWORD nIgnored = 0;
    GetOverlappedResult(device.hFile, &overlapped, &nIgnored, TRUE);
}

}  // namespace

// --- Finding a device ---

HidListHandle CWin32HidService::GetInterfaceList() {
    std::unique_ptr<HidInterfaceList> pList(new (std::nothrow) HidInterfaceList);
    if (pList == nullptr) return nullptr;
    HidD_GetHidGuid(&pList->hidClass);
    pList->hInfo =
        SetupDiGetClassDevsA(&pList->hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (pList->hInfo == INVALID_HANDLE_VALUE) return nullptr;
    return reinterpret_cast<HidListHandle>(pList.release());
}

void CWin32HidService::DestroyInterfaceList(HidListHandle hList) {
    HidInterfaceList* pList = AsList(hList);
    if (pList == nullptr) return;
    SetupDiDestroyDeviceInfoList(pList->hInfo);
    delete pList;
}

HidEnumAnswer CWin32HidService::EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) {
    const HidInterfaceList* pList = AsList(hList);
    if (pList == nullptr) return HidEnumAnswer::OtherError;
    SP_DEVICE_INTERFACE_DATA data;
    if (EnumAt(*pList, nMemberIndex, data)) return HidEnumAnswer::Interface;
    return GetLastError() == ERROR_NO_MORE_ITEMS ? HidEnumAnswer::NoMoreItems : HidEnumAnswer::OtherError;
}

bool CWin32HidService::InterfacePath(HidListHandle hList, std::uint32_t nMemberIndex, std::string& path) {
    const HidInterfaceList* pList = AsList(hList);
    SP_DEVICE_INTERFACE_DATA data;
    if (pList == nullptr || !EnumAt(*pList, nMemberIndex, data)) return false;
    return ReadDevicePath(*pList, data, path);
}

HidDeviceHandle CWin32HidService::OpenDevice(const char* pszPath) {
    if (pszPath == nullptr) return nullptr;
    std::unique_ptr<HidDevice> pDevice(new (std::nothrow) HidDevice);
    if (pDevice == nullptr) return nullptr;
    pDevice->hFile = CreateFileA(pszPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pDevice->hFile == INVALID_HANDLE_VALUE) return nullptr;
    // Manual reset, as an overlapped read's event must be: the read itself resets it when it starts.
    pDevice->hReadDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (pDevice->hReadDone == nullptr) return nullptr;
    pDevice->path = pszPath;
    return reinterpret_cast<HidDeviceHandle>(pDevice.release());
}

void CWin32HidService::CloseDevice(HidDeviceHandle hDevice) { delete AsDevice(hDevice); }

HidParserHandle CWin32HidService::GetPreparsedData(HidDeviceHandle hDevice) {
    const HidDevice* pDevice = AsDevice(hDevice);
    PHIDP_PREPARSED_DATA pPreparsed = nullptr;
    if (pDevice == nullptr || !HidD_GetPreparsedData(pDevice->hFile, &pPreparsed)) return nullptr;
    return reinterpret_cast<HidParserHandle>(pPreparsed);
}

void CWin32HidService::FreePreparsedData(HidParserHandle hParser) {
    if (hParser != nullptr) HidD_FreePreparsedData(AsParser(hParser));
}

bool CWin32HidService::GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) {
    const HidDevice* pDevice = AsDevice(hDevice);
    HIDD_ATTRIBUTES found{};
    found.Size = sizeof(HIDD_ATTRIBUTES);
    if (pDevice == nullptr || !HidD_GetAttributes(pDevice->hFile, &found)) return false;
    attributes.VendorID = found.VendorID;
    attributes.ProductID = found.ProductID;
    attributes.VersionNumber = found.VersionNumber;
    return true;
}

bool CWin32HidService::IsDevicePresent(HidDeviceHandle hDevice) {
    const HidDevice* pDevice = AsDevice(hDevice);
    HIDD_ATTRIBUTES found{};
    found.Size = sizeof(HIDD_ATTRIBUTES);
    // A handle whose device went away answers no request of the driver any more.
    return pDevice != nullptr && HidD_GetAttributes(pDevice->hFile, &found) != FALSE;
}

bool CWin32HidService::GetCaps(HidParserHandle hParser, HidCaps& caps) {
    HIDP_CAPS found{};
    if (hParser == nullptr || HidP_GetCaps(AsParser(hParser), &found) != HIDP_STATUS_SUCCESS) return false;
    caps = HidCapsOf(found);
    return true;
}

// --- Notices ---

NoticeHandle CWin32HidService::RegisterInterfaceNotices(WindowHandle hWnd) {
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    return ToNotice(RegisterDeviceNotificationA(AsWindow(hWnd), &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
}

NoticeHandle CWin32HidService::RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) {
    const HidDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr) return nullptr;
    DEV_BROADCAST_HANDLE filter{};
    filter.dbch_size = sizeof(filter);
    filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
    filter.dbch_handle = pDevice->hFile;
    return ToNotice(RegisterDeviceNotificationA(AsWindow(hWnd), &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
}

void CWin32HidService::UnregisterNotices(NoticeHandle hNotice) {
    if (hNotice != nullptr) UnregisterDeviceNotification(AsNotice(hNotice));
}

bool CWin32HidService::IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) {
    const HidDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr) return false;
    const auto* pHeader = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    return IsBroadcastForDevice(pHeader, pDevice->hFile, pDevice->path.c_str());
}

// --- The report stream ---

WakeHandle CWin32HidService::CreateWake() {
    return reinterpret_cast<WakeHandle>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
}

void CWin32HidService::SignalWake(WakeHandle hWake) {
    if (hWake != nullptr) SetEvent(AsEvent(hWake));
}

void CWin32HidService::CloseWake(WakeHandle hWake) {
    if (hWake != nullptr) CloseHandle(AsEvent(hWake));
}

HidReadResult CWin32HidService::ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                                           std::size_t nSize) {
    HidReadResult result;  // Failed
    HidDevice* pDevice = AsDevice(hDevice);
    const HANDLE hWakeEvent = AsEvent(hWake);
    if (pDevice == nullptr || hWakeEvent == nullptr || (pBuffer == nullptr && nSize != 0)) return result;
    // The wake is looked at first, so once signalled it answers every later read at once, however much
    // the device has queued.
    if (WaitForSingleObject(hWakeEvent, 0) == WAIT_OBJECT_0) {
        result.status = HidReadStatus::Woken;
        return result;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = pDevice->hReadDone;
    const DWORD nToRead = nSize > MAXDWORD ? MAXDWORD : static_cast<DWORD>(nSize);
    if (!ReadFile(pDevice->hFile, pBuffer, nToRead, nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        return result;
    // The wake comes first here too, for the same reason.
    const HANDLE events[2] = {hWakeEvent, pDevice->hReadDone};
    const DWORD dwWait = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (dwWait == WAIT_OBJECT_0 + 1) {
        DWORD nRead = 0;
        if (GetOverlappedResult(pDevice->hFile, &overlapped, &nRead, FALSE)) {
            result.status = HidReadStatus::Report;
            result.nBytes = nRead;
        }
        return result;
    }
    // Woken, or the wait itself failed: the read must be over before its buffer and its record go away.
    EndRead(*pDevice, overlapped);
    if (dwWait == WAIT_OBJECT_0) result.status = HidReadStatus::Woken;
    return result;
}

void CWin32HidService::WaitForWake(WakeHandle hWake) {
    if (hWake != nullptr) WaitForSingleObject(AsEvent(hWake), INFINITE);
}
