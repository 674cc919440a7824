// How long a presenter waits for the frozen screen, measured from outside the program: from starting
// `vokrm --send 0xF3` to the highlight band's darkened picture on the screen, read back from the X
// server, at 1920x1080 and 3840x2160 on a virtual display of the bench's own. Warm: freezes in quick
// succession. Cold: each after a pause longer than the program keeps spare frames (--pause_s). Beside
// them the screenshot tools a presenter could use instead, each timed as a whole process, and the
// ratios tool / freeze (above 1: the program is faster); and what the same pause costs the machine
// where the program has next to no part. A summary table follows the benchmark output.
//
//   vokrm_freeze_bench [--program=PATH] [--pause_s=SECONDS] [benchmark flags]

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchProgram.h"
#include "bench/Samples.h"
#include "bench/XvfbServer.h"

// Last: the Xlib macros it brings (Status, Bool, None) would break headers included after it.
#include "bench/PatternScreen.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Look;
using bench::Percentile;
using bench::SetSpread;

constexpr int kWarmRuns = 15;
constexpr int kColdRuns = 5;
constexpr int kToolRuns = 5;
constexpr auto kStepDeadline = std::chrono::seconds(10);
constexpr auto kToolDeadline = std::chrono::seconds(30);
// A presenter's keys come apart, not back to back: the program may finish its work after a present.
constexpr auto kBetweenFreezes = std::chrono::milliseconds(200);

struct Options {
    std::string program = VOKRM_PROGRAM;
    double pauseS = 16;  // longer than the program keeps spare frames
};
Options g_options;

struct ScreenSize {
    int nWidth;
    int nHeight;
    std::string Label() const { return std::to_string(nWidth) + "x" + std::to_string(nHeight); }
};
const ScreenSize kSizes[] = {{1920, 1080}, {3840, 2160}};

// One screen size: its virtual display, the pattern on it and the program running there.
class SizeRig {
public:
    explicit SizeRig(const ScreenSize& size) : m_size(size), m_dir("vokrm-freeze") {
        if (m_dir.Path().empty()) {
            m_error = "no scratch directory";
            return;
        }
        m_pXvfb = std::make_unique<bench::XvfbServer>(m_dir.Path(), size.nWidth, size.nHeight);
        if (!m_pXvfb->IsUp()) {
            m_error = m_pXvfb->Error();
            return;
        }
        // The bench's own connection finds the cookie through the environment.
        setenv("XAUTHORITY", m_pXvfb->AuthFile().c_str(), 1);
        m_pScreen = std::make_unique<bench::PatternScreen>(m_pXvfb->Display());
        if (!m_pScreen->IsOpen() || !m_pScreen->WaitFor(Look::Plain, Clock::now() + kStepDeadline)) {
            m_error = "the pattern did not show on " + m_pXvfb->Display();
            return;
        }
        m_pProgram = std::make_unique<bench::BenchProgram>(g_options.program, m_dir.Path(),
                                                           m_pXvfb->Display(), m_pXvfb->AuthFile());
        m_error = m_pProgram->Start();
    }

    const ScreenSize& Size() const { return m_size; }
    const std::string& Error() const { return m_error; }
    const fs::path& Dir() const { return m_dir.Path(); }
    const std::vector<std::string>& Environment() const { return m_pProgram->Environment(); }

    struct Freeze {
        double freezeS = 0;  // from the sender's start to the darkened picture
        double endS = 0;     // from the end key's sender to the live screen
        std::string error;
    };

    // The band's key, timed until the darkened picture shows, then the end key, until the pattern shows
    // again.
    Freeze FreezeOnce() {
        Freeze f;
        if (!m_pScreen->WaitFor(Look::Plain, Clock::now() + kStepDeadline)) {
            f.error = "the screen did not show the pattern before the freeze";
            return f;
        }
        f.freezeS = TimeKey("0xF3", Look::Darkened, f.error);
        if (f.error.empty()) f.endS = TimeKey("0xF5", Look::Plain, f.error);
        return f;
    }

    // A key's sender alone, spawn to exit; negative when it failed.
    double SendOnly(const char* pszCode) {
        const auto start = Clock::now();
        const pid_t pid = m_pProgram->Send(pszCode);
        const bool bSent = pid > 0 && bench::WaitExit(pid, start + kStepDeadline) == 0;
        return bSent ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
    }

private:
    double TimeKey(const char* pszCode, Look want, std::string& error) {
        const auto start = Clock::now();
        const pid_t pid = m_pProgram->Send(pszCode);
        const bool bSeen = pid > 0 && m_pScreen->WaitFor(want, start + kStepDeadline);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (bench::WaitExit(pid, Clock::now() + kStepDeadline) != 0)
            error = std::string("the sender of ") + pszCode + " failed";
        else if (!bSeen)
            error = std::string("the screen did not change within 10 s after ") + pszCode;
        return seconds;
    }

    // Declared in the order they start; they end in reverse.
    ScreenSize m_size;
    bench::ScratchDir m_dir;
    std::unique_ptr<bench::XvfbServer> m_pXvfb;
    std::unique_ptr<bench::PatternScreen> m_pScreen;
    std::unique_ptr<bench::BenchProgram> m_pProgram;
    std::string m_error;
};

std::unique_ptr<SizeRig> g_pRig;

// The rig of this size, the previous size's ended first; null (the benchmark skipped) when it failed.
SizeRig* RigFor(const ScreenSize& size, benchmark::State& state) {
    if (g_pRig == nullptr || g_pRig->Size().nWidth != size.nWidth || g_pRig->Size().nHeight != size.nHeight) {
        g_pRig.reset();
        g_pRig = std::make_unique<SizeRig>(size);
    }
    if (!g_pRig->Error().empty()) {
        state.SkipWithError(g_pRig->Error().c_str());
        return nullptr;
    }
    return g_pRig.get();
}

// What the summary shows of one entry: its median, or why there is none.
struct Figure {
    double medianMs = 0;
    std::string note;
};
struct SizeSummary {
    Figure warm;
    Figure cold;
    std::map<std::string, Figure> tools;
};
std::map<std::string, SizeSummary> g_summary;

void Fail(benchmark::State& state, Figure& figure, const std::string& why) {
    figure.note = "failed: " + why;
    state.SkipWithError(why.c_str());
}

// Freezes with a pause before each; the figure goes to the summary.
void MeasureFreezes(benchmark::State& state, const ScreenSize& size, std::chrono::duration<double> pause,
                    Figure& figure) {
    SizeRig* pRig = RigFor(size, state);
    if (pRig == nullptr) {
        figure.note = "failed: " + g_pRig->Error();
        return;
    }
    // A program just started has no spare frames: the warm freezes start after one untimed freeze.
    const SizeRig::Freeze first = pRig->FreezeOnce();
    if (!first.error.empty()) return Fail(state, figure, first.error);
    std::vector<double> freezes;
    std::vector<double> ends;
    for (auto _ : state) {
        std::this_thread::sleep_for(pause);
        const SizeRig::Freeze f = pRig->FreezeOnce();
        if (!f.error.empty()) return Fail(state, figure, f.error);
        state.SetIterationTime(f.freezeS);
        freezes.push_back(f.freezeS);
        ends.push_back(f.endS);
    }
    figure.medianMs = SetSpread(state, freezes);
    state.counters["end_median_ms"] = Percentile(ends, 0.5) * 1000;
}

void WarmFreeze(benchmark::State& state, ScreenSize size) {
    MeasureFreezes(state, size, kBetweenFreezes, g_summary[size.Label()].warm);
}

void ColdFreeze(benchmark::State& state, ScreenSize size) {
    SizeSummary& summary = g_summary[size.Label()];
    MeasureFreezes(state, size, std::chrono::duration<double>(g_options.pauseS), summary.cold);
    if (summary.cold.medianMs > 0 && summary.warm.medianMs > 0)
        state.counters["cold_over_warm"] = summary.cold.medianMs / summary.warm.medianMs;
}

// What the same pause costs where the program has next to no part, first after the pause and then again
// at once: `vokrm --send 0x00` (a key that does nothing) from spawn to exit, and one memcpy of a
// 3840x2160 frame between buffers of 4 KiB pages and between buffers of huge pages. On a virtual machine
// the first pass over small pages after a pause is slow (the page walks of nested paging); the shared
// frame and the server's screen are small pages wherever the kernel gives shared memory no huge pages.
struct PauseControl {
    std::vector<double> noop[2], small[2], huge[2];  // [0] after the pause, [1] again
};
PauseControl g_control;

class FrameBuffers {
public:
    explicit FrameBuffers(bool bHuge) : m_pFrom(Make(bHuge)), m_pTo(Make(bHuge)) {}
    ~FrameBuffers() {
        std::free(m_pFrom);
        std::free(m_pTo);
    }
    FrameBuffers(const FrameBuffers&) = delete;
    FrameBuffers& operator=(const FrameBuffers&) = delete;
    double Copy() {
        const auto start = Clock::now();
        std::memcpy(m_pTo, m_pFrom, kBytes);
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    static constexpr std::size_t kBytes = std::size_t{3840} * 2160 * 4;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static void* Make(bool bHuge) {
        void* p = std::aligned_alloc(kHugePage, (kBytes + kHugePage - 1) / kHugePage * kHugePage);
        if (p == nullptr) return nullptr;
        madvise(p, kBytes, bHuge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        std::memset(p, 0x5A, kBytes);
        return p;
    }
    void* m_pFrom;
    void* m_pTo;
};

void AfterPause(benchmark::State& state, ScreenSize size) {
    SizeRig* pRig = RigFor(size, state);
    if (pRig == nullptr) return;
    FrameBuffers small(false), huge(true);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::duration<double>(g_options.pauseS));
        for (int i = 0; i < 2; ++i) {
            const double noop = pRig->SendOnly("0x00");
            if (noop < 0) return state.SkipWithError("the no-op key's sender failed");
            g_control.noop[i].push_back(noop);
            g_control.small[i].push_back(small.Copy());
            g_control.huge[i].push_back(huge.Copy());
        }
        state.SetIterationTime(g_control.noop[0].back());
    }
    const auto Cold = [](const std::vector<double>* pair) {
        return Percentile(pair[0], 0.5) / Percentile(pair[1], 0.5);
    };
    state.counters["noop_key_cold_over_warm"] = Cold(g_control.noop);
    state.counters["memcpy_small_pages_cold_over_warm"] = Cold(g_control.small);
    state.counters["memcpy_huge_pages_cold_over_warm"] = Cold(g_control.huge);
}

// A screenshot tool and its arguments for one capture of the whole screen; "{dir}" stands for the
// directory it writes to.
struct Tool {
    const char* pszName;
    std::vector<std::string> args;
    bool bTalksDBus;  // run in a private session bus, where the system has dbus-run-session
};

const Tool kTools[] = {
    {"xwd", {"-root", "-silent", "-out", "{dir}/shot.xwd"}, false},
    {"scrot", {"--overwrite", "{dir}/shot.png"}, false},
    {"maim", {"{dir}/shot.png"}, false},
    {"flameshot", {"full", "-p", "{dir}"}, true},
    {"import", {"-window", "root", "{dir}/shot.png"}, false},
};

std::vector<std::string> ToolCommand(const Tool& tool, const std::string& exe, const fs::path& out) {
    std::vector<std::string> command = {exe};
    for (std::string arg : tool.args) {
        if (arg.rfind("{dir}", 0) == 0) arg = out.string() + arg.substr(5);
        command.push_back(arg);
    }
    const std::string session = bench::FindOnPath("dbus-run-session");
    if (tool.bTalksDBus && !session.empty()) command.insert(command.begin(), {session, "--"});
    return command;
}

// Whether the directory holds a file with something in it.
bool HoldsAFile(const fs::path& dir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && e.file_size(ec) > 0) return true;
    return false;
}

// One capture into an empty directory, spawn to exit; its seconds, or an error.
double CaptureOnce(const Tool& tool, const std::string& exe, SizeRig& rig, std::string& error) {
    const fs::path out = rig.Dir() / "shots";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    // The tools see the program's display and directories and the system's path; no session bus (the
    // one that needs it gets its own).
    std::vector<std::string> env = rig.Environment();
    env.erase(
        std::remove_if(env.begin(), env.end(),
                       [](const std::string& e) { return e.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0; }),
        env.end());
    env.push_back(std::string("PATH=") + std::getenv("PATH"));
    const fs::path log = rig.Dir() / (std::string(tool.pszName) + ".log");
    const auto start = Clock::now();
    const pid_t pid = bench::SpawnQuick(ToolCommand(tool, exe, out), env, log.string());
    const int nExit = bench::WaitExit(pid, start + kToolDeadline);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (pid <= 0)
        error = "could not start it";
    else if (nExit != 0 && seconds >= std::chrono::duration<double>(kToolDeadline).count())
        error = "did not finish within 30 s (no desktop session here?)";
    else if (nExit != 0)
        error = "ended with status " + std::to_string(nExit) + ": " + bench::FileTail(log, 200);
    else if (!HoldsAFile(out))
        error = "wrote no file";
    return seconds;
}

void ToolCapture(benchmark::State& state, ScreenSize size, const Tool* pTool, std::string exe) {
    SizeSummary& summary = g_summary[size.Label()];
    Figure& figure = summary.tools[pTool->pszName];
    SizeRig* pRig = RigFor(size, state);
    if (pRig == nullptr) {
        figure.note = "failed: " + g_pRig->Error();
        return;
    }
    // An untimed first run: the tool's files come into the page cache, as on a presenter's machine.
    std::string error;
    CaptureOnce(*pTool, exe, *pRig, error);
    if (!error.empty()) return Fail(state, figure, error);
    std::vector<double> samples;
    for (auto _ : state) {
        const double seconds = CaptureOnce(*pTool, exe, *pRig, error);
        if (!error.empty()) return Fail(state, figure, error);
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    figure.medianMs = SetSpread(state, samples);
    if (summary.warm.medianMs > 0) state.counters["over_warm"] = figure.medianMs / summary.warm.medianMs;
    if (summary.cold.medianMs > 0) state.counters["over_cold"] = figure.medianMs / summary.cold.medianMs;
}

// Takes --program=PATH and --pause_s=SECONDS out of the arguments; false (with a message) on a bad one.
bool TakeOptions(int& argc, char** argv) {
    int nKept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--program=", 0) == 0) {
            g_options.program = arg.substr(10);
        } else if (arg.rfind("--pause_s=", 0) == 0) {
            char* pEnd = nullptr;
            g_options.pauseS = std::strtod(arg.c_str() + 10, &pEnd);
            if (*pEnd != '\0' || !(g_options.pauseS >= 0)) {
                std::fprintf(stderr, "--pause_s wants a number of seconds, not %s\n", arg.c_str() + 10);
                return false;
            }
        } else {
            argv[nKept++] = argv[i];
        }
    }
    argc = nKept;
    argv[argc] = nullptr;
    return bench::IsRunnable(g_options.program);
}

// Registers every entry in the order they run: per size the warm freezes, the cold ones, the tools.
// A tool that is not installed gets a line and no entry.
void RegisterAll() {
    for (const ScreenSize& size : kSizes) {
        const std::string label = size.Label();
        benchmark::RegisterBenchmark(("Freeze/warm/" + label).c_str(), WarmFreeze, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kWarmRuns);
        benchmark::RegisterBenchmark(("Freeze/cold/" + label).c_str(), ColdFreeze, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kColdRuns);
        // Once, on the first size's display: the machine's own price of the same pause.
        if (&size == &kSizes[0]) {
            benchmark::RegisterBenchmark("Pause/machine", AfterPause, size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kColdRuns);
        }
        for (const Tool& tool : kTools) {
            const std::string exe = bench::FindOnPath(tool.pszName);
            if (exe.empty()) {
                g_summary[label].tools[tool.pszName].note =
                    std::string("skipped: ") + tool.pszName + " not installed (scripts/setup-bench-tools)";
                continue;
            }
            benchmark::RegisterBenchmark(("Tool/" + std::string(tool.pszName) + "/" + label).c_str(),
                                         ToolCapture, size, &tool, exe)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kToolRuns);
        }
    }
    for (const Tool& tool : kTools)
        if (bench::FindOnPath(tool.pszName).empty()) std::printf("skipped: %s not installed\n", tool.pszName);
    const double coldS = g_options.pauseS * kColdRuns * static_cast<double>(std::size(kSizes) + 1);
    if (coldS > 60)
        std::fprintf(stderr, "note: the cold freezes wait %.0f s idle in all; --pause_s shortens it\n",
                     coldS);
}

std::string Ms(double ms) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%.1f", ms);
    return sz;
}

std::string Ratio(double a, double b) {
    if (a <= 0 || b <= 0) return "-";
    char sz[32];
    std::snprintf(sz, sizeof sz, "%.2f", a / b);
    return sz;
}

std::string Shown(const Figure& f) {
    if (f.medianMs > 0) return Ms(f.medianMs) + " ms";
    return f.note.empty() ? "-" : f.note;
}

void PrintSummary() {
    std::printf("\nFreeze of %s, medians; tool/freeze above 1: the program is faster\n",
                g_options.program.c_str());
    for (const ScreenSize& size : kSizes) {
        const auto it = g_summary.find(size.Label());
        if (it == g_summary.end()) continue;
        const SizeSummary& s = it->second;
        std::printf("%s  warm %s  cold %s  cold/warm %s\n", size.Label().c_str(), Shown(s.warm).c_str(),
                    Shown(s.cold).c_str(), Ratio(s.cold.medianMs, s.warm.medianMs).c_str());
        for (const Tool& tool : kTools) {
            const auto t = s.tools.find(tool.pszName);
            if (t == s.tools.end()) continue;
            const Figure& f = t->second;
            if (f.medianMs <= 0) {
                std::printf("  %-10s %s\n", tool.pszName, f.note.c_str());
                continue;
            }
            std::printf("  %-10s %9s ms  tool/warm %6s  tool/cold %6s\n", tool.pszName,
                        Ms(f.medianMs).c_str(), Ratio(f.medianMs, s.warm.medianMs).c_str(),
                        Ratio(f.medianMs, s.cold.medianMs).c_str());
        }
    }
    if (!g_control.noop[1].empty()) {
        const auto Line = [](const char* pszWhat, const std::vector<double>* pair) {
            const double cold = Percentile(pair[0], 0.5) * 1000, warm = Percentile(pair[1], 0.5) * 1000;
            std::printf("  %-34s after the pause %7s ms  again %7s ms  cold/warm %s\n", pszWhat,
                        Ms(cold).c_str(), Ms(warm).c_str(), Ratio(cold, warm).c_str());
        };
        std::printf("The same pause where the program has next to no part, medians:\n");
        Line("vokrm --send 0x00, spawn to exit", g_control.noop);
        Line("memcpy of a 3840x2160 frame, 4 KiB", g_control.small);
        Line("memcpy of a 3840x2160 frame, huge", g_control.huge);
    }
    const bool bFlameshotRan = std::any_of(g_summary.begin(), g_summary.end(), [](const auto& entry) {
        const auto t = entry.second.tools.find("flameshot");
        return t != entry.second.tools.end() && t->second.medianMs > 0;
    });
    if (bFlameshotRan && !bench::FindOnPath("dbus-run-session").empty())
        std::printf(
            "flameshot ran under dbus-run-session: its time includes a private session bus's start\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeOptions(argc, argv)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    g_pRig.reset();
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
