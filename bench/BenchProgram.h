#pragma once
// The real program for a bench: run where it was built (it may find parts of itself beside it), with
// its own home, runtime and settings directories in a scratch directory, on the bench's display, tied
// to the bench so it ends with it.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"

namespace bench {

// The scratch directory that a bench ended by a signal (Ctrl-C, a closed output pipe) removes on its
// way out, when no destructor runs. Only async-signal-safe calls there: a child runs rm.
inline char g_szScratchOnSignal[256];

inline void RemoveScratchAndEnd(int nSignal) {
    if (g_szScratchOnSignal[0] != '\0') {
        const pid_t pid = fork();
        if (pid == 0) {
            char szRm[] = "rm";
            char szFlags[] = "-rf";
            char* argv[] = {szRm, szFlags, g_szScratchOnSignal, nullptr};
            char* envp[] = {nullptr};
            execve("/bin/rm", argv, envp);
            _exit(127);
        }
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    // The handler was reset on entry: the signal ends the bench as it would have without it.
    raise(nSignal);
}

// A directory of the bench's own under /tmp, removed with all it holds, also when a signal ends the
// bench. One at a time.
class ScratchDir {
public:
    explicit ScratchDir(const char* pszPrefix) {
        std::string templ = std::string("/tmp/") + pszPrefix + "-XXXXXX";
        if (templ.size() >= sizeof g_szScratchOnSignal || mkdtemp(templ.data()) == nullptr) return;
        m_dir = templ;
        templ.copy(g_szScratchOnSignal, templ.size());
        g_szScratchOnSignal[templ.size()] = '\0';
        struct sigaction action {};
        action.sa_handler = RemoveScratchAndEnd;
        action.sa_flags = SA_RESETHAND;
        for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(nSignal, &action, nullptr);
    }
    ~ScratchDir() {
        g_szScratchOnSignal[0] = '\0';
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Empty when the directory could not be made.
    const std::filesystem::path& Path() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

class BenchProgram {
public:
    // The program's directories go under dir; display and authFile are its X server's.
    BenchProgram(std::string program, const std::filesystem::path& dir, const std::string& display,
                 const std::string& authFile)
        : m_program(std::move(program)), m_log(dir / "vokrm.log") {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(dir / "runtime", ec);
        fs::permissions(dir / "runtime", fs::perms::owner_all, ec);
        fs::create_directories(dir / "config", ec);
        m_env = {"DISPLAY=" + display,
                 "XAUTHORITY=" + authFile,
                 "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                 "XDG_CONFIG_HOME=" + (dir / "config").string(),
                 "HOME=" + dir.string(),
                 "LANG=en_US.UTF-8",
                 "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vokrm-no-bus"};
    }
    ~BenchProgram() { Stop(m_pid); }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    // Starts the program and waits until it takes keys: a code that does nothing is sent until a
    // sender ends with success. An empty string, or why it did not start.
    std::string Start() {
        m_pid = SpawnTied({m_program}, m_env, m_log.string());
        if (m_pid <= 0) return "could not start " + m_program;
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            if (WaitExit(Send("0x00"), Clock::now() + std::chrono::seconds(5)) == 0) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string log = FileTail(m_log, 400);
        return "the program took no keys within 20 s; " +
               (log.empty() ? "it logged nothing" : "its log ends: " + log);
    }

    // Starts a sender of one key code; its pid, or -1.
    pid_t Send(const char* pszCode) const { return SpawnQuick({m_program, "--send", pszCode}, m_env); }

    // The program's environment, for other programs that should see the same display and directories.
    const std::vector<std::string>& Environment() const { return m_env; }

private:
    std::string m_program;
    std::filesystem::path m_log;
    std::vector<std::string> m_env;
    pid_t m_pid = -1;
};

}  // namespace bench
