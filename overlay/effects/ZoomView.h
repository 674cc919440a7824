#pragma once
// Effect 4: the whole overlay shows the part of the frozen screen that ends at the cursor, enlarged two,
// three or four times; either remote key steps the factor. Every update redraws the whole canvas.

#include "gfx/EffectRect.h"
#include "overlay/Effect.h"

class CZoomView : public CEffect {
public:
    explicit CZoomView(const EffectContext& ctx);

    int OnMouseMove(int x, int y) override;
    int OnRemoteButton(int n) override;
    int Start() override;

private:
    // The part of the backdrop whose bottom-right corner is the cursor, kept on the screen.
    EffectRect ComputeSourceRect() const;
    // Stretches the source part over the whole canvas and shows it.
    void DrawZoom();

    int nZoom = 2;  // magnification factor 2 to 4
};
