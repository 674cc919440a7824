#pragma once
// What every screen service that shows the overlay in the main widget does alike: presenting a rectangle
// of a surface there, and blanking the cursor over it while the core's show counter is below zero.

#include "gfx/EffectRect.h"
#include "platform/Types.h"

// Shows rect of the surface (clipped to it) at the same place of the main window hWnd; nothing for a
// handle that is not one of the program's surfaces or main windows.
void PresentOnMainWidget(WindowHandle hWnd, SurfaceHandle hSurface, const EffectRect& rect);

// Moves the core's cursor counter by one and blanks or restores the cursor over every main widget when
// it passes between 0 and -1. The new counter.
int StepMainWidgetCursor(int& nCounter, bool bShow);
