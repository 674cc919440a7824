// The overlay in a Wayland session on a wlroots compositor, at 1920x1080 and 3840x2160: Begin with the
// program's real Wayland services (the output under the pointer found through the overlay's own
// surfaces, the compositor capturing it into shared memory, the layer surface shown), beside the floor
// of one memcpy of a frame of the same size and beside grim capturing the same output as a whole
// process; Begin once more step by step, to show where its time goes; and the real program left idle,
// its wake-ups and CPU time counted from /proc. Wall-clock time, since the compositor does much of the
// work.
//
// Each size gets a headless sway of its own (one output, the pointer at its centre), and this program
// runs itself once on each, since Qt serves one display per process; after the runs' own output it
// prints the figures of both sizes side by side and the ratios they are judged by.
//
//   vokrm_wayland_bench [--idle_s=SECONDS] [--program=PATH] [benchmark flags]
//
// As root, sway runs as the user vokrm-wl, added when missing (tests/wayland/HeadlessSway.h).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchProgram.h"
#include "bench/CaptureReport.h"
#include "bench/FrameMemcpy.h"
#include "bench/ResultFile.h"
#include "bench/Samples.h"
#include "bench/SelfRun.h"
#include "bench/SizeSummary.h"
#include "bench/ThreadActivity.h"
#include "bench/WaylandOverlayRig.h"
#include "bench/WholeNumber.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "tests/wayland/HeadlessSway.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::CpuSeconds;
using bench::Goal;
using bench::PrintRatio;
using bench::PrintThreadWakeups;
using bench::SetSpread;
using bench::ThreadCount;
using bench::ThreadSwitches;
using capture_report::Figure;
using capture_report::Fixed;
using capture_report::Ratio;
using capture_report::SizeLabel;

const ScreenSize kSizes[] = {{1920, 1080}, {3840, 2160}};

// Enough samples for a steady median; each Begin is followed by a tenth of a second's settling.
constexpr int kBegins = 30;
constexpr int kGrimRuns = 10;
constexpr auto kGrimDeadline = std::chrono::seconds(30);
// What the program may still do once it takes keys (its start's last tasks) before the idle window.
constexpr auto kIdleLeadIn = std::chrono::seconds(1);

struct Options {
    std::string program = VOKRM_PROGRAM;
    int nIdleS = 10;
    std::string resultFile;  // set: a run on one compositor, which writes its figures there
};
Options g_options;

// ---- The overlay.

// Begin alone, each timed by hand and ended untimed; a first Begin, untimed, makes what the program has
// made by the time a presenter presses a key.
void OverlayBegin(benchmark::State& state) {
    bench::CWaylandOverlayRig rig;
    bench::TimeBegins(state, rig);
}

// Begin again, its screen steps timed inside it: the medians of each step, and of what is left (placing
// and showing the window).
void BeginSteps(benchmark::State& state) {
    bench::CWaylandOverlayRig rig(true);
    bench::TimeBeginSteps(state, rig);
}

// The capture alone, three ways, each after the compositor has settled as between Begins: into one
// shared surface made once, into a fresh one as Begin makes it, and into the one made once right after
// the output under the pointer was chosen, as in Begin. Set against Begin's capture step they show what
// it waits for: fresh memory, or the compositor's next frame after the one that put up the overlay's
// surfaces.
void CaptureWays(benchmark::State& state) {
    bench::CWaylandOverlayRig rig;
    IScreenService& screen = rig.Screen();
    const ScreenSize size = screen.ScreenSizePixels();
    const SurfaceHandle hKept = screen.CreateSurface(nullptr, size.cx, size.cy);
    const auto TimedCapture = [&](SurfaceHandle hSurface) -> std::optional<double> {
        const auto start = Clock::now();
        const bool bCaptured = screen.CaptureScreen(hSurface);
        const std::chrono::duration<double> taken = Clock::now() - start;
        return bCaptured ? std::optional<double>(taken.count()) : std::nullopt;
    };
    std::vector<double> kept, fresh, chosen;
    for (auto _ : state) {
        bench::CWaylandOverlayRig::Settle();
        const std::optional<double> keptS = TimedCapture(hKept);
        bench::CWaylandOverlayRig::Settle();
        const SurfaceHandle hFresh = screen.CreateSurface(nullptr, size.cx, size.cy);
        const std::optional<double> freshS = TimedCapture(hFresh);
        screen.DeleteSurface(hFresh);
        bench::CWaylandOverlayRig::Settle();
        screen.ChooseMonitor();
        const std::optional<double> chosenS = TimedCapture(hKept);
        rig.Overlay().Hide();
        if (!keptS || !freshS || !chosenS) {
            state.SkipWithError("the capture failed");
            break;
        }
        state.SetIterationTime(*keptS);
        kept.push_back(*keptS);
        fresh.push_back(*freshS);
        chosen.push_back(*chosenS);
    }
    screen.DeleteSurface(hKept);
    SetSpread(state, kept, "kept_");
    SetSpread(state, fresh, "fresh_");
    SetSpread(state, chosen, "after_choosing_");
}

// ---- grim, as a whole process: its start, its connection, the capture and the PPM it writes.

struct GrimRun {
    std::string output;  // the output to capture
    std::string file;    // where it writes
};

// One run, spawn to exit; its seconds, or an error.
double RunGrim(const std::string& exe, const GrimRun& run, const fs::path& log, std::string& error) {
    std::vector<std::string> env = {std::string("PATH=") + std::getenv("PATH")};
    for (const char* pszName : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        if (const char* pszValue = std::getenv(pszName)) env.push_back(std::string(pszName) + "=" + pszValue);
    const auto start = Clock::now();
    const pid_t pid = bench::SpawnQuick({exe, "-o", run.output, "-t", "ppm", run.file}, env, log.string());
    const int nExit = bench::WaitExit(pid, start + kGrimDeadline);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (pid <= 0) {
        error = "could not start " + exe;
    } else if (nExit != 0) {
        error = "grim ended with status " + std::to_string(nExit) + ": " + bench::FileTail(log, 200);
    } else if (run.file != "/dev/null") {
        std::error_code ec;
        if (fs::file_size(run.file, ec) == 0 || ec) error = "grim wrote no picture";
    }
    return seconds;
}

void Grim(benchmark::State& state, std::string exe, GrimRun run) {
    const bench::ScratchDir scratch("vokrm-wlgrim");
    const fs::path log = scratch.Path() / "grim.log";
    if (run.file.empty()) run.file = (scratch.Path() / "shot.ppm").string();
    // An untimed first run: grim's files come into the page cache, as on a presenter's machine.
    std::string error;
    RunGrim(exe, run, log, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    std::vector<double> samples;
    for (auto _ : state) {
        const double seconds = RunGrim(exe, run, log, error);
        if (!error.empty()) return state.SkipWithError(error.c_str());
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    SetSpread(state, samples);
}

// ---- The program left idle.

void Idle(benchmark::State& state) {
    const bench::ScratchDir scratch("vokrm-wlidle");
    // The real program on this compositor, with directories of its own.
    bench::BenchProgram program(g_options.program, scratch.Path(),
                                {"WAYLAND_DISPLAY=" + std::string(std::getenv("WAYLAND_DISPLAY"))});
    const std::string problem = program.Start();
    if (!problem.empty()) return state.SkipWithError(problem.c_str());
    std::this_thread::sleep_for(kIdleLeadIn);
    const pid_t pid = program.Pid();
    long long nWakeups = 0;
    double cpuS = 0;
    for (auto _ : state) {
        const std::map<std::string, ThreadCount> before = ThreadSwitches(pid);
        const double cpuBefore = CpuSeconds(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(g_options.nIdleS));
        const std::map<std::string, ThreadCount> after = ThreadSwitches(pid);
        const double cpuAfter = CpuSeconds(pid);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (after.empty() || cpuAfter < 0) {
            const std::string why = "the program ended; its log ends: " + program.LogTail();
            return state.SkipWithError(why.c_str());
        }
        for (const auto& [tid, count] : after) {
            const auto it = before.find(tid);
            nWakeups += count.nSwitches - (it != before.end() ? it->second.nSwitches : 0);
        }
        cpuS += cpuAfter - cpuBefore;
        PrintThreadWakeups(before, after, g_options.nIdleS);
    }
    const double windowS = static_cast<double>(g_options.nIdleS) * static_cast<double>(state.iterations());
    state.counters["wakeups"] = static_cast<double>(nWakeups);
    state.counters["wakeups_per_s"] = static_cast<double>(nWakeups) / windowS;
    state.counters["cpu_ms"] = cpuS * 1000;
}

void NoCompositor(benchmark::State& state, std::string why) { state.SkipWithError(why.c_str()); }

// ---- A run on one compositor.

void RegisterAll(ScreenSize size, const std::string& outputName) {
    const std::string prefix = SizeLabel(size) + "/";
    const auto Manual = [](const std::string& name, auto&&... args) {
        return benchmark::RegisterBenchmark(name.c_str(), args...)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    };
    benchmark::RegisterBenchmark((prefix + "memcpy").c_str(), bench::FrameMemcpy, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Manual(prefix + "COverlay_Begin", OverlayBegin)->Iterations(kBegins);
    Manual(prefix + "Begin_steps", BeginSteps)->Iterations(kBegins);
    Manual(prefix + "Capture_ways", CaptureWays)->Iterations(kBegins);
    const std::string grim = bench::FindOnPath("grim");
    if (grim.empty()) {
        Manual(prefix + "grim_ppm_null", NoCompositor, std::string("grim is not installed"));
    } else {
        Manual(prefix + "grim_ppm_null", Grim, grim, GrimRun{outputName, "/dev/null"})->Iterations(kGrimRuns);
        Manual(prefix + "grim_ppm_file", Grim, grim, GrimRun{outputName, ""})->Iterations(kGrimRuns);
    }
    Manual(prefix + "Idle", Idle)->Iterations(1);
}

// Runs on the compositor of $WAYLAND_DISPLAY, whose first output is the one measured; the figures go
// to the result file (the library's --benchmark_out).
int RunOnCompositor(int& argc, char** argv) {
    const CWaylandDisplay probe;
    std::string problem;
    if (!probe.IsConnected()) {
        problem = "no Wayland compositor at WAYLAND_DISPLAY";
    } else {
        for (const std::string& name : probe.MissingProtocols())
            problem += (problem.empty() ? "lacks " : ", ") + name;
    }
    std::unique_ptr<QApplication> pApp;
    if (problem.empty()) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        pApp = std::make_unique<QApplication>(argc, argv);
        const WaylandOutput& output = *probe.Outputs().front();
        RegisterAll(ScreenSize{output.nModeWidth, output.nModeHeight}, output.name);
    } else {
        benchmark::RegisterBenchmark("wayland", NoCompositor, problem);
    }
    bench::ResultFileReporter file;
    benchmark::RunSpecifiedBenchmarks(nullptr, &file);
    return 0;
}

// ---- The summary.

constexpr Goal kBeginGoal{Goal::AtMost, 3};  // Begin against one memcpy of a frame
constexpr Goal kGrimGoal{Goal::Above, 1};    // grim against Begin: Begin the faster
constexpr Goal kIdleGoal{Goal::Exactly, 0};  // wake-ups per second of the idle program

const bench::SummaryRow kRows[] = {
    {"memcpy of a frame (mean)", "memcpy", nullptr},
    {"COverlay_Begin", "COverlay_Begin", "median_ms"},
    {"Begin, timed step by step", "Begin_steps", "median_ms"},
    {"  choosing the output", "Begin_steps", "choose_median_ms"},
    {"  the two surfaces", "Begin_steps", "surfaces_median_ms"},
    {"  the capture", "Begin_steps", "capture_median_ms"},
    {"  the copy to the backdrop", "Begin_steps", "copy_median_ms"},
    {"  presenting the canvas", "Begin_steps", "present_median_ms"},
    {"  placing and showing", "Begin_steps", "place_show_median_ms"},
    {"capture alone, settled, into:", "", ""},
    {"  a surface made once", "Capture_ways", "kept_median_ms"},
    {"  a fresh surface", "Capture_ways", "fresh_median_ms"},
    {"  the one made once, right", "", ""},
    {"    after choosing the output", "Capture_ways", "after_choosing_median_ms"},
    {"    least", "Capture_ways", "after_choosing_min_ms"},
    {"    most", "Capture_ways", "after_choosing_max_ms"},
    {"grim -t ppm to /dev/null", "grim_ppm_null", "median_ms"},
    {"grim -t ppm to a file", "grim_ppm_file", "median_ms"},
    {"idle: wake-ups per second", "Idle", "wakeups_per_s", 2},
    {"idle: CPU ms in the window", "Idle", "cpu_ms", 0},
};

void PrintSummary(const bench::ResultTable& table) {
    std::printf("\nMedian of each run's samples in ms (the memcpy: its mean); idle over %d s\n",
                g_options.nIdleS);
    bench::PrintRows(table, {std::begin(kSizes), std::end(kSizes)}, kRows);
    bench::PrintRatioHeading();
    for (const ScreenSize& size : kSizes) {
        const std::string at = " at " + SizeLabel(size);
        const std::optional<double> begin = Figure(table, size, "COverlay_Begin", "median_ms");
        PrintRatio("COverlay_Begin / memcpy" + at, Ratio(begin, Figure(table, size, "memcpy")), kBeginGoal);
        PrintRatio("grim to /dev/null / COverlay_Begin" + at,
                   Ratio(Figure(table, size, "grim_ppm_null", "median_ms"), begin), kGrimGoal);
        PrintRatio("grim to a file / COverlay_Begin" + at,
                   Ratio(Figure(table, size, "grim_ppm_file", "median_ms"), begin), kGrimGoal);
        PrintRatio("idle wake-ups per second" + at, Figure(table, size, "Idle", "wakeups_per_s"), kIdleGoal);
    }
    bench::PrintFailures(table);
}

// ---- Runs at both sizes, each on a compositor of its own.

// This program's environment for a run on the compositor: its sockets and a runtime directory of the
// run's own instead of any display it was started with.
std::vector<std::string> RunEnvironment(const waylandtest::HeadlessSway& sway, const fs::path& dir) {
    std::vector<std::string> env = bench::EnvironmentWithout(
        {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"});
    env.push_back("XDG_RUNTIME_DIR=" + bench::PrivateDir(dir / "runtime"));
    env.push_back("WAYLAND_DISPLAY=" + sway.WaylandDisplay());
    env.push_back("SWAYSOCK=" + sway.SwaySock());
    return env;
}

// This program once on a headless sway of the size, the pointer at the output's centre, with the
// benchmark flags passed on; its output printed, its figures added to the table. An empty string, or
// what went wrong.
std::string RunAtSize(ScreenSize size, const fs::path& dir, const std::vector<std::string>& passOn,
                      bench::ResultTable& table) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    waylandtest::HeadlessSway sway({waylandtest::OutputPlacement{size.cx, size.cy}});
    if (!sway.IsUp()) return sway.Error();
    if (!sway.PointerTo(size.cx / 2, size.cy / 2)) return "swaymsg could not move the pointer";
    std::printf("\n%s on a headless sway (%s)\n", SizeLabel(size).c_str(), sway.WaylandDisplay().c_str());
    std::fflush(stdout);
    return bench::RunSelf(dir, passOn, RunEnvironment(sway, dir), table);
}

int RunAtSizes(const std::vector<std::string>& passOn) {
    return capture_report::RunEachSize(
        "vokrm-wlbench", {std::begin(kSizes), std::end(kSizes)},
        [&](ScreenSize size, const fs::path& dir, bench::ResultTable& table) {
            return RunAtSize(size, dir, passOn, table);
        },
        PrintSummary);
}

// ---- The command line.

// Takes this program's options out of the arguments; those a run on one compositor needs as well go to
// passOn. False (with a message) on a bad one.
bool TakeOptions(int& argc, char** argv, std::vector<std::string>& passOn) {
    int nKept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--idle_s=")) {
            const std::optional<int> n = bench::WholeNumber(arg.substr(9), 3600);
            if (!n) {
                std::fprintf(stderr, "--idle_s wants a whole number of seconds from 1 to 3600, not %s\n",
                             argv[i] + 9);
                return false;
            }
            g_options.nIdleS = *n;
        } else if (arg.starts_with("--program=")) {
            g_options.program = arg.substr(10);
        } else if (arg.starts_with("--result_file=")) {
            g_options.resultFile = arg.substr(14);
            continue;
        } else if (arg.starts_with("--benchmark_out=")) {
            std::fprintf(stderr,
                         "each compositor's run writes a result file of its own: no --benchmark_out\n");
            return false;
        } else {
            argv[nKept++] = argv[i];
            continue;
        }
        passOn.emplace_back(arg);
    }
    argc = nKept;
    argv[argc] = nullptr;
    return bench::IsRunnable(g_options.program);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> passOn;
    if (!TakeOptions(argc, argv, passOn)) return 2;
    return bench::RunOnOneOrAtSizes(argc, argv, passOn, g_options.resultFile, RunAtSizes, RunOnCompositor);
}
