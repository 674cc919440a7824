/*
 * Listens for logind's PrepareForSleep signal on the system bus and posts each one as
 * WM_POWERBROADCAST to the main window. The handle is read through a reference on every signal, so
 * a window made after Start still gets the notices.
 */
#include "platform/linux/LogindPower.h"

#include <QDBusConnection>
#include <QString>

#include "platform/Messages.h"

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kPrepareForSleep = QStringLiteral("PrepareForSleep");

}  // namespace

WParam PowerNoticeForSleep(bool bStart) { return bStart ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND; }

bool PostSleepNotice(IWindowService& window, const WindowHandle& hMainWnd, bool bStart) {
    // One copy of the handle as it is now, so the check and the post use the same value.
    const WindowHandle hWnd = hMainWnd;
    if (hWnd == nullptr) return false;
    return window.PostWindowMessage(hWnd, WM_POWERBROADCAST, PowerNoticeForSleep(bStart), 0);
}

CLogindPower::CLogindPower(IWindowService& window, const WindowHandle& hMainWnd, QObject* pParent)
    : QObject(pParent), m_window(window), m_hMainWnd(hMainWnd) {}

bool CLogindPower::Start() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    // The signal's one boolean argument becomes the slot's bStart; the slot's signature must match
    // it.
    return bus.connect(kLogindService, kLogindPath, kManagerInterface, kPrepareForSleep, this,
                       SLOT(OnPrepareForSleep(bool)));
}

void CLogindPower::OnPrepareForSleep(bool bStart) { PostSleepNotice(m_window, m_hMainWnd, bStart); }
