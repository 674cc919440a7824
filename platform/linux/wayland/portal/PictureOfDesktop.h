#pragma once
// Where a monitor lies in a picture a portal hands over. A screenshot shows either the whole desktop (the
// rectangle around every monitor, in device pixels) or one monitor, as the portal chooses; which one is
// told only by its size.

#include <QImage>
#include <QRect>
#include <vector>

#include "gfx/Surface.h"
#include "platform/Types.h"

// The rectangle of the picture that shows area; empty when the picture is neither the whole desktop nor
// a monitor's size.
QRect MonitorInPicture(const QSize& picture, const std::vector<MonitorArea>& monitors,
                       const MonitorArea& area);

// Copies the source rectangle of the picture (any format; turned into blue, green, red, unused) to dst's
// origin, as far as both reach; false when there is nothing to copy.
bool CopyPictureRect(const QImage& picture, const QRect& source, const gfx::Surface& dst);
