// The fake's text rendering: one cell per byte, so tests can see where text lands and where it is cut.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/Shapes.h"
#include "tests/fakes/FakePlatform.h"

namespace {

// Fills r, cut to the clip rectangle (the surface cuts the rest).
void FillClipped(const gfx::Surface& s, const EffectRect& clip, const EffectRect& r, gfx::Pixel p) {
    // Intersects r with the clip, using exclusive right and bottom edges; an empty or inverted
    // overlap draws nothing. For example, r at left 5 width 10 against a clip at left 0 width 12
    // gives rr 12, so 7 columns.
    const std::int32_t l = std::max(r.left, clip.left);
    const std::int32_t t = std::max(r.top, clip.top);
    const std::int32_t rr = std::min(r.left + r.width, clip.left + clip.width);
    const std::int32_t b = std::min(r.top + r.height, clip.top + clip.height);
    if (rr > l && b > t) gfx::FillRect(s, EffectRect{l, t, rr - l, b - t}, p);
}

}  // namespace

// A null or unknown handle, or a zero lfHeight, falls back to the default height; a negative
// height counts by its magnitude, so -12 gives 12.
std::int32_t FakeText::LineHeight(FontHandle hFont) const {
    const LogFont* pFont = FontOf(hFont);
    if (pFont == nullptr || pFont->lfHeight == 0) return kFakeDefaultTextHeight;
    return std::abs(pFont->lfHeight);
}

void FakeText::DrawTextInto(DrawContextHandle hDC, SurfaceHandle hSurface, const char* pszText,
                            const EffectRect& rcClip, const TextStyle& style) {
    // The call is logged and recorded before any drawing, so a null text shows up as an empty
    // string.
    const std::string text = pszText != nullptr ? pszText : "";
    calls.Add("DrawTextInto " + text);
    texts.push_back(TextRecord{text, hDC, hSurface, rcClip, style});
    if (style.hFont != nullptr && FontOf(style.hFont) == nullptr) calls.AddBadHandle("DrawTextInto font");

    const gfx::Surface s = screen.SurfacePixels(hSurface);
    const std::int32_t h = LineHeight(style.hFont);
    const auto nBytes = static_cast<std::int32_t>(text.size());
    std::int32_t nGlyphs = nBytes;
    std::int32_t nDots = 0;
    // Example with 6 bytes: a 40-wide clip fits 6 cells, which become 3 glyphs and 3 dots; a
    // 10-wide clip fits 1 cell, which becomes a single dot and no glyph.
    if (style.bEndEllipsis && nBytes * kFakeGlyphWidth > rcClip.width) {
        const std::int32_t nFit = std::max(rcClip.width, 0) / kFakeGlyphWidth;
        nDots = std::min(nFit, 3);
        nGlyphs = nFit - nDots;
    }
    const std::int32_t nCells = nGlyphs + nDots;
    // The background covers only the drawn cells from the clip's left edge, not the whole clip.
    if (style.bOpaque) {
        FillClipped(s, rcClip, EffectRect{rcClip.left, rcClip.top, nCells * kFakeGlyphWidth, h},
                    gfx::PixelFromColorRef(style.crBack));
    }
    const gfx::Pixel ink = gfx::PixelFromColorRef(style.crText);
    for (std::int32_t i = 0; i < nCells; ++i) {
        const std::int32_t x = rcClip.left + i * kFakeGlyphWidth;
        // A dot spans rows h-3 and h-2, leaving the cell's last row empty like a glyph does.
        const EffectRect glyph = i < nGlyphs ? EffectRect{x, rcClip.top, kFakeGlyphWidth - 1, h - 1}
                                             : EffectRect{x, rcClip.top + h - 3, 2, 2};
        FillClipped(s, rcClip, glyph, ink);
    }
}
