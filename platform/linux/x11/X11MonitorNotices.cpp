/*
 * Follows monitor layout changes on X11 by filtering Qt's native events for RandR notices. Follow
 * finds RandR's first event number on Qt's connection, opens a separate display for queries and
 * records the layout. Each matching notice restarts a zero-interval single-shot timer, so a burst
 * of notices leads to one Weigh, which queries again and calls the callback only when the layout
 * differs.
 */
#include "platform/linux/x11/X11MonitorNotices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <utility>

#include "platform/linux/x11/X11Open.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// RandR's events, counted from its first event number, and the kinds of its notify event (the byte after
// the event code).
constexpr int kScreenChangeNotify = 0;
constexpr int kNotify = 1;
constexpr std::uint8_t kNotifyCrtcChange = 0;

// Compares position by position, so the same monitors listed in another order count as a change.
bool SameLayout(const std::vector<X11Monitor>& a, const std::vector<X11Monitor>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const MonitorArea &p = a[i].area, &q = b[i].area;
        if (p.origin.x != q.origin.x || p.origin.y != q.origin.y || p.size.cx != q.size.cx ||
            p.size.cy != q.size.cy || a[i].bPrimary != b[i].bPrimary)
            return false;
    }
    return true;
}

// The first event number of RandR on Qt's connection; -1 without one.
int RandrFirstEvent(xcb_connection_t* pConnection) {
    // sizeof counts the terminating NUL, so the length sent is 5.
    static const char kName[] = "RANDR";
    xcb_query_extension_reply_t* pReply = xcb_query_extension_reply(
        pConnection, xcb_query_extension(pConnection, sizeof kName - 1, kName), nullptr);
    const int nFirst = pReply != nullptr && pReply->present != 0 ? pReply->first_event : -1;
    std::free(pReply);
    return nFirst;
}

}  // namespace

bool IsRandrLayoutNotice(const xcb_generic_event_t& event, std::uint8_t nRandrFirstEvent) {
    // Masking 0x7F drops the high bit X sets on events sent by another client. With a first event
    // of 90, type 90 is a screen change and always counts; type 91 counts only when its second
    // byte names a CRTC change.
    const int nType = (event.response_type & 0x7F) - nRandrFirstEvent;
    if (nType == kScreenChangeNotify) return true;
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(&event);
    return nType == kNotify && pBytes[1] == kNotifyCrtcChange;
}

CX11MonitorNotices::CX11MonitorNotices() {
    m_weigh.setSingleShot(true);
    m_weigh.setInterval(0);
    // The timer is the connection's context, so the lambda is disconnected when the timer, a
    // member, is destroyed.
    QObject::connect(&m_weigh, &QTimer::timeout, &m_weigh, [this] { Weigh(); });
}

CX11MonitorNotices::~CX11MonitorNotices() {
    // A set first event number means Follow installed the filter; it can be removed only while the
    // application exists.
    if (m_nRandrFirstEvent >= 0 && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_pDisplay != nullptr) XCloseDisplay(m_pDisplay);
}

void CX11MonitorNotices::Follow(std::function<void()> onChange) {
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* pX11 = pApp != nullptr ? pApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Nothing happens outside X11 or on a second call, which keeps the first callback.
    if (pX11 == nullptr || m_nRandrFirstEvent >= 0) return;
    const int nFirst = RandrFirstEvent(pX11->connection());
    if (nFirst < 0) return;
    m_pDisplay = OpenX11Display(nullptr);
    if (m_pDisplay == nullptr) return;
    m_onChange = std::move(onChange);
    m_last = CX11Monitors::Query(m_pDisplay).List();
    // Set last, after every step has succeeded, because the destructor takes it as proof that the
    // filter was installed.
    m_nRandrFirstEvent = nFirst;
    pApp->installNativeEventFilter(this);
}

bool CX11MonitorNotices::nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*) {
    if (eventType == "xcb_generic_event_t" &&
        IsRandrLayoutNotice(*static_cast<const xcb_generic_event_t*>(pMessage),
                            static_cast<std::uint8_t>(m_nRandrFirstEvent)))
        m_weigh.start();
    // Qt handles the notice as well.
    return false;
}

void CX11MonitorNotices::Weigh() {
    std::vector<X11Monitor> now = CX11Monitors::Query(m_pDisplay).List();
    // A notice that leaves the layout as it was, such as a repeated CRTC change, calls nothing.
    if (SameLayout(now, m_last)) return;
    m_last = std::move(now);
    if (m_onChange) m_onChange();
}
