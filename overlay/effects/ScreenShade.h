#pragma once
// Effect 2: a solid colour covers the frozen screen on one side of the cursor, whose position is the
// cover's edge. The up key turns the cover to the next side, the down key steps through the palette.

#include "gfx/EffectRect.h"
#include "overlay/Effect.h"

class CScreenShade : public CEffect {
public:
    explicit CScreenShade(const EffectContext& ctx);

    int OnMouseMove(int x, int y) override;
    int OnRemoteButton(int n) override;
    int Start() override;

private:
    // The covered part for the cursor and nDirection; empty when nothing lies on that side.
    EffectRect ComputeShadeRect() const;
    // Paints rect of the canvas in the current colour.
    void FillShade(const EffectRect& rect);

    int nColor = 0;  // index into EffectPalette, 0 to 15
    // The covered side: 0 left of the cursor, 1 above it, 2 right of it and its column, 3 below it and
    // its row.
    int nDirection = 3;
    EffectRect rcLast;     // shade rectangle drawn and presented last
    int nDrawnColor = -1;  // colour and direction of the shade on the canvas
    int nDrawnDirection = -1;
};
