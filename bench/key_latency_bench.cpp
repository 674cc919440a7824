// From `vokrm --send 0x06` (the remote's Page Down) to the key press in the focused window, with the real
// program running on the X server of $DISPLAY: the whole sender's process from its start (the launcher's
// loading, the instance channel), the posted key message, the XTest stroke and the server's delivery.
// Its median is set against the 3 ms a key sent from a keyboard shortcut may take (vs_3ms_goal: 1 is
// the goal itself). Beside it the floor: the same bytes written to the socket from this process, no
// sender started at all; and the start of a sender alone (`vokrm --version`). Each iteration is timed by
// hand; the median and the 99th percentile of all iterations are printed as counters.

#include <benchmark/benchmark.h>

// The program's headers before Xlib's, whose macros (Status, Bool) would break what they include.
#include "bench/Samples.h"
#include "platform/linux/InstanceSocket.h"
#include "platform/linux/x11/X11Open.h"
#include "tests/x11/ProgramSandbox.h"
// After benchmark: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using program_sandbox::ProgramSandbox;

constexpr double kGoalMs = 3.0;

// The sender's own output (the version line) would mix with the table.
pid_t SpawnQuiet(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = program_sandbox::Spawn(args, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The program laid out as installed in a directory of its own, and a focused window that takes its keys.
class CLatencyRig {
public:
    CLatencyRig() {
        if (m_sandbox.Dir().empty()) return;
        m_d = OpenX11Display(nullptr);
        if (m_d == nullptr) return;
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = KeyPressMask;
        m_w = XCreateWindow(m_d, DefaultRootWindow(m_d), 0, 0, 200, 200, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        XMapRaised(m_d, m_w);
        XSync(m_d, False);
        XSetInputFocus(m_d, m_w, RevertToPointerRoot, CurrentTime);
        XSync(m_d, False);
        m_bReady = m_sandbox.Start({}) > 0 &&
                   program_sandbox::WaitFor([&] { return std::filesystem::exists(Socket()); });
    }
    ~CLatencyRig() {
        if (m_d != nullptr) XCloseDisplay(m_d);
    }
    CLatencyRig(const CLatencyRig&) = delete;
    CLatencyRig& operator=(const CLatencyRig&) = delete;

    bool IsReady() const { return m_bReady; }

    // One Page Down sent by `vokrm --send` and seen; its time in seconds from the sender's start, or a
    // negative value when it did not arrive or the sender failed.
    double SendAndSee() {
        const auto start = Clock::now();
        const pid_t pid =
            SpawnQuiet({m_sandbox.Program().string(), "--send", "0x06"}, m_sandbox.Environment());
        if (pid <= 0) return -1;
        const bool bSeen = WaitForPageDown(start + std::chrono::seconds(5));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return bSeen && program_sandbox::WaitExit(pid) == 0 ? seconds : -1;
    }

    // The floor: the bytes the sender writes, written to the socket from here; the answer is read once the
    // key has arrived, outside the time.
    double WriteAndSee() {
        const std::string line = FormatKeysLine({0x06});
        const auto start = Clock::now();
        const int fd = ConnectToSocket(Socket());
        if (fd < 0) return -1;
        const bool bWritten = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        const bool bSeen = bWritten && WaitForPageDown(start + std::chrono::seconds(5));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        pollfd answer{fd, POLLIN, 0};
        char chunk[8];
        const bool bTaken = bSeen && poll(&answer, 1, 5000) == 1 && recv(fd, chunk, sizeof chunk, 0) > 0;
        close(fd);
        return bTaken ? seconds : -1;
    }

    // A sender that starts and ends without sending.
    double StartAlone() {
        const auto start = Clock::now();
        const pid_t pid = SpawnQuiet({m_sandbox.Program().string(), "--version"}, m_sandbox.Environment());
        if (pid <= 0) return -1;
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0
                   ? std::chrono::duration<double>(Clock::now() - start).count()
                   : -1;
    }

private:
    std::string Socket() const { return (m_sandbox.Runtime() / "VOK_RM_2002_01_21.sock").string(); }

    bool WaitForPageDown(Clock::time_point end) {
        while (Clock::now() < end) {
            while (XPending(m_d) > 0) {
                XEvent e;
                XNextEvent(m_d, &e);
                if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Next) return true;
            }
            pollfd fd{ConnectionNumber(m_d), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return false;
    }

    ProgramSandbox m_sandbox{"vokrm-latency"};
    Display* m_d = nullptr;
    Window m_w = 0;
    bool m_bReady = false;
};

void Measure(benchmark::State& state, double (CLatencyRig::*pfnOnce)()) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display: set DISPLAY");
        return;
    }
    CLatencyRig rig;
    if (!rig.IsReady()) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const double seconds = (rig.*pfnOnce)();
        if (seconds < 0) {
            state.SkipWithError("a key did not arrive or the sender failed");
            return;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    state.counters["median_ms"] = bench::Percentile(samples, 0.5) * 1000;
    state.counters["p99_ms"] = bench::Percentile(samples, 0.99) * 1000;
}

void SendToKeyPress(benchmark::State& state) {
    Measure(state, &CLatencyRig::SendAndSee);
    if (state.counters.count("median_ms") != 0)
        state.counters["vs_3ms_goal"] = state.counters["median_ms"] / kGoalMs;
}
void FloorWriteToKeyPress(benchmark::State& state) { Measure(state, &CLatencyRig::WriteAndSee); }
void SenderStartAlone(benchmark::State& state) { Measure(state, &CLatencyRig::StartAlone); }

BENCHMARK(SendToKeyPress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(FloorWriteToKeyPress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(SenderStartAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
