#pragma once
// A tray host's side of the test's own session bus (PrivateSessionBus.h), for Qt's tray icons in a
// Wayland session: there Qt puts an icon in the tray by registering a StatusNotifierItem with the bus's
// org.kde.StatusNotifierWatcher. The watcher here is as small as a panel's: it says a host is there,
// records who registered what, and lets the test call an item as a host calls it (its properties, a
// click).
//
// Qt asks the watcher with calls that block the thread that asks, the test's own: the watcher answers
// from a thread and a connection of its own. The items answer from the test's thread, so the test serves
// Qt's events while it waits for an answer (WaitServing).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/WaitFor.h"
#include "tests/wayland/PrivateSessionBus.h"

namespace waylandtest {

inline constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
inline constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
inline constexpr char kItemPath[] = "/StatusNotifierItem";
inline constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";

// Waits for the condition while this thread serves Qt's events: its windows answer the compositor and its
// tray items the bus.
inline bool WaitServing(const std::function<bool()>& condition) {
    return WaitFor(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return condition();
        },
        kWaitDeadline, std::chrono::milliseconds(1));
}

// A registration the watcher took: the service the caller named and the caller's own name on the bus.
struct ItemRegistration {
    std::string service;
    std::string sender;
};

// The watcher's object: it answers on the thread it lives on.
class WatcherObject : public QDBusVirtualObject {
public:
    std::vector<ItemRegistration> Registrations() const {
        const std::lock_guard lock(m_mutex);
        return m_registrations;
    }

    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/>"
            "</method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/>"
            "</method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QLatin1String("RegisterStatusNotifierItem") && args.size() == 1) {
            const std::lock_guard lock(m_mutex);
            m_registrations.push_back({args[0].toString().toStdString(), message.service().toStdString()});
            return connection.send(message.createReply());
        }
        if (member == QLatin1String("RegisterStatusNotifierHost"))
            return connection.send(message.createReply());
        if (member == QLatin1String("Get") && args.size() == 2)
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Property(args[1])))));
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (const char* pszName :
                 {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"})
                all.insert(QLatin1String(pszName), Property(QLatin1String(pszName)));
            return connection.send(message.createReply(all));
        }
        return false;
    }

private:
    QVariant Property(const QVariant& name) const {
        if (name == QLatin1String("IsStatusNotifierHostRegistered")) return true;
        if (name == QLatin1String("ProtocolVersion")) return 0;
        QStringList items;
        const std::lock_guard lock(m_mutex);
        for (const ItemRegistration& r : m_registrations) items << QString::fromStdString(r.service);
        return items;
    }

    mutable std::mutex m_mutex;
    std::vector<ItemRegistration> m_registrations;
};

// The watcher on a connection of its own, served by a thread of its own. Its name on the bus can come
// and go, as a panel does.
class TrayWatcher {
public:
    explicit TrayWatcher(const std::string& address)
        : m_connection(QDBusConnection::connectToBus(QString::fromStdString(address),
                                                     QStringLiteral("vokrm-tray-host"))) {
        m_thread.start();
        m_object.moveToThread(&m_thread);
        InThread([this] { m_connection.registerVirtualObject(QLatin1String(kWatcherPath), &m_object); });
    }
    ~TrayWatcher() {
        InThread([this] { m_connection.unregisterObject(QLatin1String(kWatcherPath)); });
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(m_connection.name());
    }
    TrayWatcher(const TrayWatcher&) = delete;
    TrayWatcher& operator=(const TrayWatcher&) = delete;

    bool IsConnected() const { return m_connection.isConnected(); }
    // Takes or gives up the watcher's well-known name; whether that was done.
    bool Appear() { return m_connection.registerService(QLatin1String(kWatcherService)); }
    bool Disappear() { return m_connection.unregisterService(QLatin1String(kWatcherService)); }

    std::vector<ItemRegistration> Registrations() const { return m_object.Registrations(); }
    // Whether a name has an owner on the bus (an item's service goes with its connection).
    bool HasOwner(const std::string& name) const {
        return m_connection.interface()->isServiceRegistered(QString::fromStdString(name)).value();
    }

    // Calls a method of the item of that service as a host does; its reply, none when none came in time.
    std::optional<QDBusMessage> CallItem(const std::string& service, const QString& interface,
                                         const QString& method, const QList<QVariant>& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(service),
                                                           QLatin1String(kItemPath), interface, method);
        call.setArguments(args);
        const QDBusPendingCall pending = m_connection.asyncCall(call);
        if (!WaitServing([&] { return pending.isFinished(); })) return std::nullopt;
        return pending.reply();
    }
    // A property of the item; an invalid variant when it has none or did not answer.
    QVariant ItemProperty(const std::string& service, const char* pszName) {
        const std::optional<QDBusMessage> reply =
            CallItem(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                     {QLatin1String(kItemInterface), QLatin1String(pszName)});
        if (!reply || reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty()) return {};
        return qvariant_cast<QDBusVariant>(reply->arguments().constFirst()).variant();
    }

private:
    void InThread(const std::function<void()>& work) {
        QMetaObject::invokeMethod(&m_object, work, Qt::BlockingQueuedConnection);
    }

    QDBusConnection m_connection;
    QThread m_thread;
    WatcherObject m_object;
};

// The title and the text of an item's tooltip, from its (icon name, icon pictures, title, text).
struct ItemToolTip {
    QString title;
    QString text;
};

inline std::optional<ItemToolTip> ToolTipOf(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("(sa(iiay)ss)")) return std::nullopt;
    ItemToolTip tip;
    QString iconName;
    arg.beginStructure();
    arg >> iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int nWidth = 0;
        int nHeight = 0;
        QByteArray pixels;
        arg.beginStructure();
        arg >> nWidth >> nHeight >> pixels;
        arg.endStructure();
    }
    arg.endArray();
    arg >> tip.title >> tip.text;
    arg.endStructure();
    return tip;
}

}  // namespace waylandtest
