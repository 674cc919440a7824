#pragma once
// What the multi-screen suites share: the desk MultiScreenMain.cpp starts Qt on, and the program's main
// window over the real Qt window service, with a procedure that keeps every message it gets.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <vector>

#include "platform/WindowService.h"
#include "platform/linux/FocusKeeper.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/QtWindowService.h"

namespace multiscreen {

struct DeskScreen {
    const char* pszName;
    QRect device;  // as multiscreen-offscreen.json places it
    qreal ratio;   // the user's factor MultiScreenMain.cpp gives it
};

inline const DeskScreen kDesk[] = {
    {"A-primary", QRect(1920, 0, 1280, 800), 1.0},
    {"B-left", QRect(0, 0, 1920, 1080), 2.0},
    {"C-below", QRect(1920, 800, 1500, 900), 1.5},
};

inline QScreen* ScreenNamed(const char* pszName) {
    for (QScreen* pScreen : QGuiApplication::screens())
        if (pScreen->name() == QString::fromLatin1(pszName)) return pScreen;
    return nullptr;
}

struct Received {
    MsgId uMsg;
    LParam lParam;
};

class KeepingProcedure : public IWindowProcedure {
public:
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam, LParam lParam) override {
        received.push_back({uMsg, lParam});
        return WndResult{};
    }
    // The messages of one kind received so far.
    std::vector<Received> Of(MsgId uMsg) const {
        std::vector<Received> v;
        for (const Received& r : received)
            if (r.uMsg == uMsg) v.push_back(r);
        return v;
    }
    std::vector<Received> received;
};

class NoFocusKeeper : public IFocusKeeper {
public:
    void RememberFocus() override {}
    void GiveFocusBack() override {}
};

// The main window as the program makes it; the test fails at once where the desk is not the one
// described above.
struct MainWindowOnDesk {
    KeepingProcedure proc;
    NoFocusKeeper focus;
    CQtWindowService service{focus};
    WindowHandle hWnd = nullptr;

    MainWindowOnDesk() {
        for (const DeskScreen& d : kDesk) {
            const QScreen* pScreen = ScreenNamed(d.pszName);
            EXPECT_NE(pScreen, nullptr) << d.pszName;
            if (pScreen == nullptr) continue;
            EXPECT_EQ(pScreen->devicePixelRatio(), d.ratio) << d.pszName;
            EXPECT_EQ(pScreen->geometry().topLeft(), d.device.topLeft()) << d.pszName;
        }
        EXPECT_EQ(QGuiApplication::primaryScreen(), ScreenNamed("A-primary"));
        WindowClassDesc cls;
        cls.pProc = &proc;
        service.RegisterWindowClass(cls);
        hWnd = service.CreateMainWindow(MainWindowDesc{});
        EXPECT_NE(hWnd, nullptr);
    }
    CMainWidget& Widget() const { return *CMainWidget::FromHandle(hWnd); }
};

}  // namespace multiscreen
