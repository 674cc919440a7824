/*
 * Implements the screen service on top of Qt's screen list and a desktop capture object.
 * ChooseMonitor picks the monitor under the pointer and remembers it. CoveredArea is what the
 * capture, size and cursor methods all go through, and it returns that remembered monitor only
 * while Qt still lists one with exactly the same geometry. Surfaces wrap private frames: deleting
 * a surface keeps its frame in a short spare list, and CreateSurface searches that list by exact
 * width and height before making a new frame. The pointer position is asked of the capture route
 * first, then of the main widget, and falls back to the covered monitor's middle.
 */
#include "platform/linux/wayland/portal/PortalScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/MainWidgetPresent.h"
#include "platform/linux/MemoryContextToken.h"
#include "platform/linux/PrivateFrame.h"
#include "platform/linux/QtScreenMap.h"
#include "platform/linux/wayland/portal/DesktopCapture.h"

namespace {

// The frames of the two surfaces of one overlay.
constexpr std::size_t kSpareFrames = 2;

MonitorArea AreaOf(const QRect& rc) { return MonitorArea{{rc.x(), rc.y()}, {rc.width(), rc.height()}}; }

// Half-open on both axes: for origin (1920,0) and size 1920x1080, x 3839 is inside and x 3840
// already belongs to the next monitor.
bool Holds(const MonitorArea& area, ScreenPoint pt) {
    return pt.x >= area.origin.x && pt.y >= area.origin.y && pt.x - area.origin.x < area.size.cx &&
           pt.y - area.origin.y < area.size.cy;
}

// Exact geometry match; a monitor that moved or changed resolution no longer counts as the chosen
// one.
bool SameArea(const MonitorArea& a, const MonitorArea& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.cx == b.size.cx &&
           a.size.cy == b.size.cy;
}

}  // namespace

std::vector<MonitorArea> QtMonitorAreas() {
    std::vector<MonitorArea> areas;
    // Without a QGuiApplication there is no screen list to ask, so callers get no monitors and
    // fall back to an empty area.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return areas;
    QScreen* pPrimary = QGuiApplication::primaryScreen();
    if (pPrimary != nullptr) areas.push_back(AreaOf(DeviceGeometry(*pPrimary)));
    // Compared by pointer so the primary, already first, is not listed twice.
    for (QScreen* pScreen : QGuiApplication::screens())
        if (pScreen != pPrimary) areas.push_back(AreaOf(DeviceGeometry(*pScreen)));
    return areas;
}

CPortalScreenService::CPortalScreenService(IDesktopCapture& capture) : m_capture(capture) {}

CPortalScreenService::~CPortalScreenService() = default;

MonitorArea CPortalScreenService::ChooseMonitor() {
    const std::vector<MonitorArea> areas = QtMonitorAreas();
    const ScreenPoint pt = PointerOnDesktop();
    // The first monitor holding the pointer wins; monitors do not overlap in the usual layout, so
    // order rarely matters.
    const auto it =
        std::find_if(areas.begin(), areas.end(), [&](const MonitorArea& a) { return Holds(a, pt); });
    // When the pointer is on no listed monitor the primary is taken, and with no monitors at all
    // an empty area. PointerOnDesktop's last fallback runs before m_bChosen is set here, so on a
    // first call it yields the primary's middle.
    m_covered = it != areas.end() ? *it : (areas.empty() ? MonitorArea{} : areas.front());
    m_bChosen = true;
    return m_covered;
}

MonitorArea CPortalScreenService::CoveredArea() const {
    const std::vector<MonitorArea> areas = QtMonitorAreas();
    // The remembered monitor survives only while some current monitor matches it exactly;
    // otherwise the primary as Qt lists it now is used, without clearing m_covered.
    if (m_bChosen &&
        std::any_of(areas.begin(), areas.end(), [&](const MonitorArea& a) { return SameArea(a, m_covered); }))
        return m_covered;
    return areas.empty() ? MonitorArea{} : areas.front();
}

ScreenSize CPortalScreenService::ScreenSizePixels() { return CoveredArea().size; }

DrawContextHandle CPortalScreenService::CreateMemoryContext(WindowHandle hWnd) {
    return memory_context_token::New(hWnd);
}

void CPortalScreenService::DeleteMemoryContext(DrawContextHandle hDC) { memory_context_token::Delete(hDC); }

SurfaceHandle CPortalScreenService::CreateSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    // Only an exact size match is reused, so a surface of another size always gets a fresh frame.
    const auto it = std::find_if(m_spares.begin(), m_spares.end(), [&](const auto& p) {
        return p->Width() == nWidth && p->Height() == nHeight;
    });
    std::shared_ptr<CPrivateFrame> pFrame;
    if (it != m_spares.end()) {
        pFrame = std::move(*it);
        m_spares.erase(it);
    } else {
        pFrame = CPrivateFrame::New(nWidth, nHeight);
    }
    return ToSurfaceHandle(NewPrivateFrameSurface(std::move(pFrame)));
}

void CPortalScreenService::DeleteSurface(SurfaceHandle hSurface) {
    LinuxSurface* p = FromSurfaceHandle(hSurface);
    if (p == nullptr) return;
    // Only surfaces built on a private frame yield one here; other surfaces are just deleted
    // below.
    if (auto pFrame = TakePrivateFrame(*p)) {
        pFrame->GiveBack();
        // Newest first, and the oldest is dropped beyond kSpareFrames, so the spares are the
        // frames most recently freed.
        m_spares.insert(m_spares.begin(), std::move(pFrame));
        if (m_spares.size() > kSpareFrames) m_spares.pop_back();
    }
    delete p;
}

gfx::Surface CPortalScreenService::SurfacePixels(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    return p != nullptr ? p->View() : gfx::Surface{};
}

bool CPortalScreenService::CaptureScreen(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    if (p == nullptr) return false;
    return m_capture.Capture(CoveredArea(), p->View());
}

bool CPortalScreenService::CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    const LinuxSurface* pCopy = FromSurfaceHandle(hCopy);
    if (p == nullptr || pCopy == nullptr) return false;
    return m_capture.CaptureAndCopy(CoveredArea(), p->View(), pCopy->View());
}

void CPortalScreenService::PresentRect(WindowHandle hWnd, DrawContextHandle /*hDC*/, SurfaceHandle hSurface,
                                       const EffectRect& rect) {
    PresentOnMainWidget(hWnd, hSurface, rect);
}

ScreenPoint CPortalScreenService::PointerOnDesktop() const {
    ScreenPoint pt;
    // The capture route's cursor data is preferred; the main widget only knows where Qt last saw
    // the pointer over the program's own windows.
    if (m_capture.PointerOnDesktop(pt)) return pt;
    QPoint device;
    if (CMainWidget::LastPointerOnDesktop(device)) return ScreenPoint{device.x(), device.y()};
    // Never seen yet: the middle of the monitor chosen last.
    const MonitorArea area = CoveredArea();
    // For example, an area at (1920,0) of 2560x1440 gives (3200,720).
    return ScreenPoint{area.origin.x + area.size.cx / 2, area.origin.y + area.size.cy / 2};
}

ScreenPoint CPortalScreenService::CursorPos() {
    const ScreenPoint pt = PointerOnDesktop();
    const MonitorArea covered = CoveredArea();
    // Relative to the covered monitor: pointer (2000,100) on a monitor at (1920,0) gives (80,100);
    // a pointer on another monitor can give negative or out-of-range values.
    return ScreenPoint{pt.x - covered.origin.x, pt.y - covered.origin.y};
}

ScreenPoint CPortalScreenService::DesktopCursorPos() { return PointerOnDesktop(); }

// The count lives in the service, so successive show and hide calls step the same counter.
int CPortalScreenService::ShowCursor(bool bShow) { return StepMainWidgetCursor(m_nCursorCount, bShow); }
