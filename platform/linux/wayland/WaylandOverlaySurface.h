#pragma once
// The overlay's window in a Wayland session: a layer-shell surface in the overlay layer of one output,
// anchored to its four edges, taking the keyboard while it shows. It shows the surface the screen service
// presents (a shared-memory buffer) and tells the compositor only the rectangles that changed; pointer
// motion and buttons over it, and the keyboard going to another program, become the core's window
// messages.
//
// Finding the output under the pointer: a Wayland client learns where the pointer is only over its own
// surfaces. ChooseOutput puts an invisible, fully transparent surface on every output and waits for the
// pointer to enter one of them; that output is the covered one, its surface becomes the overlay when it
// shows, and the others go.

#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

#include "platform/Types.h"
#include "platform/linux/OverlayWindow.h"

class CWaylandDisplay;
struct LinuxSurface;
struct WaylandOutput;

// The output ChooseOutput found, and the pointer on it in device pixels from its top-left corner.
struct WaylandOutputChoice {
    const WaylandOutput* pOutput = nullptr;  // null when there is no output at all
    ScreenPoint ptPointer{0, 0};
    bool bPointerKnown = false;  // false: the compositor said nothing within the deadline
};

class CWaylandOverlaySurface : public IOverlayWindow {
public:
    explicit CWaylandOverlaySurface(CWaylandDisplay& display);
    ~CWaylandOverlaySurface() override;

    // Finds the output that holds the pointer, waiting at most nTimeoutMs for the compositor to say;
    // without an answer, the output chosen before, else the first. The surfaces it puts up stay
    // invisible until Show, and go with Hide.
    WaylandOutputChoice ChooseOutput(int nTimeoutMs);
    // The pointer over the overlay's output, device pixels from its corner: where it entered or last
    // moved.
    ScreenPoint PointerPos() const;

    // Shows rect of pSurface (the output's size, device pixels) from now on; only that rectangle is told
    // to the compositor as changed. Before Show, the surface is remembered for it.
    void Present(const LinuxSurface* pSurface, const QRect& rect);
    // A surface is going away: it is no longer shown or used.
    void ForgetSurface(const LinuxSurface* pSurface);
    // No cursor over the overlay while bBlank.
    void SetCursorBlank(bool bBlank);

    // IOverlayWindow
    void SetMessageSink(MessageSink sink) override;
    void Place(const QRect& device) override;
    bool Show() override;
    bool Hide() override;
    bool IsShown() const override;
    bool HasKeyboard() const override;
    QSize SizePixels() const override;

private:
    struct State;
    std::unique_ptr<State> m_p;
};
