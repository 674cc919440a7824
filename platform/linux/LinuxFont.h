#pragma once
// What a FontHandle is on Linux, and the conversions between the core's LogFont and a QFont that the
// text service and the label dialog's font chooser share.

#include <QFont>

#include "platform/LogFont.h"
#include "platform/Types.h"

struct LinuxFont {
    LogFont lf;  // what the font was made from: read back as it was given
    QFont font;
};

inline FontHandle ToFontHandle(LinuxFont* p) { return reinterpret_cast<FontHandle>(p); }
inline LinuxFont* FromFontHandle(FontHandle h) { return reinterpret_cast<LinuxFont*>(h); }

// The QFont a LogFont describes: a negative lfHeight is the character height in pixels, a positive one
// the cell height (character height plus internal leading), 0 the default size; weight, italic,
// underline, strike-out and face name as given.
QFont QFontFromLogFont(const LogFont& lf);

// The LogFont of a font the user chose: the members Qt knows come from the font, every other member
// keeps its value from base.
LogFont LogFontFromQFont(const QFont& font, const LogFont& base);

// The font a font chooser opens on for lf: the face Qt draws lf with, in the style of that face that draws
// it (a regular weight opens on the face's "Book" or "Regular", not on whatever style the family lists
// first), at lf's size.
QFont ChooserFontFromLogFont(const LogFont& lf);

// lf after the user confirmed chosen in a chooser that opened showing shown. Face, style (weight and
// italic), size, underline and strike-out each come from chosen where the user changed them and stay as
// lf had them where not: the chooser works in whole points and named styles, and a font confirmed
// untouched must come back exactly as it went in.
LogFont LogFontAfterChooser(const LogFont& lf, const QFont& shown, const QFont& chosen);

// The LogFont of the font the platform draws text in when none is chosen.
LogFont DefaultLogFont();
