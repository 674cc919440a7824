/*
 * Sends one keys line to the running instance over its socket and blocks until it answers, closes
 * the connection or runs out of time. SendKeys checks the codes, builds and measures the line,
 * connects, writes all of it with SendAll, then reads with ReceiveAnswer; only an answer equal to
 * kKeysTakenAnswer returns 0. SendKeysToInstance first finds the socket path in the user's runtime
 * directory.
 */
#include "platform/linux/InstanceClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "platform/linux/InstanceNames.h"
#include "platform/linux/InstanceSocket.h"
#include "platform/linux/LinuxFiles.h"

namespace {

// Sends all of bytes; false with errno set. A peer gone away gives EPIPE, never the signal.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The answer line, read until its newline, the peer's end or the deadline; bTimedOut tells the last.
std::string ReceiveAnswer(int fd, int nTimeoutMs, bool& bTimedOut) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::string answer;
    bTimedOut = false;
    // Reading stops at a newline, or once the answer is as long as kKeysTakenAnswer, so a peer
    // that never sends a newline cannot make it grow without end.
    while (answer.find('\n') == std::string::npos && answer.size() < kKeysTakenAnswer.size()) {
        // The time left is worked out again on each turn, so retries after EINTR and partial reads
        // all share one deadline.
        const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd pfd{fd, POLLIN, 0};
        // With no time left, poll is not called and nReady 0 counts as a timeout.
        const int nReady = nLeft > 0 ? poll(&pfd, 1, static_cast<int>(nLeft)) : 0;
        if (nReady < 0 && errno == EINTR) continue;
        if (nReady == 0) bTimedOut = true;
        if (nReady <= 0) break;
        char chunk[16];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    return answer;
}

}  // namespace

int SendKeys(const std::string& socketPath, const std::vector<std::uint8_t>& codes, std::string& error,
             int nTimeoutMs) {
    if (codes.empty()) {
        error = "no key codes to send";
        return 1;
    }
    const std::string line = FormatKeysLine(codes);
    // The line ends in a newline, which kMaxKeysLine does not count: codes {242} give "keys
    // 242\n", 9 bytes, and 8 are compared.
    if (line.size() - 1 > kMaxKeysLine) {
        error = "too many key codes at once";
        return 1;
    }
    const int fd = ConnectToSocket(socketPath);
    if (fd < 0) {
        // errno is kept before any string is built.
        const int nError = errno;
        // ENOENT means there is no socket file, and ECONNREFUSED means a socket nobody listens at;
        // both are told as no instance.
        if (nError == ENOENT || nError == ECONNREFUSED) {
            error = "no running instance of vokrm was found (" + socketPath + ")";
        } else {
            error = ErrnoMessage(socketPath, nError);
        }
        return 1;
    }
    if (!SendAll(fd, line)) {
        error = ErrnoMessage("sending the key codes", errno);
        close(fd);
        return 1;
    }
    bool bTimedOut = false;
    const std::string answer = ReceiveAnswer(fd, nTimeoutMs, bTimedOut);
    close(fd);
    // An answer with any other bytes, or more of them, is not equal and is never taken as success.
    if (answer == kKeysTakenAnswer) return 0;
    if (bTimedOut) {
        // The line went out whole: the instance may yet take it, so no failure to take it is claimed.
        error = "the key codes were handed to the running instance, which did not confirm them within " +
                std::to_string(nTimeoutMs) + " ms (it may be busy; they may still take effect)";
    } else {
        // The peer closed without a word, which is how the instance refuses a line.
        error = "the running instance refused the key codes";
    }
    return 1;
}

int SendKeysToInstance(const char* pszMutexName, const std::vector<std::uint8_t>& codes, std::string& error) {
    std::string runtimeDir;
    int nError = 0;
    if (!UserRuntimeDirectory(ProcessEnvironment, runtimeDir, nError)) {
        error = ErrnoMessage("the runtime directory", nError);
        return 1;
    }
    return SendKeys(InstanceSocketPath(runtimeDir, pszMutexName), codes, error);
}
