#pragma once
// Begin timed by hand through a rig that runs the overlay with the program's own services: Begin alone,
// and Begin with a stopwatch on each of the screen's steps inside it, to show where its time goes. A rig
// gives TimeBegin (Begin timed, then ended untimed: its seconds, or nothing when it failed) and, where it
// times the steps, Steps.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <type_traits>
#include <vector>

#include "bench/Samples.h"
#include "gfx/Raster.h"
#include "platform/ScreenService.h"

namespace bench {

using StepClock = std::chrono::steady_clock;

// What the screen's steps of one Begin took, in seconds.
struct BeginSteps {
    double choose = 0;    // finding the output under the pointer
    double surfaces = 0;  // the drawing context and the two surfaces
    double capture = 0;   // the compositor's copy of the output into the canvas
    double copy = 0;      // the canvas into the backdrop
    double present = 0;   // the whole canvas told to the overlay

    double Sum() const { return choose + surfaces + capture + copy + present; }
};

// A screen service that times the steps Begin takes through another one and passes everything else
// through. The capture and the copy are timed apart, made as the interface's own CaptureScreenAndCopy
// makes them (the services timed here keep that one).
class CSteppedScreen : public IScreenService {
public:
    explicit CSteppedScreen(IScreenService& screen) : m_screen(screen) {}

    const BeginSteps& Steps() const { return m_steps; }
    void ClearSteps() { m_steps = BeginSteps{}; }

    MonitorArea ChooseMonitor() override {
        return Timed(m_steps.choose, [&] { return m_screen.ChooseMonitor(); });
    }
    ScreenSize ScreenSizePixels() override { return m_screen.ScreenSizePixels(); }
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override {
        return Timed(m_steps.surfaces, [&] { return m_screen.CreateMemoryContext(hWnd); });
    }
    void DeleteMemoryContext(DrawContextHandle hDC) override { m_screen.DeleteMemoryContext(hDC); }
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override {
        return Timed(m_steps.surfaces, [&] { return m_screen.CreateSurface(hDC, nWidth, nHeight); });
    }
    SurfaceHandle CreateKeptSurface(DrawContextHandle hDC, int nWidth, int nHeight) override {
        return Timed(m_steps.surfaces, [&] { return m_screen.CreateKeptSurface(hDC, nWidth, nHeight); });
    }
    void DeleteSurface(SurfaceHandle hSurface) override { m_screen.DeleteSurface(hSurface); }
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override { return m_screen.SurfacePixels(hSurface); }
    bool CaptureScreen(SurfaceHandle hSurface) override {
        return Timed(m_steps.capture, [&] { return m_screen.CaptureScreen(hSurface); });
    }
    bool CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) override {
        if (!CaptureScreen(hSurface)) return false;
        return Timed(m_steps.copy, [&] {
            const gfx::Surface source = m_screen.SurfacePixels(hSurface);
            gfx::CopyRect(m_screen.SurfacePixels(hCopy), source,
                          EffectRect{0, 0, source.nWidth, source.nHeight});
            return true;
        });
    }
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override {
        Timed(m_steps.present, [&] {
            m_screen.PresentRect(hWnd, hDC, hSurface, rect);
            return true;
        });
    }
    ScreenPoint CursorPos() override { return m_screen.CursorPos(); }
    ScreenPoint DesktopCursorPos() override { return m_screen.DesktopCursorPos(); }
    int ShowCursor(bool bShow) override { return m_screen.ShowCursor(bShow); }

private:
    template <typename Step>
    static std::invoke_result_t<Step> Timed(double& seconds, Step step) {
        const auto start = StepClock::now();
        std::invoke_result_t<Step> result = step();
        seconds += std::chrono::duration<double>(StepClock::now() - start).count();
        return result;
    }

    IScreenService& m_screen;
    BeginSteps m_steps;
};

// Begin alone, each timed by hand and ended untimed; a first Begin, untimed, makes what the program has
// made by the time a presenter presses a key.
template <typename Rig>
void TimeBegins(benchmark::State& state, Rig& rig) {
    if (!rig.TimeBegin()) return state.SkipWithError("Begin failed");
    std::vector<double> samples;
    for (auto _ : state) {
        const std::optional<double> seconds = rig.TimeBegin();
        if (!seconds) return state.SkipWithError("Begin failed");
        state.SetIterationTime(*seconds);
        samples.push_back(*seconds);
    }
    SetSpread(state, samples);
}

// Begin again, its screen steps timed inside it (the rig's overlay reaches the screen through a
// CSteppedScreen): the medians of each step, and of what is left (placing and showing the window).
template <typename Rig>
void TimeBeginSteps(benchmark::State& state, Rig& rig) {
    if (!rig.TimeBegin()) return state.SkipWithError("Begin failed");
    std::vector<double> choose, surfaces, capture, copy, present, rest, total;
    for (auto _ : state) {
        const std::optional<double> seconds = rig.TimeBegin();
        if (!seconds) return state.SkipWithError("Begin failed");
        state.SetIterationTime(*seconds);
        const BeginSteps& s = rig.Steps();
        choose.push_back(s.choose);
        surfaces.push_back(s.surfaces);
        capture.push_back(s.capture);
        copy.push_back(s.copy);
        present.push_back(s.present);
        rest.push_back(*seconds - s.Sum());
        total.push_back(*seconds);
    }
    SetSpread(state, total);
    SetSpread(state, choose, "choose_");
    SetSpread(state, surfaces, "surfaces_");
    SetSpread(state, capture, "capture_");
    SetSpread(state, copy, "copy_");
    SetSpread(state, present, "present_");
    SetSpread(state, rest, "place_show_");
}

}  // namespace bench
