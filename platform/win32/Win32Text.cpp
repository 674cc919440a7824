#include "platform/win32/Win32Text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/win32/Win32GdiContext.h"
#include "platform/win32/Win32GdiFont.h"
#include "platform/win32/Win32Surface.h"

namespace {

COLORREF ColorOf(gfx::ColorRef cr) { return RGB(gfx::RedOf(cr), gfx::GreenOf(cr), gfx::BlueOf(cr)); }

// The clip rectangle as GDI takes it. Right and bottom are computed in 64 bits and kept to the int
// range: a rectangle reaching past the largest coordinate is cut there, not wrapped round to the left.
RECT RectOf(const EffectRect& rc) {
    constexpr std::int64_t kMaxCoordinate = std::numeric_limits<LONG>::max();
    RECT r;
    r.left = rc.left;
    r.top = rc.top;
    r.right = static_cast<LONG>(std::min(std::int64_t{rc.left} + rc.width, kMaxCoordinate));
    r.bottom = static_cast<LONG>(std::min(std::int64_t{rc.top} + rc.height, kMaxCoordinate));
    return r;
}

// The format of the line: top-left, not wrapped, clipped to the rectangle. Labels and paths are text,
// not control captions, so "&" is drawn as itself.
UINT FormatOf(const TextStyle& style) {
    UINT uFormat = DT_NOPREFIX;
    if (style.bEndEllipsis) uFormat |= DT_END_ELLIPSIS;
    return uFormat;
}

// The text settings of a context for one call, put back when it ends.
class CTextSettings {
public:
    CTextSettings(HDC hDC, const TextStyle& style)
        : m_hDC(hDC),
          m_nBkMode(SetBkMode(hDC, style.bOpaque ? OPAQUE : TRANSPARENT)),
          m_crBack(SetBkColor(hDC, ColorOf(style.crBack))),
          m_crText(SetTextColor(hDC, ColorOf(style.crText))),
          m_hFont(style.hFont != nullptr ? SelectObject(hDC, FromFontHandle(style.hFont)) : nullptr) {}
    ~CTextSettings() {
        if (m_hFont != nullptr) SelectObject(m_hDC, m_hFont);
        SetTextColor(m_hDC, m_crText);
        SetBkColor(m_hDC, m_crBack);
        SetBkMode(m_hDC, m_nBkMode);
    }
    CTextSettings(const CTextSettings&) = delete;
    CTextSettings& operator=(const CTextSettings&) = delete;

private:
    HDC m_hDC;
    int m_nBkMode;
    COLORREF m_crBack;
    COLORREF m_crText;
    HGDIOBJ m_hFont;
};

}  // namespace

FontHandle CWin32TextService::CreateFontFromLogFont(const LogFont& lf) {
    const LOGFONTA lfa = ToLogFontA(lf);
    return ToFontHandle(CreateFontIndirectA(&lfa));
}

bool CWin32TextService::ReadLogFont(FontHandle hFont, LogFont& lf) {
    if (hFont == nullptr) return false;
    LOGFONTA lfa{};
    if (GetObjectA(FromFontHandle(hFont), sizeof lfa, &lfa) != static_cast<int>(sizeof lfa)) return false;
    lf = FromLogFontA(lfa);
    return true;
}

bool CWin32TextService::DeleteFontHandle(FontHandle hFont) {
    return hFont != nullptr && DeleteObject(FromFontHandle(hFont)) != FALSE;
}

void CWin32TextService::DrawTextInto(DrawContextHandle hDC, SurfaceHandle hSurface, const char* pszText,
                                     const EffectRect& rcClip, const TextStyle& style) {
    if (pszText == nullptr || pszText[0] == '\0') return;
    const CGdiSurfaceContext target(FromDrawContextHandle(hDC), FromSurfaceHandle(hSurface));
    if (target.Get() == nullptr) return;
    const CTextSettings settings(target.Get(), style);
    RECT rc = RectOf(rcClip);
    DrawTextA(target.Get(), pszText, -1, &rc, FormatOf(style));
}
