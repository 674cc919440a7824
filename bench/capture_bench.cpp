// The overlay's Begin as the program runs it (two fresh screen-sized surfaces, the screen captured into
// the canvas, copied to the backdrop, the window placed and shown; then End), and one full capture of the
// primary screen each way the Linux layer could take it, beside the floor of one memcpy of a frame of
// the same size: XShmGetImage straight into a shared surface (what the program does), XGetImage and a
// copy (the fallback without MIT-SHM), and Qt's QScreen::grabWindow. Runs on the X server of $DISPLAY at
// whatever size its screen has; wall-clock time, since the server does most of the work.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Raster.h"
#include "labels/PortableProfile.h"
#include "overlay/Overlay.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtImages.h"
#include "platform/linux/QtText.h"
#include "platform/linux/QtTray.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11Screen.h"
#include "platform/linux/x11/XTestInput.h"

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

// The real services of the program around an overlay host and the hidden main window.
class COverlayRig : public IWindowProcedure {
public:
    COverlayRig() {
        m_window.RegisterWindowClass(WindowClassDesc{nullptr, "VOKRM", 0, 0, 0, this});
        m_hWnd = m_window.CreateMainWindow(MainWindowDesc{0, "VOKRM", "VokRM", 0, 0, 0, 0, 0, nullptr});
    }
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam, LParam) override {
        if (uMsg != WM_PAINT) return WndResult{0, true};
        m_overlay.Paint();
        return WndResult{0, false};
    }
    bool Begin() { return m_overlay.Begin(m_hWnd) == 1; }
    // An effect on the frozen screen, once the window is on screen and painted.
    bool Run(int nEffect) {
        if (!Begin() || m_overlay.SelectEffect(nEffect) != 1) return false;
        const CMainWidget* pWidget = CMainWidget::FromHandle(m_hWnd);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pWidget->PixelsShown() == 0 && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return pWidget->PixelsShown() != 0;
    }
    void MouseMove() { m_overlay.OnMouseMove(0, 0); }
    void End() {
        m_overlay.End();
        // Hiding and showing go through the event loop, as they do in the program. The server then
        // repaints what the window covered; in the program that happens while the presenter talks, not
        // when the next key comes, so it is waited for here, outside the time of a Begin.
        QCoreApplication::processEvents();
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            XSync(x11->display(), False);
    }

private:
    CLinuxProcessService m_process;
    CX11FocusKeeper m_focus;
    CQtWindowService m_window{m_focus};
    CX11ScreenService m_screen;
    CXTestInput m_input;
    CQtTrayService m_tray{m_window};
    CQtDialogService m_dialogs;
    CLinuxFileService m_files;
    CPortableProfile m_profile{m_files};
    CQtTextService m_text;
    CQtImageService m_images;
    const Platform m_platform{m_process, m_window,  m_screen, m_input, m_tray,
                              m_dialogs, m_profile, m_text,   m_files, m_images};
    const EffectContext m_ctx{m_platform};
    COverlay m_overlay{m_ctx};
    WindowHandle m_hWnd = nullptr;
};

void OverlayBegin(benchmark::State& state) {
    COverlayRig rig;
    for (auto _ : state) {
        if (!rig.Begin()) {
            state.SkipWithError("Begin failed");
            return;
        }
        state.PauseTiming();
        rig.End();
        state.ResumeTiming();
    }
}

// The shade following the pointer one row at a time, as the program does it: the pointer's position asked
// of the server, the strips drawn and put on screen, the server done with them.
void ShadeMove(benchmark::State& state) {
    COverlayRig rig;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.center());
    if (!rig.Run(EFFECT_SCREEN_SHADE)) {
        state.SkipWithError("the shade did not start");
        return;
    }
    int nStep = 0;
    for (auto _ : state) {
        QCursor::setPos(screen.center() + QPoint(0, ++nStep % 2));
        rig.MouseMove();
    }
    rig.End();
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
    Register(prefix + "COverlay_Begin", OverlayBegin);
    Register(prefix + "Begin_pixels", BeginPixels);
    Register(prefix + "Shade_move", ShadeMove);
    Register(prefix + "XShmGetImage", XShmGetImageCapture);
    Register(prefix + "QScreen_grabWindow", QtGrabWindow);
    Register(prefix + "XGetImage_copy", XGetImageCapture);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Qt ends the program when it cannot reach the server, so the server is tried first.
    std::unique_ptr<QApplication> pApp;
    if (CX11ScreenService().IsConnected()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        pApp = std::make_unique<QApplication>(argc, argv);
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
