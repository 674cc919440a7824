#pragma once
// Whether a panel's tray is on the session bus, and word when one comes up. In a Wayland session a tray
// is the owner of the StatusNotifierWatcher name on the session bus; the bus itself is asked, so that
// Qt's own tray lookup, which it makes once per process, is not made early.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <functional>

class CStatusNotifierWatch {
public:
    // onAppeared runs from the event loop of the thread that made this, each time a watcher takes the
    // name.
    CStatusNotifierWatch(const QDBusConnection& bus, std::function<void()> onAppeared);
    CStatusNotifierWatch(const CStatusNotifierWatch&) = delete;
    CStatusNotifierWatch& operator=(const CStatusNotifierWatch&) = delete;

    // Whether a watcher owns the name now; false where the bus does not answer.
    bool IsUp() const;

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
};
