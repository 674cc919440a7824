// The program on a desk of two monitors whose primary is not at the origin: the overlay covers the
// monitor that holds the pointer when it begins and nothing else, its band, lens and saves belong to that
// monitor, the other monitor goes on showing what happens there, the tray menu opens at the pointer on
// whichever monitor that is, and a monitor that goes away or changes during an overlay ends it cleanly.

#include <QApplication>
#include <QProcess>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "platform/linux/QtTray.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/x11/X11FocusKeeper.h"
#include "platform/linux/x11/X11Open.h"
#include "platform/linux/x11/X11Screen.h"
#include "remote/DeviceLink.h"
#include "resources/ResourceIds.h"
#include "shell/MessageRouter.h"
#include "shell/RemoteApp.h"
#include "shell/TrayIcon.h"
#include "tests/fakes/QuietPlatform.h"
#include "tests/linux/QtTestApp.h"
#include "tests/x11/ProgramPictures.h"
#include "tests/x11/ProgramSandbox.h"
#include "tests/x11/XorgDummyTest.h"
// After Qt: these bring Xlib along, whose macros would clash with Qt's names.
#include "tests/x11/TrayTestSupport.h"
#include "tests/x11/X11ServerFixture.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using program_pictures::Pattern;
using program_pictures::Pixels;
using program_pictures::ReadSlot;
using program_sandbox::ProgramSandbox;
using program_sandbox::WaitFor;

// A rectangle of the desktop in device pixels.
struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Area&) const = default;
    bool Holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

std::ostream& operator<<(std::ostream& out, const Area& a) {
    return out << a.w << "x" << a.h << "+" << a.x << "+" << a.y;
}

struct Monitor {
    const char* pszOutput;
    Area area;
    bool bPrimary;
};

// The desk: a 1080p monitor at the origin and, right of it, a smaller primary one.
const Monitor kLeft{"DUMMY0", {0, 0, 1920, 1080}, false};
const Monitor kRight{"DUMMY1", {1920, 0, 1280, 720}, true};

bool PlaceMonitor(x11test::XorgDummyServer& server, const Monitor& m) {
    return server.AddMonitor(m.pszOutput, m.area.w, m.area.h, m.area.x, m.area.y, m.bPrimary);
}

// Both monitors as the desk has them, whatever an earlier case did to them; the primary goes last.
bool PlaceDesk(x11test::XorgDummyServer& server) {
    return PlaceMonitor(server, kLeft) && PlaceMonitor(server, kRight);
}

// The test's own errors (a read where the desktop has no monitor any more) are answered, not fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A window over part of the desktop showing the pattern of a seed. The pattern is the window's
// background, so the server itself repaints it wherever another window uncovers it.
class Slide {
public:
    Slide(Display* pDisplay, const Area& area) : m_pDisplay(pDisplay), m_area(area) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        m_window = XCreateWindow(pDisplay, DefaultRootWindow(pDisplay), area.x, area.y,
                                 static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        Show(1);
        XMapRaised(pDisplay, m_window);
        XSync(pDisplay, False);
    }
    ~Slide() {
        XDestroyWindow(m_pDisplay, m_window);
        XSync(m_pDisplay, False);
    }
    Slide(const Slide&) = delete;
    Slide& operator=(const Slide&) = delete;

    void Show(int nSeed) {
        const int nScreen = DefaultScreen(m_pDisplay);
        const auto nW = static_cast<unsigned>(m_area.w);
        const auto nH = static_cast<unsigned>(m_area.h);
        XImage* pImage = XCreateImage(m_pDisplay, DefaultVisual(m_pDisplay, nScreen), 24, ZPixmap, 0, nullptr,
                                      nW, nH, 32, 0);
        pImage->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(pImage->bytes_per_line) * nH));
        for (int y = 0; y < m_area.h; ++y)
            for (int x = 0; x < m_area.w; ++x)
                XPutPixel(pImage, x, y, Pattern(m_area.x + x, m_area.y + y, nSeed));
        const Pixmap pixmap = XCreatePixmap(m_pDisplay, m_window, nW, nH, 24);
        XPutImage(m_pDisplay, pixmap, DefaultGC(m_pDisplay, nScreen), pImage, 0, 0, 0, 0, nW, nH);
        XDestroyImage(pImage);
        XSetWindowBackgroundPixmap(m_pDisplay, m_window, pixmap);
        XFreePixmap(m_pDisplay, pixmap);
        XClearWindow(m_pDisplay, m_window);
        XSync(m_pDisplay, False);
    }

private:
    Display* m_pDisplay;
    Area m_area;
    Window m_window = 0;
};

// The test's view of the desktop, on a connection of its own: what the monitors show, the pointer, and
// the windows of a process.
class Desk {
public:
    Display* get() const { return m_display.get(); }

    void PointerTo(int x, int y) {
        XWarpPointer(m_pDisplay, None, DefaultRootWindow(m_pDisplay), 0, 0, 0, 0, x, y);
        XSync(m_pDisplay, False);
    }

    // w pixels of screen row y from x on; none where the desktop has no such row.
    Pixels Row(int x, int y, int w) {
        XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, static_cast<unsigned>(w),
                                   1, AllPlanes, ZPixmap);
        if (pImage == nullptr) return {};
        Pixels row(static_cast<std::size_t>(w));
        for (int i = 0; i < w; ++i) row[static_cast<std::size_t>(i)] = XGetPixel(pImage, i, 0) & 0xFFFFFF;
        XDestroyImage(pImage);
        return row;
    }
    std::uint32_t At(int x, int y) {
        const Pixels p = Row(x, y, 1);
        return p.empty() ? 0xFF000000u : p[0];
    }
    // Whether row y (desktop) shows the pattern across the whole of the area.
    bool RowIsPattern(const Area& area, int y, int nSeed) {
        const Pixels row = Row(area.x, y, area.w);
        if (row.empty()) return false;
        for (int i = 0; i < area.w; ++i)
            if (row[static_cast<std::size_t>(i)] != Pattern(area.x + i, y, nSeed)) return false;
        return true;
    }

    // Where the windows of the process show on the desktop, as the server has them (the program's
    // windows sit right on the root window: no window manager runs).
    std::vector<Area> ShownWindowsOf(pid_t pid) {
        const Atom pidAtom = XInternAtom(m_pDisplay, "_NET_WM_PID", False);
        Window root = 0;
        Window parent = 0;
        Window* pChildren = nullptr;
        unsigned nChildren = 0;
        std::vector<Area> shown;
        if (XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &nChildren) ==
            0)
            return shown;
        for (unsigned i = 0; i < nChildren; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &a) == 0 || a.map_state != IsViewable)
                continue;
            if (PidOf(pChildren[i], pidAtom) == pid) shown.push_back(Area{a.x, a.y, a.width, a.height});
        }
        if (pChildren != nullptr) XFree(pChildren);
        return shown;
    }

private:
    long PidOf(Window window, Atom pidAtom) {
        Atom type = 0;
        int nFormat = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* pData = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_pDisplay, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &nFormat,
                               &nItems, &nAfter, &pData) == Success &&
            type == XA_CARDINAL && nFormat == 32 && nItems == 1)
            pid = *reinterpret_cast<long*>(pData);
        if (pData != nullptr) XFree(pData);
        return pid;
    }

    x11test::CTestDisplay m_display;
    Display* const m_pDisplay = m_display.get();
};

// The slot files in a folder (DocBmp0.bmp to DocBmp9.bmp), not the temporaries a save writes first.
std::vector<fs::path> SlotFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 11 && name.starts_with("DocBmp") && name.ends_with(".bmp") && name[6] >= '0' &&
            name[6] <= '9')
            found.push_back(entry.path());
    }
    return found;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program on the desk, a slide on each side: left of x 1920 the first monitor, right of it the
// second at whatever size it has.
class MultiMonitorProgram : public x11test::XorgDummyTest {
protected:
    void SetUp() override {
        x11test::XorgDummyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(PlaceDesk(Server())) << "xrandr could not place the monitors";
        m_pDesk = std::make_unique<Desk>();
        ASSERT_NE(m_pDesk->get(), nullptr);
        m_pfnPreviousHandler = XSetErrorHandler(IgnoreXError);
        m_pLeftSlide = std::make_unique<Slide>(m_pDesk->get(), Area{0, 0, 1920, 1080});
        m_pRightSlide = std::make_unique<Slide>(m_pDesk->get(), Area{1920, 0, 1280, 1080});
        m_pSandbox = std::make_unique<ProgramSandbox>("vokrm-monitors");
        ASSERT_FALSE(m_pSandbox->Dir().empty());
        m_pid = m_pSandbox->Start({}, ErrorFile().string());
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(m_pSandbox->Runtime() / "VOK_RM_2002_01_21.sock"); }))
            << "the program did not start listening";
    }
    void TearDown() override {
        m_pSandbox.reset();
        m_pLeftSlide.reset();
        m_pRightSlide.reset();
        m_pDesk.reset();
        if (m_pfnPreviousHandler != nullptr) XSetErrorHandler(m_pfnPreviousHandler);
    }

    bool Send(const std::vector<std::string>& codes) {
        std::vector<std::string> args = {"--send"};
        args.insert(args.end(), codes.begin(), codes.end());
        return m_pSandbox->WaitExit(m_pSandbox->Start(args)) == 0;
    }
    // What the program wrote on its standard error.
    fs::path ErrorFile() const { return m_pSandbox->Dir() / "stderr"; }
    // The command's folder, where the program keeps its slot files.
    fs::path ProgramDir() const { return m_pSandbox->Dir() / "bin"; }
    std::vector<Area> Shown() { return m_pDesk->ShownWindowsOf(m_pid); }
    bool ShowsOnly(const Area& area) { return Shown() == std::vector<Area>{area}; }
    // The band at the pointer's row: that row clear across the monitor, one far above it dimmed.
    bool BandAt(const Area& area, int y) {
        return m_pDesk->RowIsPattern(area, y, 1) && !m_pDesk->RowIsPattern(area, area.y + 100, 1) &&
               !m_pDesk->Row(area.x, area.y + 100, area.w).empty();
    }

    std::unique_ptr<Desk> m_pDesk;
    std::unique_ptr<Slide> m_pLeftSlide;
    std::unique_ptr<Slide> m_pRightSlide;
    std::unique_ptr<ProgramSandbox> m_pSandbox;
    pid_t m_pid = -1;
    XErrorHandler m_pfnPreviousHandler = nullptr;
};

TEST_F(MultiMonitorProgram, TheOverlayCoversTheMonitorUnderThePointerAndLeavesTheOtherLive) {
    for (const auto& [covered, other] : {std::pair{kLeft, kRight}, std::pair{kRight, kLeft}}) {
        SCOPED_TRACE(covered.pszOutput);
        const Area& area = covered.area;
        m_pLeftSlide->Show(1);
        m_pRightSlide->Show(1);
        for (const fs::path& slot : SlotFiles(ProgramDir())) fs::remove(slot);
        const int px = area.x + 300;
        const int py = area.y + 400;
        m_pDesk->PointerTo(px, py);

        ASSERT_TRUE(Send({"0xF3"}));
        EXPECT_TRUE(WaitFor([&] { return ShowsOnly(area); }))
            << "shown: " << ::testing::PrintToString(Shown());
        ASSERT_TRUE(WaitFor([&] { return BandAt(area, py); })) << "no band at the pointer";

        // Both slides move on: the other monitor shows it, the covered one stays frozen.
        m_pLeftSlide->Show(2);
        m_pRightSlide->Show(2);
        EXPECT_TRUE(WaitFor([&] { return m_pDesk->RowIsPattern(other.area, other.area.y + 100, 2); }))
            << "the other monitor does not show what happens there";
        EXPECT_TRUE(m_pDesk->RowIsPattern(area, py, 1));

        // The same key again, then the page key: a save of the covered monitor's frozen pixels.
        ASSERT_TRUE(Send({"0xF3", "0x06"}));
        Pixels saved;
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<fs::path> found = SlotFiles(ProgramDir());
            return found.size() == 1 && !(saved = ReadSlot(found[0], area.w, area.h)).empty();
        })) << "no slot file of "
            << area.w << "x" << area.h;
        std::size_t nWrong = 0;
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x)
                nWrong +=
                    saved[static_cast<std::size_t>(y * area.w + x)] != Pattern(area.x + x, area.y + y, 1);
        EXPECT_EQ(nWrong, 0u);

        // The lens at the pointer: the frozen picture changed there and nowhere far from it.
        ASSERT_TRUE(Send({"0xF2"}));
        EXPECT_TRUE(WaitFor([&] {
            return m_pDesk->At(px + 30, py) != Pattern(px + 30, py, 1) &&
                   m_pDesk->RowIsPattern(area, py - 200, 1);
        })) << "no lens at the pointer";
        EXPECT_TRUE(m_pDesk->RowIsPattern(area, py + 61, 1));
        EXPECT_TRUE(m_pDesk->RowIsPattern(area, py - 61, 1));

        ASSERT_TRUE(Send({"0xF5"}));
        EXPECT_TRUE(WaitFor([&] { return Shown().empty(); }));
        EXPECT_TRUE(WaitFor([&] { return m_pDesk->RowIsPattern(area, py, 2); }));
    }
}

TEST_F(MultiMonitorProgram, AMonitorThatGoesOrChangesEndsTheOverlayAndTheNextKeyCoversTheDeskAsItIs) {
    struct Change {
        const char* pszWhat;
        bool (*pfnChange)(x11test::XorgDummyServer&);
        Area next;  // the monitor the next key covers, the pointer on it
    };
    const Change changes[] = {
        {"the covered monitor unplugged",
         [](x11test::XorgDummyServer& s) { return s.RemoveMonitor("DUMMY1"); }, kLeft.area},
        {"the covered monitor at another size",
         [](x11test::XorgDummyServer& s) { return s.AddMonitor("DUMMY1", 1024, 768, 1920, 0, true); },
         Area{1920, 0, 1024, 768}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.pszWhat);
        ASSERT_TRUE(PlaceDesk(Server()));
        m_pLeftSlide->Show(1);
        m_pRightSlide->Show(1);
        for (const fs::path& slot : SlotFiles(ProgramDir())) fs::remove(slot);
        m_pDesk->PointerTo(kRight.area.x + 300, 400);
        ASSERT_TRUE(Send({"0xF3", "0xF3", "0x06"}));
        std::vector<fs::path> saves;
        ASSERT_TRUE(WaitFor([&] {
            saves = SlotFiles(ProgramDir());
            return saves.size() == 1 && !ReadSlot(saves[0], kRight.area.w, kRight.area.h).empty();
        }));
        ASSERT_TRUE(ShowsOnly(kRight.area));
        const std::string savedBytes = ReadBytes(saves[0]);
        const auto filesBefore =
            std::distance(fs::directory_iterator(ProgramDir()), fs::directory_iterator());

        ASSERT_TRUE(change.pfnChange(Server()));
        EXPECT_TRUE(WaitFor([&] { return Shown().empty(); })) << "the overlay did not end";
        EXPECT_TRUE(ReadBytes(saves[0]) == savedBytes) << "the saved slot file changed";
        EXPECT_EQ(std::distance(fs::directory_iterator(ProgramDir()), fs::directory_iterator()), filesBefore);

        const int py = change.next.y + 400;
        m_pDesk->PointerTo(change.next.x + 300, py);
        ASSERT_TRUE(Send({"0xF3"}));
        EXPECT_TRUE(WaitFor([&] { return ShowsOnly(change.next); }))
            << "shown: " << ::testing::PrintToString(Shown());
        EXPECT_TRUE(WaitFor([&] { return BandAt(change.next, py); })) << "no band at the pointer";
        ASSERT_TRUE(Send({"0xF5"}));
        EXPECT_TRUE(WaitFor([&] { return Shown().empty(); }));
    }
    EXPECT_EQ(kill(m_pid, 0), 0) << "the program is gone";
    // Nothing went wrong on the way: no capture or drawing outside the desk as it had become.
    EXPECT_EQ(ReadBytes(ErrorFile()), "");
}

// ---- The tray menu, through the program's own services and message routing.

// No remote: the tray icon is added by hand, as connecting would.
class NoRemote : public IDeviceLink {
public:
    int RegisterArrival(WindowHandle) override { return 1; }
    int Open() override { return 0; }
    int Close() override { return 1; }
    int EnablePosting(WindowHandle, MsgId) override { return 1; }
    int DisablePosting() override { return 1; }
    bool IsRemoteNotice(LParam) override { return false; }
    bool IsRemoteGone() override { return false; }
};

class TrayMenuOnTheDesk : public x11test::XorgDummyTest {
protected:
    void SetUp() override {
        x11test::XorgDummyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(PlaceDesk(Server()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        QtTestApp();
        m_pDesk = std::make_unique<Desk>();
        ASSERT_NE(m_pDesk->get(), nullptr);
    }
    void TearDown() override {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.terminate();
            m_tray.waitForFinished(10000);
        }
        m_pDesk.reset();
    }

    std::unique_ptr<Desk> m_pDesk;
    QProcess m_tray;
};

TEST_F(TrayMenuOnTheDesk, TheMenuOpensAtThePointerOnTheMonitorThatIsNotPrimary) {
    CX11FocusKeeper focus;
    CQtWindowService window(focus);
    CQtTrayService tray(window);
    CX11ScreenService screen;
    QuietPlatform quiet{ScreenSize{}};
    const Platform platform{quiet.process, window,        screen,     quiet.input, tray,
                            quiet.dialogs, quiet.profile, quiet.text, quiet.files, quiet.images};
    static int s_nInstance = 0;
    ShellState state;
    state.m_hInstance = reinterpret_cast<ModuleHandle>(&s_nInstance);
    CRemoteApp app(platform, state);
    NoRemote remote;
    CMessageRouter router(platform, remote, state, app);
    ASSERT_TRUE(window.RegisterWindowClass(WindowClassDesc{nullptr, "VOKRM", 0, 0, 0, &router}));
    state.m_hMainWnd = window.CreateMainWindow(MainWindowDesc{0, "VOKRM", "VokRM", 0, 0, 0, 0, 0, nullptr});
    ASSERT_NE(state.m_hMainWnd, nullptr);
    SetTrayIcon(platform, state.m_hInstance, state.m_hMainWnd, WM_TRAY_NOTIFY, TRAY_ADD, IDI_APP, "VokRM");

    // Along the top of the desk's first monitor, the one that is not primary.
    ASSERT_NO_FATAL_FAILURE(x11test::StartTrayer(m_tray, 0));
    QRect rcIcon;
    ASSERT_TRUE(x11test::WaitUntil([&] {
        const Window icon = x11test::EmbeddedTrayIcon(m_pDesk->get());
        rcIcon = icon != 0 ? x11test::ShownRect(m_pDesk->get(), icon) : QRect();
        return !rcIcon.isEmpty();
    })) << "the icon never went into the tray";
    const QPoint click = rcIcon.center();
    ASSERT_TRUE(kLeft.area.Holds(click.x(), click.y()) && !kLeft.bPrimary)
        << "the tray is not on the monitor that is not primary";

    // The menu runs its own event loop until it closes: it is looked at and closed from in there.
    QRect rcMenu;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* pPopup = QApplication::activePopupWidget();
        if (pPopup == nullptr) return;
        rcMenu = x11test::ShownRect(m_pDesk->get(), static_cast<Window>(pPopup->winId()));
        if (!rcMenu.isEmpty()) pPopup->close();
    });
    watch.start(10);
    XTestFakeMotionEvent(m_pDesk->get(), -1, click.x(), click.y(), CurrentTime);
    XTestFakeButtonEvent(m_pDesk->get(), Button3, True, CurrentTime);
    XTestFakeButtonEvent(m_pDesk->get(), Button3, False, CurrentTime);
    XFlush(m_pDesk->get());
    ASSERT_TRUE(x11test::WaitUntil([&] { return !rcMenu.isEmpty(); })) << "no menu opened";
    EXPECT_EQ(rcMenu.x(), click.x());
    EXPECT_EQ(rcMenu.y(), click.y());
    EXPECT_TRUE(kLeft.area.Holds(rcMenu.right(), rcMenu.bottom()));
    SetTrayIcon(platform, state.m_hInstance, state.m_hMainWnd, WM_TRAY_NOTIFY, TRAY_DELETE, IDI_APP, nullptr);
}

}  // namespace
