#pragma once
// The X11 display backend: capture and presenting over Xlib (MIT-SHM where the server has it), input
// through XTest, and the keyboard handed back with Qt's X connection.

#include "platform/linux/DisplayBackend.h"

DisplayBackend MakeX11Backend();
