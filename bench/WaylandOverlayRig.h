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

#include "bench/BeginTiming.h"
#include "bench/DesktopServices.h"
#include "bench/OverlayHost.h"
#include "overlay/Overlay.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/wayland/CompositorFocus.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandInput.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandScreen.h"

namespace bench {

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
