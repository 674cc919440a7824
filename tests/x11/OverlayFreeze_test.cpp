// A freeze on the real X11 services, as the program runs it: the overlay host with the screen service
// and the main window, each pixel put on screen once per freeze, and the frames kept for the next one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <QWindow>
#include <cstdint>

#include "overlay/Overlay.h"
#include "platform/Messages.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11Screen.h"
#include "tests/fakes/QuietPlatform.h"
#include "tests/x11/X11ServerFixture.h"

namespace {

using namespace x11test;

// The overlay between the real window and screen services, its window's paint routed to it as the
// program's window procedure does; every other service is a quiet stand-in.
class CFreezeRig : public IWindowProcedure {
public:
    CFreezeRig() {
        m_window.RegisterWindowClass(WindowClassDesc{nullptr, "VOKRM", 0, 0, 0, this});
        m_hWnd = m_window.CreateMainWindow(MainWindowDesc{0, "VOKRM", "VokRM", 0, 0, 0, 0, 0, nullptr});
    }
    ~CFreezeRig() override { m_overlay.End(); }
    CFreezeRig(const CFreezeRig&) = delete;
    CFreezeRig& operator=(const CFreezeRig&) = delete;

    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam, LParam) override {
        if (uMsg != WM_PAINT) return WndResult{0, true};
        m_overlay.Paint();
        return WndResult{0, false};
    }

    bool Freeze(int nEffect) { return m_overlay.Begin(m_hWnd) == 1 && m_overlay.SelectEffect(nEffect) == 1; }
    void End() { m_overlay.End(); }
    CMainWidget& Widget() const { return *CMainWidget::FromHandle(m_hWnd); }
    CX11ScreenService& Screen() { return m_screen; }
    std::int64_t FramePixels() {
        const ScreenSize size = m_screen.ScreenSizePixels();
        return std::int64_t{size.cx} * size.cy;
    }

private:
    CX11FocusKeeper m_focus;
    CQtWindowService m_window{m_focus};
    CX11ScreenService m_screen;
    QuietPlatform m_quiet{ScreenSize{}};
    const Platform m_platform{m_quiet.process, m_window,        m_screen,     m_quiet.input, m_quiet.tray,
                              m_quiet.dialogs, m_quiet.profile, m_quiet.text, m_quiet.files, m_quiet.images};
    const EffectContext m_ctx{m_platform, nullptr};
    COverlay m_overlay{m_ctx};
    WindowHandle m_hWnd = nullptr;
};

// Lets the window settle: shown and painted, and whatever else the show brought processed.
void Settle(CFreezeRig& rig, std::int64_t nAtLeast) {
    ASSERT_TRUE(WaitUntil([&] { return rig.Widget().PixelsShown() >= nAtLeast; }));
    for (int i = 0; i < 10; ++i) PumpQt();
}

// The desktop's palette, as most styles have it, shows a window with the keyboard in other colours than
// one without; the application's is set so for the length of a test.
class CActivePalette {
public:
    CActivePalette() : m_saved(QApplication::palette()) {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Active, QPalette::Window, Qt::white);
        palette.setColor(QPalette::Inactive, QPalette::Window, Qt::gray);
        QApplication::setPalette(palette);
    }
    ~CActivePalette() { QApplication::setPalette(m_saved); }
    CActivePalette(const CActivePalette&) = delete;
    CActivePalette& operator=(const CActivePalette&) = delete;

private:
    const QPalette m_saved;
};

TEST_F(X11QtTest, EachFreezePutsEveryPixelOnScreenOnce) {
    const CActivePalette palette;
    CFreezeRig rig;
    ASSERT_TRUE(rig.Screen().SharesMemory());
    const std::int64_t nFrame = rig.FramePixels();
    // The first freeze makes the window; the next ones find it made and hidden.
    for (int nFreeze = 1; nFreeze <= 3; ++nFreeze) {
        SCOPED_TRACE(nFreeze);
        ASSERT_TRUE(rig.Freeze(nFreeze == 2 ? EFFECT_ZOOM_VIEW : EFFECT_HIGHLIGHT_BAND));
        ASSERT_NO_FATAL_FAILURE(Settle(rig, nFrame * nFreeze));
        EXPECT_TRUE(rig.Widget().PaintsOnScreen());
        EXPECT_EQ(rig.Widget().PixelsShown(), nFrame * nFreeze);
        rig.End();
        ASSERT_TRUE(WaitUntil([&] { return !rig.Widget().isVisible(); }));
    }
}

TEST_F(X11QtTest, AFreezeShowsFromAKeptSharedFrameAndKeepsItsCopyPrivate) {
    CFreezeRig rig;
    ASSERT_TRUE(rig.Screen().SharesMemory());
    ASSERT_TRUE(rig.Freeze(EFFECT_HIGHLIGHT_BAND));
    EXPECT_FALSE(rig.Screen().HoldsSparePrivateFrame());
    rig.End();
    // The copy's frame waits for the next freeze.
    EXPECT_TRUE(rig.Screen().HoldsSparePrivateFrame());
}

}  // namespace
