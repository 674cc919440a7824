/*
 * Converts each font record to the other by assigning every member in turn; only the face name
 * takes care, being copied as a fixed 31 bytes plus a forced final zero, not as a string.
 */
#include "platform/win32/Win32GdiFont.h"

#include <cstring>

// The fixed-length copies below read and write LF_FACESIZE - 1 bytes of both arrays, so a change
// to LogFont's face-name size stops the build here.
static_assert(sizeof(LogFont{}.lfFaceName) == LF_FACESIZE, "face names of the same size");

LOGFONTA ToLogFontA(const LogFont& lf) {
    LOGFONTA lfa{};
    lfa.lfHeight = lf.lfHeight;
    lfa.lfWidth = lf.lfWidth;
    lfa.lfEscapement = lf.lfEscapement;
    lfa.lfOrientation = lf.lfOrientation;
    lfa.lfWeight = lf.lfWeight;
    lfa.lfItalic = lf.lfItalic;
    lfa.lfUnderline = lf.lfUnderline;
    lfa.lfStrikeOut = lf.lfStrikeOut;
    lfa.lfCharSet = lf.lfCharSet;
    lfa.lfOutPrecision = lf.lfOutPrecision;
    lfa.lfClipPrecision = lf.lfClipPrecision;
    lfa.lfQuality = lf.lfQuality;
    lfa.lfPitchAndFamily = lf.lfPitchAndFamily;
    // The whole 31 bytes are copied whatever the name's length; "Arial" keeps its own zero at
    // index 5 and reads the same.
    std::memcpy(lfa.lfFaceName, lf.lfFaceName, LF_FACESIZE - 1);
    lfa.lfFaceName[LF_FACESIZE - 1] = '\0';
    return lfa;
}

LogFont FromLogFontA(const LOGFONTA& lfa) {
    LogFont lf;
    lf.lfHeight = lfa.lfHeight;
    lf.lfWidth = lfa.lfWidth;
    lf.lfEscapement = lfa.lfEscapement;
    lf.lfOrientation = lfa.lfOrientation;
    lf.lfWeight = lfa.lfWeight;
    lf.lfItalic = lfa.lfItalic;
    lf.lfUnderline = lfa.lfUnderline;
    lf.lfStrikeOut = lfa.lfStrikeOut;
    lf.lfCharSet = lfa.lfCharSet;
    lf.lfOutPrecision = lfa.lfOutPrecision;
    lf.lfClipPrecision = lfa.lfClipPrecision;
    lf.lfQuality = lfa.lfQuality;
    lf.lfPitchAndFamily = lfa.lfPitchAndFamily;
    std::memcpy(lf.lfFaceName, lfa.lfFaceName, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return lf;
}
