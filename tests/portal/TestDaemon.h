#pragma once
// A daemon a test starts for its session: tied to the test program (the kernel ends it when the program
// ends, however it ends), its output in a log of its own, ended by its pid.

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchProcess.h"
#include "tests/WaitFor.h"

namespace portaltest {

class TestDaemon {
public:
    TestDaemon() = default;
    ~TestDaemon() { Stop(); }
    TestDaemon(const TestDaemon&) = delete;
    TestDaemon& operator=(const TestDaemon&) = delete;

    // Starts args[0], a full path, with exactly this environment; whether it started.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
               std::string logPath) {
        m_name = std::filesystem::path(args.front()).filename().string();
        m_log = std::move(logPath);
        m_pid = bench::SpawnTied(args, env, m_log);
        return m_pid > 0;
    }
    // Whether Start started it, whether or not it still runs.
    bool WasStarted() const { return m_pid > 0 || m_bEnded; }
    // Whether it still runs; one that has ended is reaped and counts as ended from then on.
    bool IsRunning() {
        if (m_pid <= 0) return false;
        if (waitpid(m_pid, nullptr, WNOHANG) == 0) return true;
        m_pid = -1;
        m_bEnded = true;
        return false;
    }
    void Stop() {
        bench::Stop(m_pid);
        m_pid = -1;
    }
    // Its name, whether it ended on its own, and the end of its log: for a message.
    std::string Report() const {
        return m_name + (m_bEnded ? " (ended)" : "") + ": " + bench::FileTail(m_log, 1500);
    }

private:
    std::string m_name;
    std::string m_log;
    pid_t m_pid = -1;
    bool m_bEnded = false;
};

// Waits, with the tests' deadline, until ready() holds while running() does. Empty when ready() held;
// else why not, as a message that names what, the thing awaited.
inline std::string WaitWhileRunning(const std::function<bool()>& running, const std::function<bool()>& ready,
                                    const std::string& what) {
    bool bEnded = false;
    const bool bReady = WaitFor(
        [&] {
            bEnded = !running();
            return bEnded || ready();
        },
        kWaitDeadline, std::chrono::milliseconds(10));
    if (bReady && !bEnded) return {};
    return bEnded ? "a daemon ended while the test waited for " + what : what + " did not come in time";
}

}  // namespace portaltest
