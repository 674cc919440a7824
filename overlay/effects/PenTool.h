#pragma once
// Effect 7: freehand drawing on the frozen screen. A left press puts the pen down and the next one lifts
// it; while it is down every mouse move draws a segment from the last point to the cursor. Strokes go
// into the backdrop as well as the canvas, so they outlive every later restore. The remote's up key steps
// the width, its down key the colour, and a sample line in the new pen shows in the top-left corner.

#include <cstdint>

#include "gfx/Point.h"
#include "gfx/Surface.h"
#include "overlay/Effect.h"

class CPenTool : public CEffect {
public:
    explicit CPenTool(const EffectContext& ctx);
    ~CPenTool() override = default;
    CPenTool(const CPenTool&) = delete;
    CPenTool& operator=(const CPenTool&) = delete;

    void Release() override;
    // Draws a segment to the cursor while the pen is down; the arguments are not used.
    int OnMouseMove(int x, int y) override;
    // 1 steps the width (3, 8, 13, 18), 2 the colour; every n shows the sample.
    int OnRemoteButton(int n) override;
    int Start() override;
    // A press (down != 0) puts the pen down at the cursor or lifts it.
    int OnMouseButton(int down) override;

    // Draws (bShow) or erases the sample line of the current pen.
    void ShowPenSample(bool bShow);

private:
    gfx::Pixel PenPixel() const;
    gfx::Point CursorPoint() const;

    gfx::Point ptLast;
    std::int32_t nPenWidth = 3;
    std::int32_t nColor = 0;
    std::int32_t bPenDown = 0;
    std::int32_t bSampleShown = 0;
};
