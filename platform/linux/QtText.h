#pragma once
// The text service over Qt. A font handle is a LinuxFont (LinuxFont.h): the LogFont it was made from,
// read back unchanged, and the QFont it describes. Text is painted with a QPainter straight onto the
// QImage of a LinuxSurface:
//   - one line, no wrapping, its cell's top-left corner at the top-left corner of the clip rectangle;
//   - an opaque background fills the line's extent (the text's advance by the font's ascent plus
//     descent) before the letters are drawn;
//   - with the end ellipsis, a line wider than the clip rectangle is cut and ends in an ellipsis;
//   - nothing, not even an antialiased edge, lands outside the clip rectangle or the surface.

#include <QFont>
#include <optional>

#include "platform/TextService.h"

class CQtTextService : public ITextService {
public:
    FontHandle CreateFontFromLogFont(const LogFont& lf) override;
    bool ReadLogFont(FontHandle hFont, LogFont& lf) override;
    bool DeleteFontHandle(FontHandle hFont) override;

    void DrawTextInto(DrawContextHandle hDC, SurfaceHandle hSurface, const char* pszText,
                      const EffectRect& rcClip, const TextStyle& style) override;

private:
    const QFont& FontOf(FontHandle hFont);

    std::optional<QFont> m_defaultFont;  // made on first use, when Qt's font database is up
};
