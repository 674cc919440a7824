#include "overlay/effects/TextStamp.h"

#include <cstddef>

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

EffectRect CTextStamp::TextRect() const {
    return EffectRect{rcText.left, rcText.top, rcText.right - rcText.left, rcText.bottom - rcText.top};
}

void CTextStamp::DrawLabel() {
    CLabelTable* pTable = m_ctx.pLabelTable;
    if (pTable == nullptr) return;

    // The overlay covers the screen from 0, 0, so cursor and client coordinates agree.
    const ScreenPoint p = CursorPos();
    const WinRect c = m_ctx.platform.window.ClientRect(hWnd);
    rcText.left = p.x;
    rcText.top = p.y;
    rcText.right = p.x + kLabelMaxWidth < c.right ? p.x + kLabelMaxWidth : c.right;
    rcText.bottom = p.y + kLabelMaxHeight < c.bottom ? p.y + kLabelMaxHeight : c.bottom;

    // The label dialog may have replaced and deleted the font since the last draw: take it afresh.
    hLabelFont = pTable->hFont;
    TextStyle style;
    style.hFont = hLabelFont;
    style.crText = EffectPalette[static_cast<std::size_t>(nColor)];
    style.bEndEllipsis = true;
    const EffectRect rc = TextRect();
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
