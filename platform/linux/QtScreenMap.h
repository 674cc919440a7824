#pragma once
// From the device pixels the core works in to the coordinates Qt places windows and menus in. The
// program turns Qt's own scaling off, but a user's QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS still
// scales Qt's coordinates, screen by screen: Qt keeps each screen's top-left corner where the device
// puts it and divides distances from it by the screen's ratio. Without a factor the map is the identity.

#include <QPoint>
#include <QRect>

class QScreen;

// The screen whose device rectangle holds the point; where none does, the primary screen; null when
// there is no screen at all.
QScreen* ScreenAtDevicePoint(const QPoint& device);
// A screen's rectangle in device pixels.
QRect DeviceGeometry(const QScreen& screen);
// A device point, or rectangle, in Qt's coordinates as screen scales them.
QPoint QtPointFromDevice(const QPoint& device, const QScreen& screen);
QRect QtRectFromDevice(const QRect& device, const QScreen& screen);
