// Handing the keyboard back on X11, with Qt on the same server: the window that had the input focus
// when it was noted gets it back once, and a focus that was nowhere in particular is not handed on.

#include "platform/linux/x11/X11FocusKeeper.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/x11/X11ServerFixture.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace {

using namespace x11test;

// A mapped window of the test's own connection, outside any window manager's care, that can take the
// keyboard.
class CFocusableWindow {
public:
    explicit CFocusableWindow(const CTestDisplay& display) : m_display(display) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        m_window = XCreateWindow(display.get(), display.Root(), 10, 10, 50, 40, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(display.get(), m_window);
        XSync(display.get(), False);
    }
    ~CFocusableWindow() {
        XDestroyWindow(m_display.get(), m_window);
        XSync(m_display.get(), False);
    }
    CFocusableWindow(const CFocusableWindow&) = delete;
    CFocusableWindow& operator=(const CFocusableWindow&) = delete;

    Window id() const { return m_window; }

private:
    const CTestDisplay& m_display;
    Window m_window = 0;
};

class X11FocusKeeperTest : public X11QtTest {
protected:
    void SetUp() override {
        X11QtTest::SetUp();
        if (HasFatalFailure()) return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr) << "Qt does not run on X11 here";
        m_pQtDisplay = x11->display();
    }

    void SetFocus(Window window) {
        XSetInputFocus(display.get(), window, RevertToPointerRoot, CurrentTime);
        XSync(display.get(), False);
    }
    // The focus once the server has done what Qt's connection asked of it.
    Window FocusAfterQt() {
        XSync(m_pQtDisplay, False);
        Window focus = 0;
        int nRevert = 0;
        XGetInputFocus(display.get(), &focus, &nRevert);
        return focus;
    }

    Display* m_pQtDisplay = nullptr;
};

TEST_F(X11FocusKeeperTest, TheWindowThatHadTheKeyboardGetsItBackOnce) {
    CFocusableWindow before(display), meanwhile(display);
    CX11FocusKeeper keeper;
    SetFocus(before.id());
    keeper.RememberFocus();
    SetFocus(meanwhile.id());
    keeper.GiveFocusBack();
    EXPECT_EQ(FocusAfterQt(), before.id());

    // Given back, it is forgotten: a second call hands nothing on.
    SetFocus(meanwhile.id());
    keeper.GiveFocusBack();
    EXPECT_EQ(FocusAfterQt(), meanwhile.id());
}

TEST_F(X11FocusKeeperTest, AFocusThatWasNowhereInParticularIsNotHandedOn) {
    CFocusableWindow meanwhile(display);
    for (const Window nowhere : {Window{PointerRoot}, Window{None}}) {
        SCOPED_TRACE(nowhere == None ? "no focus" : "the focus follows the pointer");
        CX11FocusKeeper keeper;
        SetFocus(nowhere);
        keeper.RememberFocus();
        SetFocus(meanwhile.id());
        keeper.GiveFocusBack();
        EXPECT_EQ(FocusAfterQt(), meanwhile.id());
    }
}

}  // namespace
