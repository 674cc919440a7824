// What the main window learns of monitors changing while the program runs. Qt's offscreen platform
// cannot add, remove or change a screen through its public interface once it runs, so the cases give the
// watch the notices Qt itself sends for such changes, on the real screens of the desk; the end-to-end
// suites on Xorg change real monitors.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <utility>

#include "platform/Messages.h"
#include "platform/linux/QtScreenMap.h"
#include "platform/linux/ScreenChangeWatch.h"
#include "tests/linux/MultiScreenDesk.h"

namespace {

using namespace multiscreen;

// A display backend's own notices, given by hand.
class HandNotices : public IMonitorNotices {
public:
    void Follow(std::function<void()> onChange) override { m_onChange = std::move(onChange); }
    void Tell() const { m_onChange(); }

private:
    std::function<void()> m_onChange = [] { ADD_FAILURE() << "nobody follows the notices"; };
};

// How many display-change notices reached the window once the event loop has had its turn and every
// queued message has arrived.
std::size_t NoticesOf(const KeepingProcedure& proc) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return proc.Of(WM_DISPLAYCHANGE).size();
}

// The main window, and the watch posting to it through the window service as the program wires them.
struct Watched : MainWindowOnDesk {
    WindowHandle hMainWnd = nullptr;
    HandNotices backend;
    CScreenChangeWatch watch{service, hMainWnd, &backend};

    Watched() { hMainWnd = hWnd; }
    std::size_t Notices() { return NoticesOf(proc); }
};

struct Change {
    const char* pszName;
    std::function<void(QScreen&)> happen;
};

TEST(MultiScreenWatch, EachScreenChangeTellsTheMainWindowOnce) {
    QGuiApplication* pApp = qGuiApp;
    const Change changes[] = {
        {"geometry", [](QScreen& s) { emit s.geometryChanged(s.geometry()); }},
        {"logical dots per inch", [](QScreen& s) { emit s.logicalDotsPerInchChanged(144); }},
        {"physical dots per inch", [](QScreen& s) { emit s.physicalDotsPerInchChanged(200); }},
        {"added", [pApp](QScreen& s) { emit pApp->screenAdded(&s); }},
        {"removed", [pApp](QScreen& s) { emit pApp->screenRemoved(&s); }},
        {"primary", [pApp](QScreen& s) { emit pApp->primaryScreenChanged(&s); }},
    };
    Watched w;
    for (const DeskScreen& d : kDesk) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(d.pszName) + " " + c.pszName);
            const std::size_t nBefore = w.Notices();
            c.happen(*ScreenNamed(d.pszName));
            EXPECT_EQ(w.Notices(), nBefore + 1);
        }
    }
    const std::size_t nBefore = w.Notices();
    w.backend.Tell();
    EXPECT_EQ(w.Notices(), nBefore + 1) << "the backend's notice";
    for (const Received& r : w.proc.Of(WM_DISPLAYCHANGE)) EXPECT_EQ(r.lParam, 0);
}

// One monitor unplugged moves the others and makes another primary: the burst is one notice, so a key
// pressed right after the change does not see its new overlay ended by the rest of the burst.
TEST(MultiScreenWatch, ABurstOfChangesIsOneNotice) {
    Watched w;
    for (QScreen* pScreen : QGuiApplication::screens()) emit pScreen->geometryChanged(pScreen->geometry());
    emit qGuiApp->primaryScreenChanged(ScreenNamed("B-left"));
    emit qGuiApp->screenRemoved(ScreenNamed("C-below"));
    w.backend.Tell();
    EXPECT_EQ(w.Notices(), 1u);
    EXPECT_EQ(w.Notices(), 1u);
}

TEST(MultiScreenWatch, WhatChangesNoMonitorTellsNothing) {
    Watched w;
    // A panel that starts or ends changes only the area left for windows.
    for (QScreen* pScreen : QGuiApplication::screens()) emit pScreen->availableGeometryChanged(QRect());
    // The overlay moving from monitor to monitor, as the core places it.
    CMainWidget& widget = w.Widget();
    for (const DeskScreen& d : kDesk) {
        w.service.PlaceTopmost(w.hWnd, d.device.x(), d.device.y(), d.device.width(), d.device.height());
        w.service.ShowMainWindow(w.hWnd, SW_SHOW);
        QCoreApplication::processEvents();
        EXPECT_EQ(widget.screen(), ScreenNamed(d.pszName));
        w.service.ShowMainWindow(w.hWnd, SW_HIDE);
    }
    EXPECT_EQ(w.Notices(), 0u);
}

TEST(MultiScreenWatch, NothingIsPostedBeforeTheMainWindowExists) {
    MainWindowOnDesk main;
    WindowHandle hNotYet = nullptr;
    CScreenChangeWatch watch(main.service, hNotYet);
    emit QGuiApplication::primaryScreen()->geometryChanged(QRect());
    EXPECT_EQ(NoticesOf(main.proc), 0u);
    // The window as it is when the notice comes, not as it was when the watch began.
    hNotYet = main.hWnd;
    emit QGuiApplication::primaryScreen()->geometryChanged(QRect());
    EXPECT_EQ(NoticesOf(main.proc), 1u);
}

}  // namespace
