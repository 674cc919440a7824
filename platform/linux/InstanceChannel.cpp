#include "platform/linux/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "platform/Messages.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcess.h"

namespace {

constexpr std::string_view kKeysWord = "keys";
constexpr std::string_view kOkAnswer = "ok\n";

std::string ErrnoMessage(const std::string& what, int nError) { return what + ": " + std::strerror(nError); }

// A stream socket connected to path: its descriptor, or -1 with errno set.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int nError = errno;
        close(fd);
        errno = nError;
        return -1;
    }
    return fd;
}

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
    while (answer.find('\n') == std::string::npos && answer.size() < kOkAnswer.size()) {
        const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd pfd{fd, POLLIN, 0};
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

// Whether a live server accepts connections at path.
bool SomeoneListensAt(const std::string& path) {
    const int fd = ConnectTo(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Clears the way for a new socket at path: a socket nobody answers at is removed, anything else left.
bool ClearStaleSocket(const std::string& path, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = ErrnoMessage(path, errno);
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        error = path + ": exists and is no socket";
        return false;
    }
    if (SomeoneListensAt(path)) {
        error = path + ": another instance listens there";
        return false;
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = ErrnoMessage(path, errno);
        return false;
    }
    return true;
}

}  // namespace

bool ParseKeysLine(std::string_view line, std::vector<std::uint8_t>& codes) {
    codes.clear();
    if (line.substr(0, kKeysWord.size()) != kKeysWord) return false;
    std::string_view rest = line.substr(kKeysWord.size());
    std::vector<std::uint8_t> parsed;
    while (!rest.empty()) {
        if (rest.front() != ' ') return false;
        rest.remove_prefix(1);
        const std::size_t nEnd = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, nEnd);
        unsigned int uCode = 0;
        const char* pEnd = token.data() + token.size();
        // from_chars takes neither sign nor space, so a token of digits alone gets through.
        const auto [ptr, ec] = std::from_chars(token.data(), pEnd, uCode);
        if (token.empty() || ec != std::errc() || ptr != pEnd || uCode > 255) return false;
        parsed.push_back(static_cast<std::uint8_t>(uCode));
        rest.remove_prefix(nEnd);
    }
    if (parsed.empty()) return false;
    codes = std::move(parsed);
    return true;
}

std::string FormatKeysLine(const std::vector<std::uint8_t>& codes) {
    std::string line(kKeysWord);
    for (const std::uint8_t code : codes) line += " " + std::to_string(code);
    return line + "\n";
}

CInstanceChannel::CInstanceChannel(IWindowService& window, const WindowHandle& hMainWnd, LineServerLimits limits)
    : m_window(window),
      m_hMainWnd(hMainWnd),
      m_server([this](std::string_view line) { return TakeLine(line); }, std::string(kOkAnswer),
               WithLineLength(limits)) {}

CInstanceChannel::~CInstanceChannel() { Close(); }

LineServerLimits CInstanceChannel::WithLineLength(LineServerLimits limits) {
    limits.nMaxLine = kMaxKeysLine;
    return limits;
}

bool CInstanceChannel::Listen(const std::string& socketPath, std::string& error) {
    Close();
    return ClearStaleSocket(socketPath, error) && m_server.Listen(socketPath, error);
}

void CInstanceChannel::Close() { m_server.Close(); }

bool CInstanceChannel::TakeLine(std::string_view line) {
    std::vector<std::uint8_t> codes;
    return ParseKeysLine(line, codes) && Deliver(codes);
}

bool CInstanceChannel::Deliver(const std::vector<std::uint8_t>& codes) {
    const WindowHandle hWnd = m_hMainWnd;
    if (hWnd == nullptr) return false;
    bool bAll = true;
    for (const std::uint8_t code : codes) {
        if (!m_window.PostWindowMessage(hWnd, WM_REMOTE_KEY, code, 0)) bAll = false;
    }
    return bAll;
}

int CInstanceChannel::SendKeys(const std::string& socketPath, const std::vector<std::uint8_t>& codes,
                               std::string& error, int nTimeoutMs) {
    if (codes.empty()) {
        error = "no key codes to send";
        return 1;
    }
    const std::string line = FormatKeysLine(codes);
    if (line.size() - 1 > kMaxKeysLine) {
        error = "too many key codes at once";
        return 1;
    }
    const int fd = ConnectTo(socketPath);
    if (fd < 0) {
        const int nError = errno;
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
    if (answer == kOkAnswer) return 0;
    if (bTimedOut) {
        // The line went out whole: the instance may yet take it, so no failure to take it is claimed.
        error = "the key codes were handed to the running instance, which did not confirm them within " +
                std::to_string(nTimeoutMs) + " ms (it may be busy; they may still take effect)";
    } else {
        error = "the running instance refused the key codes";
    }
    return 1;
}

int CInstanceChannel::SendKeysToInstance(const char* pszMutexName, const std::vector<std::uint8_t>& codes,
                                         std::string& error) {
    std::string runtimeDir;
    int nError = 0;
    if (!UserRuntimeDirectory(ProcessEnvironment, runtimeDir, nError)) {
        error = ErrnoMessage("the runtime directory", nError);
        return 1;
    }
    return SendKeys(InstanceSocketPath(runtimeDir, pszMutexName), codes, error);
}
