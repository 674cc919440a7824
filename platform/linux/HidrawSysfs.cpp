/*
 * Reads what sysfs shows about hidraw nodes under a configurable root: the list of node numbers,
 * each node's report descriptor and uevent file, and whether its class entry still exists. File
 * reads go through one bounded helper that stops at nMax bytes or at end of file.
 */
#include "platform/linux/HidrawSysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/linux/HidrawNames.h"

namespace {

// Enough for any uevent file sysfs writes (one page).
constexpr std::size_t kMaxUeventBytes = 4096;

// Up to nMax bytes of a file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::size_t nMax, std::vector<std::uint8_t>& bytes) {
    // Reading loops until nMax bytes arrive or read returns 0 or an error, retrying on EINTR. An
    // error returns false but still leaves the bytes read so far, trimmed to nHave.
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

}  // namespace

bool CHidrawSysfs::ListNodes(std::vector<std::uint32_t>& nodes) const {
    nodes.clear();
    DIR* pDir = opendir((m_root + "/class/hidraw").c_str());
    // ENOENT means the class directory does not exist, which is reported as success with no nodes;
    // any other failure to open it is reported as false.
    if (pDir == nullptr) return errno == ENOENT;
    while (const dirent* pEntry = readdir(pDir)) {
        std::uint32_t nNode = 0;
        // Only directory names that ParseHidrawName accepts are kept.
        if (ParseHidrawName(pEntry->d_name, nNode)) nodes.push_back(nNode);
    }
    closedir(pDir);
    // readdir returns entries in no set order, so they are sorted to put nodes in ascending N.
    std::sort(nodes.begin(), nodes.end());
    return true;
}

bool CHidrawSysfs::ReadDescriptor(std::uint32_t nNode, std::vector<std::uint8_t>& bytes) const {
    return ReadFileBytes(DeviceFilePath(nNode, "report_descriptor"), HID_MAX_DESCRIPTOR_SIZE + 1, bytes);
}

bool CHidrawSysfs::ReadAttributes(std::uint32_t nNode, HidAttributes& attributes) const {
    std::vector<std::uint8_t> uevent;
    // uevent is read up to kMaxUeventBytes.
    if (!ReadFileBytes(DeviceFilePath(nNode, "uevent"), kMaxUeventBytes, uevent)) return false;
    const std::string_view text(reinterpret_cast<const char*>(uevent.data()), uevent.size());
    return ParseUeventHidId(text, attributes.VendorID, attributes.ProductID);
}

bool CHidrawSysfs::IsListed(std::uint32_t nNode) const {
    struct stat st {};
    // lstat checks the entry itself without following it. Any failure other than ENOENT, EACCES
    // for example, still counts as listed, so only a vanished entry reads as unplugged.
    return lstat(ClassEntryPath(nNode).c_str(), &st) == 0 || errno != ENOENT;
}

std::string CHidrawSysfs::ClassEntryPath(std::uint32_t nNode) const {
    return m_root + "/class/hidraw/hidraw" + std::to_string(nNode);
}

std::string CHidrawSysfs::DeviceFilePath(std::uint32_t nNode, const char* pszFile) const {
    return ClassEntryPath(nNode) + "/device/" + pszFile;
}
