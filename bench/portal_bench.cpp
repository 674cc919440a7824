// The overlay on the portal route (GNOME, KDE Plasma) at 1920x1080 and 3840x2160: Begin with that route's
// screen service over a screen cast whose stream a producer of the bench's own feeds (its picture sent
// before the Begins), beside the floor of one memcpy of a frame; Begin again over the Screenshot portal of
// a real portal stack; and what a running cast costs the program while nothing moves on the screen: its
// wake-ups and processor time while the producer sends nothing, and while the cast is paused as it is
// when no remote is held. Wall-clock time.
//
// Each size gets a headless sway of its own with the portal stack on it (tests/portal/PortalStack.h:
// PipeWire, the portal and its backends, on a bus of their own), and this program runs itself once on
// each, on Qt's Wayland platform, since Qt serves one display per process; the producer, which stands for
// the compositor, runs as a process of its own (bench/CastProducer.h). After the runs' own output it
// prints the figures of both sizes side by side and the ratios they are judged by.
//
//   vokrm_portal_bench [--idle_s=SECONDS] [benchmark flags]
//
// As root, sway runs as the user vokrm-wl, added when missing (tests/wayland/HeadlessSway.h). The portal's
// wlroots backend writes every screenshot to /tmp/out.png: no other portal stack may run meanwhile.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/BenchProgram.h"
#include "bench/CaptureReport.h"
#include "bench/CastProducer.h"
#include "bench/FrameMemcpy.h"
#include "bench/PortalOverlayRig.h"
#include "bench/ResultFile.h"
#include "bench/SelfRun.h"
#include "bench/SizeSummary.h"
#include "bench/ThreadActivity.h"
#include "bench/WholeNumber.h"
#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/PortalCapture.h"
#include "platform/linux/wayland/portal/PortalScreen.h"
#include "tests/portal/PortalStack.h"
#include "tests/portal/QtEventLoop.h"
#include "tests/wayland/HeadlessSway.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Goal;
using bench::PrintRatio;
using capture_report::Figure;
using capture_report::Ratio;
using capture_report::SizeLabel;

const ScreenSize kSizes[] = {{1920, 1080}, {3840, 2160}};

// Enough samples for a steady median; each Begin is followed by a tenth of a second's settling.
constexpr int kBegins = 30;
// Each takes a screenshot through the portal: a PNG written and read back.
constexpr int kShots = 10;
// Long enough for the loop to be asleep when the idle window opens.
constexpr auto kIdleLeadIn = std::chrono::milliseconds(500);

struct Options {
    int nIdleS = 5;
    std::string resultFile;  // set: a run on one desktop, which writes its figures there
};
Options g_options;
ScreenSize g_size;  // the screen of a run on one desktop

// ---- The cast, as the portal hands it over.

// The producer's stream placed at the screen's corner, the capture casting from it while a remote is held.
class CCastFeed {
public:
    CCastFeed()
        : m_producer(g_size, fs::path(g_options.resultFile).parent_path() / "producer.log"),
          m_capture(m_bus, "", false, false) {}

    // Empty once the capture holds the producer's first picture; else what went wrong.
    std::string Start() {
        if (!m_producer.IsUp()) return m_producer.Error();
        m_capture.SetRemoteHeld(true);
        m_capture.UseCast(-1, {ScreenCastStream{m_producer.NodeId(), true, 0, 0, g_size.cx, g_size.cy}});
        if (!m_producer.SendPicture(1)) return m_producer.Error();
        if (!portaltest::WaitServing([&] { return m_capture.CastHasPictures(); }))
            return "the cast's picture did not arrive";
        return {};
    }
    CPortalCapture& Capture() { return m_capture; }
    bench::CCastProducer& Producer() { return m_producer; }

private:
    bench::CCastProducer m_producer;
    CPortalBus m_bus;  // the portal's, which a cast handed over never asks
    CPortalCapture m_capture;
};

// ---- The overlay.

// Begin from the cast; with bSteps, its screen steps timed inside it.
void BeginFromCast(benchmark::State& state, bool bSteps) {
    CCastFeed feed;
    const std::string problem = feed.Start();
    if (!problem.empty()) return state.SkipWithError(problem.c_str());
    bench::CPortalOverlayRig rig(feed.Capture(), bSteps);
    if (bSteps)
        bench::TimeBeginSteps(state, rig);
    else
        bench::TimeBegins(state, rig);
}

void BeginByScreenshot(benchmark::State& state) {
    CPortalBus bus;
    if (!bus.IsConnected()) return state.SkipWithError(("no portal bus: " + bus.Error()).c_str());
    CPortalCapture capture(bus, "", false, true);
    bench::CPortalOverlayRig rig(capture);
    bench::TimeBegins(state, rig);
}

// ---- The cast while nothing moves.

struct IdleWindow {
    bench::ThreadCounts before;
    bench::ThreadCounts after;
    std::string watcher;  // the id of the thread that read them, the bench's own
    double seconds = 0;
};

// Serves Qt's event loop for nIdleS seconds, as the program does while nothing happens. The threads are
// read before and after by a thread of the bench's own, so that the loop wakes for the bench only once
// the window has closed.
IdleWindow ServeIdle(int nIdleS) {
    IdleWindow window;
    QEventLoop loop;
    std::thread watcher([&] {
        window.watcher = std::to_string(gettid());
        std::this_thread::sleep_for(kIdleLeadIn);
        window.before = bench::ThreadSwitches(getpid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(nIdleS));
        window.after = bench::ThreadSwitches(getpid());
        window.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    watcher.join();
    return window;
}

// The program's side of a cast whose producer sends nothing, running or paused (no remote held).
void IdleCast(benchmark::State& state, bool bPaused) {
    CCastFeed feed;
    std::string problem = feed.Start();
    if (problem.empty() && bPaused) {
        feed.Capture().SetRemoteHeld(false);
        if (!feed.Producer().WaitPaused()) problem = feed.Producer().Error();
    }
    if (!problem.empty()) return state.SkipWithError(problem.c_str());
    bench::ThreadActivity total;
    for (auto _ : state) {
        const IdleWindow window = ServeIdle(g_options.nIdleS);
        state.SetIterationTime(window.seconds);
        const bench::ThreadActivity activity =
            bench::ActivityBetween(window.before, window.after, {window.watcher});
        total.nWakeups += activity.nWakeups;
        total.cpuS += activity.cpuS;
        bench::PrintThreadWakeups(window.before, window.after, g_options.nIdleS,
                                  bPaused ? "cast paused" : "cast running");
        std::printf("  (%s is the bench's own watcher, left out)\n", window.watcher.c_str());
    }
    const double windowS = static_cast<double>(g_options.nIdleS) * static_cast<double>(state.iterations());
    state.counters["wakeups"] = static_cast<double>(total.nWakeups);
    state.counters["wakeups_per_s"] = static_cast<double>(total.nWakeups) / windowS;
    state.counters["cpu_ms"] = total.cpuS * 1000;
}

void NotRun(benchmark::State& state, std::string why) { state.SkipWithError(why.c_str()); }

// ---- A run on one desktop.

void RegisterAll() {
    const std::string prefix = SizeLabel(g_size) + "/";
    const auto Manual = [](const std::string& name, auto&&... args) {
        return benchmark::RegisterBenchmark(name.c_str(), args...)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    };
    benchmark::RegisterBenchmark((prefix + "memcpy").c_str(), bench::FrameMemcpy, g_size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Manual(prefix + "COverlay_Begin_cast", BeginFromCast, false)->Iterations(kBegins);
    Manual(prefix + "Begin_steps_cast", BeginFromCast, true)->Iterations(kBegins);
    Manual(prefix + "COverlay_Begin_screenshot", BeginByScreenshot)->Iterations(kShots);
    Manual(prefix + "Idle_cast_running", IdleCast, false)->Iterations(1);
    Manual(prefix + "Idle_cast_paused", IdleCast, true)->Iterations(1);
}

// Runs on the compositor of $WAYLAND_DISPLAY, with the portals of $DBUS_SESSION_BUS_ADDRESS and the
// PipeWire of $PIPEWIRE_RUNTIME_DIR; the figures go to the result file (the library's --benchmark_out).
int RunOnDesktop(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const std::vector<MonitorArea> monitors = QtMonitorAreas();
    if (monitors.size() == 1) {
        g_size = monitors.front().size;
        RegisterAll();
    } else {
        benchmark::RegisterBenchmark("portal", NotRun,
                                     "Qt lists " + std::to_string(monitors.size()) + " screens, not the one");
    }
    bench::ResultFileReporter file;
    benchmark::RunSpecifiedBenchmarks(nullptr, &file);
    return 0;
}

// ---- The summary.

constexpr Goal kBeginGoal{Goal::AtMost, 3};     // Begin from the cast against one memcpy of a frame
constexpr Goal kScreenshotGoal{Goal::None, 0};  // Begin by screenshot: stated
constexpr Goal kIdleGoal{Goal::Exactly, 0};     // wake-ups per second of the idle cast

const bench::SummaryRow kRows[] = {
    {"memcpy of a frame (mean)", "memcpy", nullptr},
    {"COverlay_Begin, from the cast", "COverlay_Begin_cast", "median_ms"},
    {"  least", "COverlay_Begin_cast", "min_ms"},
    {"  most", "COverlay_Begin_cast", "max_ms"},
    {"Begin from the cast, by steps", "Begin_steps_cast", "median_ms"},
    {"  choosing the monitor", "Begin_steps_cast", "choose_median_ms"},
    {"  the two surfaces", "Begin_steps_cast", "surfaces_median_ms"},
    {"  the capture", "Begin_steps_cast", "capture_median_ms"},
    {"  the copy to the backdrop", "Begin_steps_cast", "copy_median_ms"},
    {"  presenting the canvas", "Begin_steps_cast", "present_median_ms"},
    {"  placing and showing", "Begin_steps_cast", "place_show_median_ms"},
    {"COverlay_Begin, by screenshot", "COverlay_Begin_screenshot", "median_ms"},
    {"  least", "COverlay_Begin_screenshot", "min_ms"},
    {"  most", "COverlay_Begin_screenshot", "max_ms"},
    {"the cast running, idle:", "", ""},
    {"  wake-ups per second", "Idle_cast_running", "wakeups_per_s", 2},
    {"  CPU ms in the window", "Idle_cast_running", "cpu_ms", 0},
    {"the cast paused, idle:", "", ""},
    {"  wake-ups per second", "Idle_cast_paused", "wakeups_per_s", 2},
    {"  CPU ms in the window", "Idle_cast_paused", "cpu_ms", 0},
};

void PrintSummary(const bench::ResultTable& table) {
    std::printf("\nMedian of each run's samples in ms (the memcpy: its mean); idle over %d s\n",
                g_options.nIdleS);
    bench::PrintRows(table, {std::begin(kSizes), std::end(kSizes)}, kRows);
    bench::PrintRatioHeading();
    for (const ScreenSize& size : kSizes) {
        const std::string at = " at " + SizeLabel(size);
        const std::optional<double> memcpyMs = Figure(table, size, "memcpy");
        PrintRatio("COverlay_Begin from the cast / memcpy" + at,
                   Ratio(Figure(table, size, "COverlay_Begin_cast", "median_ms"), memcpyMs), kBeginGoal);
        PrintRatio("COverlay_Begin by screenshot / memcpy" + at,
                   Ratio(Figure(table, size, "COverlay_Begin_screenshot", "median_ms"), memcpyMs),
                   kScreenshotGoal);
        PrintRatio("idle wake-ups per second, the cast running" + at,
                   Figure(table, size, "Idle_cast_running", "wakeups_per_s"), kIdleGoal);
        PrintRatio("idle wake-ups per second, the cast paused" + at,
                   Figure(table, size, "Idle_cast_paused", "wakeups_per_s"), kIdleGoal);
    }
    bench::PrintFailures(table);
}

// ---- Runs at both sizes, each on a desktop of its own.

// This program's environment for a run on the desktop: its compositor, the portals' bus and PipeWire,
// and a runtime directory of the run's own, instead of any session it was started in.
std::vector<std::string> RunEnvironment(const waylandtest::HeadlessSway& sway, portaltest::PortalStack& stack,
                                        const fs::path& dir) {
    std::vector<std::string> env =
        bench::EnvironmentWithout({"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_RUNTIME_DIR",
                                   "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_RUNTIME_DIR"});
    env.push_back("XDG_RUNTIME_DIR=" + bench::PrivateDir(dir / "runtime"));
    env.push_back("WAYLAND_DISPLAY=" + sway.WaylandDisplay());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + stack.BusAddress());
    for (const std::string& entry : stack.PipeWire().ClientEnvironment()) env.push_back(entry);
    return env;
}

// This program once on a headless sway of the size with the portal stack on it, with the benchmark flags
// passed on; its output printed, its figures added to the table. An empty string, or what went wrong.
std::string RunAtSize(ScreenSize size, const fs::path& dir, const std::vector<std::string>& passOn,
                      bench::ResultTable& table) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    waylandtest::HeadlessSway sway({waylandtest::OutputPlacement{size.cx, size.cy}});
    if (!sway.IsUp()) return sway.Error();
    portaltest::PortalStack stack(sway);
    if (!stack.IsUp()) return "the portal stack: " + stack.Error();
    std::printf("\n%s on a headless sway (%s) with the portal stack\n", SizeLabel(size).c_str(),
                sway.WaylandDisplay().c_str());
    std::fflush(stdout);
    return bench::RunSelf(dir, passOn, RunEnvironment(sway, stack, dir), table);
}

int RunAtSizes(const std::vector<std::string>& passOn) {
    return capture_report::RunEachSize(
        "vokrm-portalbench", {std::begin(kSizes), std::end(kSizes)},
        [&](ScreenSize size, const fs::path& dir, bench::ResultTable& table) {
            return RunAtSize(size, dir, passOn, table);
        },
        PrintSummary);
}

// ---- The command line.

// The producer's run: --producer_fd=N --producer_width=W --producer_height=H, exactly; nothing when this
// is not one.
std::optional<int> RunAsProducer(int argc, char** argv) {
    if (argc != 4) return std::nullopt;
    const char* const pszNames[] = {"--producer_fd=", "--producer_width=", "--producer_height="};
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string_view arg = argv[i + 1];
        const std::string_view name = pszNames[i];
        const std::optional<int> n =
            arg.starts_with(name) ? bench::WholeNumber(arg.substr(name.size()), 65535) : std::nullopt;
        if (!n) return std::nullopt;
        values[i] = *n;
    }
    return bench::RunCastProducer(values[0], ScreenSize{values[1], values[2]});
}

// Takes this program's options out of the arguments; those a run on one desktop needs as well go to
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
            passOn.emplace_back(arg);
        } else if (arg.starts_with("--result_file=")) {
            g_options.resultFile = arg.substr(14);
        } else if (arg.starts_with("--benchmark_out=")) {
            std::fprintf(stderr, "each desktop's run writes a result file of its own: no --benchmark_out\n");
            return false;
        } else {
            argv[nKept++] = argv[i];
        }
    }
    argc = nKept;
    argv[argc] = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> nProducerExit = RunAsProducer(argc, argv)) return *nProducerExit;
    std::vector<std::string> passOn;
    if (!TakeOptions(argc, argv, passOn)) return 2;
    return bench::RunOnOneOrAtSizes(argc, argv, passOn, g_options.resultFile, RunAtSizes, RunOnDesktop);
}
