#include "platform/linux/QtWindowService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cstring>

#include "platform/Messages.h"
#include "platform/linux/FocusKeeper.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/OverlayWindow.h"
#include "platform/linux/QtScreenMap.h"
#include "resources/ResourceInventory.h"

namespace {

// A queued message with the window it is for; the window is looked up when the message arrives.
class CQueuedMessage : public CWindowMessageEvent {
public:
    CQueuedMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam)
        : CWindowMessageEvent(uMsg, wParam, lParam), hWnd(hWnd) {}
    const WindowHandle hWnd;
};

// A top-level window of this program from its handle; null for any other value.
QWidget* OwnWindow(WindowHandle hWnd) {
    // The main window, asked for on every paint and label move, without walking the window list.
    if (CMainWidget* pMain = CMainWidget::FromHandle(hWnd)) return pMain;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (reinterpret_cast<WindowHandle>(w) == hWnd) return w;
    return nullptr;
}

const AccelHandle kAccelTable = reinterpret_cast<AccelHandle>(std::uintptr_t{1});

}  // namespace

CQtWindowService::CQtWindowService(IFocusKeeper& focus, IOverlayWindow* pOverlay)
    : m_focus(focus), m_pOverlay(pOverlay) {}

CQtWindowService::~CQtWindowService() { delete m_pMain; }

bool CQtWindowService::RegisterWindowClass(const WindowClassDesc& desc) {
    if (desc.pProc == nullptr) return false;
    m_pProc = desc.pProc;
    return true;
}

WindowHandle CQtWindowService::CreateMainWindow(const MainWindowDesc& desc) {
    if (m_pProc == nullptr || m_pMain != nullptr) return nullptr;
    m_pMain = new CMainWidget(*m_pProc);
    m_pMain->setWindowTitle(QString::fromUtf8(desc.pszTitle));
    if (desc.nWidth > 0 && desc.nHeight > 0) m_pMain->setGeometry(desc.x, desc.y, desc.nWidth, desc.nHeight);
    if (m_pOverlay != nullptr) {
        const WindowHandle hMain = m_pMain->Handle();
        // Looked up at each message: the overlay may outlive the main window.
        m_pOverlay->SetMessageSink([hMain](MsgId uMsg, WParam wParam, LParam lParam) {
            if (CMainWidget* w = CMainWidget::FromHandle(hMain)) w->Deliver(uMsg, wParam, lParam);
        });
    }
    return m_pMain->Handle();
}

bool CQtWindowService::ShowMainWindow(WindowHandle hWnd, int nCmdShow) {
    CMainWidget* w = CMainWidget::FromHandle(hWnd);
    if (w == nullptr) return false;
    if (m_pOverlay != nullptr) return nCmdShow == SW_HIDE ? m_pOverlay->Hide() : m_pOverlay->Show();
    const bool bWasVisible = w->isVisible();
    if (nCmdShow == SW_HIDE) {
        // Only while the keyboard is still ours: a program the user clicked keeps it.
        const bool bHadFocus = w->isActiveWindow();
        w->hide();
        if (bWasVisible && bHadFocus) m_focus.GiveFocusBack();
    } else {
        if (!bWasVisible) m_focus.RememberFocus();
        // A Wayland client cannot place its windows or keep them above others: the one way to cover a
        // monitor is to ask for the whole of it, on the screen PlaceTopmost chose.
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            w->showFullScreen();
        else
            w->show();
        w->raise();
        w->activateWindow();
    }
    return bWasVisible;
}

bool CQtWindowService::PlaceTopmost(WindowHandle hWnd, int x, int y, int cx, int cy) {
    CMainWidget* w = CMainWidget::FromHandle(hWnd);
    if (w == nullptr) return false;
    const QRect device(x, y, cx, cy);
    if (m_pOverlay != nullptr) {
        m_pOverlay->Place(device);
        return true;
    }
    QScreen* pScreen = ScreenAtDevicePoint(device.topLeft());
    if (pScreen == nullptr) {
        w->setGeometry(device);
    } else {
        // The screen first: Qt scales a window's geometry by its screen's ratio, and the geometry alone
        // would name another screen where users' factors make Qt's coordinates overlap or leave gaps.
        w->setScreen(pScreen);
        w->setGeometry(QtRectFromDevice(device, *pScreen));
    }
    w->raise();
    return true;
}

WindowHandle CQtWindowService::ActiveWindow() {
    return reinterpret_cast<WindowHandle>(QApplication::activeWindow());
}

WindowHandle CQtWindowService::ActivateWindow(WindowHandle hWnd) {
    const WindowHandle hPrevious = ActiveWindow();
    // The overlay's own window takes the keyboard when it shows; the hidden main window never does.
    if (m_pOverlay != nullptr && CMainWidget::FromHandle(hWnd) != nullptr) return hPrevious;
    if (QWidget* w = OwnWindow(hWnd)) w->activateWindow();
    return hPrevious;
}

bool CQtWindowService::BringToForeground(WindowHandle hWnd) {
    QWidget* w = OwnWindow(hWnd);
    if (w == nullptr) return false;
    if (m_pOverlay != nullptr && CMainWidget::FromHandle(hWnd) != nullptr) return true;
    w->raise();
    w->activateWindow();
    return true;
}

WinRect CQtWindowService::ClientRect(WindowHandle hWnd) {
    const QWidget* w = OwnWindow(hWnd);
    if (w == nullptr) return WinRect{};
    if (m_pOverlay != nullptr && CMainWidget::FromHandle(hWnd) != nullptr) {
        const QSize size = m_pOverlay->SizePixels();
        return WinRect{0, 0, size.width(), size.height()};
    }
    // Device pixels, as the core draws: a Wayland output's scale (and a user's factor) makes Qt count
    // the window in larger units.
    const qreal ratio = w->devicePixelRatioF();
    return WinRect{0, 0, qRound(w->width() * ratio), qRound(w->height() * ratio)};
}

bool CQtWindowService::ValidateWholeWindow(WindowHandle hWnd) { return OwnWindow(hWnd) != nullptr; }

bool CQtWindowService::PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    if (hWnd == nullptr) return false;
    // postEvent is safe from any thread; the window is checked on the window thread.
    QCoreApplication::postEvent(this, new CQueuedMessage(hWnd, uMsg, wParam, lParam));
    return true;
}

bool CQtWindowService::event(QEvent* pEvent) {
    if (pEvent->type() != CWindowMessageEvent::EventType()) return QObject::event(pEvent);
    const auto* m = static_cast<CQueuedMessage*>(pEvent);
    if (CMainWidget* w = CMainWidget::FromHandle(m->hWnd)) w->Deliver(m->uMsg, m->wParam, m->lParam);
    return true;
}

LResult CQtWindowService::SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    CMainWidget* w = CMainWidget::FromHandle(hWnd);
    return w != nullptr ? w->Deliver(uMsg, wParam, lParam) : 0;
}

void CQtWindowService::PostQuit(int nExitCode) {
    // Queued like a quit message: a loop that has not started yet still ends on it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [nExitCode] { QCoreApplication::exit(nExitCode); },
        Qt::QueuedConnection);
}

int CQtWindowService::LoadStringResource(ModuleHandle, int nId, char* pszBuffer, int nBufferSize) {
    if (pszBuffer == nullptr || nBufferSize <= 0) return 0;
    pszBuffer[0] = '\0';
    const StringResource* s = FindStringResource(nId);
    if (s == nullptr) return 0;
    const std::size_t n = std::min(std::strlen(s->pszText), static_cast<std::size_t>(nBufferSize - 1));
    std::memcpy(pszBuffer, s->pszText, n);
    pszBuffer[n] = '\0';
    return static_cast<int>(n);
}

AccelHandle CQtWindowService::LoadAcceleratorTable(ModuleHandle, int) {
    // The main window handles its accelerators itself; the handle only says there is a table.
    return kAccelTable;
}

int CQtWindowService::RunMessageLoop(AccelHandle) { return QApplication::exec(); }
