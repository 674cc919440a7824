/*
 * Finds where one monitor lies in a screenshot a portal hands over and copies that part into a
 * surface. MonitorInPicture first reads the picture as the whole desktop, then as that monitor
 * alone, and CopyPictureRect clips the chosen rectangle to the picture, brings other pixel formats
 * to RGB32 and blits it.
 */
#include "platform/linux/wayland/portal/PictureOfDesktop.h"

#include "gfx/Raster.h"

namespace {

QRect RectOf(const MonitorArea& area) {
    return QRect(area.origin.x, area.origin.y, area.size.cx, area.size.cy);
}

// Starts empty, so the first union takes the first monitor whole; monitors at 0,0 1920x1080 and
// 1920,0 1280x1024 give 0,0 3200x1080.
QRect DesktopBounds(const std::vector<MonitorArea>& monitors) {
    QRect bounds;
    for (const MonitorArea& area : monitors) bounds |= RectOf(area);
    return bounds;
}

}  // namespace

QRect MonitorInPicture(const QSize& picture, const std::vector<MonitorArea>& monitors,
                       const MonitorArea& area) {
    const QRect monitor = RectOf(area);
    if (monitor.isEmpty()) return {};
    const QRect bounds = DesktopBounds(monitors);
    // The desktop's corner is the picture's, so a monitor at -1280,0 on a desktop starting at
    // -1280,0 lands at 0,0.
    if (bounds.size() == picture && bounds.contains(monitor)) return monitor.translated(-bounds.topLeft());
    // Only reached when the picture is not the whole desktop, so a picture of the monitor's size
    // is taken as that monitor alone.
    if (monitor.size() == picture) return QRect(QPoint(0, 0), picture);
    return {};
}

bool CopyPictureRect(const QImage& picture, const QRect& source, const gfx::Surface& dst) {
    const QRect rc = source & picture.rect();
    if (rc.isEmpty() || dst.IsEmpty()) return false;
    // RGB32 and ARGB32 are read as they are; any other format is converted to RGB32 first.
    const QImage pixels =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    // Read only: the view is never written through.
    const gfx::Surface from = gfx::Surface::TopDown(const_cast<uchar*>(pixels.constBits()), pixels.width(),
                                                    pixels.height(), pixels.bytesPerLine());
    gfx::BlitRect(dst, 0, 0, from, rc.x(), rc.y(), rc.width(), rc.height());
    return true;
}
