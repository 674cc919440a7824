#include "platform/linux/wayland/WaylandOverlayGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandScreen.h"

namespace {

// Where ratio maps a logical coordinate to a device pixel in [0, nDevice).
std::int32_t ToDevice(double v, double ratio, int nDevice) {
    const double device = std::floor(v * ratio);
    if (!(device > 0)) return 0;  // NaN and negatives alike
    return static_cast<std::int32_t>(std::min<double>(device, std::max(0, nDevice - 1)));
}

}  // namespace

const WaylandOutput* FindOutputByGlobal(const CWaylandDisplay& display, std::uint32_t nGlobal) {
    for (const auto& p : display.Outputs())
        if (p->nGlobal == nGlobal) return p.get();
    return nullptr;
}

const WaylandOutput* FindOutputAt(const CWaylandDisplay& display, const QPoint& ptOrigin) {
    for (const auto& p : display.Outputs())
        if (p->x == ptOrigin.x() && p->y == ptOrigin.y()) return p.get();
    return nullptr;
}

QSize OutputDeviceSize(const WaylandOutput& output) {
    const MonitorArea area = WaylandOutputArea(output);
    if (area.size.cx > 0 && area.size.cy > 0) return QSize(area.size.cx, area.size.cy);
    return QSize(output.nLogicalWidth * output.nScale, output.nLogicalHeight * output.nScale);
}

ScreenPoint DevicePointOnOutput(const WaylandOutput& output, const QSize& surfaceSize, double x, double y) {
    const int nScale = std::max(1, output.nScale);
    // The output's logical size where the compositor told it (the surface covers exactly that), else the
    // surface's; its device size where told, else that size at the output's scale.
    QSize logical(output.nLogicalWidth, output.nLogicalHeight);
    if (logical.isEmpty()) logical = surfaceSize;
    QSize device = OutputDeviceSize(output);
    if (device.isEmpty()) device = logical * nScale;
    if (logical.isEmpty()) logical = device / nScale;
    if (logical.isEmpty()) return ScreenPoint{};
    return ScreenPoint{ToDevice(x, double(device.width()) / logical.width(), device.width()),
                       ToDevice(y, double(device.height()) / logical.height(), device.height())};
}

LParam PointParam(ScreenPoint pt) {
    const auto x = static_cast<std::uint16_t>(pt.x);
    const auto y = static_cast<std::uint16_t>(pt.y);
    return static_cast<LParam>(std::uint32_t{x} | (std::uint32_t{y} << 16));
}
