#pragma once
// Fonts and text. A font is made from a LogFont and can be read back as one; text is drawn by the
// platform straight into a surface.

#include <cstdint>

#include "gfx/Color.h"
#include "gfx/EffectRect.h"
#include "platform/LogFont.h"
#include "platform/Types.h"

struct TextStyle {
    FontHandle hFont = nullptr;  // null: the platform's default font
    gfx::ColorRef crText = 0;
    bool bOpaque = false;  // fill the text's line with crBack behind the letters
    gfx::ColorRef crBack = 0;
    bool bEndEllipsis = false;  // a line too long for the rectangle ends in "..."
};

class ITextService {
public:
    virtual ~ITextService() = default;

    // Null on failure.
    virtual FontHandle CreateFontFromLogFont(const LogFont& lf) = 0;
    virtual bool ReadLogFont(FontHandle hFont, LogFont& lf) = 0;
    virtual bool DeleteFontHandle(FontHandle hFont) = 0;

    // Draws one line of text (no word wrap) at the top-left corner of rcClip into the surface, clipped
    // to rcClip and to the surface. hDC is the drawing context the surface is used with.
    virtual void DrawTextInto(DrawContextHandle hDC, SurfaceHandle hSurface, const char* pszText,
                              const EffectRect& rcClip, const TextStyle& style) = 0;
};
