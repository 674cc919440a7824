// The remote's key dispatch over the fake platform: which codes act, the key strokes and clicks it
// synthesizes, what the keys do to a running effect, and how the effect keys walk their pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "overlay/Effect.h"
#include "overlay/Overlay.h"
#include "shell/RemoteApp.h"
#include "shell/ShellState.h"
#include "tests/fakes/FakePlatform.h"

namespace {

// A handle made from a plain integer and never dereferenced; the fixture makes it the fake's
// active window, and ExpectIdle checks that ending the overlay gives the focus back to it.
const WindowHandle kUserWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x7700});

constexpr std::uint8_t kPageUp = 0x04;
constexpr std::uint8_t kPageDown = 0x06;
constexpr std::uint8_t kLeftClick = 0xF1;
constexpr std::uint8_t kRightClick = 0xF5;
// This order sets the column of kNextType and the key index that EffectKeySwitch takes, so
// reordering it would pair every key with the wrong expectations.
constexpr std::uint8_t kEffectKeys[] = {0xF3, 0xF7, 0xF2, 0xF8};  // effect keys 1 to 4
// The two page keys, the two click keys and the four effect keys; any other byte must leave the
// fake's log untouched.
const std::set<int> kMappedCodes = {kPageUp, kPageDown, kLeftClick, kRightClick, 0xF2, 0xF3, 0xF7, 0xF8};

// How the probe effects behave and what reached them.
struct Probe {
    // Read by CreateProbe, which returns null for these types.
    std::set<int> refused;    // types the factory cannot make
    // Read by ProbeEffect::Start, which returns 0 for these types and 1 for the rest.
    std::set<int> failStart;  // types whose Start reports failure
    // Pushed on construction and erased on destruction, so it is empty once the overlay has let go
    // of every effect.
    std::vector<int> live;    // the types alive
    // Each entry is the probe's type and what reached it, as "4 remote 1".
    std::vector<std::string> events;
};
// CreateProbe reaches the app as a plain function pointer with no state of its own, so the
// settings and records it shares with its probes live in this global.
Probe g_probe;

// Clears the global at both ends of each test; as the fixture's first member it is built before
// the app and destroyed after it, so probes the app destroys on its way out still find their types
// in live.
struct ProbeScope {
    ProbeScope() { g_probe = Probe{}; }
    ~ProbeScope() { g_probe = Probe{}; }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;
};

class ProbeEffect : public CEffect {
public:
    // The base takes a flag that is false only for the pen; EffectKeySwitch expects the cursor
    // counter at 0 for the pen and at -1 for every other type.
    ProbeEffect(int nType, const EffectContext& ctx) : CEffect(ctx, nType != EFFECT_PEN), m_nType(nType) {
        g_probe.live.push_back(nType);
    }
    ~ProbeEffect() override {
        // Removes one entry of this type, the first found, so two live probes of the same type
        // each take away only their own.
        g_probe.live.erase(std::find(g_probe.live.begin(), g_probe.live.end(), m_nType));
        Note("destroyed");
    }
    ProbeEffect(const ProbeEffect&) = delete;
    ProbeEffect& operator=(const ProbeEffect&) = delete;

    // 1 reports a started effect, 0 a failed start.
    int Start() override { return g_probe.failStart.count(m_nType) != 0 ? 0 : 1; }
    // Each handler only records what reached it and returns 0.
    int OnRemoteButton(int n) override {
        Note("remote " + std::to_string(n));
        return 0;
    }
    int OnMouseMove(int, int) override {
        Note("move");
        return 0;
    }
    int OnMouseButton(int down) override {
        Note("button " + std::to_string(down));
        return 0;
    }

private:
    // Prefixes the type, so a destroyed screen shade reads "2 destroyed".
    void Note(const std::string& what) { g_probe.events.push_back(std::to_string(m_nType) + " " + what); }
    const int m_nType;
};

// Makes probes only for types from EFFECT_HIGHLIGHT_BAND to EFFECT_TEXT_STAMP that are not
// refused, and returns null for the rest as a factory that cannot make a type would.
CEffect* CreateProbe(int nType, const EffectContext& ctx) {
    if (nType < EFFECT_HIGHLIGHT_BAND || nType > EFFECT_TEXT_STAMP || g_probe.refused.count(nType) != 0)
        return nullptr;
    return new ProbeEffect(nType, ctx);
}

using KeyTuple = std::tuple<int, int, std::uint32_t, std::uintptr_t>;
using MouseTuple = std::tuple<std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::uintptr_t>;

// Turns the recorded key events into tuples so one EXPECT_EQ compares the whole sequence and
// prints it on failure.
std::vector<KeyTuple> Keys(const FakeInput& input) {
    std::vector<KeyTuple> v;
    for (const KeyEventRecord& k : input.keys) v.emplace_back(k.vk, k.scan, k.flags, k.extra);
    return v;
}

// The same for mouse events: flags, both moves, data and extra information.
std::vector<MouseTuple> Mice(const FakeInput& input) {
    std::vector<MouseTuple> v;
    for (const MouseEventRecord& m : input.mice) v.emplace_back(m.flags, m.dx, m.dy, m.data, m.extra);
    return v;
}

class KeyDispatch : public testing::Test {
protected:
    KeyDispatch() {
        fp.screen.SetScreenSize(8, 6);
        // The user's window starts active, and ExpectIdle requires it active again once the
        // overlay ends.
        fp.window.hActive = kUserWindow;
        app.hWnd = kFakeMainWindow;
    }

    // Puts the overlay into a running effect of the type; 0 leaves it idle.
    void Run(int nType) {
        if (nType == 0) return;
        // A fatal assertion here returns only from Run, so the calling test carries on and reports
        // its own failures too.
        ASSERT_EQ(app.Overlay().Begin(kFakeMainWindow), 1);
        ASSERT_EQ(app.Overlay().SelectEffect(nType), 1);
    }

    // Idle means no effect and no probe alive, the window hidden with the focus back on the user's
    // window, every surface and context released, the cursor counter back at 0 and no bad handle
    // seen by the fake.
    void ExpectIdle() {
        EXPECT_EQ(app.Overlay().GetEffectType(), 0);
        EXPECT_TRUE(g_probe.live.empty());
        EXPECT_FALSE(fp.window.bVisible);
        EXPECT_EQ(fp.window.hActive, kUserWindow);
        EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
        EXPECT_EQ(fp.screen.LiveContexts(), 0);
        EXPECT_EQ(fp.screen.nCursorCount, 0);
        EXPECT_TRUE(fp.badHandles.empty());
    }

    // Declared first, so it resets g_probe before anything else is built and after the app is
    // gone.
    ProbeScope probe;
    FakePlatform fp;
    ShellState state;
    // Declared last, after the fake platform and shell state it is built on.
    CRemoteApp app{fp.platform, state, &CreateProbe};
};

// --- Which codes act --------------------------------------------------------------------------------

TEST_F(KeyDispatch, IdleOnlyTheEightMappedCodesAct) {
    // Tries each of the 256 codes from idle: a mapped code must add to the log and any other must
    // add nothing.
    for (int code = 0; code < 256; ++code) {
        const std::size_t nBefore = fp.LogCopy().size();
        app.OnRemoteKey(static_cast<std::uint8_t>(code));
        if (kMappedCodes.count(code) != 0) {
            EXPECT_GT(fp.LogCopy().size(), nBefore) << "code " << code;
        } else {
            EXPECT_EQ(fp.LogCopy().size(), nBefore) << "code " << code;
        }
        // Ends whatever an effect key started, so the next code is again tried from idle.
        app.EndOverlay();
    }
    // Only the two page keys stroke keys and only the two click keys click, each with a press and
    // a release: 2 x 2 records of each kind.
    EXPECT_EQ(fp.input.keys.size(), 4u);
    EXPECT_EQ(fp.input.mice.size(), 4u);
}

TEST_F(KeyDispatch, WhileAnEffectRunsUnmappedCodesDoNothing) {
    Run(EFFECT_MAGNIFIER);
    // Taken after Run, so the events of starting the effect are left out of the comparison.
    const std::vector<std::string> events = g_probe.events;
    for (int code = 0; code < 256; ++code) {
        // Mapped codes are covered by the tests below.
        if (kMappedCodes.count(code) != 0) continue;
        const std::vector<std::string> log = fp.LogCopy();
        app.OnRemoteKey(static_cast<std::uint8_t>(code));
        // Nothing at all reaches the platform for an unmapped code.
        EXPECT_EQ(fp.LogCopy(), log) << "code " << code;
    }
    EXPECT_EQ(g_probe.events, events);
    EXPECT_EQ(g_probe.live, std::vector<int>{EFFECT_MAGNIFIER});
    EXPECT_EQ(app.Overlay().GetEffectType(), EFFECT_MAGNIFIER);
}

// --- Idle: key strokes and clicks -------------------------------------------------------------------

TEST_F(KeyDispatch, IdlePageKeysStrokeTheirVirtualKey) {
    struct Case {
        std::uint8_t code;
        int vk;
    };
    for (const Case c : {Case{kPageUp, 0x21}, Case{kPageDown, 0x22}}) {
        SCOPED_TRACE(c.code);
        // Cleared for each case, so a case sees only its own records.
        fp.ClearLog();
        fp.input.keys.clear();

        app.OnRemoteKey(c.code);

        // A press with flags 0, then a release with flags 2, both with scan code and extra
        // information 0.
        EXPECT_EQ(Keys(fp.input), (std::vector<KeyTuple>{{c.vk, 0, 0, 0}, {c.vk, 0, 2, 0}}));
        EXPECT_TRUE(fp.input.mice.empty());
        EXPECT_EQ(fp.LogCopy().size(), 2u);  // nothing but the two key events
    }
}

TEST_F(KeyDispatch, IdleClickKeysClickWithFreshExtraInfo) {
    struct Case {
        std::uint8_t code;
        std::uint32_t down;
        std::uint32_t up;
    };
    for (const Case c : {Case{kLeftClick, 0x02, 0x04}, Case{kRightClick, 0x08, 0x10}}) {
        SCOPED_TRACE(c.code);
        fp.ClearLog();
        fp.input.mice.clear();
        // The fake hands out this value and, as the expected records show, 701 at the next read,
        // so each event must read its own value rather than reuse the first.
        fp.input.lExtraInfo = 700;

        app.OnRemoteKey(c.code);

        EXPECT_EQ(Mice(fp.input), (std::vector<MouseTuple>{{c.down, 0, 0, 0, 700}, {c.up, 0, 0, 0, 701}}));
        EXPECT_TRUE(fp.input.keys.empty());
        // Each event carries the extra information read just before it.
        const std::vector<std::string> log = fp.LogCopy();
        // Four entries, read and event twice over, in that order.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0], "MessageExtraInfo");
        EXPECT_EQ(log[1].rfind("MouseEvent", 0), 0u);
        EXPECT_EQ(log[2], "MessageExtraInfo");
        EXPECT_EQ(log[3].rfind("MouseEvent", 0), 0u);
    }
}

// --- While an effect runs ---------------------------------------------------------------------------

TEST_F(KeyDispatch, PageKeysGoToTheRunningEffect) {
    Run(EFFECT_ZOOM_VIEW);
    // Drops the events of starting, so only the key presses are compared.
    g_probe.events.clear();

    app.OnRemoteKey(kPageUp);
    app.OnRemoteKey(kPageDown);

    // Page up reaches the effect as remote button 1 and page down as 2; type 4 here is the zoom
    // view.
    EXPECT_EQ(g_probe.events, (std::vector<std::string>{"4 remote 1", "4 remote 2"}));
    // No key stroke reaches the platform while the effect takes the page keys.
    EXPECT_TRUE(fp.input.keys.empty());
    EXPECT_EQ(app.Overlay().GetEffectType(), EFFECT_ZOOM_VIEW);
}

TEST_F(KeyDispatch, RightClickKeyEndsTheOverlayInsteadOfClicking) {
    Run(EFFECT_SCREEN_SHADE);

    // While an effect runs this code ends the overlay; when idle it would right-click.
    app.OnRemoteKey(kRightClick);

    ExpectIdle();
    EXPECT_TRUE(fp.input.mice.empty());
    // The destroyed screen shade, type 2, is the only event: no click or remote button reached it.
    EXPECT_EQ(g_probe.events, std::vector<std::string>{"2 destroyed"});
}

TEST_F(KeyDispatch, LeftClickKeyStillClicksWhileAnEffectRuns) {
    Run(EFFECT_PEN);
    // The click records must carry 30 and 31, each read just before its event.
    fp.input.lExtraInfo = 30;

    app.OnRemoteKey(kLeftClick);

    EXPECT_EQ(Mice(fp.input), (std::vector<MouseTuple>{{0x02, 0, 0, 0, 30}, {0x04, 0, 0, 0, 31}}));
    // The pen sees none of the click, and the overlay stays up.
    EXPECT_TRUE(g_probe.events.empty());
    EXPECT_EQ(g_probe.live, std::vector<int>{EFFECT_PEN});
    EXPECT_TRUE(fp.window.bVisible);
}

// --- Effect keys ------------------------------------------------------------------------------------

// The effect each key leads to, by running type (row, 0 idle) and key (column: F3, F7, F2, F8).
constexpr int kNextType[9][4] = {
    {1, 2, 3, 4},                                            // idle
    {5, 2, 3, 4}, {1, 6, 3, 4}, {1, 2, 7, 4}, {1, 2, 3, 8},  // the first of each pair
    {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4},  // the second of each pair
};

// Parameters: the running type, 0 for idle and 1 to 8 for an effect, and the index of the key in
// kEffectKeys.
class EffectKeySwitch : public KeyDispatch, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(EffectKeySwitch, LeadsToTheEffectOfTheKeysPair) {
    const auto [nRunning, nKey] = GetParam();
    Run(nRunning);

    app.OnRemoteKey(kEffectKeys[nKey]);

    // From idle a key starts the first of its pair, and from that first it goes to the second, so
    // running 1 with F3 gives 5; from a second, or from another pair, it goes back to the first,
    // so running 5 or 2 with F3 gives 1.
    const int nWant = kNextType[nRunning][nKey];
    EXPECT_EQ(app.Overlay().GetEffectType(), nWant);
    EXPECT_EQ(g_probe.live, std::vector<int>{nWant});
    EXPECT_TRUE(fp.window.bVisible);
    // Two surfaces stay live after any switch.
    EXPECT_EQ(fp.screen.LiveSurfaces(), 2);
    // Exactly one capture whether the key started from idle or switched from a running effect, so
    // a switch does not capture again.
    EXPECT_EQ(fp.LogMatching("CaptureScreen").size(), 1u);
    // Every type but the pen holds the cursor counter at -1.
    EXPECT_EQ(fp.screen.nCursorCount, nWant == EFFECT_PEN ? 0 : -1);
}

// Nine running states times four keys: 36 cases.
INSTANTIATE_TEST_SUITE_P(AllStates, EffectKeySwitch,
                         testing::Combine(testing::Range(0, 9), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             // Names a case by its running type and the key code's hex text
                             // without its first two characters.
                             return "Running" + std::to_string(std::get<0>(info.param)) + "_Key" +
                                    FakeHex(kEffectKeys[std::get<1>(info.param)]).substr(2);
                         });

TEST_F(KeyDispatch, EffectKeysWalkTheirPairsWithOneCaptureAndABalancedCursor) {
    struct Step {
        std::uint8_t code;
        int nType;    // after the key
        int nCursor;  // the display counter after the key
    };
    // From idle F3 starts 1, then goes to 5 and back to 1; F2 leaves the pair for 3 and then 7,
    // where the counter is back at 0 as for the pen; F8 goes to 4 and 8; right click ends it all.
    // However often effects switch, the counter never drops below -1.
    const Step kSteps[] = {
        {0xF3, 1, -1}, {0xF3, 5, -1}, {0xF3, 1, -1}, {0xF2, 3, -1},
        {0xF2, 7, 0},  {0xF8, 4, -1}, {0xF8, 8, -1}, {kRightClick, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
        app.OnRemoteKey(kSteps[i].code);
        EXPECT_EQ(app.Overlay().GetEffectType(), kSteps[i].nType) << "step " << i;
        EXPECT_EQ(fp.screen.nCursorCount, kSteps[i].nCursor) << "step " << i;
    }
    // One capture for the whole walk, taken when F3 started from idle.
    EXPECT_EQ(fp.LogMatching("CaptureScreen").size(), 1u);
    ExpectIdle();
}

// --- Failures ---------------------------------------------------------------------------------------

TEST_F(KeyDispatch, AFailedBeginLeavesTheHostIdle) {
    struct Case {
        const char* name;
        void (*arm)(FakeScreen&);
    };
    // One failure each: the memory context, a surface call counted from the calls the fake has
    // seen so far, so every pass arms a call still to come, and the screen capture.
    const Case kCases[] = {
        {"memory context", [](FakeScreen& s) { s.bFailMemoryContext = true; }},
        {"surface", [](FakeScreen& s) { s.nFailSurfaceCall = s.nSurfaceCalls + 2; }},
        {"capture", [](FakeScreen& s) { s.bFailCapture = true; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each pass disarms what the one before armed.
        fp.screen.bFailMemoryContext = false;
        fp.screen.bFailCapture = false;
        fp.screen.nFailSurfaceCall = 0;
        c.arm(fp.screen);

        // F3 from idle must begin the overlay, which fails here.
        app.OnRemoteKey(0xF3);

        ExpectIdle();
        // No probe was made, or its destruction would show here.
        EXPECT_TRUE(g_probe.events.empty());
    }
}

TEST_F(KeyDispatch, AFailedSelectionLeavesTheHostIdleNotWithThePreviousEffect) {
    struct Case {
        int nRunning;
        std::uint8_t code;
        int nBroken;       // the type that cannot be had
        bool bStartFails;  // false: the factory refuses it
    };
    // Each way a selection can fail: from idle, leaving one pair for another and moving within a
    // pair, each with the factory refusing the type or with its Start failing.
    const Case kCases[] = {
        {0, 0xF3, 1, false}, {0, 0xF3, 1, true},  // from idle
        {2, 0xF3, 1, false}, {2, 0xF3, 1, true},  // to another pair
        {1, 0xF3, 5, false}, {4, 0xF8, 8, true},  // within a pair
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "running " << c.nRunning << ", broken " << c.nBroken
                                        << (c.bStartFails ? " start" : " factory"));
        g_probe.refused.clear();
        g_probe.failStart.clear();
        // Started before the broken type is armed, so the running effect itself starts normally.
        Run(c.nRunning);
        (c.bStartFails ? g_probe.failStart : g_probe.refused).insert(c.nBroken);

        app.OnRemoteKey(c.code);

        // The host must end up idle and not fall back on the effect that ran before.
        ExpectIdle();
    }
}

}  // namespace
