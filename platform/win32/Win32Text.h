#pragma once
// The text service on GDI. A font handle is an HFONT made with CreateFontIndirectA; GetObjectA reads
// back the LOGFONTA it was made from. Text is drawn with DrawTextA straight into the surface's DIB
// section through the overlay's memory context:
//   - one line at the top-left corner of the clip rectangle, clipped to it;
//   - transparent, or opaque with the background colour behind the letters' cells;
//   - with the end ellipsis, a line wider than the rectangle is cut and ends in "...";
//   - bytes in the system's ANSI code page, every character as it is ("&" marks no mnemonic here);
//   - a null font draws in the context's own font, the system font.
// Every selection and setting of the context is put back before a call returns.

#include "platform/TextService.h"

class CWin32TextService : public ITextService {
public:
    FontHandle CreateFontFromLogFont(const LogFont& lf) override;
    bool ReadLogFont(FontHandle hFont, LogFont& lf) override;
    bool DeleteFontHandle(FontHandle hFont) override;

    void DrawTextInto(DrawContextHandle hDC, SurfaceHandle hSurface, const char* pszText,
                      const EffectRect& rcClip, const TextStyle& style) override;
};
