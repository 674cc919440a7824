// The real program on the X server, beside a full-screen pattern window that stands for the
// presentation: keys reach the focused window while the program is idle, an effect freezes the screen,
// each effect draws where the pointer is, a stamped label stays, a save writes the frozen screen to a
// slot file, the end key gives screen and keyboard back, and a
// second start or a send without a running program ends as users expect.

#include <gtest/gtest.h>

#include "platform/linux/x11/X11Open.h"
#include "tests/x11/ProgramPictures.h"
#include "tests/x11/ProgramSandbox.h"
// After gtest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using program_sandbox::Spawn;
using program_sandbox::WaitExit;
using program_sandbox::WaitFor;

using program_pictures::Pattern;
using program_pictures::Pixels;
using program_pictures::ReadSlot;

namespace fs = std::filesystem;

// A full-screen window showing a pattern that stands for the slide, holding the keyboard, recording the
// keys it gets.
class PatternWindow {
public:
    explicit PatternWindow(Display* d) : m_d(d) {
        m_nWidth = DisplayWidth(d, DefaultScreen(d));
        m_nHeight = DisplayHeight(d, DefaultScreen(d));
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = KeyPressMask;
        m_w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(m_nWidth),
                            static_cast<unsigned>(m_nHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &a);
        XMapRaised(d, m_w);
        XSync(d, False);
        Draw(1);
        XSetInputFocus(d, m_w, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
    }
    ~PatternWindow() {
        XDestroyWindow(m_d, m_w);
        XSync(m_d, False);
    }
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;

    void Draw(int nSeed) {
        m_nSeed = nSeed;
        XImage* img = XCreateImage(m_d, DefaultVisual(m_d, DefaultScreen(m_d)), 24, ZPixmap, 0, nullptr,
                                   static_cast<unsigned>(m_nWidth), static_cast<unsigned>(m_nHeight), 32, 0);
        img->data =
            static_cast<char*>(std::malloc(static_cast<std::size_t>(img->bytes_per_line) * m_nHeight));
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x) XPutPixel(img, x, y, Pattern(x, y, nSeed));
        XPutImage(m_d, m_w, DefaultGC(m_d, DefaultScreen(m_d)), img, 0, 0, 0, 0,
                  static_cast<unsigned>(m_nWidth), static_cast<unsigned>(m_nHeight));
        XDestroyImage(img);
        XSync(m_d, False);
    }
    std::uint32_t Want(int x, int y) const { return Pattern(x, y, m_nSeed); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // The keys that arrived so far.
    const std::vector<KeySym>& Keys() {
        while (XPending(m_d) > 0) {
            XEvent e;
            XNextEvent(m_d, &e);
            if (e.type == KeyPress && e.xkey.window == m_w) m_keys.push_back(XLookupKeysym(&e.xkey, 0));
        }
        return m_keys;
    }

private:
    Display* m_d;
    Window m_w = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nSeed = 1;
    std::vector<KeySym> m_keys;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_d = OpenX11Display(nullptr);
        ASSERT_NE(m_d, nullptr) << "these tests need an X server (DISPLAY)";
        char szTemplate[] = "/tmp/vokrm-program-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        fs::create_directories(m_dir / "runtime");
        fs::permissions(m_dir / "runtime", fs::perms::owner_all);
        fs::create_directories(m_dir / "config");
        program_sandbox::CopyProgram(m_dir);
        // The settings file beside the program, read at start: the first English label.
        std::ofstream(ProgramDir() / "LqRemote.ini") << "[Info3]\nDrawText0=Thank you for listening\n";
        m_pPattern = std::make_unique<PatternWindow>(m_d);
        m_pid = Spawn({Program()}, Environment(m_dir / "runtime"));
        ASSERT_GT(m_pid, 0);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(m_dir / "runtime" / "VOK_RM_2002_01_21.sock"); }))
            << "the program did not start listening";
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            WaitExit(m_pid);
        }
        m_pPattern.reset();
        if (m_d != nullptr) XCloseDisplay(m_d);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // The command's folder, where the program keeps its settings and slot files.
    fs::path ProgramDir() const { return m_dir / "bin"; }
    std::string Program() const { return (ProgramDir() / "vokrm").string(); }
    // The program's environment: the display (and its cookie), and directories of the test's own.
    std::vector<std::string> Environment(const fs::path& runtime) const {
        std::vector<std::string> env = {std::string("DISPLAY=") + std::getenv("DISPLAY"),
                                        "XDG_RUNTIME_DIR=" + runtime.string(),
                                        "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
                                        "HOME=" + m_dir.string(),
                                        "LANG=en_US.UTF-8",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vokrm-no-bus"};
        if (const char* pszAuth = std::getenv("XAUTHORITY"))
            env.push_back(std::string("XAUTHORITY=") + pszAuth);
        return env;
    }
    int Send(const std::vector<std::string>& codes, const fs::path& runtime = {}) {
        std::vector<std::string> args = {Program(), "--send"};
        args.insert(args.end(), codes.begin(), codes.end());
        return WaitExit(Spawn(args, Environment(runtime.empty() ? m_dir / "runtime" : runtime)));
    }
    Pixels Grab() {
        const int w = m_pPattern->Width();
        const int h = m_pPattern->Height();
        XImage* img = XGetImage(m_d, DefaultRootWindow(m_d), 0, 0, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), AllPlanes, ZPixmap);
        Pixels px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<std::size_t>(y * w + x)] = XGetPixel(img, x, y) & 0xFFFFFF;
        XDestroyImage(img);
        return px;
    }
    // Whether row y of a screenshot shows the pattern of the given seed.
    bool RowIsPattern(const Pixels& px, int y, int nSeed) const {
        const int w = m_pPattern->Width();
        for (int x = 0; x < w; ++x)
            if (px[static_cast<std::size_t>(y * w + x)] != Pattern(x, y, nSeed)) return false;
        return true;
    }
    void PointerTo(int x, int y) {
        XWarpPointer(m_d, None, DefaultRootWindow(m_d), 0, 0, 0, 0, x, y);
        XSync(m_d, False);
    }
    // A click as a hand makes it: the release a moment after the press.
    void Click() {
        XTestFakeButtonEvent(m_d, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_d, 1, False, 20);
        XSync(m_d, False);
    }
    // Whether every pixel of row y of a screenshot has the same colour.
    bool RowIsOneColour(const Pixels& px, int y) const {
        const int w = m_pPattern->Width();
        for (int x = 1; x < w; ++x)
            if (px[static_cast<std::size_t>(y * w + x)] != px[static_cast<std::size_t>(y * w)]) return false;
        return true;
    }
    std::uint32_t ScreenAt(int x, int y) {
        XImage* img = XGetImage(m_d, DefaultRootWindow(m_d), x, y, 1, 1, AllPlanes, ZPixmap);
        const auto p = static_cast<std::uint32_t>(XGetPixel(img, 0, 0) & 0xFFFFFF);
        XDestroyImage(img);
        return p;
    }

    Display* m_d = nullptr;
    fs::path m_dir;
    std::unique_ptr<PatternWindow> m_pPattern;
    pid_t m_pid = -1;
};

TEST_F(ProgramTest, IdleKeysReachTheFocusedWindowAndASecondStartEndsAtOnce) {
    ASSERT_EQ(Send({"0x06", "0x04", "6"}), 0);
    ASSERT_TRUE(WaitFor([&] { return m_pPattern->Keys().size() >= 3; }));
    EXPECT_EQ(m_pPattern->Keys(), (std::vector<KeySym>{XK_Next, XK_Prior, XK_Next}));

    EXPECT_EQ(WaitExit(Spawn({Program()}, Environment(m_dir / "runtime"))), 0);
    fs::create_directories(m_dir / "empty");
    fs::permissions(m_dir / "empty", fs::perms::owner_all);
    EXPECT_EQ(Send({"0x06"}, m_dir / "empty"), 1);
}

TEST_F(ProgramTest, TheStartedProcessBecomesTheCompanionUnderTheSameName) {
    // The command started is the process that runs: what users kill, find by name and send signals to.
    const fs::path proc = "/proc/" + std::to_string(m_pid);
    EXPECT_TRUE(fs::equivalent(fs::read_symlink(proc / "exe"), GuiProgramPath(Program())));
    std::string name;
    std::getline(std::ifstream(proc / "comm"), name);
    EXPECT_EQ(name, "vokrm");
    std::string argv0;
    std::getline(std::ifstream(proc / "cmdline"), argv0, '\0');
    EXPECT_EQ(argv0, Program());
}

TEST_F(ProgramTest, TheBandFreezesTheScreenAndDimsAllButThePointersRow) {
    PointerTo(300, 400);
    ASSERT_EQ(Send({"0xF3"}), 0);
    // The pointer's row is clear; far from it the screen is dimmed.
    ASSERT_TRUE(WaitFor([&] {
        const Pixels px = Grab();
        return RowIsPattern(px, 400, 1) && !RowIsPattern(px, 100, 1);
    }));
    // What the slide does now does not show: the screen is frozen.
    m_pPattern->Draw(2);
    EXPECT_TRUE(RowIsPattern(Grab(), 400, 1));
}

TEST_F(ProgramTest, ASaveWritesTheFrozenScreenAndTheEndKeyGivesScreenAndKeysBack) {
    PointerTo(100, 100);
    ASSERT_EQ(Send({"0xF3", "0xF3", "0x06"}), 0);
    const fs::path slot = ProgramDir() / "DocBmp0.bmp";
    const int w = m_pPattern->Width();
    const int h = m_pPattern->Height();
    Pixels saved;
    ASSERT_TRUE(WaitFor([&] { return !(saved = ReadSlot(slot, w, h)).empty(); }));
    std::size_t nWrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (saved[static_cast<std::size_t>(y * w + x)] != Pattern(x, y, 1)) ++nWrong;
    EXPECT_EQ(nWrong, 0u);

    ASSERT_EQ(Send({"0xF5"}), 0);
    ASSERT_TRUE(WaitFor([&] { return RowIsPattern(Grab(), 10, 1) && RowIsPattern(Grab(), h - 1, 1); }));
    ASSERT_EQ(Send({"0x06"}), 0);
    ASSERT_TRUE(WaitFor([&] { return !m_pPattern->Keys().empty(); }));
    EXPECT_EQ(m_pPattern->Keys().back(), static_cast<KeySym>(XK_Next));
}

TEST_F(ProgramTest, APenStrokeSurvivesASwitchLandsInASlotAndLoadsBack) {
    const int w = m_pPattern->Width();
    const int h = m_pPattern->Height();
    PointerTo(200, 600);
    // The lens shows at the pointer; the same key again turns it into the pen, and the screen is plain.
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(WaitFor([&] {
        return ScreenAt(200, 600) != Pattern(200, 600, 1) || ScreenAt(230, 600) != Pattern(230, 600, 1);
    }));
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(WaitFor([&] { return RowIsPattern(Grab(), 600, 1); }));

    // Press, move, press: a stroke along row 600.
    Click();
    XTestFakeMotionEvent(m_d, -1, 600, 600, CurrentTime);
    XSync(m_d, False);
    ASSERT_TRUE(WaitFor([&] { return ScreenAt(400, 600) != Pattern(400, 600, 1); }));
    Click();
    const std::uint32_t ink = ScreenAt(400, 600);

    // The band keeps the stroke (it is in the frozen screen), and the save writes it.
    PointerTo(400, 100);
    ASSERT_EQ(Send({"0xF3"}), 0);
    ASSERT_TRUE(WaitFor([&] { return RowIsPattern(Grab(), 100, 1); }));
    EXPECT_NE(ScreenAt(401, 600), Pattern(401, 600, 1));
    ASSERT_EQ(Send({"0xF3", "0x06"}), 0);
    const fs::path slot = ProgramDir() / "DocBmp0.bmp";
    Pixels saved;
    ASSERT_TRUE(WaitFor([&] {
        saved = ReadSlot(slot, w, h);
        return !saved.empty() && saved[static_cast<std::size_t>(600 * w + 400)] == ink;
    }));
    EXPECT_EQ(saved[static_cast<std::size_t>(100 * w + 400)], Pattern(400, 100, 1));

    // The slide moves on; loading the slot brings the saved picture back over it.
    ASSERT_EQ(Send({"0xF5"}), 0);
    m_pPattern->Draw(2);
    ASSERT_TRUE(WaitFor([&] { return RowIsPattern(Grab(), 100, 2); }));
    ASSERT_EQ(Send({"0xF7", "0xF7", "0x06"}), 0);
    ASSERT_TRUE(WaitFor([&] { return ScreenAt(400, 600) == ink && RowIsPattern(Grab(), 100, 1); }));
}

TEST_F(ProgramTest, TheShadeHasItsEdgeAtThePointerAndTheLensMagnifiesThere) {
    const int w = m_pPattern->Width();
    PointerTo(500, 500);
    // The shade covers the pointer's row and all below it in one colour; the rows above stay as they were.
    ASSERT_EQ(Send({"0xF7"}), 0);
    ASSERT_TRUE(WaitFor([&] {
        const Pixels px = Grab();
        return RowIsPattern(px, 499, 1) && RowIsOneColour(px, 500) && RowIsOneColour(px, 900);
    }));
    // The edge follows the pointer.
    PointerTo(500, 300);
    ASSERT_TRUE(WaitFor([&] {
        const Pixels px = Grab();
        return RowIsPattern(px, 299, 1) && RowIsOneColour(px, 300) && RowIsOneColour(px, 450);
    }));

    // The lens key replaces the shade by the lens at the pointer: the frozen screen everywhere else, and
    // inside the lens each pixel of the picture twice in a row.
    ASSERT_EQ(Send({"0xF2"}), 0);
    ASSERT_TRUE(
        WaitFor([&] { return RowIsPattern(Grab(), 450, 1) && ScreenAt(530, 300) != Pattern(530, 300, 1); }));
    const Pixels px = Grab();
    EXPECT_TRUE(RowIsPattern(px, 300 - 61, 1));
    EXPECT_TRUE(RowIsPattern(px, 300 + 61, 1));
    int nChanges = 0;
    for (int x = 480; x < 520; ++x)
        if (px[static_cast<std::size_t>(300 * w + x)] != px[static_cast<std::size_t>(300 * w + x + 1)])
            ++nChanges;
    EXPECT_GE(nChanges, 19);
    EXPECT_LE(nChanges, 21);
    EXPECT_EQ(px[static_cast<std::size_t>(300 * w + 700)], Pattern(700, 300, 1));
}

TEST_F(ProgramTest, TheZoomShowsThePartThatEndsAtThePointer) {
    const int w = m_pPattern->Width();
    const int h = m_pPattern->Height();
    PointerTo(1200, 800);
    ASSERT_EQ(Send({"0xF8"}), 0);
    // Twice enlarged, the part of w/2 by h/2 whose bottom-right corner is the pointer fills the screen.
    const int nLeft = 1200 - w / 2;
    const int nTop = 800 - h / 2;
    const auto Want = [&](int x, int y) {
        return Pattern(nLeft + x * (w / 2) / w, nTop + y * (h / 2) / h, 1);
    };
    ASSERT_TRUE(WaitFor([&] { return ScreenAt(w - 1, h - 1) == Want(w - 1, h - 1); }));
    const Pixels px = Grab();
    std::size_t nWrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<std::size_t>(y * w + x)] != Want(x, y)) ++nWrong;
    EXPECT_EQ(nWrong, 0u);
    EXPECT_EQ(ScreenAt(w - 1, h - 1), Pattern(1199, 799, 1));
}

TEST_F(ProgramTest, AStampedLabelStaysWhereItWasStampedAndTheFloatingOneMovesOn) {
    const int w = m_pPattern->Width();
    PointerTo(400, 300);
    // The zoom key twice: the text stamp, whose label floats at the pointer.
    ASSERT_EQ(Send({"0xF8", "0xF8"}), 0);
    const auto LabelNear = [&](const Pixels& px, int x0, int y0) {
        for (int y = y0 - 40; y < y0 + 40; ++y)
            for (int x = x0 - 40; x < x0 + 200; ++x)
                if (px[static_cast<std::size_t>(y * w + x)] != Pattern(x, y, 1)) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return LabelNear(Grab(), 400, 300) && RowIsPattern(Grab(), 700, 1); }));
    const Pixels before = Grab();
    Click();
    PointerTo(900, 700);
    ASSERT_TRUE(WaitFor([&] { return LabelNear(Grab(), 900, 700); }));
    // The stamp left the label as it floated there.
    const Pixels after = Grab();
    std::size_t nWrong = 0;
    for (int y = 300 - 40; y < 300 + 40; ++y)
        for (int x = 400 - 40; x < 400 + 200; ++x)
            if (after[static_cast<std::size_t>(y * w + x)] != before[static_cast<std::size_t>(y * w + x)])
                ++nWrong;
    EXPECT_EQ(nWrong, 0u);
    EXPECT_TRUE(LabelNear(after, 400, 300));
}

// The environment without what names a display: a shell outside any desktop session.
std::vector<std::string> WithoutDisplay(std::vector<std::string> env) {
    std::erase_if(env, [](const std::string& e) {
        return e.starts_with("DISPLAY=") || e.starts_with("XAUTHORITY=") ||
               e.starts_with("WAYLAND_DISPLAY=") || e.starts_with("QT_QPA_PLATFORM=");
    });
    return env;
}

TEST_F(ProgramTest, KeysSentFromOutsideTheDesktopSessionReachTheProgram) {
    const std::vector<std::string> env = WithoutDisplay(Environment(m_dir / "runtime"));
    ASSERT_EQ(WaitExit(Spawn({Program(), "--send", "0x06"}, env)), 0);
    ASSERT_TRUE(WaitFor([&] { return !m_pPattern->Keys().empty(); }));
    EXPECT_EQ(m_pPattern->Keys().back(), static_cast<KeySym>(XK_Next));
}

// What a run without a display ends with: its exit code (-1 when it did not exit, say, on an abort)
// and what it wrote.
struct Outcome {
    int nExit = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramWithoutDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/vokrm-nodisplay-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        fs::create_directories(m_dir / "runtime");
        fs::permissions(m_dir / "runtime", fs::perms::owner_all);
        program_sandbox::CopyProgram(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    Outcome Run(const std::vector<std::string>& options, const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> args = {(m_dir / "bin" / "vokrm").string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> env = {"HOME=" + m_dir.string(),
                                        "XDG_RUNTIME_DIR=" + (m_dir / "runtime").string(),
                                        "XDG_CONFIG_HOME=" + (m_dir / "config").string(), "LANG=en_US.UTF-8",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vokrm-no-bus"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        const std::string outPath = (m_dir / "out").string();
        const std::string errPath = (m_dir / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = Spawn(args, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        Outcome outcome;
        if (pid <= 0) return outcome;
        outcome.nExit = WaitExit(pid);
        // Still running past the deadline: ended here, so no stray program outlives the test.
        if (outcome.nExit == -1 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        outcome.out = ReadAll(outPath);
        outcome.err = ReadAll(errPath);
        return outcome;
    }

    fs::path m_dir;
};

TEST_F(ProgramWithoutDisplayTest, StartingSaysInOneLineWhatIsMissingAndEnds) {
    // Nothing names a display, DISPLAY is there but empty, or it names a display no server runs on.
    for (const std::vector<std::string>& extraEnv :
         {std::vector<std::string>{}, std::vector<std::string>{"DISPLAY="},
          std::vector<std::string>{"DISPLAY=:65531"}}) {
        SCOPED_TRACE(extraEnv.empty() ? "no DISPLAY" : extraEnv[0]);
        const Outcome outcome = Run({}, extraEnv);
        EXPECT_GT(outcome.nExit, 0) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.err.starts_with("vokrm: ")) << outcome.err;
        EXPECT_NE(outcome.err.find("DISPLAY"), std::string::npos) << outcome.err;
    }
}

TEST_F(ProgramWithoutDisplayTest, HelpVersionAndSendNeedNoDisplay) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.nExit, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: vokrm")) << help.out;
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.nExit, 0);
    EXPECT_TRUE(version.out.starts_with("vokrm ")) << version.out;
    // No companion runs here: --send says so, not that a display is missing.
    const Outcome send = Run({"--send", "0x06"});
    EXPECT_EQ(send.nExit, 1);
    EXPECT_NE(send.err.find("no running instance"), std::string::npos) << send.err;
    EXPECT_EQ(send.err.find("DISPLAY"), std::string::npos) << send.err;
}

}  // namespace
