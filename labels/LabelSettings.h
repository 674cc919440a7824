#pragma once
// The labels and their font in the settings file, one section per interface language.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labels/LabelTable.h"
#include "platform/LogFont.h"
#include "platform/Platform.h"

inline constexpr const char* kSettingsFileName = "LqRemote.ini";

// Joins the program directory and the settings file name; false when the path would not fit nSize.
bool JoinSettingsPath(const char* pszDir, char chSeparator, char* pszPath, std::size_t nSize);

// The labels and the font as the settings file holds them, read and not yet put in a table.
struct LabelValues {
    std::string texts[kLabelCount];
    std::string font;  // the "TextFont" value
};

// One look at the section of the file at pszPath: the labels, the font, and each of extraKeys (keys of
// the same section that others use), whose values go to extraValues in the same order. Every value is
// what a buffer of kLabelChars holds of it; a missing one is empty.
void ReadLabelValues(const Platform& platform, const char* pszSection, const char* pszPath,
                     std::span<const char* const> extraKeys, LabelValues& labels,
                     std::vector<std::string>& extraValues);
// Every label into the table; a font value that reads as one becomes the table's font, any other leaves
// the table's font as it is.
void PutLabelValues(const Platform& platform, const LabelValues& labels, CLabelTable& table);
// value into pszBuffer of nSize bytes, cut to fit, zero-terminated.
void CopyValueText(std::string_view value, char* pszBuffer, std::size_t nSize);

// Fills every label, and the font when the file has one, from the section of the current language.
void LoadLabels(const Platform& platform, ModuleHandle hInstance, CLabelTable& table);
// Writes every label, and the font while the table has one, into the section of the current language.
void SaveLabels(const Platform& platform, ModuleHandle hInstance, const CLabelTable& table);

// The "TextFont" value: thirteen numbers (members in alphabetical order) and the face name.
std::string FormatTextFont(const LogFont& lf);
// False when the value lacks any of the thirteen numbers or the face name.
bool ParseTextFont(const char* pszValue, LogFont& lf);
