#pragma once
// Effect 8: the current label of the label table floats at the cursor, drawn without a background;
// a mouse button stamps it into the backdrop, the remote's keys step the label and its colour.

#include <cstdint>

#include "gfx/EffectRect.h"
#include "overlay/Effect.h"
#include "platform/Types.h"

class CTextStamp : public CEffect {
public:
    explicit CTextStamp(const EffectContext& ctx);

    int OnMouseMove(int x, int y) override;
    // 1 steps the label, 2 the colour; every n redraws.
    int OnRemoteButton(int n) override;
    int Start() override;
    // Every call stamps, whatever the argument.
    int OnMouseButton(int down) override;

    // Draws the current label at the cursor into the canvas, shows it and records its area in rcText.
    void DrawLabel();

private:
    EffectRect TextRect() const;

    std::int32_t nColor = 0;
    FontHandle hLabelFont = nullptr;  // not owned: the label table keeps and deletes it
    WinRect rcText;                   // where the floating label was last drawn
};
