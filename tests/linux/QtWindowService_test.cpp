// The Qt window service: messages queued from any thread reach the procedure on the window thread, the
// main window's Qt events become window messages, the loop ends on a quit request, and the keyboard's
// owner before the main window showed is noted and handed the keyboard back.

#include "platform/linux/QtWindowService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/FocusKeeper.h"
#include "platform/linux/MainWidget.h"
#include "resources/ResourceIds.h"
#include "tests/linux/QtTestApp.h"

namespace {

struct Seen {
    MsgId uMsg;
    WParam wParam;
    LParam lParam;
    bool bOnWindowThread;
};

class RecordingProcedure : public IWindowProcedure {
public:
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam wParam, LParam lParam) override {
        seen.push_back(
            {uMsg, wParam, lParam, QThread::currentThread() == QCoreApplication::instance()->thread()});
        return WndResult{static_cast<LResult>(uMsg) + 1, false};
    }
    std::vector<Seen> seen;
};

// What the window service asks of the display's focus keeper, in order.
class RecordingFocusKeeper : public IFocusKeeper {
public:
    void RememberFocus() override { calls.push_back("remember"); }
    void GiveFocusBack() override { calls.push_back("give back"); }
    std::vector<std::string> calls;
};

struct Window {
    RecordingProcedure proc;
    RecordingFocusKeeper focus;
    CQtWindowService service{focus};
    WindowHandle hWnd = nullptr;

    Window() {
        QtTestApp();
        WindowClassDesc cls;
        cls.pProc = &proc;
        EXPECT_TRUE(service.RegisterWindowClass(cls));
        MainWindowDesc desc;
        desc.pszTitle = "VokRM";
        hWnd = service.CreateMainWindow(desc);
        EXPECT_NE(hWnd, nullptr);
    }
    std::vector<MsgId> Messages(MsgId only) const {
        std::vector<MsgId> v;
        for (const Seen& s : proc.seen)
            if (s.uMsg == only) v.push_back(s.uMsg);
        return v;
    }
};

TEST(QtWindowService, PostsFromAnyThreadArriveInOrderOnTheWindowThread) {
    Window w;
    std::thread poster([&] {
        for (WParam i = 0; i < 100; ++i)
            EXPECT_TRUE(w.service.PostWindowMessage(w.hWnd, WM_REMOTE_KEY, i, 0));
        // A message for a window that does not exist is dropped when it arrives.
        w.service.PostWindowMessage(reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234}), WM_REMOTE_KEY,
                                    999, 0);
    });
    poster.join();
    w.service.PostQuit(7);
    EXPECT_EQ(w.service.RunMessageLoop(nullptr), 7);
    std::vector<WParam> keys;
    for (const Seen& s : w.proc.seen) {
        if (s.uMsg != WM_REMOTE_KEY) continue;
        keys.push_back(s.wParam);
        EXPECT_TRUE(s.bOnWindowThread);
    }
    ASSERT_EQ(keys.size(), 100u);
    for (WParam i = 0; i < 100; ++i) EXPECT_EQ(keys[i], i);
}

TEST(QtWindowService, SendCallsTheProcedureAtOnceAndUnknownWindowsAreRefused) {
    Window w;
    EXPECT_EQ(w.service.SendWindowMessage(w.hWnd, WM_COMMAND, ID_TRAY_CONFIG, 0), LResult{WM_COMMAND + 1});
    EXPECT_EQ(w.service.SendWindowMessage(nullptr, WM_COMMAND, ID_TRAY_CONFIG, 0), 0);
    EXPECT_FALSE(w.service.PostWindowMessage(nullptr, WM_REMOTE_KEY, 1, 0));
    EXPECT_FALSE(w.service.ShowMainWindow(reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234}), SW_SHOW));
    ASSERT_EQ(w.proc.seen.size(), 1u);
    EXPECT_EQ(w.proc.seen[0].wParam, WParam{ID_TRAY_CONFIG});
}

TEST(QtWindowService, MouseEventsBecomeWindowMessagesWithTheirPosition) {
    Window w;
    CMainWidget* widget = CMainWidget::FromHandle(w.hWnd);
    ASSERT_NE(widget, nullptr);
    const QPointF at(37, 211);
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent right(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    for (QMouseEvent* e : {&move, &press, &release, &right}) QCoreApplication::sendEvent(widget, e);
    const std::vector<MsgId> want = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN};
    ASSERT_EQ(w.proc.seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(w.proc.seen[i].uMsg, want[i]);
        EXPECT_EQ(w.proc.seen[i].lParam, LParam{37 | (211 << 16)});
    }
}

TEST(QtWindowService, StringsAreCutToTheBufferLikeTheSystemDoes) {
    Window w;
    char sz[4] = "xyz";
    const int n = w.service.LoadStringResource(nullptr, IDS_WINDOW_TITLE, sz, sizeof sz);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(sz), "Vok");
    EXPECT_EQ(w.service.LoadStringResource(nullptr, 99999, sz, sizeof sz), 0);
    EXPECT_EQ(sz[0], '\0');
}

// Lets Qt work until the condition holds; false when it still does not after some seconds.
bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.hasExpired(10000)) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

TEST(QtWindowService, ShowingNotesWhoHasTheKeyboardAndHidingHandsItBackWhileItIsOurs) {
    Window w;
    CMainWidget* widget = CMainWidget::FromHandle(w.hWnd);
    ASSERT_NE(widget, nullptr);
    using Calls = std::vector<std::string>;

    // Noted once, when the window comes up; shown again, it notes nothing more.
    EXPECT_FALSE(w.service.ShowMainWindow(w.hWnd, SW_SHOW));
    EXPECT_TRUE(w.service.ShowMainWindow(w.hWnd, SW_SHOW));
    EXPECT_EQ(w.focus.calls, Calls{"remember"});
    ASSERT_TRUE(WaitUntil([&] { return widget->isActiveWindow(); }));
    // Hidden with the keyboard: handed back once, and a hidden window has nothing more to hand back.
    EXPECT_TRUE(w.service.ShowMainWindow(w.hWnd, SW_HIDE));
    EXPECT_FALSE(w.service.ShowMainWindow(w.hWnd, SW_HIDE));
    EXPECT_EQ(w.focus.calls, (Calls{"remember", "give back"}));

    // Another window took the keyboard while the main window showed: it keeps it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return other.isActiveWindow(); }));
    EXPECT_FALSE(w.service.ShowMainWindow(w.hWnd, SW_SHOW));
    ASSERT_TRUE(WaitUntil([&] { return widget->isActiveWindow(); }));
    other.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return other.isActiveWindow(); }));
    EXPECT_TRUE(w.service.ShowMainWindow(w.hWnd, SW_HIDE));
    EXPECT_EQ(w.focus.calls, (Calls{"remember", "give back", "remember"}));
}

}  // namespace
