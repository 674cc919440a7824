#pragma once
// An X server that the bench or test starts for itself: on a display number the server picks itself
// (never a guessed one), with an authorisation cookie so no other local user can connect, tied to its
// starter so it ends with it. The virtual framebuffer server and the dummy-driver server both start
// this way; only their command lines differ.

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

class XServerProcess {
public:
    // Starts program with its files in dir and these arguments after the display and cookie ones; its
    // output to dir/logName. Error() says why when it did not come up within the patience.
    XServerProcess(const std::filesystem::path& dir, const std::string& program,
                   const std::vector<std::string>& arguments, const std::string& logName,
                   std::chrono::seconds patience)
        : m_auth(dir / "Xauthority") {
        const std::string server = FindOnPath(program);
        m_xauth = FindOnPath("xauth");
        if (server.empty() || m_xauth.empty()) {
            m_error = program + " or xauth is not installed: run scripts/setup-deps";
            return;
        }
        const std::string cookie = Cookie();
        // The server loads every cookie of the file whatever its display; clients look theirs up by
        // display, so the entry for the real number is added once the server has named it.
        if (cookie.empty() || !AddCookie(":0", cookie)) {
            m_error = "could not write the authorisation file";
            return;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            m_error = "no pipe for the display number";
            return;
        }
        std::vector<std::string> args = {server, "-displayfd", std::to_string(fds[1]), "-auth",
                                         m_auth.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const std::filesystem::path log = dir / logName;
        m_pid = SpawnTied(args, PathOnly(), log.string(), fds[1]);
        close(fds[1]);
        const std::string number = ReadLine(fds[0], Clock::now() + patience);
        close(fds[0]);
        if (m_pid <= 0 || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            m_error = program + " named no display within " + std::to_string(patience.count()) + " s (see " +
                      log.string() + ")";
            return;
        }
        m_display = ":" + number;
        if (!AddCookie(m_display, cookie)) m_error = "could not add the display's cookie";
    }
    ~XServerProcess() { Stop(m_pid); }
    XServerProcess(const XServerProcess&) = delete;
    XServerProcess& operator=(const XServerProcess&) = delete;

    bool IsUp() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // DISPLAY and XAUTHORITY for the server's clients.
    const std::string& Display() const { return m_display; }
    std::string AuthFile() const { return m_auth.string(); }
    // The path, the display and its cookie: enough for the X utilities a caller runs on the server.
    std::vector<std::string> ClientEnvironment() const {
        std::vector<std::string> env = PathOnly();
        env.push_back("DISPLAY=" + m_display);
        env.push_back("XAUTHORITY=" + AuthFile());
        return env;
    }

protected:
    void Fail(const std::string& error) { m_error = error; }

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

    bool AddCookie(const std::string& display, const std::string& cookie) const {
        const pid_t pid = SpawnQuick({m_xauth, "-q", "-f", m_auth.string(), "add", display, ".", cookie}, {});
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
    std::string m_xauth;
    std::string m_display;
    std::string m_error;
    pid_t m_pid = -1;
};

}  // namespace bench
