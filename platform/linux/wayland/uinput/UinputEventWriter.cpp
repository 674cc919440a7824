#include "platform/linux/wayland/uinput/UinputEventWriter.h"

#include <linux/input.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// A receiver whose reader has gone (a pipe or socket standing in for the device) answers EPIPE and
// also raises SIGPIPE, whose default ends the program. The signal is held back on this thread for the
// write, and the one the write raised is taken off again before it is let through.
ssize_t WriteWithoutSigpipe(int fd, const void* pData, std::size_t nSize) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool bPendingBefore = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    const ssize_t nWritten = write(fd, pData, nSize);
    const int nError = errno;
    if (nWritten < 0 && nError == EPIPE && !bPendingBefore) {
        const timespec noWait{};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = nError;
    return nWritten;
}

input_event EventOf(std::uint16_t nType, std::uint16_t nCode, std::int32_t nValue) {
    // The time is the kernel's to stamp; what a writer puts there is ignored.
    input_event event{};
    event.type = nType;
    event.code = nCode;
    event.value = nValue;
    return event;
}

}  // namespace

int CUinputEventWriter::WriteReport(std::uint16_t nType, std::uint16_t nCode, std::int32_t nValue) {
    if (!FinishBegunReport()) return 0;
    const input_event report[2] = {EventOf(nType, nCode, nValue), EventOf(EV_SYN, SYN_REPORT, 0)};
    const auto* pBytes = reinterpret_cast<const unsigned char*>(report);
    const std::size_t nWritten = WriteSome(pBytes, sizeof report);
    if (nWritten > 0 && nWritten < sizeof report)
        m_begunRest.assign(pBytes + nWritten, pBytes + sizeof report);
    return nWritten == sizeof report ? 1 : 0;
}

std::size_t CUinputEventWriter::WriteSome(const unsigned char* pBytes, std::size_t nSize) const {
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = WriteWithoutSigpipe(m_fd, pBytes + nDone, nSize - nDone);
        if (n > 0) {
            nDone += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            // Full (EAGAIN), gone (EPIPE, ENODEV) or refused: nothing waits here for room.
            break;
        }
    }
    return nDone;
}

bool CUinputEventWriter::FinishBegunReport() {
    if (m_begunRest.empty()) return true;
    const std::size_t nWritten = WriteSome(m_begunRest.data(), m_begunRest.size());
    m_begunRest.erase(m_begunRest.begin(), m_begunRest.begin() + static_cast<std::ptrdiff_t>(nWritten));
    return m_begunRest.empty();
}
