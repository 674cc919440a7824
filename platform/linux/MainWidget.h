#pragma once
// The program's one main window on Linux: hidden until the overlay shows, then frameless, above every
// other window and covering the monitor the overlay covers. It turns the Qt events it gets into the window
// messages of the core's window procedure, and shows the overlay's pixels where the screen service
// presents them. Positions and rectangles it exchanges with the core are device pixels from its corner,
// whatever factor scales Qt's coordinates on its screen.

#include <QEvent>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "platform/Types.h"
#include "platform/WindowService.h"
#include "platform/linux/LinuxSurface.h"

class CMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit CMainWidget(IWindowProcedure& procedure);
    ~CMainWidget() override;
    CMainWidget(const CMainWidget&) = delete;
    CMainWidget& operator=(const CMainWidget&) = delete;

    WindowHandle Handle() { return reinterpret_cast<WindowHandle>(this); }
    // The widget of a handle this program gave out; null for any other value.
    static CMainWidget* FromHandle(WindowHandle hWnd);

    // Hands one message to the window procedure, on the window thread, and returns its result (a
    // "default" answer gives 0).
    LResult Deliver(MsgId uMsg, WParam wParam, LParam lParam);

    // Shows rect of pSurface (the size of the window, device pixels) at the same place of the window, at
    // once: only that rectangle is repainted. pSurface stays in use for later repaints until replaced.
    // The first surface shown decides how the window paints for good: one the X server shares is put
    // straight into the window, and the window then has no buffer of its own; any other is painted
    // through Qt's buffer.
    void Present(const LinuxSurface* pSurface, const QRect& rect);

    // A surface is going away: no window may paint from it any longer.
    static void ForgetSurface(const LinuxSurface* pSurface);

    // Whether the window paints straight from shared surfaces, with no buffer of its own.
    bool PaintsOnScreen() const { return m_bOnScreen; }
    // How many pixels the window has put on screen so far, counted again each time one is repainted.
    std::int64_t PixelsShown() const { return m_nPixelsShown; }

    // Where a main window last saw the pointer (it entered or moved over it), device pixels on the
    // desktop; false before any did. Where the display server tells a client of the pointer only over
    // its own windows, that is all the program knows.
    static bool LastPointerOnDesktop(QPoint& device);

    // The blank cursor over the window while the screen service's show counter is below zero.
    void SetCursorBlank(bool bBlank);

protected:
    QPaintEngine* paintEngine() const override;
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    bool nativeEvent(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

private:
    // What the system does with a message the procedure leaves to it.
    LResult DefaultHandling(MsgId uMsg);
    // Keeps where the pointer is, for LastPointerOnDesktop.
    void NotePointer(const QPointF& p);
    // Chooses the way of painting before the window exists, from the first surface it shows.
    void ChoosePainting(const LinuxSurface& surface);

    IWindowProcedure& m_procedure;
    const LinuxSurface* m_pPresented = nullptr;
    bool m_bOnScreen = false;
    bool m_bInPaint = false;     // the procedure handles WM_PAINT
    bool m_bPresenting = false;  // the paint under way is a Present's own
    std::int64_t m_nPixelsShown = 0;
    bool m_bMapped = false;            // on the X server, between its map and unmap notices
    std::uint16_t m_nMapSequence = 0;  // the number of the request that mapped it
};

// A window message queued for the window thread (QCoreApplication::postEvent is thread-safe).
class CWindowMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    CWindowMessageEvent(MsgId uMsg, WParam wParam, LParam lParam)
        : QEvent(EventType()), uMsg(uMsg), wParam(wParam), lParam(lParam) {}
    const MsgId uMsg;
    const WParam wParam;
    const LParam lParam;
};
