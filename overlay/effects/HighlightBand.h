#pragma once
// Effect 1: the frozen screen dimmed, one pixel in four blacked out, except for a clear band across the
// whole screen at the cursor's row (horizontal) or down it at the cursor's column (vertical). The up key
// turns the band, the down key makes it thicker in five steps and then starts over.

#include "gfx/EffectRect.h"
#include "overlay/Effect.h"

class CHighlightBand : public CEffect {
public:
    explicit CHighlightBand(const EffectContext& ctx);

    int OnMouseMove(int x, int y) override;
    int OnRemoteButton(int n) override;
    int Start() override;

private:
    // The band centred on the cursor, neither moved nor cut at the screen edges.
    EffectRect ComputeBandRect() const;
    // Rebuilds rc of the canvas from the backdrop, dimmed.
    void DimCanvas(const EffectRect& rc);

    int nOrient = 1;    // 1: horizontal band; 0: vertical band
    int nLevel = 0;     // thickness level 0 to 4
    EffectRect rcLast;  // rectangle presented last
};
