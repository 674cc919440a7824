#pragma once
// Fonts and text. A font is made from a LogFont and can be read back as one.

#include "platform/LogFont.h"
#include "platform/Types.h"

class ITextService {
public:
    virtual ~ITextService() = default;

    // Null on failure.
    virtual FontHandle CreateFontFromLogFont(const LogFont& lf) = 0;
    virtual bool ReadLogFont(FontHandle hFont, LogFont& lf) = 0;
    virtual bool DeleteFontHandle(FontHandle hFont) = 0;
};
