#include "platform/linux/HidrawReportStream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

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

}  // namespace

CHidrawWake* CHidrawWake::Create() {
    // Non-blocking, so a signal never waits, even on a counter that could not take one more.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    auto* pWake = new (std::nothrow) CHidrawWake(fd);
    if (pWake == nullptr) close(fd);
    return pWake;
}

CHidrawWake::~CHidrawWake() { close(m_fd); }

void CHidrawWake::Signal() const {
    // The count is never read back: once above zero, the eventfd stays readable for good.
    const std::uint64_t one = 1;
    while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CHidrawWake::Wait() const {
    pollfd fd = {m_fd, POLLIN, 0};
    // Only an interrupted poll waits again; any other answer, error included, ends the wait rather than
    // turning it into a spin.
    while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
}

HidReadResult ReadHidrawReport(HidrawDevice& device, const CHidrawWake& wake, std::uint8_t* pBuffer,
                               std::size_t nSize) {
    HidReadResult result;  // Failed
    if ((pBuffer == nullptr && nSize != 0) || !device.bHasLayout) return result;
    for (;;) {
        switch (WaitForDeviceOrWake(device.fd, wake.Fd())) {
            case WaitAnswer::Woken:
                result.status = HidReadStatus::Woken;
                return result;
            case WaitAnswer::Failed:
                return result;
            case WaitAnswer::Readable:
                break;
        }
        const ssize_t n = read(device.fd, device.pReport.get(), kMaxHidrawReportBytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // An error, or the end of the stream: the device is gone.
        if (n <= 0) return result;
        if (!IsReportOfCollection(device, device.pReport[0])) continue;
        result.status = HidReadStatus::Report;
        result.nBytes = CopyReport(device, static_cast<std::size_t>(n), pBuffer, nSize);
        return result;
    }
}
