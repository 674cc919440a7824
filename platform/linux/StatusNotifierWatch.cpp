/*
 * Two separate paths share the one bus connection and the service name. The service watcher
 * reports each registration of the tray watcher's name as it happens, and IsUp asks the bus daemon
 * whether the name has an owner right now.
 */
#include "platform/linux/StatusNotifierWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QString>
#include <utility>

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";

}  // namespace

CStatusNotifierWatch::CStatusNotifierWatch(const QDBusConnection& bus, std::function<void()> onAppeared)
    : m_bus(bus),
      m_watcher(QString::fromLatin1(kWatcherService), m_bus, QDBusServiceWatcher::WatchForRegistration) {
    // Watching starts before anyone asks IsUp, so a watcher that comes up in between is not missed.
    QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, &m_watcher,
                     [onAppeared = std::move(onAppeared)](const QString&) { onAppeared(); });
}

bool CStatusNotifierWatch::IsUp() const {
    // Without the bus's own interface there is no one to ask, so no tray is assumed.
    const QDBusConnectionInterface* pBus = m_bus.interface();
    if (pBus == nullptr) return false;
    const QDBusReply<bool> reply = pBus->isServiceRegistered(QString::fromLatin1(kWatcherService));
    return reply.isValid() && reply.value();
}
