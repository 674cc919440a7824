/*
 * Implements the handle-based HID service over hidraw nodes. Each handle is the address of a heap
 * object (InterfaceList, HidrawDevice, CollectionParser or CHidrawWake) cast to the opaque type,
 * and each must be freed with its matching Destroy, Close or Free call. A search runs
 * GetInterfaceList, then EnumInterface and InterfacePath for each index, then OpenDevice on a
 * path. GetPreparsedData and GetCaps describe the opened collection, and ReadReport reads its
 * reports against a wake. Notices go through CHidrawNotices, while m_deviceNotices tracks
 * device-removal registrations so that m_onRemoteHeld runs on the first and the last.
 */
#include "platform/linux/HidrawService.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/linux/HidrawDevice.h"
#include "platform/linux/HidrawNames.h"
#include "platform/linux/HidrawReportStream.h"

namespace {

// --- The objects behind the handles ---

struct InterfaceEntry {
    // One position in the interface list: the node number, the collection index within that node,
    // and how many collections the node has.
    std::uint32_t nNode = 0;
    std::uint32_t nCollection = 0;
    std::uint32_t nCollections = 0;  // of the node; 0 when its layout cannot be read
};

struct InterfaceList {
    std::vector<InterfaceEntry> entries;
};

struct CollectionParser {
    HidCollectionInfo collection;
};

// These casts only reinterpret the pointer; a null handle gives a null pointer, which each method
// that dereferences one checks first.
InterfaceList* AsList(HidListHandle h) { return reinterpret_cast<InterfaceList*>(h); }
HidrawDevice* AsDevice(HidDeviceHandle h) { return reinterpret_cast<HidrawDevice*>(h); }
CollectionParser* AsParser(HidParserHandle h) { return reinterpret_cast<CollectionParser*>(h); }
CHidrawWake* AsWake(WakeHandle h) { return reinterpret_cast<CHidrawWake*>(h); }

// --- Opening ---

// Whether the path named the collection the way this service names it, given what the node has now.
bool IsCollectionNamedRight(const HidrawPathParts& parts, const HidrawDevice& device) {
    // Worked example: a node with 3 collections refuses an unnamed path (3 > 1), accepts
    // collection 2 and refuses collection 3. A node whose layout is unreadable counts as 0
    // collections, so only its unnamed path opens.
    const std::size_t nCollections = device.bHasLayout ? device.layout.collections.size() : 0;
    if (!parts.bCollectionNamed) return nCollections <= 1;
    return nCollections >= 2 && parts.nCollection < nCollections;
}

// For example, "/dev//" becomes "/dev", so the roots stored here carry no trailing '/', as
// CHidrawSysfs expects.
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

int OpenHidrawNode(const char* pszNode) { return open(pszNode, O_RDWR | O_CLOEXEC); }

CHidrawService::CHidrawService(IWindowService& window, std::string sysfsRoot, std::string devRoot,
                               HidNodeOpener opener)
    : m_sysfs(WithoutTrailingSlashes(std::move(sysfsRoot))),
      m_devRoot(WithoutTrailingSlashes(std::move(devRoot))),
      m_opener(std::move(opener)),
      m_notices(window) {}

bool CHidrawService::ReadLayout(int fd, std::uint32_t nNode, ReportDescriptorInfo& layout) const {
    std::vector<std::uint8_t> bytes;
    // The open node is tried first when fd is valid. Sysfs is the fallback when fd is negative or
    // the node read fails, and only when both fail is false returned without parsing.
    if ((fd < 0 || !ReadNodeDescriptor(fd, bytes)) && !m_sysfs.ReadDescriptor(nNode, bytes)) return false;
    return ParseReportDescriptor(bytes.data(), bytes.size(), layout);
}

// --- Finding a device ---

HidListHandle CHidrawService::GetInterfaceList() {
    std::vector<std::uint32_t> nodes;
    // A missing hidraw class directory lists no nodes and so yields an empty, non-null list; only
    // an unreadable directory yields null.
    if (!m_sysfs.ListNodes(nodes)) return nullptr;
    auto* pList = new (std::nothrow) InterfaceList;
    if (pList == nullptr) return nullptr;
    for (const std::uint32_t nNode : nodes) {
        ReportDescriptorInfo layout;
        const auto nCollections =
            ReadLayout(-1, nNode, layout) ? static_cast<std::uint32_t>(layout.collections.size()) : 0u;
        // std::max keeps one position for a node with no readable layout. For example, node 0 with
        // 2 collections gives (0,0,2) and (0,1,2), and unreadable node 5 gives (5,0,0).
        for (std::uint32_t c = 0; c < std::max(nCollections, 1u); ++c)
            pList->entries.push_back({nNode, c, nCollections});
    }
    return reinterpret_cast<HidListHandle>(pList);
}

void CHidrawService::DestroyInterfaceList(HidListHandle hList) { delete AsList(hList); }

HidEnumAnswer CHidrawService::EnumInterface(HidListHandle hList, std::uint32_t nMemberIndex) {
    const InterfaceList* pList = AsList(hList);
    if (pList == nullptr) return HidEnumAnswer::OtherError;
    // Any index past the last entry ends the search.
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
    // The collection is named in the path only when the node has at least 2 collections, which is
    // the same rule IsCollectionNamedRight applies, so every listed path opens again while the
    // node is unchanged.
    path = FormatInterfacePath(m_devRoot, entry.nNode, entry.nCollection, entry.nCollections >= 2);
    return true;
}

HidDeviceHandle CHidrawService::OpenDevice(const char* pszPath) {
    HidrawPathParts parts;
    // Only strings that ParseInterfacePath accepts under m_devRoot get as far as opening a node.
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
    // A missing layout does not fail the open by itself; it leaves bHasLayout false, and
    // GetPreparsedData and ReadReport then fail for this device.
    pDevice->bHasLayout = ReadLayout(fd, parts.nNode, pDevice->layout);
    // This check runs against the layout read just now, so a collection named in an older list
    // that the node no longer has is refused.
    if (!IsCollectionNamedRight(parts, *pDevice)) return nullptr;
    // This buffer is what ReadHidrawReport reads into, at most kMaxHidrawReportBytes per read.
    pDevice->pReport.reset(new (std::nothrow) std::uint8_t[kMaxHidrawReportBytes]);
    if (pDevice->pReport == nullptr) return nullptr;
    return reinterpret_cast<HidDeviceHandle>(pDevice.release());
}

void CHidrawService::CloseDevice(HidDeviceHandle hDevice) { delete AsDevice(hDevice); }

HidParserHandle CHidrawService::GetPreparsedData(HidDeviceHandle hDevice) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr || !pDevice->bHasLayout) return nullptr;
    // The collection info is copied into the parser, so GetCaps works from that copy alone.
    auto* pParser = new (std::nothrow) CollectionParser{pDevice->layout.collections[pDevice->nCollection]};
    return reinterpret_cast<HidParserHandle>(pParser);
}

void CHidrawService::FreePreparsedData(HidParserHandle hParser) { delete AsParser(hParser); }

bool CHidrawService::GetAttributes(HidDeviceHandle hDevice, HidAttributes& attributes) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr) return false;
    HidAttributes found;
    // The node is asked first and the sysfs uevent file second; the caller's attributes are
    // written only when one of them succeeds, through the local copy.
    if (!ReadNodeAttributes(pDevice->fd, found) && !m_sysfs.ReadAttributes(pDevice->nNode, found))
        return false;
    attributes = found;
    return true;
}

bool CHidrawService::GetCaps(HidParserHandle hParser, HidCaps& caps) {
    const CollectionParser* pParser = AsParser(hParser);
    if (pParser == nullptr) return false;
    caps = HidCapsOf(pParser->collection);
    return true;
}

bool CHidrawService::IsDevicePresent(HidDeviceHandle hDevice) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    if (pDevice == nullptr) return false;
    // Gone from sysfs: unplugged, whatever the open node has heard of it yet.
    return IsNodeAlive(pDevice->fd) && m_sysfs.IsListed(pDevice->nNode);
}

// --- Notices ---

NoticeHandle CHidrawService::RegisterInterfaceNotices(WindowHandle hWnd) { return m_notices.Register(hWnd); }

NoticeHandle CHidrawService::RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) {
    if (hDevice == nullptr) return nullptr;
    const NoticeHandle hNotice = m_notices.Register(hWnd);
    // insert fails for a handle already in the set, and a size of 1 means the set was empty
    // before, so onHeld(true) runs only for the first device registration.
    if (hNotice != nullptr && m_deviceNotices.insert(hNotice).second && m_deviceNotices.size() == 1 &&
        m_onRemoteHeld)
        m_onRemoteHeld(true);
    return hNotice;
}

void CHidrawService::UnregisterNotices(NoticeHandle hNotice) {
    m_notices.Unregister(hNotice);
    // Interface-notice handles are never in the set, so erase returns 0 for them; onHeld(false)
    // runs only when the last device handle leaves.
    if (m_deviceNotices.erase(hNotice) == 1 && m_deviceNotices.empty() && m_onRemoteHeld) m_onRemoteHeld(false);
}

void CHidrawService::SetOnRemoteHeld(std::function<void(bool bHeld)> onHeld) { m_onRemoteHeld = std::move(onHeld); }

bool CHidrawService::IsNoticeForDevice(LParam lParam, HidDeviceHandle hDevice) {
    const HidrawDevice* pDevice = AsDevice(hDevice);
    // The lParam of a notice is a node number, so every collection opened from the same node
    // matches the same notice.
    return pDevice != nullptr && lParam == static_cast<LParam>(pDevice->nNode);
}

void CHidrawService::DeliverUevent(const char* pszAction, const char* pszDevNode) {
    m_notices.DeliverUevent(pszAction, pszDevNode);
}

// --- The report stream ---

WakeHandle CHidrawService::CreateWake() { return reinterpret_cast<WakeHandle>(CHidrawWake::Create()); }

void CHidrawService::SignalWake(WakeHandle hWake) {
    // A null wake is ignored.
    if (const CHidrawWake* pWake = AsWake(hWake)) pWake->Signal();
}

void CHidrawService::CloseWake(WakeHandle hWake) { delete AsWake(hWake); }

HidReadResult CHidrawService::ReadReport(HidDeviceHandle hDevice, WakeHandle hWake, std::uint8_t* pBuffer,
                                         std::size_t nSize) {
    HidrawDevice* pDevice = AsDevice(hDevice);
    const CHidrawWake* pWake = AsWake(hWake);
    // A default-constructed result reads as Failed.
    if (pDevice == nullptr || pWake == nullptr) return HidReadResult{};  // Failed
    return ReadHidrawReport(*pDevice, *pWake, pBuffer, nSize);
}

void CHidrawService::WaitForWake(WakeHandle hWake) {
    if (const CHidrawWake* pWake = AsWake(hWake)) pWake->Wait();
}
