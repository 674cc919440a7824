// The overlay's Begin as the program runs it (two fresh screen-sized surfaces, the screen captured into
// the canvas, copied to the backdrop, the window placed and shown; then End), the pixels the window puts
// on screen per freeze, the shade following the pointer, and one full capture of the primary screen each
// way the Linux layer could take it, beside the floor of one memcpy of a frame of the same size:
// XShmGetImage straight into a shared surface (what the program does), XGetImage and a copy (the fallback
// without MIT-SHM), and Qt's QScreen::grabWindow. Wall-clock time, since the server does most of the work.
//
// With $DISPLAY set it runs on that server at whatever size its screen has. Without it, or with --sizes,
// it starts a virtual display of each size (1920x1080 and 3840x2160 unless told) and runs itself there,
// one run per display since Qt serves one display per process; after the runs' own output it prints the
// figures of every size side by side and the ratios they are judged by.
//
//   vokrm_capture_bench [--sizes=WxH,WxH] [--result_file=PATH] [benchmark flags]
//
// --result_file: a run on one display also writes its figures there (bench/ResultFile.h), for the run
// that started it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchProgram.h"
#include "bench/CaptureReport.h"
#include "bench/FrameMemcpy.h"
#include "bench/OverlayRig.h"
#include "bench/ResultFile.h"
#include "bench/XvfbServer.h"
#include "gfx/Raster.h"
#include "overlay/Overlay.h"
#include "platform/Platform.h"
#include "platform/linux/x11/X11Screen.h"

// Xlib last: its macros would clash with Qt's and the benchmark's names.
#include <X11/Xlib.h>

namespace {

// A surface of the screen's size from a service that captures the given way.
class CCaptureTarget {
public:
    explicit CCaptureTarget(X11CaptureMemory memory) : m_screen(memory) {
        const ScreenSize size = m_screen.ScreenSizePixels();
        m_hSurface = m_screen.CreateSurface(nullptr, size.cx, size.cy);
    }
    ~CCaptureTarget() { m_screen.DeleteSurface(m_hSurface); }
    CCaptureTarget(const CCaptureTarget&) = delete;
    CCaptureTarget& operator=(const CCaptureTarget&) = delete;

    bool IsShared() const { return CX11ScreenService::IsSharedSurface(m_hSurface); }
    bool Capture() { return m_screen.CaptureScreen(m_hSurface); }

private:
    CX11ScreenService m_screen;
    SurfaceHandle m_hSurface = nullptr;
};

void CaptureInto(benchmark::State& state, X11CaptureMemory memory, bool bWantShared) {
    CCaptureTarget target(memory);
    if (target.IsShared() != bWantShared) {
        state.SkipWithError(bWantShared ? "the server shares no memory with us (MIT-SHM)"
                                        : "the surface is shared");
        return;
    }
    for (auto _ : state) {
        if (!target.Capture()) {
            state.SkipWithError("the capture failed");
            return;
        }
        benchmark::ClobberMemory();
    }
}

void OverlayBegin(benchmark::State& state) { bench::TimeOverlayBegin(state); }

void ShadeMove(benchmark::State& state) {
    bench::TimePointerMoves(state, EFFECT_SCREEN_SHADE,
                            QGuiApplication::primaryScreen()->geometry().center());
}

constexpr int kFreezesPerRun = 10;

// The pixels the window puts on screen per freeze, in frames (each pixel once: 1): each iteration starts
// the band, waits until its picture is on screen and the window has settled, and ends it. The time is the
// freeze's, up to the whole picture on screen; the settling and the end are not timed.
void FramesPerFreeze(benchmark::State& state) {
    bench::COverlayRig rig;
    const std::int64_t nFrame = rig.FramePixels();
    const std::int64_t nStart = rig.PixelsShown();
    for (auto _ : state) {
        const std::int64_t nBefore = rig.PixelsShown();
        if (!rig.Run(EFFECT_HIGHLIGHT_BAND)) {
            state.SkipWithError("the band did not show");
            return;
        }
        rig.WaitForPixels(nBefore + nFrame);
        state.PauseTiming();
        rig.Settle();
        rig.End();
        state.ResumeTiming();
    }
    state.counters["frames_per_freeze"] =
        benchmark::Counter(static_cast<double>(rig.PixelsShown() - nStart) / static_cast<double>(nFrame),
                           benchmark::Counter::kAvgIterations);
}

// Begin's pixel work alone: the two surfaces (from the frames the last ones left), the capture into one
// and its copy into the other.
void BeginPixels(benchmark::State& state) {
    CX11ScreenService screen;
    const ScreenSize size = screen.ScreenSizePixels();
    for (auto _ : state) {
        SurfaceHandle hCanvas = screen.CreateSurface(nullptr, size.cx, size.cy);
        SurfaceHandle hBackdrop = screen.CreateKeptSurface(nullptr, size.cx, size.cy);
        if (!screen.CaptureScreenAndCopy(hCanvas, hBackdrop)) {
            state.SkipWithError("the capture failed");
            return;
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        screen.DeleteSurface(hCanvas);
        screen.DeleteSurface(hBackdrop);
        state.ResumeTiming();
    }
}

void XShmGetImageCapture(benchmark::State& state) {
    CaptureInto(state, X11CaptureMemory::SharedWhereAvailable, true);
}

void XGetImageCapture(benchmark::State& state) { CaptureInto(state, X11CaptureMemory::Copy, false); }

void QtGrabWindow(benchmark::State& state) {
    QScreen* pScreen = QGuiApplication::primaryScreen();
    for (auto _ : state) {
        QImage image = pScreen->grabWindow(0).toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void NoDisplay(benchmark::State& state) { state.SkipWithError("no X display: set DISPLAY"); }

benchmark::internal::Benchmark* Register(const std::string& name, void (*pfn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name.c_str(), pfn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void RegisterCaptures(ScreenSize size) {
    const std::string prefix = capture_report::SizeLabel(size) + "/";
    benchmark::RegisterBenchmark((prefix + "memcpy").c_str(), bench::FrameMemcpy, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((prefix + "COverlay_Begin").c_str(), OverlayBegin)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    Register(prefix + "Begin_pixels", BeginPixels);
    Register(prefix + "Shade_move", ShadeMove);
    // A set number of freezes: the settling between them, untimed, would otherwise take most of the run.
    Register(prefix + "Frames_per_freeze", FramesPerFreeze)->Iterations(kFreezesPerRun);
    Register(prefix + "XShmGetImage", XShmGetImageCapture);
    Register(prefix + "QScreen_grabWindow", QtGrabWindow);
    Register(prefix + "XGetImage_copy", XGetImageCapture);
}

// ---- A run on one display.

// Runs on the server of $DISPLAY. With a result file (the library's --benchmark_out) the figures go
// there; without, the summary of this one size follows the output.
int RunOnDisplay(int& argc, char** argv, bool bResultFile) {
    // Qt ends the program when it cannot reach the server, so the server is tried first.
    std::unique_ptr<QApplication> pApp;
    if (CX11ScreenService().IsConnected()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        pApp = std::make_unique<QApplication>(argc, argv);
    }
    const bool bDisplay = pApp != nullptr && QGuiApplication::primaryScreen() != nullptr;
    const ScreenSize size = bDisplay ? CX11ScreenService().ScreenSizePixels() : ScreenSize{};
    if (bDisplay) {
        RegisterCaptures(size);
    } else {
        Register("capture", NoDisplay);
    }
    if (bResultFile) {
        bench::ResultFileReporter file;
        benchmark::RunSpecifiedBenchmarks(nullptr, &file);
        return 0;
    }
    bench::ResultTable table;
    bench::TableDisplayReporter display(table);
    benchmark::RunSpecifiedBenchmarks(&display);
    if (bDisplay) capture_report::PrintSummary(table, {size});
    return 0;
}

// ---- The command line.

struct Options {
    bool bAtSizes = false;          // runs on virtual displays, one per size
    std::vector<ScreenSize> sizes;  // their sizes
    std::string resultFile;         // a run on one display writes its figures there
};

bool HasDisplay() {
    const char* pszDisplay = std::getenv("DISPLAY");
    return pszDisplay != nullptr && *pszDisplay != '\0';
}

// "WxH,WxH" into sizes: false unless each side is a whole number the X protocol can carry and no size
// comes twice.
bool ParseSizes(std::string_view text, std::vector<ScreenSize>& sizes) {
    constexpr std::int32_t kMaxSide = 32767;
    while (true) {
        const std::size_t nComma = text.find(',');
        const std::string_view one = text.substr(0, nComma);
        const char* const pEnd = one.data() + one.size();
        ScreenSize size;
        const auto width = std::from_chars(one.data(), pEnd, size.cx);
        if (width.ec != std::errc() || width.ptr == pEnd || *width.ptr != 'x') return false;
        const auto height = std::from_chars(width.ptr + 1, pEnd, size.cy);
        if (height.ec != std::errc() || height.ptr != pEnd) return false;
        if (size.cx < 1 || size.cy < 1 || size.cx > kMaxSide || size.cy > kMaxSide) return false;
        const bool bTwice = std::any_of(sizes.begin(), sizes.end(),
                                        [&](ScreenSize s) { return s.cx == size.cx && s.cy == size.cy; });
        if (bTwice) return false;
        sizes.push_back(size);
        if (nComma == std::string_view::npos) return true;
        text.remove_prefix(nComma + 1);
    }
}

// Takes --sizes and --result_file out of the arguments; false (with a message) on a bad one or on
// options that cannot go together.
bool TakeOptions(int& argc, char** argv, Options& options) {
    bool bBenchmarkOut = false;
    int nKept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--sizes=")) {
            if (!ParseSizes(arg.substr(8), options.sizes)) {
                std::fprintf(stderr, "--sizes wants WxH,WxH (sides 1 to 32767, each size once), not %s\n",
                             argv[i] + 8);
                return false;
            }
        } else if (arg.starts_with("--result_file=")) {
            options.resultFile = arg.substr(14);
            if (options.resultFile.empty()) {
                std::fprintf(stderr, "--result_file wants a file name\n");
                return false;
            }
        } else {
            bBenchmarkOut = bBenchmarkOut || arg.starts_with("--benchmark_out=");
            argv[nKept++] = argv[i];
        }
    }
    argc = nKept;
    argv[argc] = nullptr;
    if (!options.sizes.empty() && !options.resultFile.empty()) {
        std::fprintf(stderr, "--result_file is for a run on one display; --sizes starts one per size\n");
        return false;
    }
    options.bAtSizes = options.resultFile.empty() && (!options.sizes.empty() || !HasDisplay());
    if (options.bAtSizes && options.sizes.empty()) options.sizes = {{1920, 1080}, {3840, 2160}};
    if (bBenchmarkOut && !options.resultFile.empty()) {
        std::fprintf(stderr, "--result_file writes through --benchmark_out: give one of them\n");
        return false;
    }
    if (bBenchmarkOut && options.bAtSizes) {
        std::fprintf(stderr,
                     "each display's run writes a result file of its own: --benchmark_out is for a run "
                     "on the display of $DISPLAY\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!TakeOptions(argc, argv, options)) return 2;
    std::vector<std::string> args(argv, argv + argc);
    const std::vector<std::string> passOn(args.begin() + 1, args.end());
    // The library hands the file that --benchmark_out names to the file reporter it is given.
    if (!options.resultFile.empty()) args.push_back("--benchmark_out=" + options.resultFile);
    std::vector<char*> runArgv = bench::ExecList(args);
    int runArgc = static_cast<int>(args.size());
    benchmark::Initialize(&runArgc, runArgv.data());
    if (benchmark::ReportUnrecognizedArguments(runArgc, runArgv.data())) return 1;
    const int nResult = options.bAtSizes ? capture_report::RunAtSizes(options.sizes, passOn)
                                         : RunOnDisplay(runArgc, runArgv.data(), !options.resultFile.empty());
    benchmark::Shutdown();
    return nResult;
}
