// The fake HID service.

#include "tests/fakes/FakeHid.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "remote/HidRemote.h"

// Built to pass every check for the remote: matching vendor, product, usage page and usage, 2-byte
// input reports, and every step left to succeed.
FakeHidInterface FakeRemote(const std::string& path) {
    FakeHidInterface d;
    d.path = path;
    d.attributes.VendorID = kRemoteVendorId;
    d.attributes.ProductID = kRemoteProductId;
    d.caps.UsagePage = kRemoteUsagePage;
    d.caps.Usage = kRemoteUsage;
    d.caps.InputReportByteLength = 2;
    return d;
}

// Keeps the remote's usage page and report length but changes vendor, product and usage.
// GetAttributes and GetCaps also answer with it for a handle not tied to a listed interface.
FakeHidInterface FakeOtherDevice(const std::string& path) {
    FakeHidInterface d = FakeRemote(path);
    d.attributes.VendorID = 0x046D;
    d.attributes.ProductID = 0xC52B;
    d.caps.Usage = 0x06;  // a keyboard
    return d;
}

// One counter serves all five handle kinds, so no two handles are ever equal and one released
// through the wrong call is caught: 0x5000, then 0x5010, and so on. The caller holds m_mutex.
std::uintptr_t FakeHid::NewHandle(std::set<std::uintptr_t>& live) {
    const std::uintptr_t h = m_nNext;
    m_nNext += 0x10;
    live.insert(h);
    return h;
}

// An unknown or already released handle is not an error here; it is only noted under the caller's
// name in badHandles, once per bad release.
void FakeHid::Release(std::set<std::uintptr_t>& live, std::uintptr_t h, const char* what) {
    if (live.erase(h) == 0) badHandles.push_back(what);
}

const FakeHidInterface* FakeHid::At(std::uint32_t nMemberIndex) const {
    if (nMemberIndex < interfaces.size()) return &interfaces[nMemberIndex];
    return nullptr;
}

// Zero means every handle given out was released. The signalled set is not counted, since
// CloseWake clears it.
int FakeHid::LiveHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_lists.size() + m_devices.size() + m_parsers.size() + m_notices.size() +
                            m_wakes.size());
}

HidListHandle FakeHid::GetInterfaceList() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bFailList) return nullptr;
    return reinterpret_cast<HidListHandle>(NewHandle(m_lists));
}

void FakeHid::DestroyInterfaceList(HidListHandle hList) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Release(m_lists, reinterpret_cast<std::uintptr_t>(hList), "DestroyInterfaceList");
}

// An unknown list handle is noted but still answered, and each asked index goes into enumerated.
// Past the list the answer is NoMoreItems, or with bEndless always Interface, so enumeration never
// reaches an end.
HidEnumAnswer FakeHid::EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lists.count(reinterpret_cast<std::uintptr_t>(hList)) == 0) badHandles.push_back("EnumInterface");
    enumerated.push_back(nMemberIndex);
    const FakeHidInterface* d = At(nMemberIndex);
    if (d == nullptr) return bEndless ? HidEnumAnswer::Interface : HidEnumAnswer::NoMoreItems;
    return d->answer;
}

// The list handle is ignored. Past the list a made-up path "endless<n>" is given, and it counts as
// success only with bEndless.
bool FakeHid::InterfacePath(HidListHandle, std::uint32_t nMemberIndex, std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const FakeHidInterface* d = At(nMemberIndex);
    if (d == nullptr) {
        path = "endless" + std::to_string(nMemberIndex);
        return bEndless;
    }
    if (d->bPathFails) return false;
    path = d->path;
    return true;
}

// The loop does not stop at a match, so the last interface with the path wins. A path not in the
// list still opens and is mapped to interfaces.size(), the "not listed" position.
HidDeviceHandle FakeHid::OpenDevice(const char* pszPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string path = pszPath;
    std::size_t nPos = interfaces.size();
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        if (interfaces[i].path == path) nPos = i;
    }
    if (nPos < interfaces.size() && interfaces[nPos].bOpenFails) return nullptr;
    const std::uintptr_t h = NewHandle(m_devices);
    m_deviceInterface[h] = nPos;
    m_devicePath[h] = path;
    opened.push_back(path);
    // Opening resets the unplug and first-read state, so both describe the most recently opened
    // device.
    m_bUnplugged = false;
    m_bFirstReadSeen = false;
    return reinterpret_cast<HidDeviceHandle>(h);
}

void FakeHid::CloseDevice(HidDeviceHandle hDevice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Closing while a reader is blocked in ReadReport is recorded as a bad handle use.
    if (m_bReading) badHandles.push_back("CloseDevice while a read is in progress");
    Release(m_devices, reinterpret_cast<std::uintptr_t>(hDevice), "CloseDevice");
}

HidParserHandle FakeHid::GetPreparsedData(HidDeviceHandle hDevice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t nPos = m_deviceInterface[reinterpret_cast<std::uintptr_t>(hDevice)];
    if (nPos < interfaces.size() && interfaces[nPos].bParserFails) return nullptr;
    const std::uintptr_t h = NewHandle(m_parsers);
    // The parser keeps its device's position so GetCaps can answer for the same interface.
    m_parserInterface[h] = nPos;
    return reinterpret_cast<HidParserHandle>(h);
}

void FakeHid::FreePreparsedData(HidParserHandle hParser) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Release(m_parsers, reinterpret_cast<std::uintptr_t>(hParser), "FreePreparsedData");
}

bool FakeHid::GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t nPos = m_deviceInterface[reinterpret_cast<std::uintptr_t>(hDevice)];
    const FakeHidInterface other = FakeOtherDevice("");
    // A device opened from an unlisted path gets the other device's attributes, so it never looks
    // like the remote.
    const FakeHidInterface& d = nPos < interfaces.size() ? interfaces[nPos] : other;
    if (d.bAttributesFail) return false;
    attributes = d.attributes;
    return true;
}

bool FakeHid::GetCaps(HidParserHandle hParser, HidCaps& caps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t nPos = m_parserInterface[reinterpret_cast<std::uintptr_t>(hParser)];
    const FakeHidInterface other = FakeOtherDevice("");
    const FakeHidInterface& d = nPos < interfaces.size() ? interfaces[nPos] : other;
    if (d.bCapsFail) return false;
    caps = d.caps;
    return true;
}

bool FakeHid::IsDevicePresent(HidDeviceHandle hDevice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto h = reinterpret_cast<std::uintptr_t>(hDevice);
    if (m_devices.count(h) == 0) {
        badHandles.push_back("IsDevicePresent");
        return false;
    }
    const std::string& path = m_devicePath[h];
    const bool bListed = std::any_of(interfaces.begin(), interfaces.end(),
                                     [&](const FakeHidInterface& d) { return d.path == path; });
    // A test simulates removal by taking the interface out of the list. Unplug also makes the
    // device absent, unless bReadsFailWhilePresent, when only its reads fail.
    return bListed && (!m_bUnplugged || bReadsFailWhilePresent);
}

NoticeHandle FakeHid::RegisterInterfaceNotices(WindowHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bFailInterfaceNotices) return nullptr;
    return reinterpret_cast<NoticeHandle>(NewHandle(m_notices));
}

NoticeHandle FakeHid::RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The window is recorded even when registration is set to fail.
    deviceNoticeWindows.push_back(hWnd);
    if (bFailDeviceNotices) return nullptr;
    return reinterpret_cast<NoticeHandle>(NewHandle(m_notices));
}

void FakeHid::UnregisterNotices(NoticeHandle hNotice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Release(m_notices, reinterpret_cast<std::uintptr_t>(hNotice), "UnregisterNotices");
}

LParam FakeHid::NoticeFor(const std::string& path) {
    // The path's hash is masked to 31 bits, so the value is non-negative and the same for the same
    // path within a run.
    return static_cast<LParam>(std::hash<std::string>{}(path)&0x7FFFFFFF);
}

bool FakeHid::IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_deviceInterface.find(reinterpret_cast<std::uintptr_t>(hDevice));
    // False for an unknown device or one opened from an unlisted path.
    if (it == m_deviceInterface.end() || it->second >= interfaces.size()) return false;
    return lParam == NoticeFor(interfaces[it->second].path);
}

WakeHandle FakeHid::CreateWake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bFailWake) return nullptr;
    return reinterpret_cast<WakeHandle>(NewHandle(m_wakes));
}

void FakeHid::SignalWake(WakeHandle hWake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto h = reinterpret_cast<std::uintptr_t>(hWake);
    if (m_wakes.count(h) == 0) badHandles.push_back("SignalWake");
    // The signal stays until CloseWake, so every later ReadReport or WaitForWake on this wake
    // returns at once. An unknown handle is noted yet still signalled.
    m_signalled.insert(h);
    m_cv.notify_all();
}

void FakeHid::CloseWake(WakeHandle hWake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto h = reinterpret_cast<std::uintptr_t>(hWake);
    m_signalled.erase(h);
    Release(m_wakes, h, "CloseWake");
}

HidReadResult FakeHid::ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                                  std::size_t nSize) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto hW = reinterpret_cast<std::uintptr_t>(hWake);
    if (m_devices.count(reinterpret_cast<std::uintptr_t>(hDevice)) == 0)
        badHandles.push_back("ReadReport device");
    if (m_wakes.count(hW) == 0) badHandles.push_back("ReadReport wake");
    ++m_nReadCalls;
    m_nLastReadSize = nSize;
    // Only the first read after each OpenDevice takes the snapshot of whether the buffer was all
    // zero.
    if (!m_bFirstReadSeen) {
        m_bFirstReadSeen = true;
        m_bFirstReadZero = std::all_of(pBuffer, pBuffer + nSize, [](std::uint8_t b) { return b == 0; });
    }
    // Set and announced before waiting, so WaitUntilReading sees the reader blocked in this call.
    m_bReading = true;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_signalled.count(hW) != 0 || m_bUnplugged || !m_reports.empty(); });
    m_bReading = false;
    // A signalled wake wins over unplugging, and unplugging over queued reports, so a woken reader
    // returns Woken even with reports waiting.
    if (m_signalled.count(hW) != 0) return HidReadResult{HidReadStatus::Woken, 0};
    if (m_bUnplugged) return HidReadResult{HidReadStatus::Failed, 0};
    const std::vector<std::uint8_t> report = std::move(m_reports.front());
    m_reports.pop_front();
    // Announcing the pop lets WaitUntilDrained return once the queue empties.
    m_cv.notify_all();
    // A report longer than the buffer is cut: a 3-byte report into a 2-byte buffer copies 2 bytes
    // and returns 2.
    const std::size_t n = std::min(nSize, report.size());
    std::copy(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(n), pBuffer);
    return HidReadResult{HidReadStatus::Report, n};
}

void FakeHid::WaitForWake(WakeHandle hWake) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto hW = reinterpret_cast<std::uintptr_t>(hWake);
    // The flag lets WaitUntilReaderSleeps see the reader here. There is no timeout; only a signal
    // on this wake ends the wait.
    m_bReaderSleeps = true;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_signalled.count(hW) != 0; });
    m_bReaderSleeps = false;
}

void FakeHid::PushReport(std::vector<std::uint8_t> report) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A single queue serves whichever device is open.
    m_reports.push_back(std::move(report));
    m_cv.notify_all();
}

void FakeHid::Unplug() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This lasts until the next OpenDevice clears it.
    m_bUnplugged = true;
    m_cv.notify_all();
}

bool FakeHid::WaitUntilReaderSleeps(int nTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each wait returns its condition, so false means the timeout passed first.
    return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_bReaderSleeps; });
}

bool FakeHid::WaitUntilDrained(int nTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_reports.empty(); });
}

bool FakeHid::WaitUntilReading(int n, int nTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // n counts ReadReport calls since construction, not since the last open. With n = 2 the reader
    // has taken the first report and is blocked again.
    return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                         [&] { return m_nReadCalls >= n && m_bReading; });
}

int FakeHid::ReadCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nReadCalls;
}

std::size_t FakeHid::LastReadSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLastReadSize;
}

bool FakeHid::FirstReadBufferWasZero() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bFirstReadSeen && m_bFirstReadZero;
}
