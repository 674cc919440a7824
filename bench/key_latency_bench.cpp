// From `vokrm --send 0x06` (the remote's Page Down) to the key press in the focused window, with the real
// program running on the X server of $DISPLAY: the sender's start, the instance channel, the posted key
// message, the XTest stroke and the server's delivery. Beside it the same way without the sender's
// process (the channel called from here), and the start of a sender alone (`vokrm --version`), so the
// part the running program adds shows. Each iteration is timed by hand; the median and the 99th
// percentile of all iterations are printed as counters.

#include <benchmark/benchmark.h>

// The program's headers before Xlib's, whose macros (Status, Bool) would break what they include.
#include "platform/linux/InstanceClient.h"
#include "platform/linux/x11/X11Open.h"
// After benchmark: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The sender's own output (the version line) would mix with the table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int nResult = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return nResult == 0 ? pid : -1;
}

// The program in directories of its own, and a focused window that takes its keys.
class CLatencyRig {
public:
    CLatencyRig() {
        char szTemplate[] = "/tmp/vokrm-latency-XXXXXX";
        if (mkdtemp(szTemplate) == nullptr) return;
        m_dir = szTemplate;
        fs::create_directories(m_dir / "runtime");
        fs::permissions(m_dir / "runtime", fs::perms::owner_all);
        m_env = {std::string("DISPLAY=") + std::getenv("DISPLAY"),
                 "XDG_RUNTIME_DIR=" + (m_dir / "runtime").string(),
                 "XDG_CONFIG_HOME=" + m_dir.string(),
                 "HOME=" + m_dir.string(),
                 "LANG=en_US.UTF-8",
                 "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vokrm-no-bus"};
        if (const char* pszAuth = std::getenv("XAUTHORITY"))
            m_env.push_back(std::string("XAUTHORITY=") + pszAuth);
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
        m_pid = Spawn({VOKRM_PROGRAM}, m_env);
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!fs::exists(m_dir / "runtime" / "VOK_RM_2002_01_21.sock") && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_bReady = m_pid > 0 && fs::exists(m_dir / "runtime" / "VOK_RM_2002_01_21.sock");
    }
    ~CLatencyRig() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_d != nullptr) XCloseDisplay(m_d);
        std::error_code ec;
        if (!m_dir.empty()) fs::remove_all(m_dir, ec);
    }
    CLatencyRig(const CLatencyRig&) = delete;
    CLatencyRig& operator=(const CLatencyRig&) = delete;

    bool IsReady() const { return m_bReady; }

    // One Page Down sent and seen; its time in seconds, or a negative value when it did not arrive.
    double SendAndSee() {
        const auto start = Clock::now();
        const pid_t pid = Spawn({VOKRM_PROGRAM, "--send", "0x06"}, m_env);
        if (pid <= 0) return -1;
        const bool bSeen = WaitForPageDown(start + std::chrono::seconds(5));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        waitpid(pid, nullptr, 0);
        return bSeen ? seconds : -1;
    }

    // The same through the instance channel of this process.
    double ChannelAndSee() {
        const auto start = Clock::now();
        std::string error;
        const std::string socket = (m_dir / "runtime" / "VOK_RM_2002_01_21.sock").string();
        if (SendKeys(socket, {0x06}, error) != 0) return -1;
        const bool bSeen = WaitForPageDown(start + std::chrono::seconds(5));
        return bSeen ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
    }

    // A sender that starts and ends without sending.
    double StartAlone() {
        const auto start = Clock::now();
        const pid_t pid = Spawn({VOKRM_PROGRAM, "--version"}, m_env);
        if (pid <= 0) return -1;
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0
                   ? std::chrono::duration<double>(Clock::now() - start).count()
                   : -1;
    }

private:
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

    fs::path m_dir;
    std::vector<std::string> m_env;
    Display* m_d = nullptr;
    Window m_w = 0;
    pid_t m_pid = -1;
    bool m_bReady = false;
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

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
    state.counters["median_ms"] = Percentile(samples, 0.5) * 1000;
    state.counters["p99_ms"] = Percentile(samples, 0.99) * 1000;
}

void SendToKeyPress(benchmark::State& state) { Measure(state, &CLatencyRig::SendAndSee); }
void ChannelToKeyPress(benchmark::State& state) { Measure(state, &CLatencyRig::ChannelAndSee); }
void SenderStartAlone(benchmark::State& state) { Measure(state, &CLatencyRig::StartAlone); }

BENCHMARK(SendToKeyPress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(ChannelToKeyPress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(SenderStartAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
