#pragma once
// Outputs that come, go or change as the program's own Wayland connection hears of them.

#include "platform/linux/MonitorNotices.h"

class CWaylandDisplay;

class CWaylandMonitorNotices : public IMonitorNotices {
public:
    explicit CWaylandMonitorNotices(CWaylandDisplay& display) : m_display(display) {}
    void Follow(std::function<void()> onChange) override;

private:
    CWaylandDisplay& m_display;
};
