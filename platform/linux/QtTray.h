#pragma once
// The tray service over QSystemTrayIcon and QMenu.
//   - Icons come from the program's icon in the Qt resources; an icon handle is a QIcon of our own.
//     NotifyIcon copies the icon it is given, so the caller may destroy its handle right after.
//   - One tray icon per (window, id), shown from NIM_ADD to NIM_DELETE. NIM_ADD of an icon already
//     added fails, and so do NIM_MODIFY and NIM_DELETE of one not added. A left click (Qt's Trigger)
//     and a right click (Context) post the icon's callback message to its window with the icon id and
//     WM_LBUTTONDOWN or WM_RBUTTONDOWN. Where the desktop has no tray yet the icons are kept all the
//     same, so the program runs as it would, and they go into the tray as soon as one comes up.
//   - On Qt's Wayland platform the tray is a watcher on the session bus, and Qt looks for one only once,
//     at the first tray icon made: an icon made before the panel is up would never show. There, while no
//     watcher is on the bus, an added icon is kept as data alone (its icon, tip and callback), and its
//     QSystemTrayIcon is made when a watcher comes up. Without a session bus icons are made at once.
//   - A menu handle is a top-level QMenu holding the resource's one pop-up as its first item; SubMenu
//     gives that pop-up. A chosen item of a tracked menu is posted to the owner as WM_COMMAND.

#include <QIcon>
#include <QMenu>
#include <QString>
#include <QSystemTrayIcon>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/TrayService.h"
#include "platform/WindowService.h"
#include "platform/linux/StatusNotifierWatch.h"

class CQtTrayService : public ITrayService {
public:
    explicit CQtTrayService(IWindowService& window);
    ~CQtTrayService() override;
    CQtTrayService(const CQtTrayService&) = delete;
    CQtTrayService& operator=(const CQtTrayService&) = delete;

    // IDI_APP and IDI_APP_SMALL; null for any other id.
    IconHandle LoadIconResource(ModuleHandle hInstance, int nId) override;
    bool DestroyIconHandle(IconHandle hIcon) override;
    bool NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) override;

    MenuHandle LoadMenuResource(ModuleHandle hInstance, int nId) override;
    MenuHandle SubMenu(MenuHandle hMenu, int nPos) override;
    // x and y are device pixels of the desktop. The flags are not read: the menu opens with its
    // top-left corner at the point, as the program asks. True when the menu was shown.
    bool TrackPopupMenu(MenuHandle hMenu, std::uint32_t uFlags, int x, int y, WindowHandle hOwner) override;
    // A menu destroyed while it is being tracked closes and goes once its tracking has ended.
    bool DestroyMenuHandle(MenuHandle hMenu) override;

    // The tray icon of (hWnd, uID) while it is added; null otherwise, and while it waits for a tray.
    QSystemTrayIcon* TrayIconOf(WindowHandle hWnd, std::uint32_t uID) const;

private:
    using IconKey = std::pair<WindowHandle, std::uint32_t>;

    struct AddedIcon {
        std::unique_ptr<QSystemTrayIcon> pTrayIcon;  // null while the icon waits for a tray
        QIcon icon;
        QString tip;
        MsgId uCallbackMessage = 0;
        bool bHasCallback = false;
    };

    void ApplyIconData(AddedIcon& added, const TrayIconData& data);
    void MakeTrayIcon(const IconKey& key, AddedIcon& added);
    // Makes the tray icons of the icons that wait for a tray.
    void MakeWaitingTrayIcons();
    void OnActivated(const IconKey& key, QSystemTrayIcon::ActivationReason reason);
    // The top-level menu that is pMenu or holds it; null for a menu we do not hold.
    QMenu* TopMenuOf(QMenu* pMenu) const;

    IWindowService& m_window;
    std::set<QIcon*> m_icons;
    std::map<IconKey, std::unique_ptr<AddedIcon>> m_added;
    std::set<QMenu*> m_menus;      // top-level menus; their pop-ups are their children
    QMenu* m_pTracking = nullptr;  // the top-level menu whose pop-up is open now
    // Only on Qt's Wayland platform with a session bus: whether a tray is up, and word when one comes.
    std::unique_ptr<CStatusNotifierWatch> m_pTrayWatch;
};
