#pragma once
// The overlay as the program runs it on the portal route of a compositor that offers no layer of its own
// (GNOME's): the program's services around an overlay host and its hidden main window, which the overlay
// shows full screen, with the portal route's screen service over the capture the bench hands it. Begin
// timed alone and ended untimed; optionally a stopwatch on each of the screen's steps inside Begin. Needs a
// QApplication on the compositor's Wayland platform, as the program runs.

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
#include "platform/linux/wayland/portal/DesktopCapture.h"
#include "platform/linux/wayland/portal/PortalScreen.h"
#include "platform/linux/wayland/uinput/InputUnavailable.h"

namespace bench {

class CPortalOverlayRig : public COverlayHost {
public:
    // bTimeSteps: the overlay reaches the screen through a CSteppedScreen.
    explicit CPortalOverlayRig(IDesktopCapture& capture, bool bTimeSteps = false)
        : m_bTimeSteps(bTimeSteps), m_screen(capture) {
        MakeMainWindow(m_window);
    }

    // Begin timed alone, then ended untimed: its seconds, or nothing when it failed.
    std::optional<double> TimeBegin() {
        m_stepped.ClearSteps();
        const auto start = std::chrono::steady_clock::now();
        const bool bBegun = m_overlay.Begin(MainWindow()) == 1;
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        m_overlay.End();
        // The window goes and the compositor draws the desktop without it while the presenter talks,
        // not when the next key comes.
        QCoreApplication::processEvents();
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
        loop.exec();
        return bBegun ? std::optional<double>(taken.count()) : std::nullopt;
    }

    const BeginSteps& Steps() const { return m_stepped.Steps(); }

private:
    COverlay& HostedOverlay() override { return m_overlay; }

    bool m_bTimeSteps;
    CPortalScreenService m_screen;
    CSteppedScreen m_stepped{m_screen};
    CInputUnavailable m_input{"the bench sends no keys"};
    CCompositorFocus m_focus;
    CQtWindowService m_window{m_focus};
    CDesktopServices m_services{m_window};
    const Platform m_platform =
        m_services.With(m_bTimeSteps ? static_cast<IScreenService&>(m_stepped) : m_screen, m_input);
    const EffectContext m_ctx{m_platform};
    COverlay m_overlay{m_ctx};
};

}  // namespace bench
