#pragma once
// The Wayland display backend, for compositors that offer the wlr protocols (sway, Hyprland, river, labwc,
// Wayfire and others built the same way): capture through screencopy, the overlay as a layer-shell
// surface, keys and clicks through a virtual keyboard and pointer, all on a connection of the program's
// own. Qt itself runs on its Wayland platform beside it, for the tray icon and the dialogs.

#include <string>

#include "platform/linux/DisplayBackend.h"

// What the session's compositor offers, asked before Qt starts: usable, or why not.
struct WaylandSessionCheck {
    bool bUsable = false;
    std::string what;  // usable: the protocols used; else what is missing, or why no connection
};

// Connects to the compositor $WAYLAND_DISPLAY names; a usable connection is kept for MakeWaylandBackend.
WaylandSessionCheck CheckWaylandSession();

// Makes the services over the connection CheckWaylandSession kept; called once Qt's application exists.
DisplayBackend MakeWaylandBackend();
