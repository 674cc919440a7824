#pragma once
// Building LogFont records as a settings file may hold them, and comparing two member by member, as the
// font conversions and the font chooser must give them back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/LogFont.h"

// The members Qt has no notion of, set to values a Windows settings file could hold.
inline LogFont WithForeignMembers() {
    LogFont lf;
    lf.lfWidth = 7;
    lf.lfEscapement = 900;
    lf.lfOrientation = 450;
    lf.lfCharSet = 134;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 5;
    lf.lfPitchAndFamily = 0x31;
    return lf;
}

inline LogFont MakeLogFont(std::int32_t lfHeight, std::int32_t lfWeight, bool bItalic, bool bUnderline,
                           bool bStrikeOut, const char* pszFace) {
    LogFont lf = WithForeignMembers();
    lf.lfHeight = lfHeight;
    lf.lfWeight = lfWeight;
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfStrikeOut = bStrikeOut ? 1 : 0;
    std::strncpy(lf.lfFaceName, pszFace, sizeof(lf.lfFaceName) - 1);
    return lf;
}

// The face name up to its terminating zero, and no further than its array.
inline std::string FaceOf(const LogFont& lf) {
    return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof(lf.lfFaceName)));
}

inline void ExpectSameLogFont(const LogFont& expected, const LogFont& actual) {
    EXPECT_EQ(expected.lfHeight, actual.lfHeight);
    EXPECT_EQ(expected.lfWidth, actual.lfWidth);
    EXPECT_EQ(expected.lfEscapement, actual.lfEscapement);
    EXPECT_EQ(expected.lfOrientation, actual.lfOrientation);
    EXPECT_EQ(expected.lfWeight, actual.lfWeight);
    EXPECT_EQ(expected.lfItalic, actual.lfItalic);
    EXPECT_EQ(expected.lfUnderline, actual.lfUnderline);
    EXPECT_EQ(expected.lfStrikeOut, actual.lfStrikeOut);
    EXPECT_EQ(expected.lfCharSet, actual.lfCharSet);
    EXPECT_EQ(expected.lfOutPrecision, actual.lfOutPrecision);
    EXPECT_EQ(expected.lfClipPrecision, actual.lfClipPrecision);
    EXPECT_EQ(expected.lfQuality, actual.lfQuality);
    EXPECT_EQ(expected.lfPitchAndFamily, actual.lfPitchAndFamily);
    EXPECT_EQ(FaceOf(expected), FaceOf(actual));
    // The bytes after the name are zero, so the name reads the same whoever stops at the first zero.
    for (std::size_t i = FaceOf(actual).size(); i < sizeof(actual.lfFaceName); ++i)
        EXPECT_EQ(actual.lfFaceName[i], '\0') << "byte " << i;
}
