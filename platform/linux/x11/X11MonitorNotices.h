#pragma once
// Monitors laid out anew while the program runs, as the X server announces them: RandR's notices of a
// changed screen size or CRTC (a monitor's mode, place or rotation), read as they pass through Qt's own
// connection. A burst of notices is weighed once, on the next turn of the event loop, and only a list of
// monitors that differs from the last one counts: probing outputs or adding modes changes no monitor.

#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/linux/MonitorNotices.h"
#include "platform/linux/x11/X11Monitors.h"

// After Qt: xcb names the events.
#include <xcb/xcb.h>

struct _XDisplay;  // Xlib's Display

// Whether an event of Qt's connection is such a RandR notice, given the first event number the server
// gave RandR.
bool IsRandrLayoutNotice(const xcb_generic_event_t& event, std::uint8_t nRandrFirstEvent);

class CX11MonitorNotices : public IMonitorNotices, public QAbstractNativeEventFilter {
public:
    CX11MonitorNotices();
    ~CX11MonitorNotices() override;
    CX11MonitorNotices(const CX11MonitorNotices&) = delete;
    CX11MonitorNotices& operator=(const CX11MonitorNotices&) = delete;

    // Nothing follows where Qt does not run on X11 or the server has no RandR.
    void Follow(std::function<void()> onChange) override;
    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

private:
    void Weigh();

    std::function<void()> m_onChange;
    int m_nRandrFirstEvent = -1;
    _XDisplay* m_pDisplay = nullptr;  // our own connection, to list the monitors
    std::vector<X11Monitor> m_last;
    QTimer m_weigh;
};
