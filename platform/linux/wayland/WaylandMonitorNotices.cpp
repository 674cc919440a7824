/*
 * Passes the change handler straight on to the display's watch over its outputs.
 */
#include "platform/linux/wayland/WaylandMonitorNotices.h"

#include <utility>

#include "platform/linux/wayland/WaylandDisplay.h"

void CWaylandMonitorNotices::Follow(std::function<void()> onChange) { m_display.FollowOutputs(std::move(onChange)); }
