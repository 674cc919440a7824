#pragma once
// Sleep and wake-up notices from logind, turned into the power notices of the core: the manager's
// PrepareForSleep(true) before the machine sleeps is WM_POWERBROADCAST with PBT_APMSUSPEND, and
// PrepareForSleep(false) after it woke is WM_POWERBROADCAST with PBT_APMRESUMESUSPEND. Without a system
// bus (a container, a machine without logind) there are simply no notices.

#include <QObject>

#include "platform/Types.h"
#include "platform/WindowService.h"

// The power notice (wParam of WM_POWERBROADCAST) for PrepareForSleep(bStart).
WParam PowerNoticeForSleep(bool bStart);

// Posts the notice for PrepareForSleep(bStart) to hMainWnd; nothing while there is no main
// window. False when nothing was posted.
bool PostSleepNotice(IWindowService& window, const WindowHandle& hMainWnd, bool bStart);

class CLogindPower : public QObject {
    Q_OBJECT

public:
    CLogindPower(IWindowService& window, const WindowHandle& hMainWnd, QObject* pParent = nullptr);

    // Subscribes to the signal on the system bus; false when there is no bus to listen on.
    bool Start();

private slots:
    void OnPrepareForSleep(bool bStart);

private:
    IWindowService& m_window;
    const WindowHandle& m_hMainWnd;  // the main window as it is now: none before it exists
};
