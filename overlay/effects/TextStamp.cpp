#include "overlay/effects/TextStamp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "gfx/Raster.h"
#include "labels/LabelTable.h"
#include "overlay/EffectPalette.h"
#include "platform/TextService.h"

namespace {

// The label area reaches at most this far right of and below the cursor.
constexpr std::int32_t kLabelMaxWidth = 500;
constexpr std::int32_t kLabelMaxHeight = 200;

}  // namespace

CTextStamp::CTextStamp(const EffectContext& ctx) : CEffect(ctx, true) {}

// The label area as left, top, width and height. The label starts at its left and top, so they stay as they
// are; a width or height beyond 32 bits (a cursor far left of or above the screen) is cut to the int32
// limit, where the label cannot reach the screen anyway, and an area the cursor lies past is empty.
EffectRect CTextStamp::TextRect() const {
    const auto Extent = [](std::int32_t nLow, std::int32_t nHigh) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{nHigh} - nLow, 0,
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    return EffectRect{rcText.left, rcText.top, Extent(rcText.left, rcText.right),
                      Extent(rcText.top, rcText.bottom)};
}

void CTextStamp::DrawLabel() {
    CLabelTable* pTable = m_ctx.pLabelTable;
    if (pTable == nullptr) return;

    // The overlay covers the screen from 0, 0, so cursor and client coordinates agree.
    const ScreenPoint p = CursorPos();
    const WinRect c = m_ctx.platform.window.ClientRect(hWnd);
    rcText.left = p.x;
    rcText.top = p.y;
    // The sums in 64 bits, where a cursor near the int32 limits cannot wrap around; the results lie at or
    // inside the client area's edges.
    rcText.right =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{p.x} + kLabelMaxWidth, c.right));
    rcText.bottom =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{p.y} + kLabelMaxHeight, c.bottom));

    // The label dialog may have replaced and deleted the font since the last draw: take it afresh.
    hLabelFont = pTable->hFont;
    TextStyle style;
    style.hFont = hLabelFont;
    style.crText = EffectPalette[static_cast<std::size_t>(nColor)];
    style.bEndEllipsis = true;
    const EffectRect rc = TextRect();
    // With the cursor at or past the right or bottom edge there is no area to draw in.
    if (rc.IsEmpty()) return;
    m_ctx.platform.text.DrawTextInto(hMemDC, hCanvas, pTable->szText[pTable->nCurrent], rc, style);
    PresentRect(rc);
}

int CTextStamp::OnMouseMove(int, int) {
    const EffectRect rcOld = TextRect();
    RestoreRect(rcOld);
    PresentRect(rcOld);
    DrawLabel();
    return 0;
}

int CTextStamp::OnRemoteButton(int n) {
    CLabelTable* pTable = m_ctx.pLabelTable;
    if (n == 1 && pTable != nullptr) {
        ++pTable->nCurrent;
        if (pTable->nCurrent >= kLabelCount) pTable->nCurrent = 0;
    } else if (n == 2) {
        ++nColor;
        if (nColor >= kPaletteSize) nColor = 0;
    }
    OnMouseMove(0, 0);
    return 0;
}

int CTextStamp::Start() {
    // Every activation begins with the first label.
    if (m_ctx.pLabelTable != nullptr) m_ctx.pLabelTable->nCurrent = 0;
    const EffectRect rcAll = CanvasRect();
    RestoreRect(rcAll);
    PresentRect(rcAll);
    DrawLabel();
    return 1;
}

int CTextStamp::OnMouseButton(int) {
    gfx::CopyRect(BackdropPixels(), CanvasPixels(), TextRect());
    return 0;
}
