/*
 * Every source of change ends in Changed, which starts one single-shot timer of zero interval.
 * Starting it again while it is pending only restarts it, so all changes handled in the same turn
 * of the event loop lead to one timeout. The timeout runs Post, which reads the main window handle
 * only at that moment.
 */
#include "platform/linux/ScreenChangeWatch.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Messages.h"

CScreenChangeWatch::CScreenChangeWatch(IWindowService& window, const WindowHandle& hMainWnd,
                                       IMonitorNotices* pNotices, QObject* pParent)
    : QObject(pParent), m_window(window), m_hMainWnd(hMainWnd) {
    m_post.setSingleShot(true);
    m_post.setInterval(0);
    connect(&m_post, &QTimer::timeout, this, &CScreenChangeWatch::Post);
    if (pNotices != nullptr) pNotices->Follow([this] { Changed(); });
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (pApp == nullptr) return;
    for (QScreen* pScreen : QGuiApplication::screens()) Watch(pScreen);
    // The new screen is connected first, so that later geometry or dots-per-inch changes of it are
    // heard as well.
    connect(pApp, &QGuiApplication::screenAdded, this, [this](QScreen* pScreen) {
        Watch(pScreen);
        Changed();
    });
    connect(pApp, &QGuiApplication::screenRemoved, this, &CScreenChangeWatch::Changed);
    connect(pApp, &QGuiApplication::primaryScreenChanged, this, &CScreenChangeWatch::Changed);
}

void CScreenChangeWatch::Watch(QScreen* pScreen) {
    // Once per screen, however often it is announced; the connections go with the screen when Qt
    // deletes it.
    connect(pScreen, &QScreen::geometryChanged, this, &CScreenChangeWatch::Changed, Qt::UniqueConnection);
    connect(pScreen, &QScreen::logicalDotsPerInchChanged, this, &CScreenChangeWatch::Changed,
            Qt::UniqueConnection);
    connect(pScreen, &QScreen::physicalDotsPerInchChanged, this, &CScreenChangeWatch::Changed,
            Qt::UniqueConnection);
}

void CScreenChangeWatch::Changed() { m_post.start(); }

void CScreenChangeWatch::Post() {
    // A copy is taken now, through the reference, so a main window made after this watch still
    // gets notices.
    const WindowHandle hWnd = m_hMainWnd;
    if (hWnd != nullptr) m_window.PostWindowMessage(hWnd, WM_DISPLAYCHANGE, 0, 0);
}
