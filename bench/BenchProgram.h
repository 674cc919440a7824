#pragma once
// The real program for a bench: run where it was built (it may find parts of itself beside it), with
// its own home, runtime and settings directories in a scratch directory, on the bench's display, tied
// to the bench so it ends with it.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Makes dir, for its owner alone (as a runtime directory must be); its path.
inline std::string PrivateDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    return dir.string();
}

// Whether the program to run is there and may be run; says so on stderr when not.
inline bool IsRunnable(const std::string& program) {
    if (access(program.c_str(), X_OK) == 0) return true;
    std::fprintf(stderr, "no program to run at %s\n", program.c_str());
    return false;
}

class BenchProgram {
public:
    // The program's directories go under dir; displayEnv names its display (DISPLAY and XAUTHORITY, or
    // WAYLAND_DISPLAY).
    BenchProgram(std::string program, const std::filesystem::path& dir, std::vector<std::string> displayEnv)
        : m_program(std::move(program)), m_log(dir / "vokrm.log"), m_env(std::move(displayEnv)) {
        std::error_code ec;
        std::filesystem::create_directories(dir / "config", ec);
        m_env.insert(m_env.end(),
                     {"XDG_RUNTIME_DIR=" + PrivateDir(dir / "runtime"),
                      "XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + dir.string(),
                      "LANG=en_US.UTF-8", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vokrm-no-bus"});
    }
    // On an X server: display and authFile are its own.
    BenchProgram(std::string program, const std::filesystem::path& dir, const std::string& display,
                 const std::string& authFile)
        : BenchProgram(std::move(program), dir, {"DISPLAY=" + display, "XAUTHORITY=" + authFile}) {}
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
        const std::string log = LogTail();
        return "the program took no keys within 20 s; " +
               (log.empty() ? "it logged nothing" : "its log ends: " + log);
    }

    // Starts a sender of one key code; its pid, or -1.
    pid_t Send(const char* pszCode) const { return SpawnQuick({m_program, "--send", pszCode}, m_env); }

    // The program's environment, for other programs that should see the same display and directories.
    const std::vector<std::string>& Environment() const { return m_env; }
    pid_t Pid() const { return m_pid; }
    std::string LogTail() const { return FileTail(m_log, 400); }

private:
    std::string m_program;
    std::filesystem::path m_log;
    std::vector<std::string> m_env;
    pid_t m_pid = -1;
};

}  // namespace bench
