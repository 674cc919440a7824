#pragma once
// A started program over the fake platform, and a test effect that records what reaches it.

#include <vector>

#include "overlay/Effect.h"
#include "shell/Program.h"
#include "tests/fakes/FakeDeviceLink.h"
#include "tests/fakes/FakePlatform.h"

// Records the arguments the host routes to the running effect.
class CRecordingEffect : public CEffect {
public:
    explicit CRecordingEffect(const EffectContext& ctx) : CEffect(ctx, true) {}
    int OnMouseMove(int x, int y) override {
        moves.push_back({x, y});
        return 0;
    }
    int OnRemoteButton(int n) override {
        buttons.push_back(n);
        return 0;
    }
    int OnMouseButton(int down) override {
        mouseButtons.push_back(down);
        return 0;
    }
    int Start() override { return 1; }

    static inline std::vector<ScreenPoint> moves;
    static inline std::vector<int> buttons;
    static inline std::vector<int> mouseButtons;
    static void Reset() {
        moves.clear();
        buttons.clear();
        mouseButtons.clear();
    }
};

inline CEffect* CreateRecordingEffect(int nType, const EffectContext& ctx) {
    return nType >= 1 && nType <= 8 ? new CRecordingEffect(ctx) : nullptr;
}

inline const ModuleHandle kFakeInstance = reinterpret_cast<ModuleHandle>(std::uintptr_t{0x400000});

struct ShellFixture {
    FakePlatform fp;
    FakeDeviceLink link{fp};
    ShellState state;
    CProgram program{fp.platform, link, state, &CreateRecordingEffect};

    ShellFixture() { CRecordingEffect::Reset(); }

    // Runs start-up; the fake loop returns once its queue is empty, leaving the program running.
    int Start(int nOpenResult = 2) {
        link.openResults.push_back(nOpenResult);
        return program.WinMain(kFakeInstance, 1);
    }
    WndResult Send(MsgId uMsg, WParam wParam = 0, LParam lParam = 0) {
        return fp.window.Dispatch(uMsg, wParam, lParam);
    }
    ShellState& State() { return program.State(); }
};
