// The overlay host over the fake platform: freezing the screen, tearing down, selecting and routing to
// effects, the canvas operations every effect shares, the cursor rule and the effect palette.

#include "overlay/Overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gfx/EffectRect.h"
#include "gfx/Surface.h"
#include "overlay/Effect.h"
#include "overlay/EffectPalette.h"
#include "tests/fakes/FakePlatform.h"

namespace {

using gfx::Pixel;
using PixelFn = std::function<Pixel(std::int32_t, std::int32_t)>;

// A small screen lets every pixel be compared.
constexpr std::int32_t kW = 24;
constexpr std::int32_t kH = 16;

// kUserWindow is made active before Begin, so End can be checked for giving activation back to it.
const WindowHandle kUserWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x7700});
// Made active after an End, so that a second End restoring activation again would show.
const WindowHandle kOtherWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x8800});

// Every pixel names its own position and its picture, so a shifted, flipped or mixed-up copy shows.
PixelFn Picture(Pixel tag) {
    // Example: Picture(1) at x 3, y 2 is 0x010203. Since kW and kH are below 256, x and y each fit
    // in their own byte.
    return [tag](std::int32_t x, std::int32_t y) {
        return (tag << 16) | (static_cast<Pixel>(y) << 8) | static_cast<Pixel>(x);
    };
}

// Writes fn's value into every pixel of the surface, row by row.
void Fill(const gfx::Surface& s, const PixelFn& fn) {
    for (std::int32_t y = 0; y < s.nHeight; ++y)
        for (std::int32_t x = 0; x < s.nWidth; ++x) s.At(x, y) = fn(x, y);
}

// "" when s is screen-sized and matches want everywhere; else where it first differs.
std::string FirstDifference(const gfx::Surface& s, const PixelFn& want) {
    // A surface that is empty or not 24 by 16 is reported by its size before any pixel is read.
    if (s.IsEmpty() || s.nWidth != kW || s.nHeight != kH)
        return "size " + std::to_string(s.nWidth) + "x" + std::to_string(s.nHeight);
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x)
            if (s.At(x, y) != want(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + FakeHex(s.At(x, y)) +
                       " instead of " + FakeHex(want(x, y));
    return "";
}

class ProbeEffect;

// How the probe effects behave and what reached them.
struct Probe {
    // Pointed at the fixture's fake platform, so "~ProbeEffect <type>" entries land in the same
    // log as the host's platform calls.
    FakeCallLog* pLog = nullptr;  // destructions are logged here, to order them against the host's calls
    std::set<int> failStart;      // types whose Start reports failure
    int nResult = 0;              // what the event handlers answer
    // Runs inside Start before it answers, so a test can draw through the effect on the host's
    // surfaces.
    std::function<void(ProbeEffect&)> onStart;
    // Every probe appends "<type> <what>" here, for example "7 move -3,17".
    std::vector<std::string> events;
    // The probe constructed most recently. It is cleared when that probe is destroyed.
    ProbeEffect* pLatest = nullptr;
    // Raised by each probe constructor and lowered by each destructor, so 0 proves the host
    // destroyed every effect it made.
    int nLive = 0;
};
// CreateProbe is handed over as a plain function pointer, so the probes reach their settings
// through this global.
Probe g_probe;

// Resets the probe on the way in and out, so no test sees another's log pointer or hooks.
struct ProbeScope {
    ProbeScope() { g_probe = Probe{}; }
    ~ProbeScope() { g_probe = Probe{}; }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;
};

// A CEffect that records each call into g_probe and answers with the values set there.
class ProbeEffect : public CEffect {
public:
    ProbeEffect(int nType, const EffectContext& ctx, bool bHidesCursor)
        : CEffect(ctx, bHidesCursor), m_nType(nType) {
        ++g_probe.nLive;
        g_probe.pLatest = this;
    }
    ~ProbeEffect() override {
        --g_probe.nLive;
        if (g_probe.pLatest == this) g_probe.pLatest = nullptr;
        Note("destroyed");
        if (g_probe.pLog != nullptr) g_probe.pLog->Add("~ProbeEffect " + std::to_string(m_nType));
    }
    ProbeEffect(const ProbeEffect&) = delete;
    ProbeEffect& operator=(const ProbeEffect&) = delete;

    int Start() override {
        Note("start");
        if (g_probe.onStart) g_probe.onStart(*this);
        // Types listed in failStart answer 0 and all others answer 1.
        return g_probe.failStart.count(m_nType) != 0 ? 0 : 1;
    }
    int OnMouseMove(int x, int y) override {
        Note("move " + std::to_string(x) + "," + std::to_string(y));
        return g_probe.nResult;
    }
    int OnRemoteButton(int n) override {
        Note("remote " + std::to_string(n));
        return g_probe.nResult;
    }
    int OnMouseButton(int down) override {
        Note("button " + std::to_string(down));
        return g_probe.nResult;
    }

    // The accessors below expose the handles the base class was given, so tests can compare them
    // with the host's.
    int Type() const { return m_nType; }
    WindowHandle Window() const { return hWnd; }
    DrawContextHandle MemDC() const { return hMemDC; }
    SurfaceHandle Canvas() const { return hCanvas; }
    SurfaceHandle Backdrop() const { return hBackdrop; }
    using CEffect::BackdropPixels;
    using CEffect::CanvasPixels;
    using CEffect::CanvasRect;

private:
    void Note(const std::string& what) { g_probe.events.push_back(std::to_string(m_nType) + " " + what); }
    const int m_nType;
};

// Types 1 to 8 exist; the pen is the one effect that keeps the cursor.
CEffect* CreateProbe(int nType, const EffectContext& ctx) {
    if (nType < EFFECT_HIGHLIGHT_BAND || nType > EFFECT_TEXT_STAMP) return nullptr;
    // The third argument is true for every type except EFFECT_PEN, which is what the cursor tests
    // count on.
    return new ProbeEffect(nType, ctx, nType != EFFECT_PEN);
}

class OverlayHost : public testing::Test {
protected:
    // Every test starts with picture 1 on the screen and the user's window active.
    OverlayHost() {
        g_probe.pLog = &fp;
        fp.screen.SetScreenSize(kW, kH);
        fp.screen.FillScreen(Picture(1));
        fp.window.hActive = kUserWindow;
    }

    // Valid only after a probe has been created and while it is alive.
    ProbeEffect& Latest() { return *g_probe.pLatest; }

    // Declared first, so it is constructed first and destroyed last. The host's destructor can
    // then still log the probe's destruction to fp, and the reset happens after.
    ProbeScope probe;
    FakePlatform fp;
    EffectContext ctx{fp.platform, nullptr};
    // The host creates its effects through CreateProbe.
    COverlay host{ctx, &CreateProbe};
};

// --- Begin ------------------------------------------------------------------------------------------

TEST_F(OverlayHost, BeginFreezesTheScreenIntoCanvasBackdropAndWindow) {
    // Begin answers 1 on success.
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);

    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(1)), "");
    EXPECT_TRUE(fp.window.bVisible);
    EXPECT_TRUE(fp.window.bTopmost);
    EXPECT_EQ(std::vector<int>({fp.window.x, fp.window.y, fp.window.cx, fp.window.cy}),
              std::vector<int>({0, 0, kW, kH}));
    // A canvas and a backdrop surface are alive, with a single memory context.
    EXPECT_EQ(fp.screen.LiveSurfaces(), 2);
    EXPECT_EQ(fp.screen.LiveContexts(), 1);

    // The host's surfaces are seen through the effect it hands them to.
    ASSERT_EQ(host.SelectEffect(EFFECT_MAGNIFIER), 1);
    // The canvas and the backdrop must be separate surfaces, though both start as the frozen
    // screen.
    EXPECT_NE(Latest().Canvas(), Latest().Backdrop());
    EXPECT_EQ(FirstDifference(Latest().CanvasPixels(), Picture(1)), "");
    EXPECT_EQ(FirstDifference(Latest().BackdropPixels(), Picture(1)), "");
    EXPECT_TRUE(fp.badHandles.empty());
}

TEST_F(OverlayHost, BeginTakesTheScreenWhileTheWindowIsHidden) {
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);

    // The positions of these entries in the log give the order of Begin's steps.
    const int nActive = fp.IndexOf("ActiveWindow");
    const int nCapture = fp.IndexOf("CaptureScreen");
    const int nPresent = fp.IndexOf("PresentRect 0,0 24x16");
    const int nPlace = fp.IndexOf("PlaceTopmost 0,0 24x16");
    const int nShow = fp.IndexOf("ShowMainWindow SW_SHOW");
    EXPECT_GE(nActive, 0);
    EXPECT_GE(nCapture, 0);
    // Remembered before the overlay shows, or it would remember itself.
    EXPECT_LT(nActive, nShow);
    // The screen is captured before anything is presented, and presented before the window is
    // placed and shown.
    EXPECT_LT(nCapture, nPresent);
    EXPECT_LT(nPresent, nPlace);
    EXPECT_LT(nPlace, nShow);
}

// A monitor left of the primary, as Windows places it: the window goes to its desktop place, and the
// surfaces take its size, chosen before anything is made for it.
TEST_F(OverlayHost, BeginCoversTheMonitorChosenFirst) {
    // A negative x origin is the case being checked.
    fp.screen.monitorOrigin = ScreenPoint{-1920, 120};
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);

    EXPECT_EQ(std::vector<int>({fp.window.x, fp.window.y, fp.window.cx, fp.window.cy}),
              std::vector<int>({-1920, 120, kW, kH}));
    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(1)), "");
    const int nChoose = fp.IndexOf("ChooseMonitor");
    ASSERT_GE(nChoose, 0);
    EXPECT_LT(nChoose, fp.IndexOf("CreateSurface 24x16"));
    EXPECT_LT(nChoose, fp.IndexOf("CaptureScreen"));
    // IndexOfAfter answers -1 when there is no later entry, so the monitor is chosen exactly once.
    EXPECT_EQ(fp.IndexOfAfter("ChooseMonitor", nChoose), -1);
}

// Names a step of Begin and the function that makes that step fail on the fake screen.
struct BeginFailure {
    const char* name;
    void (*arm)(FakeScreen&);
};

void PrintTo(const BeginFailure& f, std::ostream* os) { *os << f.name; }

const BeginFailure kBeginFailures[] = {
    {"MemoryContext", [](FakeScreen& s) { s.bFailMemoryContext = true; }},
    {"FirstSurface", [](FakeScreen& s) { s.nFailSurfaceCall = 1; }},
    {"SecondSurface", [](FakeScreen& s) { s.nFailSurfaceCall = 2; }},
    {"Capture", [](FakeScreen& s) { s.bFailCapture = true; }},
};

class OverlayBeginFailure : public OverlayHost, public testing::WithParamInterface<BeginFailure> {};

TEST_P(OverlayBeginFailure, LeavesNothingBehind) {
    GetParam().arm(fp.screen);
    // The window starts visible, so Begin must be seen hiding it on failure.
    fp.window.bVisible = true;

    EXPECT_EQ(host.Begin(kFakeMainWindow), 0);

    EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
    EXPECT_EQ(fp.screen.LiveContexts(), 0);
    EXPECT_FALSE(fp.window.bVisible);
    EXPECT_FALSE(fp.LogHas("ShowMainWindow SW_SHOW"));
    EXPECT_TRUE(fp.badHandles.empty());
    // A failed Begin leaves no effect type set.
    EXPECT_EQ(host.GetEffectType(), 0);

    // Nothing is left for a later End to free.
    fp.ClearLog();
    host.End();
    EXPECT_TRUE(fp.LogCopy().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, OverlayBeginFailure, testing::ValuesIn(kBeginFailures),
                         [](const testing::TestParamInfo<BeginFailure>& info) {
                             return std::string(info.param.name);
                         });

// --- End --------------------------------------------------------------------------------------------

TEST_F(OverlayHost, EndReleasesTheEffectFirstThenFreesAndGivesBackActivation) {
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);
    // Set to the overlay, so End must actively give activation back to kUserWindow.
    fp.window.hActive = kFakeMainWindow;  // the overlay took the activation while it ran

    host.End();

    const int nGone = fp.IndexOf("~ProbeEffect 1");
    ASSERT_GE(nGone, 0);
    // The effect must be destroyed before the surfaces and the context it draws on are freed.
    EXPECT_LT(nGone, fp.IndexOf("DeleteSurface"));
    EXPECT_LT(nGone, fp.IndexOf("DeleteMemoryContext"));
    // Both the canvas and the backdrop are freed.
    EXPECT_EQ(fp.LogMatching("DeleteSurface").size(), 2u);
    EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
    EXPECT_EQ(fp.screen.LiveContexts(), 0);
    EXPECT_EQ(g_probe.nLive, 0);
    EXPECT_FALSE(fp.window.bVisible);
    EXPECT_EQ(fp.window.hActive, kUserWindow);
    EXPECT_EQ(host.GetEffectType(), 0);
    EXPECT_EQ(fp.screen.nCursorCount, 0);
    EXPECT_TRUE(fp.badHandles.empty());
}

TEST_F(OverlayHost, EndBeforeBeginAndASecondEndChangeNothing) {
    host.End();
    EXPECT_TRUE(fp.LogCopy().empty());
    EXPECT_EQ(fp.window.hActive, kUserWindow);

    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_SCREEN_SHADE), 1);
    host.End();
    // Changing activation after the first End lets the test tell whether a second End would
    // restore it again.
    fp.window.hActive = kOtherWindow;
    const std::vector<std::string> before = fp.LogCopy();

    host.End();

    EXPECT_EQ(fp.LogCopy(), before);
    EXPECT_EQ(fp.window.hActive, kOtherWindow);
    EXPECT_TRUE(fp.badHandles.empty());
}

// The host is destroyed at the end of this block without an explicit End.
TEST_F(OverlayHost, DestroyingTheHostEndsIt) {
    {
        COverlay scoped{ctx, &CreateProbe};
        ASSERT_EQ(scoped.Begin(kFakeMainWindow), 1);
        ASSERT_EQ(scoped.SelectEffect(EFFECT_ZOOM_VIEW), 1);
    }
    EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
    EXPECT_EQ(fp.screen.LiveContexts(), 0);
    EXPECT_EQ(g_probe.nLive, 0);
    EXPECT_FALSE(fp.window.bVisible);
    EXPECT_EQ(fp.screen.nCursorCount, 0);
}

// --- SelectEffect and ReleaseEffect -----------------------------------------------------------------

TEST_F(OverlayHost, SelectWhileAnEffectRunsKeepsTheRunningOne) {
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);
    const std::vector<std::string> before = g_probe.events;

    // A select while another effect runs answers 0 and leaves the running one untouched.
    EXPECT_EQ(host.SelectEffect(EFFECT_SCREEN_SHADE), 0);

    EXPECT_EQ(host.GetEffectType(), EFFECT_HIGHLIGHT_BAND);
    EXPECT_EQ(g_probe.events, before);
    EXPECT_EQ(g_probe.nLive, 1);
    host.OnRemoteButton(1);
    EXPECT_EQ(g_probe.events.back(), "1 remote 1");
}

TEST_F(OverlayHost, SelectOfATypeWithoutAnEffectCreatesNothing) {
    struct Case {
        int nType;
        int nTypeAfter;
    };
    // EFFECT_NONE leaves the type at 0. Type 9 is recorded as the type although CreateProbe makes
    // nothing for it.
    for (const Case c : {Case{EFFECT_NONE, 0}, Case{9, 9}}) {
        SCOPED_TRACE(c.nType);
        // The End at the bottom of each pass lets the next pass Begin again.
        ASSERT_EQ(host.Begin(kFakeMainWindow), 1);

        EXPECT_EQ(host.SelectEffect(c.nType), 0);

        EXPECT_EQ(host.GetEffectType(), c.nTypeAfter);
        EXPECT_EQ(g_probe.nLive, 0);
        host.End();
        EXPECT_EQ(host.GetEffectType(), 0);
    }
}

TEST_F(OverlayHost, AFailedStartDestroysTheEffectAndKeepsTheType) {
    // nResult 42 makes any handler that reached an effect visible, because the host must answer 0
    // here.
    g_probe.failStart = {EFFECT_MAGNIFIER};
    g_probe.nResult = 42;
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);

    EXPECT_EQ(host.SelectEffect(EFFECT_MAGNIFIER), 0);

    EXPECT_EQ(g_probe.events, (std::vector<std::string>{"3 start", "3 destroyed"}));
    EXPECT_EQ(g_probe.nLive, 0);
    // The type stays EFFECT_MAGNIFIER even though no effect is running.
    EXPECT_EQ(host.GetEffectType(), EFFECT_MAGNIFIER);
    EXPECT_EQ(host.OnRemoteButton(1), 0);
    // The destroyed magnifier hid the cursor while it lived, so the counter is back at 0.
    EXPECT_EQ(fp.screen.nCursorCount, 0);
}

TEST_F(OverlayHost, TheStartedEffectDrawsOnTheHostsCanvasAndWindow) {
    g_probe.onStart = [](ProbeEffect& e) {
        Fill(e.CanvasPixels(), Picture(3));
        e.PresentRect(e.CanvasRect());
    };
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    // The first present of Begin holds the context and surface the host uses to show the frozen
    // screen.
    const PresentRecord beginPresent = fp.screen.presents.at(0);

    ASSERT_EQ(host.SelectEffect(EFFECT_SCREEN_SHADE), 1);

    // The very context and canvas the host showed the frozen screen with.
    EXPECT_EQ(Latest().Window(), kFakeMainWindow);
    EXPECT_EQ(Latest().MemDC(), beginPresent.hDC);
    EXPECT_EQ(Latest().Canvas(), beginPresent.hSurface);
    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(3)), "");
    // The backdrop keeps picture 1 while the canvas and window show picture 3.
    EXPECT_EQ(FirstDifference(Latest().BackdropPixels(), Picture(1)), "");
    EXPECT_TRUE(fp.badHandles.empty());
}

TEST_F(OverlayHost, ReleaseEffectKeepsTheCapture) {
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);

    host.ReleaseEffect();

    EXPECT_EQ(g_probe.nLive, 0);
    EXPECT_EQ(host.GetEffectType(), 0);
    // Both surfaces, the context and the window survive the release.
    EXPECT_EQ(fp.screen.LiveSurfaces(), 2);
    EXPECT_EQ(fp.screen.LiveContexts(), 1);
    EXPECT_TRUE(fp.window.bVisible);
    EXPECT_FALSE(fp.LogHas("DeleteSurface"));
}

TEST_F(OverlayHost, SwitchingEffectsKeepsTheFirstCapture) {
    // Stays as the message below if the second effect's Start never ran, so the test cannot pass
    // by accident.
    std::string strBackdrop = "second effect never started";
    g_probe.onStart = [&strBackdrop](ProbeEffect& e) {
        if (e.Type() == EFFECT_HIGHLIGHT_BAND) {
            Fill(e.CanvasPixels(), Picture(3));
            e.PresentRect(e.CanvasRect());
        } else {
            strBackdrop = FirstDifference(e.BackdropPixels(), Picture(1));
        }
    };
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);
    host.ReleaseEffect();
    // The live screen changes after the first effect is released. The second effect must still get
    // the first capture.
    fp.screen.FillScreen(Picture(4));

    ASSERT_EQ(host.SelectEffect(EFFECT_ZOOM_VIEW), 1);

    EXPECT_EQ(strBackdrop, "");
    // Only one capture is made across both effects.
    EXPECT_EQ(fp.LogMatching("CaptureScreen").size(), 1u);
}

// --- Routing ----------------------------------------------------------------------------------------

TEST_F(OverlayHost, EventsWithoutAnEffectTouchNothing) {
    // nResult 42 makes any handler that reached an effect visible.
    g_probe.nResult = 42;
    g_probe.failStart = {EFFECT_SCREEN_SHADE};
    // Takes a snapshot of the log, the probe events and the window pixels, calls every handler,
    // and requires 0 answers and no change to any of the snapshots.
    const auto expectUntouched = [&](const char* pszState) {
        SCOPED_TRACE(pszState);
        const std::vector<std::string> log = fp.LogCopy();
        const std::vector<std::string> events = g_probe.events;
        const std::vector<Pixel> window = fp.screen.windowPixels;
        EXPECT_EQ(host.Paint(), 0);
        EXPECT_EQ(host.OnMouseMove(3, 4), 0);
        EXPECT_EQ(host.OnRemoteButton(1), 0);
        EXPECT_EQ(host.OnMouseButton(1), 0);
        EXPECT_EQ(fp.LogCopy(), log);
        EXPECT_EQ(g_probe.events, events);
        EXPECT_EQ(fp.screen.windowPixels, window);
    };

    expectUntouched("never begun");
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    expectUntouched("begun");
    // Type 9 has no effect.
    host.SelectEffect(9);
    expectUntouched("unknown type");
    // EFFECT_SCREEN_SHADE is set to fail its Start above.
    host.SelectEffect(EFFECT_SCREEN_SHADE);
    expectUntouched("start failed");
    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);
    host.ReleaseEffect();
    expectUntouched("released");
}

TEST_F(OverlayHost, EventsReachTheRunningEffectWithTheirArguments) {
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_PEN), 1);
    g_probe.events.clear();
    g_probe.nResult = 42;

    // Arguments pass through unchanged, negative coordinates included, and the effect's answer is
    // returned.
    EXPECT_EQ(host.OnMouseMove(-3, 17), 42);
    EXPECT_EQ(host.OnRemoteButton(2), 42);
    EXPECT_EQ(host.OnMouseButton(0), 42);
    EXPECT_EQ(host.OnMouseButton(1), 42);

    EXPECT_EQ(g_probe.events,
              (std::vector<std::string>{"7 move -3,17", "7 remote 2", "7 button 0", "7 button 1"}));
}

TEST_F(OverlayHost, PaintShowsTheRunningEffectsCanvas) {
    // This Start fills the canvas without presenting it, so the window changes only when Paint
    // runs.
    g_probe.onStart = [](ProbeEffect& e) { Fill(e.CanvasPixels(), Picture(5)); };
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    ASSERT_EQ(host.SelectEffect(EFFECT_HIGHLIGHT_BAND), 1);
    ASSERT_EQ(FirstDifference(fp.screen.WindowView(), Picture(1)), "");

    host.Paint();

    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(5)), "");
}

// --- Canvas operations of every effect --------------------------------------------------------------

// An effect attached to surfaces of its own: canvas picture 2, backdrop picture 3, window picture 1.
class EffectCanvas : public testing::Test {
protected:
    // Attach takes the window, then the backdrop, then the context, then the canvas. The log is
    // cleared after setup, so tests see only their own calls.
    EffectCanvas() {
        fp.screen.SetScreenSize(kW, kH);
        hDC = fp.screen.CreateMemoryContext(kFakeMainWindow);
        hCanvas = fp.screen.CreateSurface(hDC, kW, kH);
        hBackdrop = fp.screen.CreateSurface(hDC, kW, kH);
        Fill(fp.screen.SurfacePixels(hCanvas), Picture(2));
        Fill(fp.screen.SurfacePixels(hBackdrop), Picture(3));
        Fill(fp.screen.WindowView(), Picture(1));
        effect.Attach(kFakeMainWindow, hBackdrop, hDC, hCanvas);
        fp.ClearLog();
    }

    ProbeScope probe;
    FakePlatform fp;
    EffectContext ctx{fp.platform, nullptr};
    // A non-hiding probe, so these tests leave the cursor counter untouched.
    ProbeEffect effect{EFFECT_HIGHLIGHT_BAND, ctx, false};
    DrawContextHandle hDC = nullptr;
    SurfaceHandle hCanvas = nullptr;
    SurfaceHandle hBackdrop = nullptr;
};

struct RectCase {
    const char* name;
    EffectRect rc;
};

void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.name << " {" << c.rc.left << ", " << c.rc.top << ", " << c.rc.width << ", " << c.rc.height
        << "}";
}

class EffectCanvasRect : public EffectCanvas, public testing::WithParamInterface<RectCase> {
protected:
    // Picture a inside the rectangle, b elsewhere.
    static PixelFn InsideOrNot(const EffectRect& rc, const PixelFn& a, const PixelFn& b) {
        // The rectangle is half-open. A width or height of 0 or below covers no pixel.
        return [rc, a, b](std::int32_t x, std::int32_t y) {
            const bool bInside =
                x >= rc.left && x < rc.left + rc.width && y >= rc.top && y < rc.top + rc.height;
            return bInside ? a(x, y) : b(x, y);
        };
    }
};

// Only the part of the rectangle on screen is copied from the backdrop into the canvas.
// NegativeOrigin {-3, -2, 6, 5}, for example, changes x 0 to 2 and y 0 to 2.
TEST_P(EffectCanvasRect, RestoreRectCopiesTheOnScreenPartOfTheBackdrop) {
    const EffectRect rc = GetParam().rc;
    effect.RestoreRect(rc);

    EXPECT_EQ(FirstDifference(effect.CanvasPixels(), InsideOrNot(rc, Picture(3), Picture(2))), "");
    EXPECT_EQ(FirstDifference(effect.BackdropPixels(), Picture(3)), "");
    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(1)), "");
}

TEST_P(EffectCanvasRect, PresentRectShowsTheOnScreenPartOfTheCanvas) {
    const EffectRect rc = GetParam().rc;
    effect.PresentRect(rc);

    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), InsideOrNot(rc, Picture(2), Picture(1))), "");
    EXPECT_EQ(FirstDifference(effect.CanvasPixels(), Picture(2)), "");
    // An empty or negative size must not reach the platform at all.
    if (rc.width <= 0 || rc.height <= 0) {
        EXPECT_FALSE(fp.LogHas("PresentRect"));
    }
    EXPECT_TRUE(fp.badHandles.empty());
}

// PastRightAndBottom {20, 13, 10, 10} is clipped to x 20 to 23 and y 13 to 15. WhollyOffScreen
// starts at x 25, past the last column 23, so it changes nothing.
const RectCase kRects[] = {
    {"Inside", {3, 2, 7, 5}},
    {"BottomRightPixel", {kW - 1, kH - 1, 1, 1}},
    {"NegativeOrigin", {-3, -2, 6, 5}},
    {"PastRightAndBottom", {kW - 4, kH - 3, 10, 10}},
    {"BeyondEveryEdge", {-5, -5, kW + 10, kH + 10}},
    {"WhollyOffScreen", {kW + 1, 2, 4, 4}},
    {"NoWidth", {4, 4, 0, 5}},
    {"NoHeight", {4, 4, 5, 0}},
    {"NegativeWidth", {6, 6, -3, 4}},
};

INSTANTIATE_TEST_SUITE_P(Rects, EffectCanvasRect, testing::ValuesIn(kRects),
                         [](const testing::TestParamInfo<RectCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EffectCanvas, PaintShowsTheWholeCanvasInTheClientArea) {
    // Gives the window a client area of the whole screen for Paint to fill.
    fp.window.PlaceTopmost(kFakeMainWindow, 0, 0, kW, kH);

    effect.Paint();

    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(2)), "");
}

TEST_F(EffectCanvas, PaintWithoutAWindowPresentsNothing) {
    fp.window.PlaceTopmost(kFakeMainWindow, 0, 0, kW, kH);
    // Never attached, so it has no window.
    ProbeEffect unattached{EFFECT_PEN, ctx, false};

    EXPECT_EQ(unattached.Paint(), 0);

    EXPECT_FALSE(fp.LogHas("PresentRect"));
    EXPECT_EQ(FirstDifference(fp.screen.WindowView(), Picture(1)), "");
}

// --- The cursor rule --------------------------------------------------------------------------------

TEST_F(OverlayHost, HidingEffectsLowerTheCursorCounterForTheirLifetime) {
    // Each probe below is created directly, so its own constructor and Release move the counter
    // without the host.
    CEffect* pFirst = new ProbeEffect(EFFECT_HIGHLIGHT_BAND, ctx, true);
    EXPECT_EQ(fp.screen.nCursorCount, -1);
    CEffect* pPen = new ProbeEffect(EFFECT_PEN, ctx, false);
    EXPECT_EQ(fp.screen.nCursorCount, -1);
    CEffect* pSecond = new ProbeEffect(EFFECT_SCREEN_SHADE, ctx, true);
    EXPECT_EQ(fp.screen.nCursorCount, -2);

    pPen->Release();
    EXPECT_EQ(fp.screen.nCursorCount, -2);
    pFirst->Release();
    EXPECT_EQ(fp.screen.nCursorCount, -1);
    pSecond->Release();
    EXPECT_EQ(fp.screen.nCursorCount, 0);
    // The pen never touched the counter at all.
    EXPECT_EQ(fp.LogMatching("ShowCursor").size(), 4u);
}

TEST_F(OverlayHost, CursorCounterStaysBalancedAcrossSwitches) {
    enum Op { kSelect, kRelease, kEnd };
    struct Step {
        Op op;
        int nType;
        int nCounter;  // after the step
    };
    // The failed start still lowers the counter when it is created and raises it again when it is
    // destroyed, so the step after it reads 0.
    g_probe.failStart = {EFFECT_SNAPSHOT_LOAD};
    const Step kSteps[] = {
        {kSelect, EFFECT_HIGHLIGHT_BAND, -1},
        {kRelease, 0, 0},
        {kSelect, EFFECT_SCREEN_SHADE, -1},
        {kRelease, 0, 0},
        {kSelect, EFFECT_PEN, 0},
        {kRelease, 0, 0},
        {kSelect, EFFECT_SNAPSHOT_LOAD, 0},
        {kSelect, EFFECT_MAGNIFIER, -1},
        {kEnd, 0, 0},
    };
    ASSERT_EQ(host.Begin(kFakeMainWindow), 1);
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        const Step& s = kSteps[i];
        // Exactly one operation runs per step, and the counter is checked after each.
        if (s.op == kSelect) host.SelectEffect(s.nType);
        if (s.op == kRelease) host.ReleaseEffect();
        if (s.op == kEnd) host.End();
        EXPECT_EQ(fp.screen.nCursorCount, s.nCounter) << "step " << i;
    }
}

// --- Palette ----------------------------------------------------------------------------------------

TEST(EffectPalette, SixteenColoursInOrderWithRedInTheLowByte) {
    struct Rgb {
        std::uint32_t r, g, b;
        const char* name;
    };
    const Rgb kColours[] = {
        {255, 0, 0, "red"},
        {255, 255, 0, "yellow"},
        {0, 255, 0, "green"},
        {0, 255, 255, "cyan"},
        {0, 0, 255, "blue"},
        {255, 0, 255, "magenta"},
        {128, 128, 255, "light blue"},
        {128, 128, 128, "grey"},
        {255, 255, 255, "white"},
        {0, 0, 0, "black"},
        {0, 128, 255, "sky blue"},
        {255, 128, 64, "orange"},
        {128, 0, 128, "purple"},
        {0, 0, 128, "navy"},
        {128, 128, 0, "olive"},
        {128, 0, 0, "maroon"},
    };
    ASSERT_EQ(std::size(kColours), EffectPalette.size());
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
        const Rgb& c = kColours[i];
        // Each entry packs red into the low byte, then green, then blue. Orange (255, 128, 64),
        // for example, is 0x4080FF.
        EXPECT_EQ(EffectPalette[i], c.r | (c.g << 8) | (c.b << 16)) << i << " " << c.name;
    }
}

}  // namespace
