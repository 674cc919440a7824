#pragma once
// The overlay as the program runs it in a Wayland session, for the Wayland bench: the program's own
// services around an overlay host and its hidden main window, put together as the Wayland backend does
// it (a connection of their own to the compositor, handled by Qt's event loop), Begin timed alone and
// ended untimed. Optionally a stopwatch on each of the screen's steps inside Begin, to show where its
// time goes. Needs a QApplication on the compositor's Wayland platform, and a compositor that offers
// what the backend needs (CWaylandDisplay::MissingProtocols).

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <optional>
#include <type_traits>

#include "bench/DesktopServices.h"
#include "bench/OverlayHost.h"
#include "gfx/Raster.h"
#include "overlay/Overlay.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/wayland/CompositorFocus.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandInput.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandScreen.h"

namespace bench {

using StepClock = std::chrono::steady_clock;

// What the screen's steps of one Begin took, in seconds.
struct BeginSteps {
    double choose = 0;    // finding the output under the pointer
    double surfaces = 0;  // the drawing context and the two surfaces
    double capture = 0;   // the compositor's copy of the output into the canvas
    double copy = 0;      // the canvas into the backdrop
    double present = 0;   // the whole canvas told to the overlay

    double Sum() const { return choose + surfaces + capture + copy + present; }
};

// A screen service that times the steps Begin takes through another one and passes everything else
// through. The capture and the copy are timed apart, made as the interface's own CaptureScreenAndCopy
// makes them (the Wayland service keeps that one).
class CSteppedScreen : public IScreenService {
public:
    explicit CSteppedScreen(IScreenService& screen) : m_screen(screen) {}

    const BeginSteps& Steps() const { return m_steps; }
    void ClearSteps() { m_steps = BeginSteps{}; }

    MonitorArea ChooseMonitor() override {
        return Timed(m_steps.choose, [&] { return m_screen.ChooseMonitor(); });
    }
    ScreenSize ScreenSizePixels() override { return m_screen.ScreenSizePixels(); }
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override {
        return Timed(m_steps.surfaces, [&] { return m_screen.CreateMemoryContext(hWnd); });
    }
    void DeleteMemoryContext(DrawContextHandle hDC) override { m_screen.DeleteMemoryContext(hDC); }
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override {
        return Timed(m_steps.surfaces, [&] { return m_screen.CreateSurface(hDC, nWidth, nHeight); });
    }
    SurfaceHandle CreateKeptSurface(DrawContextHandle hDC, int nWidth, int nHeight) override {
        return Timed(m_steps.surfaces, [&] { return m_screen.CreateKeptSurface(hDC, nWidth, nHeight); });
    }
    void DeleteSurface(SurfaceHandle hSurface) override { m_screen.DeleteSurface(hSurface); }
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override { return m_screen.SurfacePixels(hSurface); }
    bool CaptureScreen(SurfaceHandle hSurface) override {
        return Timed(m_steps.capture, [&] { return m_screen.CaptureScreen(hSurface); });
    }
    bool CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) override {
        if (!CaptureScreen(hSurface)) return false;
        return Timed(m_steps.copy, [&] {
            const gfx::Surface source = m_screen.SurfacePixels(hSurface);
            gfx::CopyRect(m_screen.SurfacePixels(hCopy), source,
                          EffectRect{0, 0, source.nWidth, source.nHeight});
            return true;
        });
    }
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override {
        Timed(m_steps.present, [&] {
            m_screen.PresentRect(hWnd, hDC, hSurface, rect);
            return true;
        });
    }
    ScreenPoint CursorPos() override { return m_screen.CursorPos(); }
    ScreenPoint DesktopCursorPos() override { return m_screen.DesktopCursorPos(); }
    int ShowCursor(bool bShow) override { return m_screen.ShowCursor(bShow); }

private:
    template <typename Step>
    static std::invoke_result_t<Step> Timed(double& seconds, Step step) {
        const auto start = StepClock::now();
        std::invoke_result_t<Step> result = step();
        seconds += std::chrono::duration<double>(StepClock::now() - start).count();
        return result;
    }

    IScreenService& m_screen;
    BeginSteps m_steps;
};

// The program's Wayland services around an overlay host and the hidden main window.
class CWaylandOverlayRig : public COverlayHost {
public:
    // bTimeSteps: the overlay reaches the screen through a CSteppedScreen.
    explicit CWaylandOverlayRig(bool bTimeSteps = false) : m_bTimeSteps(bTimeSteps) {
        MakeMainWindow(m_window);
    }

    CWaylandDisplay& Display() { return m_display; }
    IScreenService& Screen() { return m_waylandScreen; }
    CWaylandOverlaySurface& Overlay() { return m_overlayWindow; }

    // Begin timed alone, then ended untimed: its seconds, or nothing when it failed. With bTimeSteps,
    // Steps() holds what its steps took.
    std::optional<double> TimeBegin() {
        m_stepped.ClearSteps();
        const auto start = StepClock::now();
        const bool bBegun = m_overlay.Begin(MainWindow()) == 1;
        const std::chrono::duration<double> taken = StepClock::now() - start;
        End();
        if (!bBegun) return std::nullopt;
        return taken.count();
    }
    const BeginSteps& Steps() const { return m_stepped.Steps(); }

    // Ends the overlay and lets the compositor take the surfaces down and draw the screen without them,
    // as it does while the presenter talks, not when the next key comes.
    void End() {
        m_overlay.End();
        QCoreApplication::processEvents();
        m_display.Roundtrip(kSettleMs);
        Settle();
    }

    // Lets Qt and the compositor handle whatever else came, for a moment.
    static void Settle() {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(kSettleMs), &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    COverlay& HostedOverlay() override { return m_overlay; }

    // A tenth of a second: several of the compositor's frames at any refresh rate a monitor has.
    static constexpr int kSettleMs = 100;

    // Events are handled by Qt's loop from the start, as in the program.
    static CWaylandDisplay& Attached(CWaylandDisplay& display) {
        display.AttachToEventLoop();
        return display;
    }

    bool m_bTimeSteps;
    CWaylandDisplay m_display;  // the compositor of $WAYLAND_DISPLAY
    CWaylandOverlaySurface m_overlayWindow{Attached(m_display)};
    CWaylandScreenService m_waylandScreen{m_display, m_overlayWindow};
    CSteppedScreen m_stepped{m_waylandScreen};
    CWaylandInput m_input{m_display};
    CCompositorFocus m_focus;
    CQtWindowService m_window{m_focus, &m_overlayWindow};
    CDesktopServices m_services{m_window};
    const Platform m_platform =
        m_services.With(m_bTimeSteps ? static_cast<IScreenService&>(m_stepped) : m_waylandScreen, m_input);
    const EffectContext m_ctx{m_platform};
    COverlay m_overlay{m_ctx};
};

}  // namespace bench
