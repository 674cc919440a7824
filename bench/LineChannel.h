#pragma once
// Lines of text over a socket between a bench and a process it started: one request, one answer. A
// closed peer shows as the end of the lines, never as a signal that ends the bench.

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace bench {

class CLineChannel {
public:
    using Clock = std::chrono::steady_clock;

    // Takes fd over: it is closed with the channel.
    explicit CLineChannel(int fd) : m_fd(fd) {}
    ~CLineChannel() { close(m_fd); }
    CLineChannel(const CLineChannel&) = delete;
    CLineChannel& operator=(const CLineChannel&) = delete;

    // False when the peer has gone.
    bool Send(const std::string& line) const {
        const std::string text = line + '\n';
        std::size_t nSent = 0;
        while (nSent < text.size()) {
            const ssize_t n = send(m_fd, text.data() + nSent, text.size() - nSent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            nSent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next line without its end; nothing when the peer closed or none came before the deadline.
    std::optional<std::string> Receive(Clock::time_point deadline) {
        while (true) {
            const std::size_t nEnd = m_pending.find('\n');
            if (nEnd != std::string::npos) {
                std::string line = m_pending.substr(0, nEnd);
                m_pending.erase(0, nEnd + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd;
    std::string m_pending;
};

}  // namespace bench
