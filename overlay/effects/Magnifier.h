#pragma once
// Effect 3: a round lens with a thin black rim follows the hidden cursor over the frozen screen and shows
// the picture under its centre enlarged two, three or four times.

#include "gfx/EffectRect.h"
#include "gfx/Point.h"
#include "overlay/Effect.h"

class CMagnifier : public CEffect {
public:
    explicit CMagnifier(const EffectContext& ctx);

    // Moves the lens to the cursor; the arguments are not used.
    int OnMouseMove(int x, int y) override;
    // 1 steps the lens side 120, 160, 200; 2 steps the zoom 2, 3, 4; both wrap. Any n redraws.
    int OnRemoteButton(int n) override;
    int Start() override;

protected:
    // The lens square, centred on ptCursor; a negative cursor coordinate counts as 0.
    EffectRect ComputeLensRect() const;
    // The part of the backdrop the lens enlarges: the lens side divided by the zoom, centred in the lens
    // square to within one pixel.
    EffectRect ComputeSourceRect() const;
    // Draws the lens into the canvas and presents its square.
    void DrawLens();

private:
    void ReadCursor();

    int nSizeLevel = 0;
    int nZoom = 2;
    gfx::Point ptCursor;
    EffectRect rcLast;
};
