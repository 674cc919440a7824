#pragma once
// The services that depend on the kind of display server the session runs: capture and presenting,
// synthesized input, and handing the keyboard back. main() chooses one backend at start-up and makes
// its services together; the rest of the layer serves every session alike.

#include <functional>
#include <memory>

#include "platform/InputService.h"
#include "platform/ScreenService.h"
#include "platform/linux/FocusKeeper.h"
#include "platform/linux/MonitorNotices.h"
#include "platform/linux/OverlayWindow.h"

struct DisplayBackend {
    // What the services below share (a connection of their own to the display server); freed after them.
    std::shared_ptr<void> pShared;
    // The overlay's own window where the main widget cannot be it; null where it is.
    std::unique_ptr<IOverlayWindow> pOverlay;
    std::unique_ptr<IScreenService> pScreen;
    std::unique_ptr<IInputService> pInput;
    std::unique_ptr<IFocusKeeper> pFocus;
    // Monitor changes Qt's screens do not show; null where they show them all.
    std::unique_ptr<IMonitorNotices> pMonitorNotices;
    // Told when the program comes to hold a remote and when it lets it go; empty where nothing cares.
    std::function<void(bool bHeld)> onRemoteHeld;
};

// Makes the services of one backend; called once Qt's application object exists.
using MakeDisplayBackend = DisplayBackend (*)();
