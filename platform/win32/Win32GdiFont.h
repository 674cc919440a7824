#pragma once
// What a FontHandle is on Win32 (an HFONT), and the core's LogFont as the system's LOGFONTA and back,
// member for member: the two records have the same members in the same order.

#include <windows.h>

#include "platform/LogFont.h"
#include "platform/Types.h"

inline FontHandle ToFontHandle(HFONT h) { return reinterpret_cast<FontHandle>(h); }
inline HFONT FromFontHandle(FontHandle h) { return reinterpret_cast<HFONT>(h); }

// The face name always ends within its 32 bytes: a name that fills them all is cut to 31, so the
// system never reads past the record looking for its end.
LOGFONTA ToLogFontA(const LogFont& lf);
LogFont FromLogFontA(const LOGFONTA& lfa);
