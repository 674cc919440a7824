#include "remote/HidRemote.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr int kOpened = 2;
constexpr std::int32_t kOsKindNt = 1;

}  // namespace

CHidRemote::CHidRemote(IHidService& hid, IThreadService& threads, IWindowService& window, LinkHost host)
    : m_hid(hid), m_threads(threads), m_window(window), m_host(host) {}

CHidRemote::~CHidRemote() {
    if (IsOpen()) Close();
    if (m_hInterfaceNotification != nullptr) m_hid.UnregisterNotices(m_hInterfaceNotification);
}

int CHidRemote::RegisterArrival(WindowHandle hWnd) {
    if (m_hInterfaceNotification != nullptr) return 1;
    m_hInterfaceNotification = m_hid.RegisterInterfaceNotices(hWnd);
    return m_hInterfaceNotification != nullptr ? 1 : 0;
}

std::uint32_t CHidRemote::MemberIndex(int i) const {
    // An NT-family system numbers its interfaces from 0 like the others; the unknown kind keeps its
    // offset, which the system takes as an unsigned index.
    if (m_host.nOsKind == kOsKindNt) return static_cast<std::uint32_t>(i);
    return static_cast<std::uint32_t>(m_host.nOsKind + i);
}

int CHidRemote::Open() {
    if (IsOpen()) return kOpened;
    m_bStopReader.store(0);
    const HidListHandle hList = m_hid.GetInterfaceList();
    if (hList == nullptr) return 0;
    m_pDevice.reset(new (std::nothrow) HidDeviceRecord);
    int nResult = 0;
    for (int i = 0; m_pDevice != nullptr && i < kSearchPositions; ++i) {
        const Verdict v = Examine(hList, MemberIndex(i));
        if (v == Verdict::Skip) continue;
        if (v == Verdict::Match && StartReader()) nResult = kOpened;
        break;
    }
    m_hid.DestroyInterfaceList(hList);
    if (nResult == 0) m_pDevice.reset();
    return nResult;
}

CHidRemote::Verdict CHidRemote::Examine(HidListHandle hList, std::uint32_t nIndex) {
    HidDeviceRecord& rec = *m_pDevice;
    rec = HidDeviceRecord{};
    switch (m_hid.EnumInterface(hList, nIndex)) {
        case HidEnumAnswer::NoMoreItems:
            return Verdict::Fail;
        case HidEnumAnswer::OtherError:
            return Verdict::Skip;
        case HidEnumAnswer::Interface:
            break;
    }
    std::string path;
    if (!m_hid.InterfacePath(hList, nIndex, path)) return Verdict::Fail;
    rec.hDevice = m_hid.OpenDevice(path.c_str());
    // A device the user may not open (another program's, or one without permission) is passed over on
    // the NT family; elsewhere it ends the search.
    if (rec.hDevice == nullptr) return m_host.nOsKind == kOsKindNt ? Verdict::Skip : Verdict::Fail;
    rec.pPreparsed = m_hid.GetPreparsedData(rec.hDevice);
    if (rec.pPreparsed == nullptr || !m_hid.GetAttributes(rec.hDevice, rec.attributes) ||
        !m_hid.GetCaps(rec.pPreparsed, rec.caps)) {
        ReleaseDevice();
        return Verdict::Fail;
    }
    if (!IsRemote(rec)) {
        ReleaseDevice();
        return Verdict::Skip;
    }
    return Verdict::Match;
}

bool CHidRemote::IsRemote(const HidDeviceRecord& record) {
    return record.caps.Usage == kRemoteUsage && record.caps.UsagePage == kRemoteUsagePage &&
           record.attributes.ProductID == kRemoteProductId && record.attributes.VendorID == kRemoteVendorId;
}

bool CHidRemote::StartReader() {
    HidDeviceRecord& rec = *m_pDevice;
    // A failed registration is no failure: the remote then goes unnoticed until its reads fail.
    m_hHandleNotification = m_hid.RegisterDeviceNotices(m_host.hMainWnd, rec.hDevice);
    // The buffer takes the device's longest report, so a long one can never run past it.
    m_nReportBuffer = std::max<std::size_t>(kReportBufferMin, rec.caps.InputReportByteLength);
    m_ReportBuffer.reset(new (std::nothrow) std::uint8_t[m_nReportBuffer]());
    m_hReadEvent = m_hid.CreateWake();
    m_hLostWnd = m_host.hMainWnd;
    if (m_ReportBuffer != nullptr && m_hReadEvent != nullptr) {
        m_hReader = m_threads.StartThread(&CHidRemote::ReaderEntry, this);
        if (m_hReader != nullptr) return true;
    }
    if (m_hReadEvent != nullptr) m_hid.CloseWake(m_hReadEvent);
    m_hReadEvent = nullptr;
    m_ReportBuffer.reset();
    ReleaseDevice();
    return false;
}

void CHidRemote::ReleaseDevice() {
    HidDeviceRecord& rec = *m_pDevice;
    if (m_hHandleNotification != nullptr) m_hid.UnregisterNotices(m_hHandleNotification);
    m_hHandleNotification = nullptr;
    if (rec.hDevice != nullptr) m_hid.CloseDevice(rec.hDevice);
    if (rec.pPreparsed != nullptr) m_hid.FreePreparsedData(rec.pPreparsed);
    rec = HidDeviceRecord{};
}

int CHidRemote::Close() {
    m_bStopReader.store(1);
    if (m_hReadEvent != nullptr) m_hid.SignalWake(m_hReadEvent);
    // The wake ends the reader's read; the device is closed only once the reader has ended, so no read
    // can ever meet a closed (or already reused) device.
    if (m_hReader != nullptr) m_threads.JoinThread(m_hReader);
    m_hReader = nullptr;
    if (m_pDevice != nullptr) ReleaseDevice();
    if (m_hReadEvent != nullptr) m_hid.CloseWake(m_hReadEvent);
    m_hReadEvent = nullptr;
    m_pDevice.reset();
    m_ReportBuffer.reset();
    return 1;
}

int CHidRemote::EnablePosting(WindowHandle hWnd, MsgId uMsg) {
    m_hPostWnd.store(hWnd, std::memory_order_relaxed);
    m_uPostMsg.store(uMsg, std::memory_order_relaxed);
    m_bPosting.store(1, std::memory_order_release);
    return 1;
}

int CHidRemote::DisablePosting() {
    m_bPosting.store(0, std::memory_order_release);
    return 1;
}

bool CHidRemote::IsRemoteNotice(LParam lParam) {
    return m_pDevice != nullptr && m_pDevice->hDevice != nullptr &&
           m_hid.IsNoticeForDevice(lParam, m_pDevice->hDevice);
}

bool CHidRemote::IsRemoteGone() {
    // The system decides, not the failed read alone: a device that still answers is kept, so a read that
    // fails for another reason cannot set off one reconnection after another.
    return IsOpen() && !m_hid.IsDevicePresent(m_pDevice->hDevice);
}

void CHidRemote::ReaderEntry(void* pThis) {
    auto* self = static_cast<CHidRemote*>(pThis);
    self->ReaderThread(*self->m_pDevice);
}

void CHidRemote::ReaderThread(const HidDeviceRecord& record) {
    const WakeHandle hWake = m_hReadEvent;
    if (hWake == nullptr) return;
    std::uint8_t* const pBuffer = m_ReportBuffer.get();
    // A device that tells no usable report length is read with the whole buffer.
    const std::size_t nLength = record.caps.InputReportByteLength;
    const std::size_t nRead = nLength >= 2 ? std::min(nLength, m_nReportBuffer) : m_nReportBuffer;
    while (m_bStopReader.load() == 0) {
        const HidReadResult r = m_hid.ReadReport(record.hDevice, hWake, pBuffer, nRead);
        if (m_bStopReader.load() != 0) return;
        if (r.status == HidReadStatus::Report) {
            if (r.nBytes >= 2 && m_bPosting.load(std::memory_order_acquire) != 0) {
                // The key code travels by value: the next report cannot change it.
                const WParam key = pBuffer[1];
                m_window.PostWindowMessage(m_hPostWnd.load(std::memory_order_relaxed),
                                           m_uPostMsg.load(std::memory_order_relaxed), key, 0);
            }
        } else if (r.status == HidReadStatus::Failed) {
            // The remote is likely gone. The system's removal notice may never come (notices can be
            // dropped), so the window is told here; nothing more comes until the link is closed, so sleep
            // until then.
            if (m_hLostWnd != nullptr) m_window.PostWindowMessage(m_hLostWnd, WM_REMOTE_LOST, 0, 0);
            m_hid.WaitForWake(hWake);
        }
    }
}
