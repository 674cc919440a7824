// The X error trap against a real server: the errors of its display are counted instead of ending the
// program, a trap within another counts its own, errors of another display reach the handler that was
// there before, and that handler is back in place once the traps end.

#include "platform/linux/x11/XErrorTrap.h"

#include <gtest/gtest.h>

#include "tests/x11/X11ServerFixture.h"

// Xlib last: its macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace {

using namespace x11test;

// The handler in place before the traps: it counts what reaches it.
int s_nPassedOn = 0;
int CountingHandler(Display*, XErrorEvent*) {
    ++s_nPassedOn;
    return 0;
}

// A request the server refuses and that changes nothing: the geometry of drawable 0, which never exists.
void FailingRequest(Display* pDisplay) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(pDisplay, 0, &root, &x, &y, &w, &h, &border, &depth);
}

class XErrorTrapTest : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        s_nPassedOn = 0;
        m_pBefore = XSetErrorHandler(&CountingHandler);
    }
    void TearDown() override {
        if (m_pBefore == nullptr) return;
        // The traps gave the handler back: what is in place now is the one set before them.
        EXPECT_EQ(XSetErrorHandler(m_pBefore), &CountingHandler);
    }

    XErrorHandler m_pBefore = nullptr;
};

TEST_F(XErrorTrapTest, CountsTheErrorsOfItsDisplay) {
    CXErrorTrap trap(display.get());
    EXPECT_TRUE(trap.Sync());
    FailingRequest(display.get());
    EXPECT_FALSE(trap.Sync());
    EXPECT_EQ(s_nPassedOn, 0);
}

TEST_F(XErrorTrapTest, AnInnerTrapCountsItsOwnErrorsOnly) {
    CXErrorTrap outer(display.get());
    {
        CXErrorTrap inner(display.get());
        FailingRequest(display.get());
        EXPECT_FALSE(inner.Sync());
    }
    EXPECT_TRUE(outer.Sync());
    {
        // An inner trap comes in clean although the outer one has failed.
        FailingRequest(display.get());
        CXErrorTrap inner(display.get());
        EXPECT_TRUE(inner.Sync());
    }
    EXPECT_FALSE(outer.Sync());
    EXPECT_EQ(s_nPassedOn, 0);
}

TEST_F(XErrorTrapTest, ErrorsOfAnotherDisplayGoToTheHandlerBefore) {
    CTestDisplay other;
    ASSERT_NE(other.get(), nullptr);
    CXErrorTrap outer(display.get());
    CXErrorTrap inner(display.get());
    FailingRequest(other.get());
    XSync(other.get(), False);
    EXPECT_EQ(s_nPassedOn, 1);
    EXPECT_TRUE(inner.Sync());
    EXPECT_TRUE(outer.Sync());
}

}  // namespace
