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

bool PostSleepNotice(IWindowService& window, const ShellState& state, bool bStart) {
    const WindowHandle hWnd = state.m_hMainWnd;
    if (hWnd == nullptr) return false;
    return window.PostWindowMessage(hWnd, WM_POWERBROADCAST, PowerNoticeForSleep(bStart), 0);
}

CLogindPower::CLogindPower(IWindowService& window, const ShellState& state, QObject* pParent)
    : QObject(pParent), m_window(window), m_state(state) {}

bool CLogindPower::Start() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    return bus.connect(kLogindService, kLogindPath, kManagerInterface, kPrepareForSleep, this,
                       SLOT(OnPrepareForSleep(bool)));
}

void CLogindPower::OnPrepareForSleep(bool bStart) { PostSleepNotice(m_window, m_state, bStart); }
