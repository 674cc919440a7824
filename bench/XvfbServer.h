#pragma once
// A virtual X server of a given size for a bench: on a display number the server picks itself (never a
// guessed one), with an authorisation cookie so no other local user can connect, tied to the bench so
// it ends with it.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchProcess.h"

namespace bench {

class XvfbServer {
public:
    // Starts the server with its files in dir; Error() says why when it did not come up.
    XvfbServer(const std::filesystem::path& dir, int nWidth, int nHeight) : m_auth(dir / "Xauthority") {
        const std::string xvfb = FindOnPath("Xvfb");
        const std::string xauth = FindOnPath("xauth");
        if (xvfb.empty() || xauth.empty()) {
            m_error = "Xvfb or xauth is not installed";
            return;
        }
        const std::string cookie = Cookie();
        // Xvfb loads every cookie of the file whatever its display; clients look theirs up by display,
        // so the entry for the real number is added once the server has named it.
        if (cookie.empty() || !AddCookie(xauth, ":0", cookie)) {
            m_error = "could not write the authorisation file";
            return;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            m_error = "no pipe for the display number";
            return;
        }
        const std::string screen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24";
        m_pid = SpawnTied({xvfb, "-displayfd", std::to_string(fds[1]), "-auth", m_auth.string(), "-nolisten",
                           "tcp", "-screen", "0", screen},
                          PathOnly(), (dir / "xvfb.log").string(), fds[1]);
        close(fds[1]);
        const std::string number = ReadLine(fds[0], Clock::now() + std::chrono::seconds(15));
        close(fds[0]);
        if (m_pid <= 0 || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            m_error = "Xvfb named no display within 15 s (see " + (dir / "xvfb.log").string() + ")";
            return;
        }
        m_display = ":" + number;
        if (!AddCookie(xauth, m_display, cookie)) m_error = "could not add the display's cookie";
    }
    ~XvfbServer() { Stop(m_pid); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsUp() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // DISPLAY and XAUTHORITY for the server's clients.
    const std::string& Display() const { return m_display; }
    std::string AuthFile() const { return m_auth.string(); }

private:
    // The server runs its keymap compiler from the path.
    static std::vector<std::string> PathOnly() {
        const char* pszPath = std::getenv("PATH");
        return {std::string("PATH=") + (pszPath != nullptr ? pszPath : "/usr/bin:/bin")};
    }

    static std::string Cookie() {
        std::ifstream random("/dev/urandom", std::ios::binary);
        unsigned char bytes[16] = {};
        if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return {};
        std::string hex;
        char sz[3];
        for (const unsigned char b : bytes) {
            std::snprintf(sz, sizeof sz, "%02x", b);
            hex += sz;
        }
        return hex;
    }

    bool AddCookie(const std::string& xauth, const std::string& display, const std::string& cookie) const {
        const pid_t pid = SpawnQuick({xauth, "-q", "-f", m_auth.string(), "add", display, ".", cookie}, {});
        return WaitExit(pid, Clock::now() + std::chrono::seconds(10)) == 0;
    }

    // One line from fd, without its end, or an empty string when none came before the deadline.
    static std::string ReadLine(int fd, Clock::time_point deadline) {
        std::string line;
        char c = 0;
        while (Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            if (read(fd, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return c == '\n' ? line : std::string();
    }

    std::filesystem::path m_auth;
    std::string m_display;
    std::string m_error;
    pid_t m_pid = -1;
};

}  // namespace bench
