#include "platform/linux/UdevMonitor.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

// "udev": the events udev sends once its rules (permissions, tags) are applied; the kernel's own events
// come earlier, before the node may be opened.
constexpr const char* kEventSource = "udev";
constexpr const char* kSubsystem = "hidraw";
// How the thread shows in ps and debuggers (at most 15 characters).
constexpr const char* kThreadName = "vokrm-udev";

// Reading a socket's pending error clears it, so the next poll no longer reports it.
bool TakeSocketError(int fd) {
    int nError = 0;
    socklen_t nLength = sizeof nError;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nLength) == 0;
}

}  // namespace

bool CUdevMonitor::Start() {
    if (IsRunning()) return true;
    if (!OpenMonitor()) {
        CloseMonitor();
        return false;
    }
    try {
        m_thread = std::thread(&CUdevMonitor::Run, this);
    } catch (const std::system_error&) {
        CloseMonitor();
        return false;
    }
    return true;
}

void CUdevMonitor::Stop() {
    if (!IsRunning()) return;
    const std::uint64_t one = 1;
    // The eventfd never fills (it is never read, and one write per stop cannot reach its limit), so
    // the only failure to retry is an interrupted call.
    while (write(m_nStopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
    CloseMonitor();
}

bool CUdevMonitor::OpenMonitor() {
    m_pUdev = udev_new();
    if (m_pUdev == nullptr) return false;
    m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, kEventSource);
    if (m_pMonitor == nullptr) return false;
    if (udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, kSubsystem, nullptr) < 0) return false;
    if (udev_monitor_enable_receiving(m_pMonitor) < 0) return false;
    m_nStopFd = eventfd(0, EFD_CLOEXEC);
    return m_nStopFd >= 0;
}

void CUdevMonitor::CloseMonitor() {
    if (m_nStopFd >= 0) close(m_nStopFd);
    m_nStopFd = -1;
    if (m_pMonitor != nullptr) udev_monitor_unref(m_pMonitor);
    m_pMonitor = nullptr;
    if (m_pUdev != nullptr) udev_unref(m_pUdev);
    m_pUdev = nullptr;
}

void CUdevMonitor::Run() {
    pthread_setname_np(pthread_self(), kThreadName);
    pollfd fds[2] = {{m_nStopFd, POLLIN, 0}, {udev_monitor_get_fd(m_pMonitor), POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        // A closed or invalid socket would report itself at every poll: stop listening rather than spin.
        if ((fds[1].revents & (POLLHUP | POLLNVAL)) != 0) return;
        // An error is what a burst of events that overflowed the socket leaves; the socket itself still
        // works once the error is taken off it. The events lost in the burst stay lost.
        if ((fds[1].revents & POLLERR) != 0) {
            if (!TakeSocketError(fds[1].fd)) return;
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) ReceiveOne();
    }
}

void CUdevMonitor::ReceiveOne() {
    udev_device* pDevice = udev_monitor_receive_device(m_pMonitor);
    if (pDevice == nullptr) return;
    const char* pszNode = udev_device_get_devnode(pDevice);
    m_onEvent(udev_device_get_action(pDevice), pszNode);
    udev_device_unref(pDevice);
}
