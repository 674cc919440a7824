#pragma once
// The overlay as the program runs it, for the benches that time it on a real X server: the program's own
// services around an overlay host and its hidden main window, Begin timed alone, and an effect following
// the pointer one row at a time. Needs a QApplication on the server.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPoint>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

#include "bench/DesktopServices.h"
#include "bench/OverlayHost.h"
#include "overlay/Overlay.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11Screen.h"
#include "platform/linux/x11/XTestInput.h"

// Xlib last: its macros would clash with Qt's and the benchmark's names.
#include <X11/Xlib.h>

namespace bench {

// The real services of the program around an overlay host and the hidden main window.
class COverlayRig : public COverlayHost {
public:
    COverlayRig() { MakeMainWindow(m_window); }
    bool Begin() { return m_overlay.Begin(MainWindow()) == 1; }
    // An effect on the frozen screen, once the window has put it on screen.
    bool Run(int nEffect) {
        const std::int64_t nBefore = PixelsShown();
        if (!Begin() || m_overlay.SelectEffect(nEffect) != 1) return false;
        return WaitForPixels(nBefore + 1);
    }
    // Lets Qt work until the window has put nPixels on screen in all, for at most 10 s.
    bool WaitForPixels(std::int64_t nPixels) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PixelsShown() < nPixels && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return PixelsShown() >= nPixels;
    }
    // Lets whatever else the show brought arrive and be handled.
    void Settle() {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::int64_t PixelsShown() const { return CMainWidget::FromHandle(MainWindow())->PixelsShown(); }
    std::int64_t FramePixels() {
        const ScreenSize size = m_screen.ScreenSizePixels();
        return std::int64_t{size.cx} * size.cy;
    }
    void MouseMove() { m_overlay.OnMouseMove(0, 0); }
    // Begin timed alone, then ended untimed: its seconds, or nothing when it failed.
    std::optional<double> TimeBegin() {
        const auto start = std::chrono::steady_clock::now();
        const bool bBegun = Begin();
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        if (!bBegun) return std::nullopt;
        End();
        return taken.count();
    }
    // The pointer one row down from centre (desktop pixels), or back up, and the effect following it.
    void StepPointer(QPoint centre) {
        QCursor::setPos(centre + QPoint(0, ++m_nStep % 2));
        MouseMove();
    }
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
    COverlay& HostedOverlay() override { return m_overlay; }

    CX11FocusKeeper m_focus;
    CQtWindowService m_window{m_focus};
    CX11ScreenService m_screen;
    CXTestInput m_input;
    CDesktopServices m_services{m_window};
    const Platform m_platform = m_services.With(m_screen, m_input);
    const EffectContext m_ctx{m_platform};
    COverlay m_overlay{m_ctx};
    int m_nStep = 0;
};

// Begin alone, on the monitor under the pointer, timed by hand: the harness's pause and resume around
// the End cost more than the difference being looked for.
inline void TimeOverlayBegin(benchmark::State& state) {
    COverlayRig rig;
    for (auto _ : state) {
        const std::optional<double> seconds = rig.TimeBegin();
        if (!seconds) {
            state.SkipWithError("Begin failed");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

// The effect following the pointer one row at a time around centre (desktop pixels), as the program
// does it: the pointer's position asked of the server, the strips drawn and put on screen, the server
// done with them.
inline void TimePointerMoves(benchmark::State& state, int nEffect, QPoint centre) {
    COverlayRig rig;
    QCursor::setPos(centre);
    if (!rig.Run(nEffect)) {
        state.SkipWithError("the effect did not start");
        return;
    }
    for (auto _ : state) rig.StepPointer(centre);
    rig.End();
}

}  // namespace bench
