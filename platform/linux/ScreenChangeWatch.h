#pragma once
// Monitors that come, go, or change while the program runs: a screen added or removed, another primary,
// a screen's geometry or dots per inch (which is where a change of its scaling shows), and whatever the
// display backend's own notices add, post WM_DISPLAYCHANGE to the main window, which ends an overlay that
// no longer fits what it covers. A burst of such changes (one monitor unplugged moves the others and the
// primary) is one notice, posted on the next turn of the event loop. Moves of the program's own windows
// between screens change no screen and post nothing.

#include <QObject>
#include <QTimer>

#include "platform/Types.h"
#include "platform/WindowService.h"
#include "platform/linux/MonitorNotices.h"

class QScreen;

class CScreenChangeWatch : public QObject {
    Q_OBJECT

public:
    // Notices go to hMainWnd as it is when they are posted (none before it exists), through window's
    // post. Watches the screens of the running QGuiApplication, those it adds later, and pNotices (may be
    // null); nothing of Qt's without a QGuiApplication.
    CScreenChangeWatch(IWindowService& window, const WindowHandle& hMainWnd,
                       IMonitorNotices* pNotices = nullptr, QObject* pParent = nullptr);

private:
    void Watch(QScreen* pScreen);
    // Something changed: one notice goes once the burst is over.
    void Changed();
    void Post();

    IWindowService& m_window;
    const WindowHandle& m_hMainWnd;
    QTimer m_post;
};
