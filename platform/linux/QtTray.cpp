#include "platform/linux/QtTray.h"

#include <QAction>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QLatin1String>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <utility>

#include "platform/Messages.h"
#include "platform/linux/QtScreenMap.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"

// The program's resources live in this static library; naming their initializer here links them in.
// It has to be called from the global namespace.
static void InitProgramResources() { Q_INIT_RESOURCE(vokrm); }

namespace {

constexpr const char* kAppIconPath = ":/vokrm/app.ico";
// A tooltip holds 63 bytes before its terminating zero.
constexpr std::size_t kMaxTipBytes = sizeof(TrayIconData{}.szTip) - 1;

IconHandle ToIconHandle(QIcon* p) { return reinterpret_cast<IconHandle>(p); }
QIcon* FromIconHandle(IconHandle h) { return reinterpret_cast<QIcon*>(h); }
MenuHandle ToMenuHandle(QMenu* p) { return reinterpret_cast<MenuHandle>(p); }
QMenu* FromMenuHandle(MenuHandle h) { return reinterpret_cast<QMenu*>(h); }

void EnsureProgramResources() {
    static const bool bDone = (InitProgramResources(), true);
    (void)bDone;
}

// The number of bytes a UTF-8 sequence takes, from its lead byte; 1 for a byte that cannot lead one,
// which the decoder then turns into a replacement character on its own.
std::size_t Utf8SequenceLength(unsigned char chLead) {
    if ((chLead & 0xE0u) == 0xC0u) return 2;
    if ((chLead & 0xF0u) == 0xE0u) return 3;
    if ((chLead & 0xF8u) == 0xF0u) return 4;
    return 1;
}

// The length of text[0, n) without a character cut short at its end: the caller cut the tip to fit
// its array by bytes, which may have split the last character.
std::size_t WithoutCutTail(const char* pszText, std::size_t n) {
    std::size_t nLead = n;
    while (nLead > 0 && n - nLead < 3 && (static_cast<unsigned char>(pszText[nLead - 1]) & 0xC0u) == 0x80u)
        --nLead;
    if (nLead == 0) return n;
    const std::size_t nStart = nLead - 1;
    const std::size_t nNeeded = Utf8SequenceLength(static_cast<unsigned char>(pszText[nStart]));
    return nStart + nNeeded > n && nNeeded > 1 ? nStart : n;
}

// The tooltip of the record: at most 63 bytes, read no further than its array even when the caller
// left no terminating zero.
QString TipText(const TrayIconData& data) {
    std::size_t n = 0;
    while (n < kMaxTipBytes && data.szTip[n] != '\0') ++n;
    return QString::fromUtf8(data.szTip, static_cast<qsizetype>(WithoutCutTail(data.szTip, n)));
}

// Screen positions come in device pixels of the desktop; Qt places menus in its own coordinates, which
// each screen scales by its own factor.
QPoint QtPoint(int x, int y) {
    const QPoint device(x, y);
    const QScreen* pScreen = ScreenAtDevicePoint(device);
    return pScreen != nullptr ? QtPointFromDevice(device, *pScreen) : device;
}

QMenu* BuildMenu(const MenuResource& resource) {
    auto* pMenu = new QMenu;
    QMenu* pPopup = pMenu->addMenu(QString::fromUtf8(resource.pszPopupTitle));
    for (const MenuItemResource& item : resource.items) {
        if (item.nId == 0) {
            pPopup->addSeparator();
            continue;
        }
        QAction* pAction = pPopup->addAction(QString::fromUtf8(item.pszText));
        pAction->setData(item.nId);
    }
    return pMenu;
}

}  // namespace

CQtTrayService::CQtTrayService(IWindowService& window) : m_window(window) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        m_pTrayWatch = std::make_unique<CStatusNotifierWatch>(bus, [this] { MakeWaitingTrayIcons(); });
}

CQtTrayService::~CQtTrayService() {
    m_added.clear();
    for (QMenu* pMenu : m_menus) delete pMenu;
    for (QIcon* pIcon : m_icons) delete pIcon;
}

// --- Icons ---

IconHandle CQtTrayService::LoadIconResource(ModuleHandle /*hInstance*/, int nId) {
    if (nId != IDI_APP && nId != IDI_APP_SMALL) return nullptr;
    EnsureProgramResources();
    auto* pIcon = new QIcon(QString::fromLatin1(kAppIconPath));
    if (pIcon->availableSizes().isEmpty()) {
        delete pIcon;
        return nullptr;
    }
    m_icons.insert(pIcon);
    return ToIconHandle(pIcon);
}

bool CQtTrayService::DestroyIconHandle(IconHandle hIcon) {
    QIcon* pIcon = FromIconHandle(hIcon);
    if (m_icons.erase(pIcon) == 0) return false;
    delete pIcon;
    return true;
}

bool CQtTrayService::NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) {
    const IconKey key{data.hWnd, data.uID};
    const auto it = m_added.find(key);
    switch (dwMessage) {
        case NIM_ADD: {
            if (it != m_added.end()) return false;
            auto pAdded = std::make_unique<AddedIcon>();
            ApplyIconData(*pAdded, data);
            // Qt's first tray icon fixes for good whether Qt uses the bus's tray: none is made before a
            // watcher is there to be found.
            if (m_pTrayWatch == nullptr || m_pTrayWatch->IsUp()) MakeTrayIcon(key, *pAdded);
            m_added.emplace(key, std::move(pAdded));
            return true;
        }
        case NIM_MODIFY:
            if (it == m_added.end()) return false;
            ApplyIconData(*it->second, data);
            return true;
        case NIM_DELETE:
            if (it == m_added.end()) return false;
            m_added.erase(it);
            return true;
        default:
            return false;
    }
}

QSystemTrayIcon* CQtTrayService::TrayIconOf(WindowHandle hWnd, std::uint32_t uID) const {
    const auto it = m_added.find(IconKey{hWnd, uID});
    return it != m_added.end() ? it->second->pTrayIcon.get() : nullptr;
}

// Only the members the flags name change, as the shell does it.
void CQtTrayService::ApplyIconData(AddedIcon& added, const TrayIconData& data) {
    if ((data.uFlags & NIF_ICON) != 0) {
        // A handle we did not give out is not read: the icon is then blank.
        QIcon* pIcon = FromIconHandle(data.hIcon);
        added.icon = m_icons.count(pIcon) != 0 ? *pIcon : QIcon();
        if (added.pTrayIcon != nullptr) added.pTrayIcon->setIcon(added.icon);
    }
    if ((data.uFlags & NIF_TIP) != 0) {
        added.tip = TipText(data);
        if (added.pTrayIcon != nullptr) added.pTrayIcon->setToolTip(added.tip);
    }
    if ((data.uFlags & NIF_MESSAGE) != 0) {
        added.uCallbackMessage = data.uCallbackMessage;
        added.bHasCallback = true;
    }
}

void CQtTrayService::MakeTrayIcon(const IconKey& key, AddedIcon& added) {
    added.pTrayIcon = std::make_unique<QSystemTrayIcon>(added.icon);
    QSystemTrayIcon* pTrayIcon = added.pTrayIcon.get();
    QObject::connect(pTrayIcon, &QSystemTrayIcon::activated, pTrayIcon,
                     [this, key](QSystemTrayIcon::ActivationReason reason) { OnActivated(key, reason); });
    pTrayIcon->setToolTip(added.tip);
    // Shown whether or not the desktop has a tray now: Qt then puts the icon into a tray that comes up
    // later, as the panel does when the program starts with the session before it.
    pTrayIcon->show();
}

void CQtTrayService::MakeWaitingTrayIcons() {
    for (auto& [key, pAdded] : m_added) {
        if (pAdded->pTrayIcon == nullptr) MakeTrayIcon(key, *pAdded);
    }
}

void CQtTrayService::OnActivated(const IconKey& key, QSystemTrayIcon::ActivationReason reason) {
    const auto it = m_added.find(key);
    if (it == m_added.end() || !it->second->bHasCallback) return;
    LParam lMouse = 0;
    if (reason == QSystemTrayIcon::Trigger) {
        lMouse = WM_LBUTTONDOWN;
    } else if (reason == QSystemTrayIcon::Context) {
        lMouse = WM_RBUTTONDOWN;
    } else {
        return;
    }
    m_window.PostWindowMessage(key.first, it->second->uCallbackMessage, key.second, lMouse);
}

// --- Menus ---

MenuHandle CQtTrayService::LoadMenuResource(ModuleHandle /*hInstance*/, int nId) {
    const MenuResource* pResource = FindMenuResource(nId);
    if (pResource == nullptr) return nullptr;
    QMenu* pMenu = BuildMenu(*pResource);
    m_menus.insert(pMenu);
    return ToMenuHandle(pMenu);
}

MenuHandle CQtTrayService::SubMenu(MenuHandle hMenu, int nPos) {
    QMenu* pMenu = FromMenuHandle(hMenu);
    if (TopMenuOf(pMenu) == nullptr || nPos < 0) return nullptr;
    const QList<QAction*> actions = pMenu->actions();
    if (nPos >= actions.size()) return nullptr;
    return ToMenuHandle(actions[nPos]->menu<QMenu*>());
}

bool CQtTrayService::TrackPopupMenu(MenuHandle hMenu, std::uint32_t /*uFlags*/, int x, int y,
                                    WindowHandle hOwner) {
    QMenu* pMenu = FromMenuHandle(hMenu);
    QMenu* pTop = TopMenuOf(pMenu);
    if (pTop == nullptr) return false;
    QMenu* pOuter = std::exchange(m_pTracking, pTop);
    // The menu may have been destroyed while it was open: the item is read only if it is still there.
    const QPointer<QAction> pChosen = pMenu->exec(QtPoint(x, y));
    m_pTracking = pOuter;
    if (pChosen != nullptr) {
        const int nId = pChosen->data().toInt();
        if (nId != 0) m_window.PostWindowMessage(hOwner, WM_COMMAND, static_cast<WParam>(nId), 0);
    }
    return true;
}

bool CQtTrayService::DestroyMenuHandle(MenuHandle hMenu) {
    QMenu* pMenu = FromMenuHandle(hMenu);
    if (m_menus.erase(pMenu) == 0) return false;
    if (pMenu == m_pTracking) {
        for (QMenu* pChild : pMenu->findChildren<QMenu*>()) pChild->close();
        pMenu->deleteLater();
    } else {
        delete pMenu;
    }
    return true;
}

// The pointer is only compared with menus we hold, never followed, until it is found among them.
QMenu* CQtTrayService::TopMenuOf(QMenu* pMenu) const {
    if (pMenu == nullptr) return nullptr;
    for (QMenu* pTop : m_menus) {
        if (pTop == pMenu || pTop->findChildren<QMenu*>().contains(pMenu)) return pTop;
    }
    return nullptr;
}
