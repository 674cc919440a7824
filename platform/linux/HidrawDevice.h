#pragma once
// An open hidraw node as the HID service holds it behind a device handle, and what the node itself tells
// through ioctl. A node may tell nothing (a test's socket pair stands for one), so every caller of these
// ioctls has another source to fall back on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/HidService.h"
#include "platform/linux/ReportDescriptor.h"

// The kernel hands no report longer than this to hidraw.
inline constexpr std::size_t kMaxHidrawReportBytes = 16384;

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
    // Closes the node.
    ~HidrawDevice();
};

// The report descriptor as the node itself gives it.
bool ReadNodeDescriptor(int fd, std::vector<std::uint8_t>& bytes);

// Vendor and product as the node itself gives them; the version number is left as it is.
bool ReadNodeAttributes(int fd, HidAttributes& attributes);

// False once the kernel has hung the node up, which it does for good when the device goes away: a node
// that came back under the same number is another open file. A poll that fails counts as hung up.
bool IsNodeAlive(int fd);
