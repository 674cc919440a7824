#pragma once
// What sysfs tells of hidraw nodes: node N is the entry <root>/class/hidraw/hidrawN, and the files of its
// device lie in that entry's "device" directory. The root stands for /sys; tests give a fixture tree.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/HidService.h"

class CHidrawSysfs {
public:
    // root carries no trailing '/'.
    explicit CHidrawSysfs(std::string root) : m_root(std::move(root)) {}

    // The node numbers, ascending; false when the class directory exists but cannot be read. No
    // directory means no node.
    bool ListNodes(std::vector<std::uint32_t>& nodes) const;

    // The report descriptor of node N, read up to one byte more than a descriptor may have, so that the
    // parser sees an oversized one as such.
    bool ReadDescriptor(std::uint32_t nNode, std::vector<std::uint8_t>& bytes) const;

    // Vendor and product from the HID_ID line of the device's uevent file; the version number is left as
    // it is. False, attributes untouched, when the file cannot be read or the line is not right.
    bool ReadAttributes(std::uint32_t nNode, HidAttributes& attributes) const;

    // Whether node N still has its entry: false only once the entry is gone (unplugged), not when it
    // cannot be looked at.
    bool IsListed(std::uint32_t nNode) const;

private:
    // <root>/class/hidraw/hidrawN
    std::string ClassEntryPath(std::uint32_t nNode) const;
    // <root>/class/hidraw/hidrawN/device/<file>
    std::string DeviceFilePath(std::uint32_t nNode, const char* pszFile) const;

    const std::string m_root;
};
