#pragma once
// Where things are on the overlay's output: outputs found by their registry name or their place, and the
// pointer's position on a surface that covers an output (the compositor's logical units) turned into the
// device pixels the overlay's pictures hold.

#include <QPoint>
#include <QSize>
#include <cstdint>

#include "platform/Types.h"

class CWaylandDisplay;
struct WaylandOutput;

// The output of that registry name while it is still there; null otherwise.
const WaylandOutput* FindOutputByGlobal(const CWaylandDisplay& display, std::uint32_t nGlobal);
// The output whose logical place begins at ptOrigin; null when none does.
const WaylandOutput* FindOutputAt(const CWaylandDisplay& display, const QPoint& ptOrigin);

// The device pixels the output shows; where the compositor has not told its mode, its logical size
// times its scale.
QSize OutputDeviceSize(const WaylandOutput& output);

// The device pixel under the point (x, y) of a surface of logical size surfaceSize that covers the whole
// output: from its top-left corner, within the output.
ScreenPoint DevicePointOnOutput(const WaylandOutput& output, const QSize& surfaceSize, double x, double y);

// A mouse message's position: x in the low 16 bits, y in the next 16.
LParam PointParam(ScreenPoint pt);
