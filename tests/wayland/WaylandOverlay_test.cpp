// The overlay's window in a Wayland session, on a headless sway of two outputs: the output it covers is
// the one under the pointer, it shows exactly the pictures presented to it and only there, the pointer
// over it becomes the core's mouse messages in device pixels, the keyboard goes back when it hides, and
// an output or a compositor that goes away ends it without a crash or a hang.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchProcess.h"
#include "platform/Messages.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandOverlayGeometry.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandShmSurface.h"
#include "resources/ResourceIds.h"
#include "tests/wayland/PatternClient.h"
#include "tests/wayland/SwaySuite.h"

namespace {

using waylandtest::HeadlessSway;
using waylandtest::OutputPlacement;
using waylandtest::PatternClient;
using waylandtest::PpmImage;

// How long a choice waits for the pointer: far more than sway takes, so only a compositor that does not
// answer reaches it.
constexpr int kChooseTimeoutMs = 3000;

struct DeskOutput {
    const char* pszName;
    OutputPlacement placement;
};
const DeskOutput kLeft{"HEADLESS-1", {1280, 720, 0, 0}};
const DeskOutput kRight{"HEADLESS-2", {640, 480, 1280, 0}};

struct Message {
    MsgId uMsg = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    bool operator==(const Message&) const = default;
};

void PrintTo(const Message& m, std::ostream* os) {
    *os << "{0x" << std::hex << m.uMsg << std::dec << ", " << m.wParam << ", x " << (m.lParam & 0xFFFF)
        << " y " << ((m.lParam >> 16) & 0xFFFF) << "}";
}

Message MouseAt(MsgId uMsg, int x, int y) { return Message{uMsg, 0, PointParam(ScreenPoint{x, y})}; }

// The pictures the tests present: each pixel differs from the pattern window's and from the other look.
std::uint32_t Picture(int x, int y, int nLook) {
    static constexpr std::uint32_t kMasks[] = {0xFFFFFFu, 0x3C963Cu};
    return pattern_pixels::PatternPixel(x, y) ^ kMasks[nLook];
}

void Paint(LinuxSurface& surface, const QRect& rect, int nLook) {
    const QRect rc = rect & QRect(0, 0, surface.nWidth, surface.nHeight);
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        auto* pRow = reinterpret_cast<std::uint32_t*>(surface.pBits + y * surface.nStride);
        for (int x = rc.left(); x <= rc.right(); ++x) pRow[x] = Picture(x, y, nLook);
    }
}

// The pixels of shot that differ from want(x, y), but for those in except.
std::size_t Mismatches(const PpmImage& shot, const std::function<std::uint32_t(int, int)>& want,
                       const QRect& except) {
    std::size_t nWrong = 0;
    for (int y = 0; y < shot.nHeight; ++y)
        for (int x = 0; x < shot.nWidth; ++x) nWrong += !except.contains(x, y) && shot.At(x, y) != want(x, y);
    return nWrong;
}

// The pixels in which two screenshots differ, but for those in except; all when their sizes differ.
std::size_t Differences(const std::optional<PpmImage>& a, const std::optional<PpmImage>& b,
                        const QRect& except) {
    if (!a || !b) return std::size_t{1};
    if (a->nWidth != b->nWidth || a->nHeight != b->nHeight) return a->pixels.size() + b->pixels.size();
    return Mismatches(
        *a, [&b](int x, int y) { return b->At(x, y); }, except);
}

// The compositor's process, from the connection's other end.
pid_t CompositorPid(wl_display* pDisplay) {
    ucred cred{};
    socklen_t nSize = sizeof cred;
    if (getsockopt(wl_display_get_fd(pDisplay), SOL_SOCKET, SO_PEERCRED, &cred, &nSize) != 0) return -1;
    return cred.pid;
}

// Stops the compositor for as long as it lives: it answers nothing meanwhile.
class FrozenCompositor {
public:
    explicit FrozenCompositor(pid_t pid) : m_pid(pid) { m_bStopped = pid > 0 && kill(pid, SIGSTOP) == 0; }
    ~FrozenCompositor() {
        if (m_bStopped) kill(m_pid, SIGCONT);
    }
    FrozenCompositor(const FrozenCompositor&) = delete;
    FrozenCompositor& operator=(const FrozenCompositor&) = delete;
    bool IsStopped() const { return m_bStopped; }

private:
    pid_t m_pid;
    bool m_bStopped = false;
};

class WaylandOverlayTest : public waylandtest::SwaySuite {
protected:
    static void SetUpTestSuite() { StartSway({kLeft.placement, kRight.placement}); }
    static void TearDownTestSuite() { StopSway(); }

    void SetUp() override {
        SwaySuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        NewOverlay();
        ASSERT_TRUE(m_pDisplay->IsConnected());
        ASSERT_NE(m_pDisplay->Pointer(), nullptr) << "the seat has no pointer";
    }

    void TearDown() override {
        m_pOverlay.reset();
        m_surfaces.clear();
        m_pDisplay.reset();
    }

    // An overlay as the program starts with it, on a connection of its own (the seat's pointer takes
    // the listener of one user only).
    void NewOverlay() {
        TearDown();
        m_pDisplay = std::make_unique<CWaylandDisplay>(Sway().WaylandDisplay().c_str());
        m_pOverlay = std::make_unique<CWaylandOverlaySurface>(*m_pDisplay);
        m_pOverlay->SetMessageSink([this](MsgId uMsg, WParam wParam, LParam lParam) {
            m_messages.push_back(Message{uMsg, wParam, lParam});
        });
    }

    CWaylandOverlaySurface& Overlay() { return *m_pOverlay; }
    CWaylandDisplay& Display() { return *m_pDisplay; }

    // A surface the compositor shares, of the output's size, painted whole with a look; null when there
    // is no memory for it.
    LinuxSurface* NewPicture(const DeskOutput& output, int nLook) {
        LinuxSurface* p = NewWaylandShmSurface(m_pDisplay->Shm(), output.placement.nWidth, output.placement.nHeight);
        if (p == nullptr) return nullptr;
        m_surfaces.emplace_back(p, [this](LinuxSurface* s) {
            if (m_pOverlay) m_pOverlay->ForgetSurface(s);
            delete s;
        });
        Paint(*p, QRect(0, 0, p->nWidth, p->nHeight), nLook);
        return p;
    }

    // Shows a picture of the first look on the output, chosen with the pointer at (x, y) of it; the
    // picture, or null when that output was not chosen or there is no memory.
    LinuxSurface* ShowOn(const DeskOutput& on, int x, int y) {
        const WaylandOutputChoice choice = ChooseAt(on.placement.x + x, on.placement.y + y);
        if (choice.pOutput == nullptr || choice.pOutput->name != on.pszName) return nullptr;
        LinuxSurface* p = NewPicture(on, 0);
        if (p == nullptr) return nullptr;
        Overlay().Present(p, QRect(0, 0, p->nWidth, p->nHeight));
        Overlay().Show();
        return p;
    }

    // Handles the compositor's events until condition holds; false at the deadline.
    bool Pump(const std::function<bool()>& condition) {
        return WaitFor([&] {
            m_pDisplay->Roundtrip(1000);
            return condition();
        });
    }

    // Puts the pointer at (x, y) of the layout.
    bool PointerTo(int x, int y) {
        m_ptPointer = QPoint(x, y);
        return Sway().PointerTo(x, y);
    }

    // Chooses the output under the layout point (x, y).
    WaylandOutputChoice ChooseAt(int x, int y) {
        EXPECT_TRUE(PointerTo(x, y));
        return Overlay().ChooseOutput(kChooseTimeoutMs);
    }

    // Where the compositor may draw the cursor on the output, in its device pixels: grim's pictures show
    // it, and the tests compare the rest.
    QRect CursorBox(const DeskOutput& output, double scale = 1) const {
        const QPoint pt = m_ptPointer - QPoint(output.placement.x, output.placement.y);
        return QRect(static_cast<int>(pt.x() * scale) - 16, static_cast<int>(pt.y() * scale) - 16, 80, 80);
    }

    std::optional<PpmImage> Shot(const DeskOutput& output) { return Sway().Screenshot(output.pszName); }

    // Waits until the named output shows want(x, y) everywhere but under the cursor; the last
    // screenshot's mismatches.
    std::size_t WaitForScreen(const DeskOutput& output, const std::function<std::uint32_t(int, int)>& want,
                              double scale = 1) {
        std::size_t nWrong = 0;
        Pump([&] {
            const std::optional<PpmImage> shot = Shot(output);
            nWrong = shot && shot->nWidth == output.placement.nWidth && shot->nHeight == output.placement.nHeight
                         ? Mismatches(*shot, want, CursorBox(output, scale))
                         : std::size_t{1};
            return nWrong == 0;
        });
        return nWrong;
    }

    std::vector<Message> m_messages;

private:
    QPoint m_ptPointer;
    std::unique_ptr<CWaylandDisplay> m_pDisplay;
    std::unique_ptr<CWaylandOverlaySurface> m_pOverlay;
    std::vector<std::unique_ptr<LinuxSurface, std::function<void(LinuxSurface*)>>> m_surfaces;
};

TEST_F(WaylandOverlayTest, TheChosenOutputIsTheOneUnderThePointer) {
    struct Case {
        const DeskOutput& output;
        int x, y;              // the pointer in the layout
        ScreenPoint ptDevice;  // and on the output
    };
    const Case cases[] = {
        {kLeft, 300, 200, {300, 200}},
        {kRight, 1280 + 100, 50, {100, 50}},
        {kRight, 1280 + 639, 479, {639, 479}},
        {kLeft, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output.pszName) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        const WaylandOutputChoice choice = ChooseAt(c.x, c.y);
        ASSERT_NE(choice.pOutput, nullptr);
        EXPECT_EQ(choice.pOutput->name, c.output.pszName);
        EXPECT_TRUE(choice.bPointerKnown);
        EXPECT_EQ(choice.ptPointer.x, c.ptDevice.x);
        EXPECT_EQ(choice.ptPointer.y, c.ptDevice.y);
        EXPECT_EQ(Overlay().PointerPos().x, c.ptDevice.x);
        EXPECT_EQ(Overlay().PointerPos().y, c.ptDevice.y);
        EXPECT_FALSE(Overlay().Hide()) << "a choice alone shows nothing";
    }
}

TEST_F(WaylandOverlayTest, WithoutAnAnswerTheOutputOfLastTimeAtItsCentre) {
    const pid_t compositor = CompositorPid(Display().Display());
    ASSERT_GT(compositor, 0);
    struct Case {
        const char* pszWhat;
        const DeskOutput* pBefore;  // chosen before, the pointer on it; null: no choice before
        const DeskOutput& fallback;
    };
    const Case cases[] = {
        {"no choice before: the first output", nullptr, kLeft},
        {"the output chosen last time", &kRight, kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        NewOverlay();
        if (c.pBefore != nullptr) {
            const WaylandOutputChoice before = ChooseAt(c.pBefore->placement.x + 10, c.pBefore->placement.y + 10);
            ASSERT_NE(before.pOutput, nullptr);
            ASSERT_EQ(before.pOutput->name, c.pBefore->pszName);
            Overlay().Hide();
        }
        // The pointer goes where the other output would be the answer, then the compositor says nothing.
        const DeskOutput& elsewhere = &c.fallback == &kLeft ? kRight : kLeft;
        ASSERT_TRUE(PointerTo(elsewhere.placement.x + 20, elsewhere.placement.y + 20));
        WaylandOutputChoice choice;
        {
            FrozenCompositor frozen(compositor);
            ASSERT_TRUE(frozen.IsStopped());
            choice = Overlay().ChooseOutput(300);
        }
        ASSERT_NE(choice.pOutput, nullptr);
        EXPECT_EQ(choice.pOutput->name, c.fallback.pszName);
        EXPECT_FALSE(choice.bPointerKnown);
        EXPECT_EQ(choice.ptPointer.x, c.fallback.placement.nWidth / 2);
        EXPECT_EQ(choice.ptPointer.y, c.fallback.placement.nHeight / 2);
        Overlay().Hide();
    }
}

TEST_F(WaylandOverlayTest, ShowsExactlyThePresentedPixelsOnItsOutputOnly) {
    PatternClient window(Sway(), "vokrm-pattern", kLeft.pszName);
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    for (const DeskOutput* pOn : {&kRight, &kLeft}) {
        const DeskOutput& on = *pOn;
        const DeskOutput& other = pOn == &kLeft ? kRight : kLeft;
        SCOPED_TRACE(on.pszName);
        ASSERT_TRUE(PointerTo(on.placement.x + 30, on.placement.y + 40));
        const std::optional<PpmImage> otherBefore = Shot(other);
        const std::optional<PpmImage> onBefore = Shot(on);
        ASSERT_TRUE(otherBefore && onBefore);

        const WaylandOutputChoice choice = Overlay().ChooseOutput(kChooseTimeoutMs);
        ASSERT_NE(choice.pOutput, nullptr);
        ASSERT_EQ(choice.pOutput->name, on.pszName);
        // Looking for the pointer puts nothing visible on any output.
        ASSERT_TRUE(Display().Roundtrip(1000));
        EXPECT_EQ(Differences(Shot(on), onBefore, CursorBox(on)), 0u);

        LinuxSurface* pPicture = NewPicture(on, 0);
        ASSERT_NE(pPicture, nullptr);
        Overlay().Present(pPicture, QRect(0, 0, pPicture->nWidth, pPicture->nHeight));
        EXPECT_FALSE(Overlay().IsShown());
        EXPECT_FALSE(Overlay().Show());
        EXPECT_TRUE(Overlay().IsShown());
        EXPECT_TRUE(Overlay().Show()) << "shown already";
        EXPECT_EQ(Overlay().SizePixels(), QSize(on.placement.nWidth, on.placement.nHeight));
        EXPECT_EQ(WaitForScreen(on, [](int x, int y) { return Picture(x, y, 0); }), 0u);
        EXPECT_EQ(Differences(Shot(other), otherBefore, CursorBox(other)), 0u);

        EXPECT_TRUE(Overlay().Hide());
        EXPECT_FALSE(Overlay().IsShown());
        EXPECT_EQ(Overlay().SizePixels(), QSize());
        EXPECT_TRUE(Pump([&] { return Differences(Shot(on), onBefore, CursorBox(on)) == 0; }));
    }
}

TEST_F(WaylandOverlayTest, APresentedRectangleChangesOnlyThatRectangleOnScreen) {
    LinuxSurface* pPicture = ShowOn(kRight, 5, 5);
    ASSERT_NE(pPicture, nullptr);
    ASSERT_EQ(WaitForScreen(kRight, [](int x, int y) { return Picture(x, y, 0); }), 0u);

    // The whole memory changes; only the rectangle presented may show it.
    Paint(*pPicture, QRect(0, 0, pPicture->nWidth, pPicture->nHeight), 1);
    const QRect presented(100, 50, 200, 120);
    Overlay().Present(pPicture, presented);
    EXPECT_EQ(
        WaitForScreen(kRight, [&](int x, int y) { return Picture(x, y, presented.contains(x, y) ? 1 : 0); }),
        0u);
}

TEST_F(WaylandOverlayTest, ABurstOfSmallPresentsEndsWithEveryRectangleOnScreen) {
    LinuxSurface* pPicture = ShowOn(kRight, 5, 5);
    ASSERT_NE(pPicture, nullptr);
    ASSERT_EQ(WaitForScreen(kRight, [](int x, int y) { return Picture(x, y, 0); }), 0u);

    // A pen stroke: many small rectangles, one after the other, faster than the compositor draws.
    QRegion stroke;
    for (int i = 0; i < 60; ++i) {
        const QRect dab(10 + i * 10, 20 + i * 7, 12, 9);
        Paint(*pPicture, dab, 1);
        Overlay().Present(pPicture, dab);
        stroke += dab;
    }
    EXPECT_EQ(WaitForScreen(
                  kRight, [&](int x, int y) { return Picture(x, y, stroke.contains(QPoint(x, y)) ? 1 : 0); }),
              0u);
}

TEST_F(WaylandOverlayTest, MotionAndButtonsArriveAsMessagesInDevicePixels) {
    struct Case {
        const char* pszScale;
        int x, y;              // the pointer on the right output, logical units
        ScreenPoint ptDevice;  // its device pixel
        bool bOneForOne;       // whether the compositor can show the picture's pixels one for one
    };
    const Case cases[] = {
        {"1", 100, 60, {100, 60}, true},
        {"2", 50, 30, {100, 60}, true},
        // 640 / 1.5 is no whole number of logical pixels: the compositor stretches the picture a little.
        {"1.5", 100, 60, {150, 90}, false},
    };
    // The output goes back to its scale however a case ends.
    struct ScaleBack {
        ~ScaleBack() { Sway().Msg({"output", kRight.pszName, "scale", "1"}); }
    } scaleBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.pszScale);
        ASSERT_TRUE(Sway().Msg({"output", kRight.pszName, "scale", c.pszScale}));
        const int nLogicalWidth = static_cast<int>(std::lround(kRight.placement.nWidth / std::stod(c.pszScale)));
        ASSERT_TRUE(Pump([&] {
            for (const auto& p : Display().Outputs())
                if (p->name == kRight.pszName) return std::abs(p->nLogicalWidth - nLogicalWidth) <= 1;
            return false;
        }));
        NewOverlay();
        ASSERT_NE(ShowOn(kRight, 1, 1), nullptr);
        // Device pixels one for one, whatever the scale.
        if (c.bOneForOne) {
            const double scale = std::stod(c.pszScale);
            EXPECT_EQ(WaitForScreen(
                          kRight, [](int x, int y) { return Picture(x, y, 0); }, scale),
                      0u);
        }
        ASSERT_TRUE(Pump([&] { return Overlay().HasKeyboard(); }));

        m_messages.clear();
        ASSERT_TRUE(PointerTo(kRight.placement.x + c.x, c.y));
        ASSERT_TRUE(Pump([&] { return !m_messages.empty(); }));
        EXPECT_EQ(m_messages.back(), MouseAt(WM_MOUSEMOVE, c.ptDevice.x, c.ptDevice.y));
        EXPECT_EQ(Overlay().PointerPos().x, c.ptDevice.x);
        EXPECT_EQ(Overlay().PointerPos().y, c.ptDevice.y);

        m_messages.clear();
        ASSERT_TRUE(Sway().Seat().Click(BTN_LEFT));
        ASSERT_TRUE(Sway().Seat().Click(BTN_RIGHT));
        ASSERT_TRUE(Pump([&] { return m_messages.size() >= 3; }));
        const std::vector<Message> want = {MouseAt(WM_LBUTTONDOWN, c.ptDevice.x, c.ptDevice.y),
                                           MouseAt(WM_LBUTTONUP, c.ptDevice.x, c.ptDevice.y),
                                           MouseAt(WM_RBUTTONDOWN, c.ptDevice.x, c.ptDevice.y)};
        EXPECT_TRUE(Display().Roundtrip(1000));
        EXPECT_EQ(m_messages, want);

        // Over the other output the pointer is not the overlay's.
        m_messages.clear();
        ASSERT_TRUE(PointerTo(kLeft.placement.x + 10, 10));
        EXPECT_TRUE(Display().Roundtrip(1000));
        EXPECT_EQ(m_messages, std::vector<Message>{});
        Overlay().Hide();
    }
}

TEST_F(WaylandOverlayTest, TheKeyboardGoesBackWhenItHides) {
    PatternClient window(Sway(), "vokrm-pattern", kLeft.pszName);
    ASSERT_TRUE(window.WaitReady()) << window.Transcript();
    ASSERT_TRUE(window.WaitForLine("focus 1")) << window.Transcript();
    const std::size_t nBefore = window.Lines().size();
    ASSERT_NE(ShowOn(kRight, 5, 5), nullptr);
    EXPECT_TRUE(Pump([&] { return Overlay().HasKeyboard(); }));
    EXPECT_TRUE(window.WaitForLine("focus 0", nBefore)) << window.Transcript();

    const std::size_t nShown = window.Lines().size();
    EXPECT_TRUE(Overlay().Hide());
    EXPECT_FALSE(Overlay().HasKeyboard());
    EXPECT_TRUE(window.WaitForLine("focus 1", nShown)) << window.Transcript();
    EXPECT_TRUE(Display().Roundtrip(1000));
    // Hiding is not another program taking the keyboard.
    EXPECT_EQ(m_messages, std::vector<Message>{});
}

TEST_F(WaylandOverlayTest, AnotherProgramTakingTheKeyboardSendsKillFocus) {
    ASSERT_NE(ShowOn(kRight, 5, 5), nullptr);
    ASSERT_TRUE(Pump([&] { return Overlay().HasKeyboard(); }));
    m_messages.clear();

    // Another program's overlay on the other output takes the keyboard.
    CWaylandDisplay otherDisplay(Sway().WaylandDisplay().c_str());
    CWaylandOverlaySurface other(otherDisplay);
    other.Place(QRect(kLeft.placement.x, kLeft.placement.y, kLeft.placement.nWidth, kLeft.placement.nHeight));
    other.Show();
    ASSERT_TRUE(otherDisplay.WaitUntil([&] { return other.HasKeyboard(); }, 5000));
    EXPECT_TRUE(Pump([&] { return !m_messages.empty(); }));
    EXPECT_EQ(m_messages, (std::vector<Message>{Message{WM_KILLFOCUS, 0, 0}}));
    EXPECT_FALSE(Overlay().HasKeyboard());
    // Ending the overlay is the core's choice.
    EXPECT_TRUE(Overlay().IsShown());
}

// The window's two accelerators, Alt with "?" and Alt with "/", typed on the seat's keyboard while the
// overlay has it; other keys say nothing, and neither does a key typed after it hid.
TEST_F(WaylandOverlayTest, AltWithQuestionOrSlashSendsTheAboutCommand) {
    ASSERT_NE(ShowOn(kRight, 5, 5), nullptr);
    ASSERT_TRUE(Pump([&] { return Overlay().HasKeyboard(); }));
    const Message about{WM_COMMAND, static_cast<WParam>(ID_ABOUT), 0};
    struct Case {
        const char* pszWhat;
        std::initializer_list<std::uint32_t> keys;  // pressed in turn, released the other way round
        std::vector<Message> want;
    };
    const Case cases[] = {
        {"Alt with /", {KEY_LEFTALT, KEY_SLASH}, {about}},
        {"Alt with ?", {KEY_LEFTALT, KEY_LEFTSHIFT, KEY_SLASH}, {about}},
        {"/ alone", {KEY_SLASH}, {}},
        {"Alt with a", {KEY_LEFTALT, KEY_A}, {}},
        {"Alt alone", {KEY_LEFTALT}, {}},
        {"/ right after Alt went up", {KEY_SLASH}, {}},
        {"Alt with / once more", {KEY_LEFTALT, KEY_SLASH}, {about}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_messages.clear();
        ASSERT_TRUE(Sway().Seat().TypeChord(c.keys));
        // Every key the compositor handled has reached the overlay's connection before this answer.
        ASSERT_TRUE(Display().Roundtrip(1000));
        EXPECT_EQ(m_messages, c.want);
    }

    EXPECT_TRUE(Overlay().Hide());
    m_messages.clear();
    ASSERT_TRUE(Sway().Seat().TypeChord({KEY_LEFTALT, KEY_SLASH}));
    ASSERT_TRUE(Display().Roundtrip(1000));
    EXPECT_EQ(m_messages, std::vector<Message>{});
}

TEST_F(WaylandOverlayTest, TheCursorOverItIsBlankWhileAskedAndTheArrowOtherwise) {
    ASSERT_NE(ShowOn(kRight, 200, 100), nullptr);
    ASSERT_EQ(WaitForScreen(kRight, [](int x, int y) { return Picture(x, y, 0); }), 0u);
    // The pixels near the pointer where the screen shows something else than the picture.
    const auto CursorDrawn = [&] {
        const std::optional<PpmImage> shot = Shot(kRight);
        const QRect box = CursorBox(kRight);
        std::size_t nDrawn = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                nDrawn += shot && shot->Holds(x, y) && shot->At(x, y) != Picture(x, y, 0);
        return nDrawn;
    };
    struct Step {
        const char* pszWhat;
        bool bBlank;
        QPoint ptMoveTo;  // where the pointer comes from before it rests in place; null: it does not move
    };
    const Step steps[] = {
        {"the arrow at first", false, QPoint()},
        {"blank at once", true, QPoint()},
        {"the arrow again at once", false, QPoint()},
        {"blank, then the pointer comes from the other output", true, QPoint(kLeft.placement.x + 50, 50)},
        {"the arrow, then the pointer comes from the other output", false, QPoint(kLeft.placement.x + 50, 50)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszWhat);
        const QPoint ptRest(kRight.placement.x + 200, 100);
        if (!step.ptMoveTo.isNull()) {
            ASSERT_TRUE(PointerTo(step.ptMoveTo.x(), step.ptMoveTo.y()));
        }
        Overlay().SetCursorBlank(step.bBlank);
        ASSERT_TRUE(PointerTo(ptRest.x(), ptRest.y()));
        if (step.bBlank) {
            EXPECT_TRUE(Pump([&] { return CursorDrawn() == 0; }));
        } else {
            EXPECT_TRUE(Pump([&] { return CursorDrawn() > 20; }));
        }
    }
}

// A sway that runs as a client of the suite's sway, each of its outputs a window there: closing that
// window takes the output away as unplugging a monitor does, which sway cannot do to its headless
// outputs. As root it runs as the user the suite's sway runs as.
class NestedSway {
public:
    explicit NestedSway(HeadlessSway& host) {
        std::string templ = (std::filesystem::temp_directory_path() / "vokrm-nested-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) return;
        m_dir = templ;
        std::ofstream(m_dir + "/sway.conf") << "xwayland disable\n";
        const std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                              "XDG_RUNTIME_DIR=" + m_dir,
                                              "WAYLAND_DISPLAY=" + host.WaylandDisplay(),
                                              "WLR_BACKENDS=wayland",
                                              "WLR_RENDERER=pixman",
                                              "WLR_WL_OUTPUTS=2",
                                              "WLR_LIBINPUT_NO_DEVICES=1"};
        std::vector<std::string> args = {bench::FindOnPath("sway"), "-c", m_dir + "/sway.conf"};
        if (geteuid() == 0) {
            const passwd* pUser = getpwnam("vokrm-wl");
            if (pUser == nullptr || chown(m_dir.c_str(), pUser->pw_uid, pUser->pw_gid) != 0) return;
            std::vector<std::string> asUser = {"/usr/sbin/runuser", "-u", "vokrm-wl", "--",
                                               "/usr/bin/env",      "-i"};
            asUser.insert(asUser.end(), env.begin(), env.end());
            args.insert(args.begin(), asUser.begin(), asUser.end());
        }
        m_pid = bench::SpawnTied(args, env, m_dir + ".log");
        WaitFor([&] {
            for (const auto& entry : std::filesystem::directory_iterator(m_dir))
                if (entry.path().filename().string().starts_with("wayland-") && entry.is_socket())
                    m_socket = entry.path().string();
            return !m_socket.empty();
        });
    }
    ~NestedSway() {
        Stop();
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
        std::filesystem::remove(m_dir + ".log", ec);
    }
    NestedSway(const NestedSway&) = delete;
    NestedSway& operator=(const NestedSway&) = delete;

    // Its socket; empty when it did not come up.
    const std::string& Socket() const { return m_socket; }
    void Stop() {
        bench::Stop(m_pid);
        m_pid = -1;
    }

private:
    std::string m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

TEST_F(WaylandOverlayTest, AnOutputThatGoesAwayEndsIt) {
    NestedSway nested(Sway());
    ASSERT_FALSE(nested.Socket().empty());
    CWaylandDisplay display(nested.Socket().c_str());
    ASSERT_TRUE(display.WaitUntil(
        [&] { return display.Outputs().size() == 2 && display.Outputs()[1]->nModeWidth > 0; }, 5000));
    const WaylandOutput& second = *display.Outputs()[1];
    const std::string name = second.name;
    CWaylandOverlaySurface overlay(display);
    std::vector<Message> messages;
    overlay.SetMessageSink([&](MsgId uMsg, WParam wParam, LParam lParam) {
        messages.push_back(Message{uMsg, wParam, lParam});
    });
    overlay.Place(QRect(second.x, second.y, second.nModeWidth, second.nModeHeight));
    overlay.Show();
    ASSERT_TRUE(display.WaitUntil([&] { return overlay.HasKeyboard(); }, 5000));

    // Its window on the host closes: the nested compositor's output goes.
    ASSERT_TRUE(Sway().Msg({"[title=\"wlroots - " + name + "\"]", "kill"}));
    EXPECT_TRUE(display.WaitUntil([&] { return !messages.empty(); }, 5000));
    EXPECT_EQ(messages, (std::vector<Message>{Message{WM_DISPLAYCHANGE, 0, 0}}));
    EXPECT_FALSE(overlay.IsShown());
    EXPECT_FALSE(overlay.HasKeyboard());
    EXPECT_FALSE(overlay.Hide());

    // The next overlay goes to an output still there.
    EXPECT_TRUE(display.WaitUntil([&] { return display.Outputs().size() == 1; }, 5000));
    EXPECT_FALSE(overlay.Show());
    EXPECT_TRUE(display.WaitUntil([&] { return overlay.HasKeyboard(); }, 5000));
    EXPECT_TRUE(overlay.Hide());
}

TEST_F(WaylandOverlayTest, ALostCompositorNeitherCrashesNorHangs) {
    NestedSway nested(Sway());
    ASSERT_FALSE(nested.Socket().empty());
    CWaylandDisplay display(nested.Socket().c_str());
    ASSERT_TRUE(display.WaitUntil(
        [&] { return !display.Outputs().empty() && display.Outputs()[0]->nModeWidth > 0; }, 5000));
    CWaylandOverlaySurface overlay(display);
    LinuxSurface* pPicture = NewWaylandShmSurface(display.Shm(), 64, 64);
    ASSERT_NE(pPicture, nullptr);
    overlay.Present(pPicture, QRect(0, 0, 64, 64));
    overlay.Show();
    ASSERT_TRUE(display.WaitUntil([&] { return overlay.HasKeyboard(); }, 5000));

    nested.Stop();
    EXPECT_FALSE(display.Roundtrip(1000));
    // Everything the core may still ask returns, and nobody says where the pointer is.
    overlay.Present(pPicture, QRect(0, 0, 8, 8));
    overlay.SetCursorBlank(true);
    EXPECT_TRUE(overlay.Hide());
    const WaylandOutputChoice choice = overlay.ChooseOutput(kChooseTimeoutMs);
    EXPECT_FALSE(choice.bPointerKnown);
    overlay.Present(pPicture, QRect(0, 0, 8, 8));
    EXPECT_FALSE(overlay.Show());
    EXPECT_FALSE(overlay.HasKeyboard());
    EXPECT_TRUE(overlay.Hide());
    overlay.ForgetSurface(pPicture);
    delete pPicture;
}

TEST(WaylandOverlayGeometry, ThePointerOnAnOutputInItsDevicePixels) {
    struct Case {
        const char* pszWhat;
        int nModeWidth, nModeHeight, nLogicalWidth, nLogicalHeight, nScale, nTransform;
        QSize surface;  // the size the compositor gave the surface
        double x, y;
        ScreenPoint want;
    };
    const Case cases[] = {
        {"scale 1", 1280, 720, 1280, 720, 1, 0, {1280, 720}, 100.5, 60.25, {100, 60}},
        {"scale 2", 2560, 1440, 1280, 720, 2, 0, {1280, 720}, 100.5, 60.25, {201, 120}},
        {"scale 1.5", 1920, 1080, 1280, 720, 2, 0, {1280, 720}, 100, 60, {150, 90}},
        {"turned a quarter", 1920, 1080, 540, 960, 2, 1, {540, 960}, 100, 600, {200, 1200}},
        {"no logical size told: the surface's", 2560, 1440, 0, 0, 2, 0, {1280, 720}, 10, 20, {20, 40}},
        {"no mode told: the logical size at the scale", 0, 0, 1280, 720, 2, 0, {1280, 720}, 10, 20, {20, 40}},
        {"the far edge stays on the output", 1280, 720, 1280, 720, 1, 0, {1280, 720}, 1280, 720, {1279, 719}},
        {"before the near edge stays on it", 1280, 720, 1280, 720, 1, 0, {1280, 720}, -3, -0.5, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        WaylandOutput output;
        output.nModeWidth = c.nModeWidth;
        output.nModeHeight = c.nModeHeight;
        output.nLogicalWidth = c.nLogicalWidth;
        output.nLogicalHeight = c.nLogicalHeight;
        output.nScale = c.nScale;
        output.nTransform = c.nTransform;
        const ScreenPoint pt = DevicePointOnOutput(output, c.surface, c.x, c.y);
        EXPECT_EQ(pt.x, c.want.x);
        EXPECT_EQ(pt.y, c.want.y);
    }
}

}  // namespace
