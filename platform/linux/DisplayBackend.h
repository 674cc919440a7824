#pragma once
// The services that depend on the kind of display server the session runs: capture and presenting,
// synthesized input, and handing the keyboard back. main() chooses one backend at start-up and makes
// its services together; the rest of the layer serves every session alike.

#include <memory>

#include "platform/InputService.h"
#include "platform/ScreenService.h"
#include "platform/linux/FocusKeeper.h"
#include "platform/linux/MonitorNotices.h"

struct DisplayBackend {
    std::unique_ptr<IScreenService> pScreen;
    std::unique_ptr<IInputService> pInput;
    std::unique_ptr<IFocusKeeper> pFocus;
    // Monitor changes Qt's screens do not show; null where they show them all.
    std::unique_ptr<IMonitorNotices> pMonitorNotices;
};

// Makes the services of one backend; called once Qt's application object exists.
using MakeDisplayBackend = DisplayBackend (*)();
