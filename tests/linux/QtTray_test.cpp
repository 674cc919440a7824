// The Qt tray service on the offscreen platform: the program's icon, tray icons with their add, modify
// and delete rules, tooltips and clicks, and the tray menus built from the resources and tracked.

#include "platform/linux/QtTray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/QtTestApp.h"

namespace {

// These are made-up handles. The tests use them only to tell icons and message targets apart.
const WindowHandle kWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1000});
const WindowHandle kOtherWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x2000});

// Used as the first base class, so that the QApplication exists before the fixture's tray service
// is built.
struct QtApp {
    QtApp() { QtTestApp(); }
};

struct QtTray : QtApp, testing::Test {
    FakeCallLog calls;
    FakeWindow window{calls};
    CQtTrayService tray{window};

    // By default this builds an add request for kWindow and IDI_APP with a callback message, icon
    // and tip flags, but no icon handle.
    TrayIconData Data(std::uint32_t uID = IDI_APP, std::uint32_t uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP,
                      const char* pszTip = "VokRM") {
        TrayIconData data;
        data.hWnd = kWindow;
        data.uID = uID;
        data.uFlags = uFlags;
        data.uCallbackMessage = WM_TRAY_NOTIFY;
        data.hIcon = nullptr;
        std::strncpy(data.szTip, pszTip, sizeof(data.szTip) - 1);
        return data;
    }
    std::vector<MessageRecord> Posted() const { return window.Posted(); }
};

// --- Icons ---

TEST_F(QtTray, LoadsTheProgramIconForBothIconIdsAndNothingElse) {
    struct Case {
        int nId;
        bool bLoads;
    };
    // Only the two program icon ids load an icon. An unknown id, id 0 and a bitmap resource id all
    // give a null handle.
    for (const Case& c : {Case{IDI_APP, true}, Case{IDI_APP_SMALL, true}, Case{IDI_APP + 100, false},
                          Case{0, false}, Case{IDB_PLACEHOLDER, false}}) {
        SCOPED_TRACE(c.nId);
        IconHandle hIcon = tray.LoadIconResource(nullptr, c.nId);
        ASSERT_EQ(hIcon != nullptr, c.bLoads);
        if (hIcon == nullptr) continue;
        // The handle that is given is a QIcon pointer, and it must draw at 16 by 16.
        const QIcon& icon = *reinterpret_cast<QIcon*>(hIcon);
        EXPECT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
        EXPECT_TRUE(tray.DestroyIconHandle(hIcon));
    }
}

TEST_F(QtTray, DestroysEachIconOnceAndNoHandleItDidNotGive) {
    IconHandle hIcon = tray.LoadIconResource(nullptr, IDI_APP);
    ASSERT_NE(hIcon, nullptr);
    EXPECT_TRUE(tray.DestroyIconHandle(hIcon));
    // Destroying returns true only for a live handle that the service gave out. Destroying it a
    // second time, passing null, or passing a foreign value all return false.
    EXPECT_FALSE(tray.DestroyIconHandle(hIcon));
    EXPECT_FALSE(tray.DestroyIconHandle(nullptr));
    EXPECT_FALSE(tray.DestroyIconHandle(reinterpret_cast<IconHandle>(std::uintptr_t{0x1234})));
}

// --- Tray icons ---

TEST_F(QtTray, FollowsTheShellsAddModifyAndDeleteRulesPerWindowAndId) {
    struct Step {
        std::uint32_t dwMessage;
        WindowHandle hWnd;
        std::uint32_t uID;
        bool bResult;
        bool bShownAfter;  // the icon of kWindow, IDI_APP
    };
    // Modify and delete fail before any add. A second add under the same window and id fails. The
    // same id under another window, or another id under the same window, makes a separate icon, so
    // deleting those leaves kWindow's IDI_APP shown. Message 7 is refused, and after the last
    // delete a new add succeeds again.
    const std::vector<Step> steps = {
        {NIM_MODIFY, kWindow, IDI_APP, false, false},      {NIM_DELETE, kWindow, IDI_APP, false, false},
        {NIM_ADD, kWindow, IDI_APP, true, true},           {NIM_ADD, kWindow, IDI_APP, false, true},
        {NIM_ADD, kWindow, IDI_APP_SMALL, true, true},     {NIM_ADD, kOtherWindow, IDI_APP, true, true},
        {NIM_MODIFY, kWindow, IDI_APP, true, true},        {7, kWindow, IDI_APP, false, true},
        {NIM_DELETE, kOtherWindow, IDI_APP, true, true},   {NIM_DELETE, kWindow, IDI_APP, true, false},
        {NIM_DELETE, kWindow, IDI_APP, false, false},      {NIM_MODIFY, kWindow, IDI_APP, false, false},
        {NIM_DELETE, kWindow, IDI_APP_SMALL, true, false}, {NIM_ADD, kWindow, IDI_APP, true, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        TrayIconData data = Data(steps[i].uID);
        data.hWnd = steps[i].hWnd;
        EXPECT_EQ(tray.NotifyIcon(steps[i].dwMessage, data), steps[i].bResult);
        EXPECT_EQ(tray.TrayIconOf(kWindow, IDI_APP) != nullptr, steps[i].bShownAfter);
    }
}

// Shown even where the desktop has no tray (this platform has none), so that a tray coming up later takes
// it; a real one doing so is the x11 suite's business.
TEST_F(QtTray, AnAddedIconIsShownWhetherOrNotTheDesktopHasATrayYet) {
    // The offscreen platform reports no tray, so the icon is shown anyway.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data()));
    QSystemTrayIcon* pIcon = tray.TrayIconOf(kWindow, IDI_APP);
    ASSERT_NE(pIcon, nullptr);
    EXPECT_TRUE(pIcon->isVisible());
}

TEST_F(QtTray, KeepsItsOwnCopyOfTheIconItIsGiven) {
    TrayIconData data = Data();
    data.hIcon = tray.LoadIconResource(nullptr, IDI_APP);
    ASSERT_NE(data.hIcon, nullptr);
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, data));
    // The program destroys its handle right after adding the icon, as it does on Windows.
    ASSERT_TRUE(tray.DestroyIconHandle(data.hIcon));
    EXPECT_FALSE(tray.TrayIconOf(kWindow, IDI_APP)->icon().isNull());
}

TEST_F(QtTray, AnIconHandleItDidNotGiveLeavesTheIconBlank) {
    TrayIconData data = Data();
    data.hIcon = reinterpret_cast<IconHandle>(std::uintptr_t{0x1234});
    // A handle the service never gave out still adds the icon, only without a picture.
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, data));
    EXPECT_TRUE(tray.TrayIconOf(kWindow, IDI_APP)->icon().isNull());
}

// The tip as the core fills it: cut to 63 bytes, which may split a character in two.
TEST_F(QtTray, TooltipIsAtMost63BytesOfWholeCharacters) {
    struct Case {
        const char* pszName;
        std::string tip;  // as given to strncpy
        QString expected;
    };
    const std::string s63(63, 'a');
    const std::string s70(70, 'b');
    std::string strCjk;  // 22 characters of three bytes: the 22nd is split at byte 63
    for (int i = 0; i < 22; ++i) strCjk += "遥";
    std::string strTwoByte;  // 32 characters of two bytes: the 32nd is split at byte 63
    for (int i = 0; i < 32; ++i) strTwoByte += "é";
    // Built in place: `"x" + s63.substr(0, 60)` makes the same text, but optimising GCC 12 then warns of an
    // overlapping copy inside the string that cannot happen.
    const std::string x60 = std::string("x").append(s63, 0, 60);
    // In the last case, "x" plus 60 letters makes 61 bytes. The emoji's four bytes are cut after
    // two, so the whole emoji is dropped.
    const std::vector<Case> cases = {
        {"short", "VokRM", QStringLiteral("VokRM")},
        {"empty", "", QString()},
        {"exactly 63", s63, QString::fromStdString(s63)},
        {"longer", s70, QString::fromStdString(s70.substr(0, 63))},
        {"three-byte characters", strCjk, QString::fromUtf8(strCjk.substr(0, 63))},
        {"two-byte split", strTwoByte, QString::fromUtf8(strTwoByte.substr(0, 62))},
        {"split four-byte character", x60 + "😀", QString::fromStdString(x60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case adds the icon fresh and deletes it at the end, so that the next add is not
        // refused as a duplicate.
        ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data(IDI_APP, NIF_TIP, c.tip.c_str())));
        const QString tip = tray.TrayIconOf(kWindow, IDI_APP)->toolTip();
        EXPECT_EQ(tip, c.expected);
        // A cut character is dropped entirely and never shown as U+FFFD.
        EXPECT_FALSE(tip.contains(QChar::ReplacementCharacter));
        ASSERT_TRUE(tray.NotifyIcon(NIM_DELETE, Data()));
    }
}

TEST_F(QtTray, ATipFillingItsWholeArrayIsReadNoFurther) {
    TrayIconData data = Data();
    // No terminator is left anywhere in the array, yet only 63 bytes are read.
    std::memset(data.szTip, 'z', sizeof(data.szTip));
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, data));
    EXPECT_EQ(tray.TrayIconOf(kWindow, IDI_APP)->toolTip(), QString(63, QChar('z')));
}

TEST_F(QtTray, ModifyChangesOnlyWhatItsFlagsName) {
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data(IDI_APP, NIF_MESSAGE | NIF_TIP, "first")));
    // Modify takes only the flagged fields from the request, so NIF_ICON alone leaves the tip as
    // it was.
    ASSERT_TRUE(tray.NotifyIcon(NIM_MODIFY, Data(IDI_APP, NIF_ICON, "ignored")));
    EXPECT_EQ(tray.TrayIconOf(kWindow, IDI_APP)->toolTip(), QStringLiteral("first"));
    ASSERT_TRUE(tray.NotifyIcon(NIM_MODIFY, Data(IDI_APP, NIF_TIP, "second")));
    EXPECT_EQ(tray.TrayIconOf(kWindow, IDI_APP)->toolTip(), QStringLiteral("second"));
}

TEST_F(QtTray, LeftAndRightClicksPostTheCallbackMessageAndOtherClicksNothing) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool bPosts;
        LParam lMouse;
    };
    // Trigger posts WM_LBUTTONDOWN and Context posts WM_RBUTTONDOWN as lParam, with the icon's id
    // as wParam. A double or middle click posts nothing.
    const std::vector<Case> cases = {
        {QSystemTrayIcon::Trigger, true, WM_LBUTTONDOWN},
        {QSystemTrayIcon::Context, true, WM_RBUTTONDOWN},
        {QSystemTrayIcon::DoubleClick, false, 0},
        {QSystemTrayIcon::MiddleClick, false, 0},
    };
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data(IDI_APP_SMALL)));
    QSystemTrayIcon* pIcon = tray.TrayIconOf(kWindow, IDI_APP_SMALL);
    ASSERT_NE(pIcon, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        // The log is cleared before each reason, so the count checks only that reason's post.
        window.posted.clear();
        // Emitting the signal stands in for the user's click on the icon.
        emit pIcon->activated(c.reason);
        const std::vector<MessageRecord> posted = Posted();
        ASSERT_EQ(posted.size(), c.bPosts ? 1u : 0u);
        if (!c.bPosts) continue;
        EXPECT_EQ(posted[0].hWnd, kWindow);
        EXPECT_EQ(posted[0].msg, WM_TRAY_NOTIFY);
        EXPECT_EQ(posted[0].wParam, static_cast<WParam>(IDI_APP_SMALL));
        EXPECT_EQ(posted[0].lParam, c.lMouse);
    }
}

TEST_F(QtTray, AnIconAddedWithoutACallbackMessagePostsNothing) {
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, Data(IDI_APP, NIF_ICON | NIF_TIP)));
    emit tray.TrayIconOf(kWindow, IDI_APP)->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Posted().empty());
    // A later modify may name one.
    ASSERT_TRUE(tray.NotifyIcon(NIM_MODIFY, Data(IDI_APP, NIF_MESSAGE)));
    emit tray.TrayIconOf(kWindow, IDI_APP)->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(Posted().size(), 1u);
}

// --- Menus ---

struct ItemSeen {
    // The id comes from the action's data, and the defaulted equality lets whole menus be compared
    // as vectors.
    int nId;
    QString text;
    bool bSeparator;
    bool operator==(const ItemSeen&) const = default;
};

std::vector<ItemSeen> ItemsOf(const QMenu& menu) {
    std::vector<ItemSeen> items;
    for (const QAction* pAction : menu.actions())
        items.push_back({pAction->data().toInt(), pAction->text(), pAction->isSeparator()});
    return items;
}

std::vector<ItemSeen> ItemsOf(const MenuResource& resource) {
    std::vector<ItemSeen> items;
    for (const MenuItemResource& item : resource.items) {
        // An item with id 0 in the resource is a separator and has no text.
        if (item.nId == 0) {
            items.push_back({0, QString(), true});
        } else {
            items.push_back({item.nId, QString::fromUtf8(item.pszText), false});
        }
    }
    return items;
}

TEST_F(QtTray, BuildsEveryMenuResourceAsOnePopupOfItsItems) {
    for (const MenuResource& resource : MenuResources()) {
        SCOPED_TRACE(resource.pszName);
        MenuHandle hMenu = tray.LoadMenuResource(nullptr, resource.nId);
        ASSERT_NE(hMenu, nullptr);
        // The top menu has exactly one pop-up, at index 0. Index 1, index -1, and any index in the
        // pop-up itself give null.
        MenuHandle hPopup = tray.SubMenu(hMenu, 0);
        ASSERT_NE(hPopup, nullptr);
        const QMenu& popup = *reinterpret_cast<QMenu*>(hPopup);
        EXPECT_EQ(popup.title(), QString::fromUtf8(resource.pszPopupTitle));
        EXPECT_EQ(ItemsOf(popup), ItemsOf(resource));
        EXPECT_EQ(tray.SubMenu(hMenu, 1), nullptr);
        EXPECT_EQ(tray.SubMenu(hMenu, -1), nullptr);
        EXPECT_EQ(tray.SubMenu(hPopup, 0), nullptr);  // an item, not a pop-up
        EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
    }
}

TEST_F(QtTray, TheMenusHaveTheirCommandsAndOnlyTheChineseOnesASeparator) {
    struct Case {
        int nMenuId;
        std::vector<ItemSeen> items;
    };
    const std::vector<Case> cases = {
        {IDR_MENU_EN, {{ID_TRAY_CONFIG, "&Config", false}, {ID_TRAY_EXIT, "E&xit", false}}},
        {IDR_MENU_ZH_CN,
         {{ID_TRAY_CONFIG, QString::fromUtf8("配置(&C)"), false},
          {0, "", true},
          {ID_TRAY_EXIT, QString::fromUtf8("退出(&X)"), false}}},
        {IDR_MENU_ZH_TW,
         {{ID_TRAY_CONFIG, QString::fromUtf8("設定(&C)"), false},
          {0, "", true},
          {ID_TRAY_EXIT, QString::fromUtf8("退出(&X)"), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMenuId);
        MenuHandle hMenu = tray.LoadMenuResource(nullptr, c.nMenuId);
        ASSERT_NE(hMenu, nullptr);
        EXPECT_EQ(ItemsOf(*reinterpret_cast<QMenu*>(tray.SubMenu(hMenu, 0))), c.items);
        tray.DestroyMenuHandle(hMenu);
    }
}

TEST_F(QtTray, UnknownAndDestroyedMenusAreRefused) {
    // An id that is not a menu resource gives null.
    EXPECT_EQ(tray.LoadMenuResource(nullptr, 12345), nullptr);
    MenuHandle hMenu = tray.LoadMenuResource(nullptr, IDR_MENU_EN);
    MenuHandle hPopup = tray.SubMenu(hMenu, 0);
    ASSERT_NE(hPopup, nullptr);
    EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
    EXPECT_FALSE(tray.DestroyMenuHandle(hMenu));
    // Only the top menu's handle can be destroyed. After that, its pop-up can neither be listed
    // nor tracked, and nothing is posted.
    EXPECT_FALSE(tray.DestroyMenuHandle(hPopup));  // a pop-up goes with its menu
    EXPECT_FALSE(tray.DestroyMenuHandle(nullptr));
    EXPECT_EQ(tray.SubMenu(hMenu, 0), nullptr);
    EXPECT_FALSE(tray.TrackPopupMenu(hPopup, 0, 10, 10, kWindow));
    EXPECT_FALSE(tray.TrackPopupMenu(nullptr, 0, 10, 10, kWindow));
    EXPECT_TRUE(Posted().empty());
}

// Acts on the pop-up TrackPopupMenu opens once it is open. Should none open, it closes every menu after
// a deadline, so a failing test ends instead of waiting forever.
class PopupDriver {
public:
    // The driver must be built before TrackPopupMenu is called, because its timer fires inside the
    // event loop that the call runs until the menu closes. It polls every 5 ms.
    explicit PopupDriver(std::function<void(QMenu&)> act) : m_act(std::move(act)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_clock.start();
        m_timer.start();
    }
    bool Acted() const { return m_bActed; }
    QPoint ShownAt() const { return m_shownAt; }

private:
    void Poll() {
        if (auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // The timer is stopped before acting, so the action runs once, even if the menu is
            // still open on the next tick.
            m_timer.stop();
            m_bActed = true;
            m_shownAt = pMenu->pos();
            m_act(*pMenu);
        } else if (m_clock.hasExpired(5000)) {
            m_timer.stop();
            for (QWidget* pWidget : QApplication::topLevelWidgets())
                if (auto* pMenu = qobject_cast<QMenu*>(pWidget)) pMenu->close();
        }
    }

    std::function<void(QMenu&)> m_act;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_bActed = false;
    QPoint m_shownAt;
};

void PressKey(QWidget& widget, Qt::Key key) {
    // Only a key press is sent, and it is delivered at once instead of being queued.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

// The user moves to the item with the given id and presses Enter.
void ChooseItem(QMenu& menu, int nId) {
    for (QAction* pAction : menu.actions()) {
        if (pAction->data().toInt() != nId) continue;
        menu.setActiveAction(pAction);
        PressKey(menu, Qt::Key_Return);
        return;
    }
    // If the item is not found, the test fails and the menu is closed, so that the tracking call
    // still returns.
    ADD_FAILURE() << "no item " << nId;
    menu.close();
}

TEST_F(QtTray, AChosenItemReachesTheOwnerAsACommandWithItsId) {
    for (const MenuResource& resource : MenuResources()) {
        for (const MenuItemResource& item : resource.items) {
            if (item.nId == 0) continue;
            SCOPED_TRACE(std::string(resource.pszName) + " " + std::to_string(item.nId));
            window.posted.clear();
            MenuHandle hMenu = tray.LoadMenuResource(nullptr, resource.nId);
            PopupDriver driver([&](QMenu& menu) { ChooseItem(menu, item.nId); });
            // The command goes to the window passed to TrackPopupMenu, here kOtherWindow, and the
            // menu opens at the point that was given.
            EXPECT_TRUE(tray.TrackPopupMenu(tray.SubMenu(hMenu, 0), 0, 50, 60, kOtherWindow));
            EXPECT_TRUE(driver.Acted());
            EXPECT_EQ(driver.ShownAt(), QPoint(50, 60));
            const std::vector<MessageRecord> posted = Posted();
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].hWnd, kOtherWindow);
            EXPECT_EQ(posted[0].msg, WM_COMMAND);
            EXPECT_EQ(posted[0].wParam, static_cast<WParam>(item.nId));
            // A chosen item posts WM_COMMAND with the item id as wParam and 0 as lParam.
            EXPECT_EQ(posted[0].lParam, 0);
            EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
        }
    }
}

TEST_F(QtTray, ADismissedMenuPostsNothing) {
    MenuHandle hMenu = tray.LoadMenuResource(nullptr, IDR_MENU_ZH_CN);
    // Escape closes the menu without a choice: tracking still returns true, but nothing is posted.
    PopupDriver driver([](QMenu& menu) { PressKey(menu, Qt::Key_Escape); });
    EXPECT_TRUE(tray.TrackPopupMenu(tray.SubMenu(hMenu, 0), 0, 5, 5, kWindow));
    EXPECT_TRUE(driver.Acted());
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
}

TEST_F(QtTray, AMenuDestroyedWhileOpenClosesChoosesNothingAndGoesSafely) {
    MenuHandle hMenu = tray.LoadMenuResource(nullptr, IDR_MENU_EN);
    // The QPointer turns null when the top menu is deleted, which shows whether it was really
    // freed.
    QPointer<QMenu> pTop = reinterpret_cast<QMenu*>(hMenu);
    PopupDriver driver([&](QMenu& menu) {
        menu.setActiveAction(menu.actions().front());
        EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
    });
    EXPECT_TRUE(tray.TrackPopupMenu(tray.SubMenu(hMenu, 0), 0, 5, 5, kWindow));
    EXPECT_TRUE(driver.Acted());
    EXPECT_TRUE(Posted().empty());
    // The handle was already destroyed from inside the open menu, so destroying it again returns
    // false.
    EXPECT_FALSE(tray.DestroyMenuHandle(hMenu));
    // Deferred deletes are handed out here, so that a deletion left for the event loop happens
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pTop.isNull());
}

}  // namespace
