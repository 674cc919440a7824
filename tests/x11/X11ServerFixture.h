#pragma once
// What the suites of the X11 services share: the test's own connection to the server of $DISPLAY, the
// fixtures that need one (with a QApplication on the same server where Qt takes part), and waiting on a
// condition with a deadline while Qt works. It brings Xlib's macros along: include it after Qt's headers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <functional>

#include "platform/linux/x11/X11Open.h"
#include "tests/linux/QtTestApp.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <poll.h>

namespace x11test {

inline constexpr auto kPatience = std::chrono::seconds(10);

// Lets Qt work for a moment: a wait on Qt's own event loop, not a sleep.
inline void PumpQt() {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks the condition until it holds or the deadline passes, letting Qt work in between.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        if (QCoreApplication::instance() != nullptr) {
            PumpQt();
        } else {
            poll(nullptr, 0, 10);
        }
    }
    return condition();
}

// The test's own connection, apart from the service's and Qt's.
class CTestDisplay {
public:
    CTestDisplay() : m_pDisplay(OpenX11Display(nullptr)) {}
    ~CTestDisplay() {
        if (m_pDisplay != nullptr) XCloseDisplay(m_pDisplay);
    }
    CTestDisplay(const CTestDisplay&) = delete;
    CTestDisplay& operator=(const CTestDisplay&) = delete;

    Display* get() const { return m_pDisplay; }
    Window Root() const { return DefaultRootWindow(m_pDisplay); }
    QSize RootSize() const {
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(m_pDisplay, Root(), &root, &x, &y, &w, &h, &border, &depth);
        return QSize(static_cast<int>(w), static_cast<int>(h));
    }

private:
    Display* m_pDisplay;
};

inline bool ScreenHasSurfaceLayout(const CTestDisplay& display) {
    const Visual* pVisual = DefaultVisual(display.get(), DefaultScreen(display.get()));
    return DefaultDepth(display.get(), DefaultScreen(display.get())) == 24 &&
           pVisual->red_mask == 0xFF0000u && pVisual->green_mask == 0x00FF00u &&
           pVisual->blue_mask == 0x0000FFu;
}

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "these tests need an X server (DISPLAY)";
        ASSERT_NE(display.get(), nullptr) << "cannot connect to the X server";
        ASSERT_TRUE(ScreenHasSurfaceLayout(display)) << "the tests draw on a 24-bit TrueColor screen";
    }

    CTestDisplay display;
};

// The services as the program runs them: beside a QApplication on the same server.
class X11QtTest : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        // These tests are about the real X server: Qt runs on it too, not offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
        QtTestApp();
    }
};

}  // namespace x11test
