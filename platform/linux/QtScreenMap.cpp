/*
 * Converts between device pixels and Qt's per-screen scaled coordinates: each screen's top-left
 * corner stays fixed and distances from it scale by that screen's ratio.
 */
#include "platform/linux/QtScreenMap.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSize>

QScreen* ScreenAtDevicePoint(const QPoint& device) {
    // Screens exist only under a QGuiApplication, so a bare QCoreApplication, or no application at
    // all, yields null.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    for (QScreen* pScreen : QGuiApplication::screens())
        if (DeviceGeometry(*pScreen).contains(device)) return pScreen;
    return QGuiApplication::primaryScreen();
}

QRect DeviceGeometry(const QScreen& screen) {
    const QRect rc = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    // The Qt size times the ratio gives the device size: 1280x720 at ratio 1.5 becomes 1920x1080.
    return QRect(rc.topLeft(), QSize(qRound(rc.width() * ratio), qRound(rc.height() * ratio)));
}

QPoint QtPointFromDevice(const QPoint& device, const QScreen& screen) {
    const QPoint origin = screen.geometry().topLeft();
    const qreal ratio = screen.devicePixelRatio();
    const QPoint offset = device - origin;
    // For origin (1920,0), ratio 2 and device point (2920,100), the offset (1000,100) halves to
    // (500,50), giving (2420,50).
    return origin + QPoint(qRound(offset.x() / ratio), qRound(offset.y() / ratio));
}

QRect QtRectFromDevice(const QRect& device, const QScreen& screen) {
    const qreal ratio = screen.devicePixelRatio();
    return QRect(QtPointFromDevice(device.topLeft(), screen),
                 QSize(qRound(device.width() / ratio), qRound(device.height() / ratio)));
}
