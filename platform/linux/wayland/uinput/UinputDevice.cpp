/*
 * Opens the uinput node write-only and non-blocking, then declares the event types, keys, buttons
 * and axes, names the device and makes it. Where any step fails, the descriptor ends at -1 and
 * m_why keeps a reason a user can act on. The destructor removes the device only when the
 * descriptor is still open.
 */
#include "platform/linux/wayland/uinput/UinputDevice.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kDeviceName[] = "VokRM virtual input";
constexpr int kKeys[] = {KEY_PAGEUP, KEY_PAGEDOWN, BTN_LEFT, BTN_RIGHT};
constexpr int kEventTypes[] = {EV_SYN, EV_KEY, EV_REL};
constexpr int kAxes[] = {REL_X, REL_Y};

// Turns the open call's errno into advice: a missing node points at the kernel module, a refused
// one at permissions, and anything else gives the system's text.
std::string WhyNotOpened(const std::string& node, int nError) {
    switch (nError) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return node + " is missing: the uinput kernel module is not loaded (sudo modprobe uinput)";
        case EACCES:
        case EPERM:
            return "no permission to open " + node +
                   ": the udev rule 70-vokrm.rules is not installed, or you are not logged in at this "
                   "machine's seat (see the README, Linux device permission)";
        default:
            return "cannot open " + node + ": " + std::strerror(nError);
    }
}

}  // namespace

CUinputDevice::CUinputDevice(const char* pszNode) {
    m_fd = open(pszNode, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_why = WhyNotOpened(pszNode, errno);
        return;
    }
    // errno still holds the failing ioctl's error here, because Create returns right after it;
    // closing and setting -1 makes IsCreated false and lets the destructor skip the device.
    if (Create() == 0) {
        m_why = std::string(pszNode) + " would not make the input device: " + std::strerror(errno);
        close(m_fd);
        m_fd = -1;
    }
}

CUinputDevice::~CUinputDevice() {
    if (m_fd < 0) return;
    ioctl(m_fd, UI_DEV_DESTROY);
    close(m_fd);
}

int CUinputDevice::Create() const {
    for (const int nType : kEventTypes) {
        if (ioctl(m_fd, UI_SET_EVBIT, nType) < 0) return 0;
    }
    for (const int nKey : kKeys) {
        if (ioctl(m_fd, UI_SET_KEYBIT, nKey) < 0) return 0;
    }
    for (const int nAxis : kAxes) {
        if (ioctl(m_fd, UI_SET_RELBIT, nAxis) < 0) return 0;
    }
    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    // sizeof counts the terminating NUL, so the name copied with it must fit whole in the fixed
    // name field.
    static_assert(sizeof kDeviceName <= sizeof setup.name);
    std::memcpy(setup.name, kDeviceName, sizeof kDeviceName);
    if (ioctl(m_fd, UI_DEV_SETUP, &setup) < 0) return 0;
    // Every ioctl must succeed; the first failure returns 0 at once, and the bits already set stay
    // set.
    return ioctl(m_fd, UI_DEV_CREATE) < 0 ? 0 : 1;
}
