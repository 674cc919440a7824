#include "platform/linux/MainWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QtMath>
#include <optional>
#include <set>

#include "platform/Messages.h"
#include "platform/linux/QtScreenMap.h"
#include "resources/ResourceIds.h"

// After Qt: xcb names the event types.
#include <xcb/xcb.h>

namespace {

// The main windows alive, so a handle from anywhere can be checked before it is used.
std::set<CMainWidget*>& LiveWidgets() {
    static std::set<CMainWidget*> widgets;
    return widgets;
}

// A mouse position in the window as the core counts it: device pixels from the window's corner. Qt gives
// it in its own coordinates, which a user's scale factor divides by the screen's ratio.
LParam PointParam(const QWidget& widget, const QPointF& p) {
    const qreal ratio = widget.devicePixelRatioF();
    const auto x = static_cast<std::uint16_t>(qRound(p.x() * ratio));
    const auto y = static_cast<std::uint16_t>(qRound(p.y() * ratio));
    return static_cast<LParam>(std::uint32_t{x} | (std::uint32_t{y} << 16));
}

// The device pixels a rectangle of Qt's coordinates in the window touches, and the rectangle of Qt's
// coordinates that covers a rectangle of device pixels: the surfaces hold device pixels, and a user's
// scale factor makes Qt count the window in larger units.
QRect ScaledOutward(const QRect& rc, qreal factor) {
    return QRect(QPoint(qFloor(rc.left() * factor), qFloor(rc.top() * factor)),
                 QPoint(qCeil((rc.right() + 1) * factor) - 1, qCeil((rc.bottom() + 1) * factor) - 1));
}

// Where a main window last saw the pointer, device pixels on the desktop; none before it saw it.
std::optional<QPoint>& LastPointerSeen() {
    static std::optional<QPoint> seen;
    return seen;
}

// No cursor over the window. Qt's Wayland platform sends a blank cursor only where it found a cursor
// theme (a bare system has none); a transparent picture of one pixel it always sends.
QCursor BlankCursor() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return QCursor(Qt::BlankCursor);
    QPixmap transparent(1, 1);
    transparent.fill(Qt::transparent);
    return QCursor(transparent);
}

}  // namespace

QEvent::Type CWindowMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CMainWidget::CMainWidget(IWindowProcedure& procedure)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_procedure(procedure) {
    // Every pixel is painted from the overlay's picture: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The picture is the overlay's whether the window has the keyboard or not: with one palette for both,
    // Qt does not repaint the whole window when it gains or loses it.
    QPalette same = palette();
    for (int nRole = 0; nRole < QPalette::NColorRoles; ++nRole) {
        const auto role = static_cast<QPalette::ColorRole>(nRole);
        same.setBrush(QPalette::Inactive, role, same.brush(QPalette::Active, role));
    }
    setPalette(same);
    LiveWidgets().insert(this);
}

CMainWidget::~CMainWidget() { LiveWidgets().erase(this); }

CMainWidget* CMainWidget::FromHandle(WindowHandle hWnd) {
    auto* p = reinterpret_cast<CMainWidget*>(hWnd);
    return LiveWidgets().count(p) != 0 ? p : nullptr;
}

LResult CMainWidget::Deliver(MsgId uMsg, WParam wParam, LParam lParam) {
    const WndResult r = m_procedure.MainWndProc(Handle(), uMsg, wParam, lParam);
    return r.bDefault ? DefaultHandling(uMsg) : r.lResult;
}

LResult CMainWidget::DefaultHandling(MsgId uMsg) {
    // Closing the window ends the program, as destroying it does.
    if (uMsg == WM_CLOSE) {
        hide();
        Deliver(WM_DESTROY, 0, 0);
    }
    return 0;
}

void CMainWidget::Present(const LinuxSurface* pSurface, const QRect& rect) {
    if (pSurface != nullptr) ChoosePainting(*pSurface);
    m_pPresented = pSurface;
    // Within a paint the picture is copied once the procedure returns; a repaint there would recurse.
    // A window shown but not yet on screen gets its whole picture from the paint that comes when it is:
    // painting it now as well would put every pixel on screen twice.
    if (!isVisible() || m_bInPaint || windowHandle() == nullptr || !windowHandle()->isExposed()) return;
    // This paint only copies what the core has just drawn: the core is not asked to paint again.
    m_bPresenting = true;
    repaint(ScaledOutward(rect, 1 / devicePixelRatioF()));
    m_bPresenting = false;
}

void CMainWidget::ForgetSurface(const LinuxSurface* pSurface) {
    for (CMainWidget* w : LiveWidgets())
        if (w->m_pPresented == pSurface) w->m_pPresented = nullptr;
}

void CMainWidget::ChoosePainting(const LinuxSurface& surface) {
    // Qt settles a window's painting when it makes the native window, and keeps it.
    if (testAttribute(Qt::WA_WState_Created) || !surface.putOnWindow) return;
    // Without Qt's buffer a full-screen overlay holds two frames (the core's canvas and backdrop) instead
    // of three, and a presented rectangle is copied once, by the server, instead of twice.
    m_bOnScreen = true;
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NativeWindow);
}

QPaintEngine* CMainWidget::paintEngine() const { return m_bOnScreen ? nullptr : QWidget::paintEngine(); }

void CMainWidget::SetCursorBlank(bool bBlank) {
    if (bBlank) {
        setCursor(BlankCursor());
    } else {
        unsetCursor();
    }
}

void CMainWidget::paintEvent(QPaintEvent* pEvent) {
    // The core draws its own frame when the system asks for a paint; the rectangles it presents are
    // copied here.
    if (!m_bPresenting) {
        m_bInPaint = true;
        Deliver(WM_PAINT, 0, 0);
        m_bInPaint = false;
    }
    if (m_pPresented == nullptr || m_pPresented->image.isNull()) return;
    const qreal ratio = devicePixelRatioF();
    const QRect rcSurface(0, 0, m_pPresented->nWidth, m_pPresented->nHeight);
    if (m_bOnScreen) {
        if (!m_pPresented->putOnWindow) return;
        for (const QRect& r : pEvent->region()) {
            const QRect rc = ScaledOutward(r, ratio) & rcSurface;
            if (rc.isEmpty()) continue;
            m_pPresented->putOnWindow(winId(), rc);
            m_nPixelsShown += std::int64_t{rc.width()} * rc.height();
        }
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : pEvent->region()) {
        // The device pixels under r, one for one: Qt's painter scales the target by the ratio again.
        const QRect rc = ScaledOutward(r, ratio) & rcSurface;
        if (rc.isEmpty()) continue;
        painter.drawImage(QRectF(rc.x() / ratio, rc.y() / ratio, rc.width() / ratio, rc.height() / ratio),
                          m_pPresented->image, QRectF(rc));
        m_nPixelsShown += std::int64_t{rc.width()} * rc.height();
    }
}

void CMainWidget::mouseMoveEvent(QMouseEvent* pEvent) {
    NotePointer(pEvent->position());
    Deliver(WM_MOUSEMOVE, 0, PointParam(*this, pEvent->position()));
}

void CMainWidget::enterEvent(QEnterEvent* pEvent) {
    QWidget::enterEvent(pEvent);
    // A Wayland compositor tells a window where the pointer is as it enters, and then only when it moves:
    // the window that appears under a still pointer hears of it here alone. On X11 a motion follows.
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
    NotePointer(pEvent->position());
    Deliver(WM_MOUSEMOVE, 0, PointParam(*this, pEvent->position()));
}

void CMainWidget::NotePointer(const QPointF& p) {
    const QScreen* pScreen = screen();
    if (pScreen == nullptr) return;
    const qreal ratio = devicePixelRatioF();
    LastPointerSeen() = DeviceGeometry(*pScreen).topLeft() + QPoint(qRound(p.x() * ratio), qRound(p.y() * ratio));
}

bool CMainWidget::LastPointerOnDesktop(QPoint& device) {
    if (!LastPointerSeen()) return false;
    device = *LastPointerSeen();
    return true;
}

void CMainWidget::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton) {
        Deliver(WM_LBUTTONDOWN, 0, PointParam(*this, pEvent->position()));
    } else if (pEvent->button() == Qt::RightButton) {
        Deliver(WM_RBUTTONDOWN, 0, PointParam(*this, pEvent->position()));
    }
}

void CMainWidget::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    // The window takes no double clicks: the second click is a press like the first.
    mousePressEvent(pEvent);
}

void CMainWidget::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton) Deliver(WM_LBUTTONUP, 0, PointParam(*this, pEvent->position()));
}

void CMainWidget::keyPressEvent(QKeyEvent* pEvent) {
    // The window's two accelerators: Alt+? and Alt+/.
    const QString text = pEvent->text();
    if ((pEvent->modifiers() & Qt::AltModifier) != 0 && (text == "?" || text == "/")) {
        Deliver(WM_COMMAND, ID_ABOUT, 0);
        return;
    }
    QWidget::keyPressEvent(pEvent);
}

// Qt repaints a widget that gains or loses the keyboard, for a focus frame: this window has none, and
// a repaint would put the whole frozen screen on screen again.
void CMainWidget::focusInEvent(QFocusEvent*) {}

void CMainWidget::focusOutEvent(QFocusEvent*) {}

void CMainWidget::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // Another program took the focus (no window of ours is active), or a window of our own did.
        QWidget* pNow = QApplication::activeWindow();
        Deliver(WM_KILLFOCUS, reinterpret_cast<WParam>(pNow), 0);
    }
    QWidget::changeEvent(pEvent);
}

void CMainWidget::closeEvent(QCloseEvent* pEvent) {
    // Whether the program ends is the procedure's choice, not Qt's.
    pEvent->ignore();
    Deliver(WM_CLOSE, 0, 0);
}

bool CMainWidget::nativeEvent(const QByteArray& eventType, void* pMessage, qintptr* pResult) {
    if (eventType != "xcb_generic_event_t") return QWidget::nativeEvent(eventType, pMessage, pResult);
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    const int nType = pEvent->response_type & ~0x80;
    // Qt paints the whole window when it learns the window is mapped; the exposures the server reports
    // for that same mapping (they carry its request's number) would paint it all again.
    if (nType == XCB_MAP_NOTIFY) {
        m_nMapSequence = pEvent->sequence;
        m_bMapped = true;
        return false;
    }
    if (nType == XCB_UNMAP_NOTIFY) m_bMapped = false;
    return nType == XCB_EXPOSE && m_bMapped && pEvent->sequence == m_nMapSequence;
}

bool CMainWidget::event(QEvent* pEvent) {
    if (pEvent->type() == CWindowMessageEvent::EventType()) {
        const auto* m = static_cast<CWindowMessageEvent*>(pEvent);
        Deliver(m->uMsg, m->wParam, m->lParam);
        return true;
    }
    return QWidget::event(pEvent);
}
