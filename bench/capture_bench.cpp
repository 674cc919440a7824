// One full capture of the primary screen, each way the Linux layer could take it, beside the floor of one
// memcpy of a frame of the same size: XShmGetImage straight into a shared surface (what the program
// does), XGetImage and a copy (the fallback without MIT-SHM), and Qt's QScreen::grabWindow. Runs on the
// X server of $DISPLAY at whatever size its screen has; wall-clock time, since the server does most of
// the work.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/X11Screen.h"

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

void FrameMemcpy(benchmark::State& state, ScreenSize size) {
    const auto nBytes = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy) * 4;
    std::vector<unsigned char> source(nBytes, 0x5A), dest(nBytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), nBytes);
        benchmark::ClobberMemory();
    }
}

void NoDisplay(benchmark::State& state) { state.SkipWithError("no X display: set DISPLAY"); }

void Register(const std::string& name, void (*pfn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name.c_str(), pfn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void RegisterCaptures(ScreenSize size) {
    const std::string prefix = std::to_string(size.cx) + "x" + std::to_string(size.cy) + "/";
    benchmark::RegisterBenchmark((prefix + "memcpy").c_str(), FrameMemcpy, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Register(prefix + "XShmGetImage", XShmGetImageCapture);
    Register(prefix + "QScreen_grabWindow", QtGrabWindow);
    Register(prefix + "XGetImage_copy", XGetImageCapture);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Qt ends the program when it cannot reach the server, so the server is tried first.
    std::unique_ptr<QGuiApplication> pApp;
    if (CX11ScreenService().IsConnected()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        pApp = std::make_unique<QGuiApplication>(argc, argv);
    }
    if (pApp != nullptr && QGuiApplication::primaryScreen() != nullptr) {
        RegisterCaptures(CX11ScreenService().ScreenSizePixels());
    } else {
        Register("capture", NoDisplay);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
