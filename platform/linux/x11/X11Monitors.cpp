/*
 * Lists the monitors of the default screen for CX11Monitors. RandrMonitors asks RandR 1.5 for its
 * monitor list. Where that yields nothing, Query falls back to the root window's current geometry,
 * taken as one primary monitor. The constructor keeps only entries with positive width and height.
 * Holding and Primary then choose from that filtered list, and a primary monitor wins over any
 * other monitor that holds the same point.
 */
#include "platform/linux/x11/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdint>

#include "platform/linux/x11/XErrorTrap.h"

namespace {

// The area is half-open. A monitor at x 1920 that is 1920 wide holds x 1920 through 3839, but not
// 3840. The subtraction is done in 64 bits so it cannot overflow for 32-bit coordinates.
bool Holds(const MonitorArea& area, ScreenPoint pt) {
    const std::int64_t dx = std::int64_t{pt.x} - area.origin.x;
    const std::int64_t dy = std::int64_t{pt.y} - area.origin.y;
    return dx >= 0 && dy >= 0 && dx < area.size.cx && dy < area.size.cy;
}

// Monitors as areas of the root window need RandR 1.5; older servers only know outputs and CRTCs.
bool HasMonitorList(Display* pDisplay) {
    // The event and error bases are unused here. Because of the short circuit, the version is only
    // asked for once the extension is known to exist.
    int nEvent = 0, nError = 0, nMajor = 0, nMinor = 0;
    return XRRQueryExtension(pDisplay, &nEvent, &nError) != 0 &&
           XRRQueryVersion(pDisplay, &nMajor, &nMinor) != 0 && (nMajor > 1 || (nMajor == 1 && nMinor >= 5));
}

std::vector<X11Monitor> RandrMonitors(Display* pDisplay) {
    std::vector<X11Monitor> monitors;
    if (!HasMonitorList(pDisplay)) return monitors;
    int nCount = 0;
    // True asks RandR for active monitors only.
    XRRMonitorInfo* pInfo = XRRGetMonitors(pDisplay, DefaultRootWindow(pDisplay), True, &nCount);
    if (pInfo == nullptr) return monitors;
    for (int i = 0; i < nCount; ++i) {
        const XRRMonitorInfo& m = pInfo[i];
        monitors.push_back(
            X11Monitor{MonitorArea{ScreenPoint{m.x, m.y}, ScreenSize{m.width, m.height}}, m.primary != 0});
    }
    // The areas have already been copied into the vector, so the list can be freed here.
    XRRFreeMonitors(pInfo);
    return monitors;
}

// The root window's size as the server has it now (Xlib's copy of it is only as new as the connection,
// unless someone follows RandR's notices for it).
std::vector<X11Monitor> WholeScreen(Display* pDisplay) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // Both the request and the trap's Sync must succeed. A failure of either gives an empty list,
    // so Query ends with no monitor.
    CXErrorTrap trap(pDisplay);
    if (XGetGeometry(pDisplay, DefaultRootWindow(pDisplay), &root, &x, &y, &w, &h, &border, &depth) == 0 ||
        !trap.Sync())
        return {};
    return {X11Monitor{MonitorArea{ScreenPoint{0, 0},
                                   ScreenSize{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}},
                       true}};
}

}  // namespace

CX11Monitors CX11Monitors::Query(_XDisplay* pDisplay) {
    // With no display the list is empty, and Holding and Primary both give an empty area.
    if (pDisplay == nullptr) return CX11Monitors({});
    CX11Monitors monitors(RandrMonitors(pDisplay));
    // This also covers a RandR list whose every monitor had zero size: the constructor dropped
    // them all, which leaves the list empty here.
    if (monitors.m_monitors.empty()) monitors.m_monitors = WholeScreen(pDisplay);
    return monitors;
}

CX11Monitors::CX11Monitors(const std::vector<X11Monitor>& monitors) {
    for (const X11Monitor& m : monitors)
        if (m.area.size.cx > 0 && m.area.size.cy > 0) m_monitors.push_back(m);
}

// Example: two mirrored monitors both start at 0,0, and only the second is primary. The first is
// remembered, then the loop returns the second on reaching it. A point in no monitor falls through
// to Primary.
MonitorArea CX11Monitors::Holding(ScreenPoint pt) const {
    const X11Monitor* pFound = nullptr;
    for (const X11Monitor& m : m_monitors) {
        if (!Holds(m.area, pt)) continue;
        if (m.bPrimary) return m.area;
        if (pFound == nullptr) pFound = &m;
    }
    return pFound != nullptr ? pFound->area : Primary();
}

MonitorArea CX11Monitors::Primary() const {
    for (const X11Monitor& m : m_monitors)
        if (m.bPrimary) return m.area;
    // With no primary, the first monitor in the server's order is used.
    return m_monitors.empty() ? MonitorArea{} : m_monitors.front().area;
}
