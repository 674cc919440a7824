#pragma once
// Where the display server needs a window of its own kind for the overlay (a Wayland layer surface),
// the window service shows, hides and measures this instead of the main widget; the main widget stays
// hidden and keeps receiving the core's messages. Null on X11, where the main widget is the overlay.

#include <QRect>
#include <QSize>
#include <functional>

#include "platform/Types.h"

class IOverlayWindow {
public:
    // Hands a window message (mouse, keyboard focus, paint) to the core's window procedure.
    using MessageSink = std::function<void(MsgId uMsg, WParam wParam, LParam lParam)>;

    virtual ~IOverlayWindow() = default;
    // From now on the overlay's messages go to sink.
    virtual void SetMessageSink(MessageSink sink) = 0;
    // The desktop rectangle to cover, device pixels (the covered monitor's).
    virtual void Place(const QRect& device) = 0;
    // Shows the overlay and gives it the keyboard; whether it was shown already.
    virtual bool Show() = 0;
    // Hides it; the keyboard goes back to where it was. Whether it was shown.
    virtual bool Hide() = 0;
    virtual bool IsShown() const = 0;
    // Whether the overlay has the keyboard (it shows and no other program took it).
    virtual bool HasKeyboard() const = 0;
    // Its size in device pixels; empty while hidden.
    virtual QSize SizePixels() const = 0;
};
