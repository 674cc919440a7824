// The tray icon on a real X server whose tray comes up only after the icon was added, as when the program
// starts at login before the panel does. Debian's trayer is the tray: an XEmbed tray like the panels'.
// The icon must be embedded once the tray is there, and a click on it must reach the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/QtTray.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11Open.h"
#include "resources/ResourceIds.h"
#include "tests/linux/QtTestApp.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kPatienceMs = 10000;

// Lets Qt work until the condition holds or the patience runs out.
bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.hasExpired(kPatienceMs)) return false;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class RecordingProc : public IWindowProcedure {
public:
    std::vector<std::pair<MsgId, LParam>> seen;
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam, LParam lParam) override {
        seen.emplace_back(uMsg, lParam);
        return WndResult{0, false};
    }
    bool Saw(MsgId uMsg, LParam lParam) const {
        for (const auto& [u, l] : seen)
            if (u == uMsg && l == lParam) return true;
        return false;
    }
};

// The X window Qt shows the tray icon in; 0 while there is none.
Window TrayIconWindow() {
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (std::strcmp(pWidget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return static_cast<Window>(pWidget->winId());
    }
    return 0;
}

// Whether the window sits inside another client's window: without a window manager, only a tray that
// embedded it takes it off the root window.
bool Embedded(Display* pDisplay, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* pChildren = nullptr;
    unsigned nChildren = 0;
    if (XQueryTree(pDisplay, window, &root, &parent, &pChildren, &nChildren) == 0) return false;
    if (pChildren != nullptr) XFree(pChildren);
    return parent != 0 && parent != root;
}

// Where the window shows on the screen, as the X server has it; empty while it does not show.
QRect ShownRect(Display* pDisplay, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(pDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return QRect();
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(pDisplay, window, DefaultRootWindow(pDisplay), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

class TrayOnX11 : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "these tests need an X server (DISPLAY)";
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
        QtTestApp();
        m_pDisplay = OpenX11Display(nullptr);
        ASSERT_NE(m_pDisplay, nullptr) << "cannot connect to the X server";
    }
    void TearDown() override {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished(kPatienceMs);
        }
        if (m_pDisplay != nullptr) XCloseDisplay(m_pDisplay);
    }

    void StartTray() {
        m_tray.setStandardOutputFile(QProcess::nullDevice());
        m_tray.setStandardErrorFile(QProcess::nullDevice());
        // A panel of fixed size: one that grew with its icons would move the icon after it showed.
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                      QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--heighttype"),
                      QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("32")});
        ASSERT_TRUE(m_tray.waitForStarted(kPatienceMs)) << "no tray to start: install the package trayer";
    }

    void ClickAt(const QPoint& at) {
        XTestFakeMotionEvent(m_pDisplay, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_pDisplay, Button1, True, CurrentTime);
        XTestFakeButtonEvent(m_pDisplay, Button1, False, CurrentTime);
        XFlush(m_pDisplay);
    }

    Display* m_pDisplay = nullptr;
    QProcess m_tray;
};

TEST_F(TrayOnX11, AnIconAddedBeforeTheTrayComesIsEmbeddedOnceItDoesAndTakesClicks) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray runs on this display already";
    RecordingProc proc;
    CX11FocusKeeper focus;
    CQtWindowService windows(focus);
    WindowClassDesc windowClass;
    windowClass.pProc = &proc;
    ASSERT_TRUE(windows.RegisterWindowClass(windowClass));
    const WindowHandle hMain = windows.CreateMainWindow(MainWindowDesc{});
    ASSERT_NE(hMain, nullptr);

    CQtTrayService tray(windows);
    TrayIconData data;
    data.hWnd = hMain;
    data.uID = IDI_APP;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = tray.LoadIconResource(nullptr, IDI_APP);
    std::strcpy(data.szTip, "VokRM");
    ASSERT_TRUE(tray.NotifyIcon(NIM_ADD, data));
    tray.DestroyIconHandle(data.hIcon);
    QSystemTrayIcon* pIcon = tray.TrayIconOf(hMain, IDI_APP);
    ASSERT_NE(pIcon, nullptr);

    StartTray();
    QRect rcShown;
    ASSERT_TRUE(WaitUntil([&] {
        const Window icon = TrayIconWindow();
        if (icon == 0 || !Embedded(m_pDisplay, icon)) return false;
        rcShown = ShownRect(m_pDisplay, icon);
        return !rcShown.isEmpty() && pIcon->geometry() == rcShown;
    })) << "the icon never went into the tray";

    ClickAt(rcShown.center());
    EXPECT_TRUE(WaitUntil([&] { return proc.Saw(WM_TRAY_NOTIFY, WM_LBUTTONDOWN); }))
        << "the click on the icon never reached the program";
    EXPECT_TRUE(tray.NotifyIcon(NIM_DELETE, data));
}

}  // namespace
