#pragma once
// Scaling notices of the program's windows. Being per-monitor DPI aware, a window gets WM_DPICHANGED
// both when the scaling of its monitor changes and when it moves to a monitor of another scaling. The
// overlay's own placement on the monitor it covers is of the second kind and must not end the overlay
// it has just begun; a change of the covered monitor's scaling must. So before each placement the
// window service notes the scaling of the monitor it puts the window on: a notice of that scaling is
// the placement's own, any other is news.

#include <windows.h>

// The effective DPI of the monitor; 0 where the system cannot tell (before Windows 8.1).
UINT MonitorDpi(HMONITOR hMonitor);

// Notes, for the window, the DPI of the monitor nearest to rc, where the window is about to be placed.
void ExpectPlacementDpi(HWND hWnd, const RECT& rc);
// Whether a WM_DPICHANGED with this wParam tells the window of a scaling it was not placed for. Its DPI
// is then the one the window expects from now on.
bool IsScalingNews(HWND hWnd, WPARAM wParam);
// Forgets what was noted for the window (it is going away).
void ForgetPlacementDpi(HWND hWnd);
