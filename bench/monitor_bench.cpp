// The overlay on one monitor of a desk against the same monitor alone: Begin and the band following the
// pointer on the 1080p monitor of a desk of a 1080p monitor and a 4K one (the 4K one primary, right of
// it), and on a lone 1080p screen, both on Xorg with the dummy video driver so that only the desk
// differs. The overlay covers the monitor under the pointer, so its cost should grow with that monitor,
// not with the desktop: the desk's figures over the lone screen's are judged against at most 1.1.
// Wall-clock time, since the server does most of the work.
//
//   vokrm_monitor_bench [benchmark flags]       (as root: Xorg with a video driver runs only as root)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "bench/BenchProgram.h"
#include "bench/CaptureReport.h"
#include "bench/OverlayRig.h"
#include "bench/ResultFile.h"
#include "overlay/Overlay.h"
#include "tests/x11/XorgDummyServer.h"

namespace {

enum class Desk { Lone, TwoMonitors };

const char* Label(Desk desk) { return desk == Desk::Lone ? "lone_1080p" : "desk_1080p+4K"; }

// The pointer's place on the 1080p monitor, which stays at the origin in both desks.
const QPoint kCentre{960, 540};

// The monitors as the desk has them; Qt told of the change before the figures are taken.
class CDeskPlacer {
public:
    explicit CDeskPlacer(x11test::XorgDummyServer& server) : m_server(server) {}

    // False when xrandr refused or Qt never saw the monitors.
    bool Use(Desk desk) {
        if (m_current == desk) return true;
        const bool bPlaced =
            desk == Desk::Lone
                ? m_server.AddMonitor("DUMMY0", 1920, 1080, 0, 0, true) && m_server.RemoveMonitor("DUMMY1")
                : m_server.AddMonitor("DUMMY0", 1920, 1080, 0, 0) &&
                      m_server.AddMonitor("DUMMY1", 3840, 2160, 1920, 0, true);
        const qsizetype nScreens = desk == Desk::Lone ? 1 : 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (QGuiApplication::screens().size() != nScreens && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (!bPlaced || QGuiApplication::screens().size() != nScreens) return false;
        m_current = desk;
        QCursor::setPos(kCentre);
        return true;
    }

private:
    x11test::XorgDummyServer& m_server;
    std::optional<Desk> m_current;
};

CDeskPlacer* g_pPlacer = nullptr;

void OverlayBegin(benchmark::State& state, Desk desk) {
    if (!g_pPlacer->Use(desk)) {
        state.SkipWithError("the monitors could not be placed");
        return;
    }
    QCursor::setPos(kCentre);
    bench::TimeOverlayBegin(state);
}

void BandMove(benchmark::State& state, Desk desk) {
    if (!g_pPlacer->Use(desk)) {
        state.SkipWithError("the monitors could not be placed");
        return;
    }
    bench::TimePointerMoves(state, EFFECT_HIGHLIGHT_BAND, kCentre);
}

void Register(Desk desk) {
    const std::string prefix = std::string(Label(desk)) + "/";
    benchmark::RegisterBenchmark((prefix + "COverlay_Begin").c_str(), OverlayBegin, desk)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark((prefix + "Band_move").c_str(), BandMove, desk)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// The cost on the desk may exceed the lone screen's by a tenth at most.
constexpr capture_report::Goal kDeskGoal{false, 1.1};

std::optional<double> Figure(const bench::ResultTable& table, Desk desk, const char* pszName) {
    const bench::BenchFigures* pFigures = table.Find(std::string(Label(desk)) + "/" + pszName);
    if (pFigures == nullptr || !pFigures->error.empty()) return std::nullopt;
    return pFigures->realMs;
}

void PrintSummary(const bench::ResultTable& table) {
    using capture_report::Fixed;
    std::printf("\nMedian real time in ms (the one run's without repetitions) on the 1080p monitor\n");
    std::printf("%-16s %14s %14s\n", "", Label(Desk::Lone), Label(Desk::TwoMonitors));
    for (const char* pszName : {"COverlay_Begin", "Band_move"}) {
        const std::optional<double> lone = Figure(table, Desk::Lone, pszName);
        const std::optional<double> desk = Figure(table, Desk::TwoMonitors, pszName);
        std::printf("%-16s %14s %14s\n", pszName, lone ? Fixed(*lone, 3).c_str() : "-",
                    desk ? Fixed(*desk, 3).c_str() : "-");
    }
    std::printf("\n%-44s %9s  %-7s\n", "ratio", "value", "goal");
    for (const char* pszName : {"COverlay_Begin", "Band_move"})
        capture_report::PrintRatio(std::string(pszName) + " on the desk / alone",
                                   capture_report::Ratio(Figure(table, Desk::TwoMonitors, pszName),
                                                         Figure(table, Desk::Lone, pszName)),
                                   kDeskGoal);
    for (const auto& [name, figures] : table.All())
        if (!figures.error.empty()) std::printf("failed: %s: %s\n", name.c_str(), figures.error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bench::ScratchDir scratch("vokrm-monitors");
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "could not make a scratch directory under /tmp\n");
        return 1;
    }
    x11test::XorgDummyServer server(scratch.Path());
    if (!server.IsUp()) {
        std::fprintf(stderr, "no X server with several monitors: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("XAUTHORITY", server.AuthFile().c_str(), 1);
    // Qt wants a private runtime directory; a shell outside a login session has none.
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::create_directories(scratch.Path() / "runtime", ec);
        std::filesystem::permissions(scratch.Path() / "runtime", std::filesystem::perms::owner_all, ec);
        setenv("XDG_RUNTIME_DIR", (scratch.Path() / "runtime").c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication app(argc, argv);
    CDeskPlacer placer(server);
    g_pPlacer = &placer;
    std::printf("Xorg (dummy driver) on %s\n", server.Display().c_str());
    for (const Desk desk : {Desk::Lone, Desk::TwoMonitors}) Register(desk);
    bench::ResultTable table;
    bench::TableDisplayReporter display(table);
    benchmark::RunSpecifiedBenchmarks(&display);
    PrintSummary(table);
    benchmark::Shutdown();
    return 0;
}
