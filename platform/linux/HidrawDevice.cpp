/*
 * Reads what a hidraw node reports through its ioctls and whether the node is still alive. Each
 * function takes an already open descriptor and reports any failure as false.
 */
#include "platform/linux/HidrawDevice.h"

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

HidrawDevice::~HidrawDevice() {
    if (fd >= 0) close(fd);
}

bool ReadNodeDescriptor(int fd, std::vector<std::uint8_t>& bytes) {
    int nSize = 0;
    // The size is checked against HID_MAX_DESCRIPTOR_SIZE because hidraw_report_descriptor holds a
    // fixed-size value array, and the assign below reads nSize bytes of it.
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

bool IsNodeAlive(int fd) {
    // Asking for no event leaves what is queued for the reader alone.
    pollfd pfd = {fd, 0, 0};
    // A poll interrupted by a signal is retried; any other failure returns false.
    while (poll(&pfd, 1, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}
