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
// After Qt: it brings Xlib along, whose macros would clash with Qt's names.
#include <X11/extensions/XTest.h>

#include "tests/x11/TrayTestSupport.h"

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

    ASSERT_NO_FATAL_FAILURE(x11test::StartTrayer(m_tray));
    QRect rcShown;
    ASSERT_TRUE(WaitUntil([&] {
        const Window icon = x11test::EmbeddedTrayIcon(m_pDisplay);
        if (icon == 0) return false;
        rcShown = x11test::ShownRect(m_pDisplay, icon);
        return !rcShown.isEmpty() && pIcon->geometry() == rcShown;
    })) << "the icon never went into the tray";

    ClickAt(rcShown.center());
    EXPECT_TRUE(WaitUntil([&] { return proc.Saw(WM_TRAY_NOTIFY, WM_LBUTTONDOWN); }))
        << "the click on the icon never reached the program";
    EXPECT_TRUE(tray.NotifyIcon(NIM_DELETE, data));
}

}  // namespace
