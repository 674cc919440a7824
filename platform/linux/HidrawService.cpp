#include "platform/linux/HidrawService.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/Messages.h"
#include "platform/linux/HidrawNames.h"

namespace {

// The kernel hands no report longer than this to hidraw.
constexpr std::size_t kMaxReportBytes = 16384;
// Enough for any uevent file sysfs writes (one page).
constexpr std::size_t kMaxUeventBytes = 4096;

// --- The objects behind the handles ---

struct InterfaceEntry {
    std::uint32_t nNode = 0;
    std::uint32_t nCollection = 0;
    std::uint32_t nCollections = 0;  // of the node; 0 when its layout cannot be read
};

struct InterfaceList {
    std::vector<InterfaceEntry> entries;
};

struct HidrawDevice {
    int fd = -1;
    std::uint32_t nNode = 0;
    std::uint32_t nCollection = 0;
    bool bHasLayout = false;
    ReportDescriptorInfo layout;
    std::unique_ptr<std::uint8_t[]> pReport;  // each read lands here first, whatever the caller's buffer

    HidrawDevice() = default;
    HidrawDevice(const HidrawDevice&) = delete;
    HidrawDevice& operator=(const HidrawDevice&) = delete;
    ~HidrawDevice() {
        if (fd >= 0) close(fd);
    }
};

struct CollectionParser {
    HidCollectionInfo collection;
};

struct Wake {
    int fd = -1;
};

InterfaceList* AsList(HidListHandle h) { return reinterpret_cast<InterfaceList*>(h); }
HidrawDevice* AsDevice(HidDeviceHandle h) { return reinterpret_cast<HidrawDevice*>(h); }
CollectionParser* AsParser(HidParserHandle h) { return reinterpret_cast<CollectionParser*>(h); }
Wake* AsWake(WakeHandle h) { return reinterpret_cast<Wake*>(h); }

// --- Files and the node ---

// Up to nMax bytes of a file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::size_t nMax, std::vector<std::uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.assign(nMax, 0);
    std::size_t nHave = 0;
    bool bOk = true;
    while (nHave < nMax) {
        const ssize_t n = read(fd, bytes.data() + nHave, nMax - nHave);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) bOk = false;
        if (n <= 0) break;
        nHave += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(nHave);
    return bOk;
}

// The report descriptor as the node itself gives it.
bool ReadNodeDescriptor(int fd, std::vector<std::uint8_t>& bytes) {
    int nSize = 0;
    if (ioctl(fd, HIDIOCGRDESCSIZE, &nSize) < 0 || nSize < 0 || nSize > HID_MAX_DESCRIPTOR_SIZE) return false;
    auto pDescriptor = std::make_unique<hidraw_report_descriptor>();
    pDescriptor->size = static_cast<std::uint32_t>(nSize);
    if (ioctl(fd, HIDIOCGRDESC, pDescriptor.get()) < 0) return false;
    bytes.assign(pDescriptor->value, pDescriptor->value + nSize);
    return true;
}

bool ReadNodeAttributes(int fd, HidAttributes& attributes) {
    hidraw_devinfo info{};
    if (ioctl(fd, HIDIOCGRAWINFO, &info) < 0) return false;
    attributes.VendorID = static_cast<std::uint16_t>(info.vendor);
    attributes.ProductID = static_cast<std::uint16_t>(info.product);
    return true;
}

// The node numbers under a class directory, ascending; false when the directory exists but cannot be
// read. No directory means no node.
bool ListNodes(const std::string& classDir, std::vector<std::uint32_t>& nodes) {
    nodes.clear();
    DIR* pDir = opendir(classDir.c_str());
    if (pDir == nullptr) return errno == ENOENT;
    while (const dirent* pEntry = readdir(pDir)) {
        std::uint32_t nNode = 0;
        if (ParseHidrawName(pEntry->d_name, nNode)) nodes.push_back(nNode);
    }
    closedir(pDir);
    std::sort(nodes.begin(), nodes.end());
    return true;
}

// --- Reading ---

enum class WaitAnswer { Readable, Woken, Failed };

// Blocks until the wake is signalled or the device has something to say. The wake is looked at first,
// so once signalled it answers every later wait at once, however much the device has queued.
WaitAnswer WaitForDeviceOrWake(int fdDevice, int fdWake) {
    pollfd fds[2] = {{fdWake, POLLIN, 0}, {fdDevice, POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return WaitAnswer::Failed;
        }
        if ((fds[0].revents & POLLIN) != 0) return WaitAnswer::Woken;
        // A wake that cannot be waited on would answer every poll at once: give up rather than spin.
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return WaitAnswer::Failed;
        if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return WaitAnswer::Failed;
        if ((fds[1].revents & POLLIN) != 0) return WaitAnswer::Readable;
    }
}

// On a node with several collections that numbers its reports, each collection hears only its own.
bool IsReportOfCollection(const HidrawDevice& device, std::uint8_t nReportId) {
    const ReportDescriptorInfo& layout = device.layout;
    if (!layout.bUsesReportIds || layout.collections.size() < 2) return true;
    const std::vector<std::uint8_t>& ids = layout.collections[device.nCollection].InputReportIds;
    return std::binary_search(ids.begin(), ids.end(), nReportId);
}

// Copies a report of nReport bytes to the caller's buffer, cut to nSize: as it came where it starts
// with its id, after a 0 where the device numbers no reports.
std::size_t CopyReport(const HidrawDevice& device, std::size_t nReport, std::uint8_t* pBuffer,
                       std::size_t nSize) {
    if (nSize == 0) return 0;
    if (device.layout.bUsesReportIds) {
        const std::size_t n = std::min(nReport, nSize);
        std::memcpy(pBuffer, device.pReport.get(), n);
        return n;
    }
    pBuffer[0] = 0;
    const std::size_t n = std::min(nReport, nSize - 1);
    std::memcpy(pBuffer + 1, device.pReport.get(), n);
    return n + 1;
}

// --- Opening ---

// Whether the path named the collection the way this service names it, given what the node has now.
bool IsCollectionNamedRight(const HidrawPathParts& parts, const HidrawDevice& device) {
    const std::size_t nCollections = device.bHasLayout ? device.layout.collections.size() : 0;
    if (!parts.bCollectionNamed) return nCollections <= 1;
    return nCollections >= 2 && parts.nCollection < nCollections;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

int OpenHidrawNode(const char* pszNode) { return open(pszNode, O_RDWR | O_CLOEXEC); }

CHidrawService::CHidrawService(IWindowService& window, std::string sysfsRoot, std::string devRoot,
                               HidNodeOpener opener)
    : m_window(window),
      m_sysfsRoot(WithoutTrailingSlashes(std::move(sysfsRoot))),
      m_devRoot(WithoutTrailingSlashes(std::move(devRoot))),
      m_opener(std::move(opener)),
      m_monitor(
          [this](const char* pszAction, const char* pszDevNode) { DeliverUevent(pszAction, pszDevNode); }) {}

CHidrawService::~CHidrawService() {
    const std::lock_guard<std::mutex> lock(m_monitorMutex);
    m_monitor.Stop();
}

std::string CHidrawService::ClassEntryPath(std::uint32_t nNode) const {
    return m_sysfsRoot + "/class/hidraw/hidraw" + std::to_string(nNode);
}

std::string CHidrawService::DeviceFilePath(std::uint32_t nNode, const char* pszFile) const {
    return ClassEntryPath(nNode) + "/device/" + pszFile;
}

bool CHidrawService::ReadLayout(int fd, std::uint32_t nNode, ReportDescriptorInfo& layout) const {
    std::vector<std::uint8_t> bytes;
    // One byte more than a descriptor may have, so the parser sees an oversized one as such.
    if ((fd < 0 || !ReadNodeDescriptor(fd, bytes)) &&
        !ReadFileBytes(DeviceFilePath(nNode, "report_descriptor"), HID_MAX_DESCRIPTOR_SIZE + 1, bytes))
        return false;
    return ParseReportDescriptor(bytes.data(), bytes.size(), layout);
}

// --- Finding a device ---

HidListHandle CHidrawService::GetInterfaceList() {
    std::vector<std::uint32_t> nodes;
    if (!ListNodes(m_sysfsRoot + "/class/hidraw", nodes)) return nullptr;
    auto* pList = new (std::nothrow) InterfaceList;
    if (pList == nullptr) return nullptr;
    for (const std::uint32_t nNode : nodes) {
        ReportDescriptorInfo layout;
        const auto nCollections =
            ReadLayout(-1, nNode, layout) ? static_cast<std::uint32_t>(layout.collections.size()) : 0u;
        for (std::uint32_t c = 0; c < std::max(nCollections, 1u); ++c)
            pList->entries.push_back({nNode, c, nCollections});
    }
    return reinterpret_cast<HidListHandle>(pList);
}

void CHidrawService::DestroyInterfaceList(HidListHandle hList) { delete AsList(hList); }

HidEnumAnswer CHidrawService::EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) {
    const InterfaceList* pList = AsList(hList);
    if (pList == nullptr) return HidEnumAnswer::OtherError;
    if (nMemberIndex >= pList->entries.size()) return HidEnumAnswer::NoMoreItems;
    // A node whose layout cannot be read is no device the search could use; telling it so lets the
    // search go on to the nodes after it.
    if (pList->entries[nMemberIndex].nCollections == 0) return HidEnumAnswer::OtherError;
    return HidEnumAnswer::Interface;
}

bool CHidrawService::InterfacePath(HidListHandle hList, std::uint32_t nMemberIndex, std::string& path) {
    const InterfaceList* pList = AsList(hList);
    if (pList == nullptr || nMemberIndex >= pList->entries.size()) return false;
    const InterfaceEntry& entry = pList->entries[nMemberIndex];
    path = FormatInterfacePath(m_devRoot, entry.nNode, entry.nCollection, entry.nCollections >= 2);
    return true;
}

HidDeviceHandle CHidrawService::OpenDevice(const char* pszPath) {
    HidrawPathParts parts;
    if (pszPath == nullptr || !ParseInterfacePath(m_devRoot, pszPath, parts)) return nullptr;
    // The node is opened by the name built from its number, never by the caller's string.
    const int fd = m_opener(HidrawNodePath(m_devRoot, parts.nNode).c_str());
    if (fd < 0) return nullptr;
    std::unique_ptr<HidrawDevice> pDevice(new (std::nothrow) HidrawDevice);
    if (pDevice == nullptr) {
        close(fd);
        return nullptr;
    }
    pDevice->fd = fd;
    pDevice->nNode = parts.nNode;
    pDevice->nCollection = parts.nCollection;
    // Reads wait in poll(); a read itself must never block, or a wake could not end it.
    const int nFlags = fcntl(fd, F_GETFL);
    if (nFlags < 0 || fcntl(fd, F_SETFL, nFlags | O_NONBLOCK) < 0) return nullptr;
    pDevice->bHasLayout = ReadLayout(fd, parts.nNode, pDevice->layout);
    if (!IsCollectionNamedRight(parts, *pDevice)) return nullptr;
    pDevice->pReport.reset(new (std::nothrow) std::uint8_t[kMaxReportBytes]);
    if (pDevice->pReport == nullptr) return nullptr;
    return reinterpret_cast<HidDeviceHandle>(pDevice.release());
}

void CHidrawService::CloseDevice(HidDeviceHandle hDevice) { delete AsDevice(hDevice); }

HidParserHandle CHidrawService::GetPreparsedData(HidDeviceHandle hDevice) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr || !pDevice->bHasLayout) return nullptr;
    auto* pParser = new (std::nothrow) CollectionParser{pDevice->layout.collections[pDevice->nCollection]};
    return reinterpret_cast<HidParserHandle>(pParser);
}

void CHidrawService::FreePreparsedData(HidParserHandle hParser) { delete AsParser(hParser); }

bool CHidrawService::GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr) return false;
    HidAttributes found;
    if (!ReadNodeAttributes(pDevice->fd, found)) {
        std::vector<std::uint8_t> uevent;
        if (!ReadFileBytes(DeviceFilePath(pDevice->nNode, "uevent"), kMaxUeventBytes, uevent)) return false;
        const std::string_view text(reinterpret_cast<const char*>(uevent.data()), uevent.size());
        if (!ParseUeventHidId(text, found.VendorID, found.ProductID)) return false;
    }
    attributes = found;
    return true;
}

bool CHidrawService::GetCaps(HidParserHandle hParser, HidCaps& caps) {
    const CollectionParser* pParser = AsParser(hParser);
    if (pParser == nullptr) return false;
    const HidCollectionInfo& c = pParser->collection;
    caps = HidCaps{};
    caps.Usage = c.Usage;
    caps.UsagePage = c.UsagePage;
    caps.InputReportByteLength = c.InputReportByteLength;
    caps.OutputReportByteLength = c.OutputReportByteLength;
    caps.FeatureReportByteLength = c.FeatureReportByteLength;
    return true;
}

bool CHidrawService::IsDevicePresent(HidDeviceHandle hDevice) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr) return false;
    // The kernel hangs up a node whose device went away, for good: a node that came back under the same
    // number is another open file. Asking for no event leaves what is queued for the reader alone.
    pollfd fd = {pDevice->fd, 0, 0};
    while (poll(&fd, 1, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    // Gone from sysfs: unplugged, whatever the open node has heard of it yet.
    struct stat st {};
    return lstat(ClassEntryPath(pDevice->nNode).c_str(), &st) == 0 || errno != ENOENT;
}

// --- Notices ---

NoticeHandle CHidrawService::Register(WindowHandle hWnd) {
    if (hWnd == nullptr) return nullptr;
    const std::lock_guard<std::mutex> monitorLock(m_monitorMutex);
    if (!m_monitor.Start()) return nullptr;
    std::unique_ptr<Registration> pRegistration(new (std::nothrow) Registration{hWnd});
    std::unique_lock<std::mutex> lock(m_registrationsMutex);
    if (pRegistration == nullptr) {
        const bool bNoneLeft = m_registrations.empty();
        lock.unlock();
        if (bNoneLeft) m_monitor.Stop();
        return nullptr;
    }
    const auto hNotice = reinterpret_cast<NoticeHandle>(pRegistration.get());
    m_registrations.push_back(std::move(pRegistration));
    return hNotice;
}

NoticeHandle CHidrawService::RegisterInterfaceNotices(WindowHandle hWnd) { return Register(hWnd); }

NoticeHandle CHidrawService::RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) {
    if (hDevice == nullptr) return nullptr;
    return Register(hWnd);
}

void CHidrawService::UnregisterNotices(NoticeHandle hNotice) {
    if (hNotice == nullptr) return;
    const std::lock_guard<std::mutex> monitorLock(m_monitorMutex);
    bool bNoneLeft = false;
    {
        const std::lock_guard<std::mutex> lock(m_registrationsMutex);
        const auto it = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const auto& p) {
            return reinterpret_cast<NoticeHandle>(p.get()) == hNotice;
        });
        if (it == m_registrations.end()) return;
        m_registrations.erase(it);
        bNoneLeft = m_registrations.empty();
    }
    // The monitor thread may be waiting for the list right now: stop it only with the list let go.
    if (bNoneLeft) m_monitor.Stop();
}

bool CHidrawService::IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    return pDevice != nullptr && lParam == static_cast<LParam>(pDevice->nNode);
}

void CHidrawService::DeliverUevent(const char* pszAction, const char* pszDevNode) {
    if (pszAction == nullptr || pszDevNode == nullptr) return;
    WParam event = 0;
    if (std::strcmp(pszAction, "add") == 0) {
        event = DBT_DEVICEARRIVAL;
    } else if (std::strcmp(pszAction, "remove") == 0) {
        event = DBT_DEVICEREMOVECOMPLETE;
    } else {
        return;
    }
    std::uint32_t nNode = 0;
    if (!ParseDevNodeNumber(pszDevNode, nNode)) return;
    // Posting with the list held: once UnregisterNotices returns, nothing more reaches that window.
    const std::lock_guard<std::mutex> lock(m_registrationsMutex);
    std::vector<WindowHandle> told;
    for (const auto& pRegistration : m_registrations) {
        if (std::find(told.begin(), told.end(), pRegistration->hWnd) != told.end()) continue;
        told.push_back(pRegistration->hWnd);
        m_window.PostWindowMessage(pRegistration->hWnd, WM_DEVICECHANGE, event, static_cast<LParam>(nNode));
    }
}

// --- The report stream ---

WakeHandle CHidrawService::CreateWake() {
    // Non-blocking, so a signal never waits, even on a counter that could not take one more.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    auto* pWake = new (std::nothrow) Wake{fd};
    if (pWake == nullptr) close(fd);
    return reinterpret_cast<WakeHandle>(pWake);
}

void CHidrawService::SignalWake(WakeHandle hWake) {
    const Wake* pWake = AsWake(hWake);
    if (pWake == nullptr) return;
    // The count is never read back: once above zero, the eventfd stays readable for good.
    const std::uint64_t one = 1;
    while (write(pWake->fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CHidrawService::CloseWake(WakeHandle hWake) {
    Wake* pWake = AsWake(hWake);
    if (pWake == nullptr) return;
    close(pWake->fd);
    delete pWake;
}

HidReadResult CHidrawService::ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                                         std::size_t nSize) {
    HidReadResult result;  // Failed
    HidrawDevice* pDevice = AsDevice(hDevice);
    const Wake* pWake = AsWake(hWake);
    if (pDevice == nullptr || pWake == nullptr || (pBuffer == nullptr && nSize != 0) || !pDevice->bHasLayout)
        return result;
    for (;;) {
        switch (WaitForDeviceOrWake(pDevice->fd, pWake->fd)) {
            case WaitAnswer::Woken:
                result.status = HidReadStatus::Woken;
                return result;
            case WaitAnswer::Failed:
                return result;
            case WaitAnswer::Readable:
                break;
        }
        const ssize_t n = read(pDevice->fd, pDevice->pReport.get(), kMaxReportBytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // An error, or the end of the stream: the device is gone.
        if (n <= 0) return result;
        if (!IsReportOfCollection(*pDevice, pDevice->pReport[0])) continue;
        result.status = HidReadStatus::Report;
        result.nBytes = CopyReport(*pDevice, static_cast<std::size_t>(n), pBuffer, nSize);
        return result;
    }
}

void CHidrawService::WaitForWake(WakeHandle hWake) {
    const Wake* pWake = AsWake(hWake);
    if (pWake == nullptr) return;
    pollfd fd = {pWake->fd, POLLIN, 0};
    // Only an interrupted poll waits again; any other answer, error included, ends the wait rather than
    // turning it into a spin.
    while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
}
