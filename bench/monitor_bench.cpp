// The overlay on one monitor of a desk against the same monitor alone: Begin and the band following the
// pointer on the 1080p monitor of a desk of a 1080p monitor and a 4K one (the 4K one primary, right of
// it), and on a lone 1080p screen, both on Xorg with the dummy video driver so that only the desk
// differs. The overlay covers the monitor under the pointer, so its cost should grow with that monitor,
// not with the desktop: the desk's figures over the lone screen's are judged against at most 1.1.
// Wall-clock time, since the server does most of the work.
//
// The machine drifts while a bench runs, so the two desks are measured side by side rather than one
// after the other: each has a server of its own, with this program running on it as a side (Qt serves
// one display per process) that times blocks of the work when asked. A round is one block on each
// desk, the desks taking turns at going first; the ratio is the median of the rounds' own ratios, so
// that a slow stretch falls on both halves of a pair.
//
//   vokrm_monitor_bench [--rounds=N] [benchmark flags]      (as root: Xorg with a video driver runs only
//                                                            as root)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchProgram.h"
#include "bench/CaptureReport.h"
#include "bench/LineChannel.h"
#include "bench/OverlayRig.h"
#include "bench/ResultFile.h"
#include "bench/WholeNumber.h"
#include "overlay/Overlay.h"
#include "tests/x11/XorgDummyServer.h"

namespace {

namespace fs = std::filesystem;
using bench::CLineChannel;
using bench::Clock;

const char* const kLone = "lone_1080p";
const char* const kDesk = "desk_1080p+4K";

// The pointer's place on the 1080p monitor, which stays at the origin in both desks.
const QPoint kCentre{960, 540};

// A kind of work a side times, in blocks: a few tens of milliseconds each, long against the clock's
// reading and the request's way there and back, short enough that many rounds fit in a run.
struct Work {
    const char* pszName;     // the benchmark's
    const char* pszRequest;  // the side's
    int nPerBlock;
};
constexpr Work kBegin{"COverlay_Begin", "begin", 10};
constexpr Work kBand{"Band_move", "band", 50};

constexpr int kDefaultRounds = 100;

// ---- A side: this program on one desk's server.

// Empty when Qt sees nScreens monitors with the 1080p one at the origin, or what it sees instead.
std::string CheckDesk(qsizetype nScreens) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (QGuiApplication::screens().size() != nScreens && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (QGuiApplication::screens().size() != nScreens)
        return "Qt sees " + std::to_string(QGuiApplication::screens().size()) + " monitors, not " +
               std::to_string(nScreens);
    const QScreen* pScreen = QGuiApplication::screenAt(kCentre);
    if (pScreen == nullptr || pScreen->geometry() != QRect(0, 0, 1920, 1080))
        return "Qt sees no 1920x1080 monitor at the origin";
    return {};
}

// Times the blocks the bench asks for: "begin N" is N Begins, each timed alone and ended untimed;
// "band N" is N rows of the band following the pointer, timed together. The answer is "ok NANOSECONDS"
// or "error WHY".
class CSideServer {
public:
    std::string Answer(const std::string& request) {
        const std::size_t nSpace = request.find(' ');
        const std::string_view verb = std::string_view(request).substr(0, nSpace);
        const std::optional<int> nCount =
            nSpace == std::string::npos
                ? std::nullopt
                : bench::WholeNumber(std::string_view(request).substr(nSpace + 1), 1000000);
        if (!nCount || (verb != kBegin.pszRequest && verb != kBand.pszRequest))
            return "error not a request: " + request;
        // Whatever the server sent while the other desk had its turn is handled outside the time.
        QCoreApplication::processEvents();
        const std::optional<double> seconds = verb == kBegin.pszRequest ? Begins(*nCount) : BandRows(*nCount);
        return seconds ? "ok " + std::to_string(std::llround(*seconds * 1e9)) : "error " + m_failure;
    }

private:
    std::optional<double> Begins(int n) {
        if (m_bBandShown) m_rig.End();
        m_bBandShown = false;
        QCursor::setPos(kCentre);
        double seconds = 0;
        for (int i = 0; i < n; ++i) {
            const std::optional<double> taken = m_rig.TimeBegin();
            if (!taken) return Failed("Begin failed");
            seconds += *taken;
        }
        return seconds;
    }

    // The band stays up from one block to the next, as it does while the presenter moves the pointer.
    std::optional<double> BandRows(int n) {
        if (!m_bBandShown) {
            QCursor::setPos(kCentre);
            if (!m_rig.Run(EFFECT_HIGHLIGHT_BAND)) return Failed("the band did not start");
            m_bBandShown = true;
        }
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) m_rig.StepPointer(kCentre);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::optional<double> Failed(const char* pszWhy) {
        m_failure = pszWhy;
        return std::nullopt;
    }

    bench::COverlayRig m_rig;
    bool m_bBandShown = false;
    std::string m_failure;
};

// A side's life: says "ready" (or why not) once Qt sees its desk, then answers until the bench closes
// the channel.
int RunSide(int fd, int nScreens, int argc, char** argv) {
    CLineChannel channel(fd);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const std::string problem = CheckDesk(nScreens);
    if (!problem.empty()) {
        channel.Send("error " + problem);
        return 1;
    }
    CSideServer server;
    if (!channel.Send("ready")) return 1;
    while (const std::optional<std::string> request = channel.Receive(Clock::time_point::max()))
        if (!channel.Send(server.Answer(*request))) return 1;
    return 0;
}

// ---- The bench: both desks' servers, a side on each, and the rounds between them.

// The desk's monitors on its server; false when xrandr refused.
bool PlaceMonitors(x11test::XorgDummyServer& server, bool bTwoMonitors) {
    if (!bTwoMonitors) return server.AddMonitor("DUMMY0", 1920, 1080, 0, 0, true);
    return server.AddMonitor("DUMMY0", 1920, 1080, 0, 0) &&
           server.AddMonitor("DUMMY1", 3840, 2160, 1920, 0, true);
}

// This program's environment for a side: the server's display and cookie instead of any other.
std::vector<std::string> SideEnvironment(const x11test::XorgDummyServer& server) {
    std::vector<std::string> env;
    for (char** ppsz = environ; *ppsz != nullptr; ++ppsz) {
        const std::string_view entry = *ppsz;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("XAUTHORITY=")) env.emplace_back(entry);
    }
    env.push_back("DISPLAY=" + server.Display());
    env.push_back("XAUTHORITY=" + server.AuthFile());
    return env;
}

// One desk: its server, with its monitors placed, and this program started on it as a side.
class CDesk {
public:
    CDesk(const char* pszLabel, bool bTwoMonitors, const fs::path& dir)
        : m_label(pszLabel), m_log(dir / "side.log"), m_server(MadeDir(dir)) {
        if (!m_server.IsUp()) {
            m_error = "no X server with several monitors: " + m_server.Error();
            return;
        }
        if (!PlaceMonitors(m_server, bTwoMonitors)) {
            m_error = "xrandr could not place the monitors";
            return;
        }
        Start(bTwoMonitors ? 2 : 1);
    }
    ~CDesk() {
        // The side ends when its channel closes; one that does not is killed at the deadline.
        m_pChannel.reset();
        bench::WaitExit(m_pid, Clock::now() + std::chrono::seconds(10));
    }
    CDesk(const CDesk&) = delete;
    CDesk& operator=(const CDesk&) = delete;

    const std::string& Label() const { return m_label; }
    std::string Display() const { return m_server.Display(); }
    bool IsReady() const { return m_bReady; }
    // Why the desk is not ready, or why its last block failed.
    const std::string& Error() const { return m_error; }

    // The seconds the side took for one block of the work; nothing when it failed.
    std::optional<double> TimeBlock(const Work& work) {
        if (!m_bReady) return std::nullopt;
        const std::optional<std::string> answer = Ask(
            std::string(work.pszRequest) + " " + std::to_string(work.nPerBlock), std::chrono::seconds(60));
        if (!answer) return std::nullopt;
        std::int64_t nNanoseconds = 0;
        const char* const pEnd = answer->data() + answer->size();
        if (answer->starts_with("ok ")) {
            const auto result = std::from_chars(answer->data() + 3, pEnd, nNanoseconds);
            if (result.ec == std::errc() && result.ptr == pEnd && nNanoseconds > 0) return nNanoseconds / 1e9;
        }
        m_error = answer->starts_with("error ") ? answer->substr(6) : "the side answered: " + *answer;
        return std::nullopt;
    }

private:
    static const fs::path& MadeDir(const fs::path& dir) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        return dir;
    }

    void Start(int nScreens) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            m_error = "no socket pair for the side";
            return;
        }
        m_pChannel = std::make_unique<CLineChannel>(fds[0]);
        std::error_code ec;
        const std::vector<std::string> args = {fs::read_symlink("/proc/self/exe", ec).string(),
                                               "--side_fd=" + std::to_string(fds[1]),
                                               "--side_screens=" + std::to_string(nScreens)};
        m_pid = bench::SpawnTied(args, SideEnvironment(m_server), m_log.string(), fds[1]);
        close(fds[1]);
        if (m_pid <= 0) {
            m_error = "could not start " + args[0];
            return;
        }
        const std::optional<std::string> hello = Answer(std::chrono::seconds(60));
        m_bReady = hello == "ready";
        if (hello && !m_bReady)
            m_error = hello->starts_with("error ") ? hello->substr(6) : "the side said: " + *hello;
    }

    std::optional<std::string> Ask(const std::string& request, std::chrono::seconds patience) {
        if (m_pChannel->Send(request)) return Answer(patience);
        m_error = "the side has ended" + LogTail();
        return std::nullopt;
    }

    // The side's next line; nothing, and why in Error(), when it ended or kept silent too long.
    std::optional<std::string> Answer(std::chrono::seconds patience) {
        const auto deadline = Clock::now() + patience;
        std::optional<std::string> answer = m_pChannel->Receive(deadline);
        if (!answer)
            m_error = (Clock::now() < deadline
                           ? "the side has ended"
                           : "the side said nothing for " + std::to_string(patience.count()) + " s") +
                      LogTail();
        return answer;
    }

    std::string LogTail() const {
        const std::string tail = bench::FileTail(m_log, 300);
        return tail.empty() ? std::string() : "; its output ends: " + tail;
    }

    std::string m_label;
    fs::path m_log;
    x11test::XorgDummyServer m_server;
    std::unique_ptr<CLineChannel> m_pChannel;
    pid_t m_pid = -1;
    bool m_bReady = false;
    std::string m_error;
};

CDesk* g_pLone = nullptr;
CDesk* g_pDesk = nullptr;

double Median(std::vector<double> values) {
    const std::size_t nMiddle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + nMiddle, values.end());
    const double upper = values[nMiddle];
    if (values.size() % 2 == 1) return upper;
    return (*std::max_element(values.begin(), values.begin() + nMiddle) + upper) / 2;
}

// Each iteration is a round: one block on each desk, the lone one first in every other round so that
// whatever the first or the second of a pair pays falls on both alike. The round's time is both blocks'
// time; the counters are the medians over the rounds of each desk's time per piece of work (seconds)
// and of the rounds' own ratios desk / lone.
void Rounds(benchmark::State& state, const Work& work) {
    // A block each first, untimed: the first Begin makes the side's surfaces, the first band row shows
    // the band.
    for (CDesk* pDesk : {g_pLone, g_pDesk})
        if (!pDesk->TimeBlock(work)) {
            state.SkipWithError((pDesk->Label() + ": " + pDesk->Error()).c_str());
            return;
        }
    std::vector<double> lone, desk, ratios;
    for (auto _ : state) {
        const bool bLoneFirst = ratios.size() % 2 == 0;
        CDesk& first = bLoneFirst ? *g_pLone : *g_pDesk;
        CDesk& second = bLoneFirst ? *g_pDesk : *g_pLone;
        const std::optional<double> firstSeconds = first.TimeBlock(work);
        const std::optional<double> secondSeconds = firstSeconds ? second.TimeBlock(work) : std::nullopt;
        if (!secondSeconds) {
            CDesk& failed = firstSeconds ? second : first;
            state.SkipWithError((failed.Label() + ": " + failed.Error()).c_str());
            break;
        }
        state.SetIterationTime(*firstSeconds + *secondSeconds);
        lone.push_back((bLoneFirst ? *firstSeconds : *secondSeconds) / work.nPerBlock);
        desk.push_back((bLoneFirst ? *secondSeconds : *firstSeconds) / work.nPerBlock);
        ratios.push_back(desk.back() / lone.back());
    }
    if (ratios.empty()) return;
    state.counters["lone_s"] = Median(lone);
    state.counters["desk_s"] = Median(desk);
    state.counters["ratio"] = Median(ratios);
    state.SetLabel(std::to_string(work.nPerBlock) + " per desk per round");
}

void Register(const Work& work, int nRounds) {
    benchmark::RegisterBenchmark(work.pszName, Rounds, work)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(nRounds);
}

// The cost on the desk may exceed the lone screen's by a tenth at most.
constexpr capture_report::Goal kDeskGoal{false, 1.1};

std::optional<double> Counter(const bench::ResultTable& table, const Work& work, const char* pszCounter) {
    const bench::BenchFigures* pFigures = table.Find(work.pszName);
    if (pFigures == nullptr || !pFigures->error.empty()) return std::nullopt;
    const auto it = pFigures->counters.find(pszCounter);
    return it != pFigures->counters.end() ? std::optional<double>(it->second) : std::nullopt;
}

void PrintSummary(const bench::ResultTable& table, int nRounds) {
    using capture_report::Fixed;
    std::printf(
        "\nReal time in ms on the 1080p monitor, the median of %d rounds (of the repetitions' medians\n"
        "with repetitions); each round one block on each desk\n",
        nRounds);
    std::printf("%-16s %14s %14s\n", "", kLone, kDesk);
    for (const Work& work : {kBegin, kBand}) {
        const std::optional<double> lone = Counter(table, work, "lone_s");
        const std::optional<double> desk = Counter(table, work, "desk_s");
        std::printf("%-16s %14s %14s\n", work.pszName, lone ? Fixed(*lone * 1000, 3).c_str() : "-",
                    desk ? Fixed(*desk * 1000, 3).c_str() : "-");
    }
    std::printf("\n%-44s %9s  %-7s\n", "ratio (the median of the rounds' own)", "value", "goal");
    for (const Work& work : {kBegin, kBand})
        capture_report::PrintRatio(std::string(work.pszName) + " on the desk / alone",
                                   Counter(table, work, "ratio"), kDeskGoal);
    for (const auto& [name, figures] : table.All())
        if (!figures.error.empty()) std::printf("failed: %s: %s\n", name.c_str(), figures.error.c_str());
}

// ---- The command line.

// The side's file descriptor and monitor count when this process is a side.
struct SideArguments {
    int fd;
    int nScreens;
};

std::optional<SideArguments> SideArgumentsOf(int argc, char** argv) {
    if (argc != 3) return std::nullopt;
    const std::string_view fd = argv[1];
    const std::string_view screens = argv[2];
    if (!fd.starts_with("--side_fd=") || !screens.starts_with("--side_screens=")) return std::nullopt;
    const std::optional<int> nFd = bench::WholeNumber(fd.substr(10), 1 << 20);
    const std::optional<int> nScreens = bench::WholeNumber(screens.substr(15), 16);
    if (!nFd || !nScreens) return std::nullopt;
    return SideArguments{*nFd, *nScreens};
}

// Takes --rounds out of the arguments; false (with a message) on a bad one.
bool TakeRounds(int& argc, char** argv, int& nRounds) {
    int nKept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--rounds=")) {
            argv[nKept++] = argv[i];
            continue;
        }
        const std::optional<int> n = bench::WholeNumber(arg.substr(9), 100000);
        if (!n) {
            std::fprintf(stderr, "--rounds wants a whole number from 1 to 100000, not %s\n", argv[i] + 9);
            return false;
        }
        nRounds = *n;
    }
    argc = nKept;
    argv[argc] = nullptr;
    return true;
}

int RunBench(int nRounds) {
    const bench::ScratchDir scratch("vokrm-monitors");
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "could not make a scratch directory under /tmp\n");
        return 1;
    }
    // Qt wants a private runtime directory; a shell outside a login session has none.
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::error_code ec;
        fs::create_directories(scratch.Path() / "runtime", ec);
        fs::permissions(scratch.Path() / "runtime", fs::perms::owner_all, ec);
        setenv("XDG_RUNTIME_DIR", (scratch.Path() / "runtime").c_str(), 1);
    }
    CDesk lone(kLone, false, scratch.Path() / "lone");
    CDesk desk(kDesk, true, scratch.Path() / "desk");
    for (const CDesk* pDesk : {&lone, &desk})
        if (!pDesk->IsReady()) {
            std::fprintf(stderr, "%s: %s\n", pDesk->Label().c_str(), pDesk->Error().c_str());
            return 1;
        }
    g_pLone = &lone;
    g_pDesk = &desk;
    std::printf("Xorg (dummy driver): %s on %s, %s on %s\n", kLone, lone.Display().c_str(), kDesk,
                desk.Display().c_str());
    for (const Work& work : {kBegin, kBand}) Register(work, nRounds);
    bench::ResultTable table;
    bench::TableDisplayReporter display(table);
    benchmark::RunSpecifiedBenchmarks(&display);
    PrintSummary(table, nRounds);
    // A figure that failed fails the run, whatever else it printed.
    for (const auto& entry : table.All())
        if (!entry.second.error.empty()) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<SideArguments> side = SideArgumentsOf(argc, argv))
        return RunSide(side->fd, side->nScreens, argc, argv);
    int nRounds = kDefaultRounds;
    if (!TakeRounds(argc, argv, nRounds)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const int nResult = RunBench(nRounds);
    benchmark::Shutdown();
    return nResult;
}
