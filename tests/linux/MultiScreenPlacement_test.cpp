// Where the Qt layer puts the overlay window and the tray menu on a desk of several screens, two of them
// scaled by a user's factor, from the device pixels the core gives; and the device pixels it hands the
// core for the mouse over the window (see MultiScreenMain.cpp for the desk).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdint>

#include "platform/Messages.h"
#include "platform/linux/QtScreenMap.h"
#include "platform/linux/QtTray.h"
#include "resources/ResourceIds.h"
#include "tests/WaitFor.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/MultiScreenDesk.h"

namespace {

using namespace multiscreen;

bool WaitWithQt(const std::function<bool()>& condition) {
    return WaitFor([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

LParam PointParam(const QPoint& p) { return LParam{p.x() | (p.y() << 16)}; }

TEST(MultiScreenMap, EachScreenHoldsItsDevicePixelsAndScalesAboutItsCorner) {
    for (const DeskScreen& d : kDesk) {
        SCOPED_TRACE(d.pszName);
        QScreen* pScreen = ScreenNamed(d.pszName);
        ASSERT_NE(pScreen, nullptr);
        EXPECT_EQ(DeviceGeometry(*pScreen), d.device);
        for (const QPoint& corner : {d.device.topLeft(), d.device.bottomRight()})
            EXPECT_EQ(ScreenAtDevicePoint(corner), pScreen);
        const QPoint inside = d.device.topLeft() + QPoint(300, 150);
        EXPECT_EQ(QtPointFromDevice(inside, *pScreen),
                  d.device.topLeft() + QPoint(qRound(300 / d.ratio), qRound(150 / d.ratio)));
    }
    // Right of C-below, below A-primary: on no screen.
    EXPECT_EQ(ScreenAtDevicePoint(QPoint(3500, 900)), QGuiApplication::primaryScreen());
}

// The overlay's placement as the core asks it, one monitor after another, while the window is hidden.
TEST(MultiScreenPlacement, TheWindowCoversExactlyTheMonitorItIsPlacedOn) {
    MainWindowOnDesk main;
    CMainWidget& widget = main.Widget();
    for (const char* pszName : {"B-left", "A-primary", "C-below", "B-left"}) {
        SCOPED_TRACE(pszName);
        QScreen* pScreen = ScreenNamed(pszName);
        ASSERT_NE(pScreen, nullptr);
        const QRect device = DeviceGeometry(*pScreen);
        ASSERT_TRUE(
            main.service.PlaceTopmost(main.hWnd, device.x(), device.y(), device.width(), device.height()));
        main.service.ShowMainWindow(main.hWnd, SW_SHOW);
        ASSERT_TRUE(WaitWithQt(
            [&] { return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed(); }));
        EXPECT_EQ(widget.screen(), pScreen);
        EXPECT_EQ(widget.windowHandle()->screen(), pScreen);
        EXPECT_EQ(widget.geometry(), pScreen->geometry());
        EXPECT_EQ(QRect(widget.geometry().topLeft(), widget.geometry().size() * pScreen->devicePixelRatio()),
                  device);
        main.service.ShowMainWindow(main.hWnd, SW_HIDE);
    }
}

// Where the tray menu opens for a point of the desktop: on the screen that holds the point, at the point.
TEST(MultiScreenPlacement, TheTrayMenuOpensAtTheDevicePointOnItsScreen) {
    FakeCallLog calls;
    FakeWindow window(calls);
    CQtTrayService tray(window);
    struct MenuCase {
        const char* pszScreen;
        QPoint device;
        QPoint qt;  // where Qt's coordinates put it
    };
    const MenuCase cases[] = {
        {"A-primary", QPoint(2000, 100), QPoint(2000, 100)},
        {"B-left", QPoint(401, 300), QPoint(201, 150)},
        {"C-below", QPoint(2100, 1001), QPoint(2040, 934)},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.pszScreen);
        const MenuHandle hMenu = tray.LoadMenuResource(nullptr, IDR_MENU_EN);
        QPoint shownAt;
        QScreen* pShownOn = nullptr;
        // Reads where the menu opened once it is open, then dismisses it; closes any menu at a deadline,
        // so a failing case ends.
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shownAt = pMenu->pos();
                pShownOn = pMenu->screen();
                pMenu->close();
            } else if (clock.hasExpired(5000)) {
                for (QWidget* pWidget : QApplication::topLevelWidgets())
                    if (auto* pMenu = qobject_cast<QMenu*>(pWidget)) pMenu->close();
            }
        });
        poll.start(5);
        EXPECT_TRUE(tray.TrackPopupMenu(tray.SubMenu(hMenu, 0), 0, c.device.x(), c.device.y(), nullptr));
        poll.stop();
        EXPECT_EQ(pShownOn, ScreenNamed(c.pszScreen));
        EXPECT_EQ(shownAt, c.qt);
        EXPECT_TRUE(tray.DestroyMenuHandle(hMenu));
    }
}

// The mouse over the window reaches the core in device pixels from the window's corner, as the capture
// and the drawing count them, whatever factor scales Qt's coordinates on that screen.
TEST(MultiScreenPlacement, MousePositionsReachTheCoreInDevicePixels) {
    MainWindowOnDesk main;
    CMainWidget& widget = main.Widget();
    struct MouseCase {
        const char* pszScreen;
        QPointF qt;  // where Qt reports the mouse in the window
        QPoint device;
    };
    const MouseCase cases[] = {
        {"A-primary", QPointF(7, 9), QPoint(7, 9)},
        {"B-left", QPointF(40.5, 30), QPoint(81, 60)},
        {"B-left", QPointF(959.5, 539.5), QPoint(1919, 1079)},
        {"C-below", QPointF(100, 200.6666667), QPoint(150, 301)},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.pszScreen);
        const QRect device = DeviceGeometry(*ScreenNamed(c.pszScreen));
        main.service.PlaceTopmost(main.hWnd, device.x(), device.y(), device.width(), device.height());
        main.service.ShowMainWindow(main.hWnd, SW_SHOW);
        ASSERT_TRUE(WaitWithQt(
            [&] { return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed(); }));
        main.proc.received.clear();
        const QPointF global = widget.mapToGlobal(c.qt);
        QMouseEvent move(QEvent::MouseMove, c.qt, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QMouseEvent press(QEvent::MouseButtonPress, c.qt, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, c.qt, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QMouseEvent right(QEvent::MouseButtonPress, c.qt, global, Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        for (QMouseEvent* e : {&move, &press, &release, &right}) QCoreApplication::sendEvent(&widget, e);
        for (const MsgId uMsg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN}) {
            const std::vector<Received> got = main.proc.Of(uMsg);
            ASSERT_EQ(got.size(), 1u) << uMsg;
            EXPECT_EQ(got[0].lParam, PointParam(c.device)) << uMsg;
        }
    }
}

}  // namespace
