#pragma once
// The labels and their font in the settings file, one section per interface language.

#include <cstddef>
#include <string>

#include "labels/LabelTable.h"
#include "platform/LogFont.h"
#include "platform/Platform.h"

inline constexpr const char* kSettingsFileName = "LqRemote.ini";

// Joins the program directory and the settings file name; false when the path would not fit nSize.
bool JoinSettingsPath(const char* pszDir, char chSeparator, char* pszPath, std::size_t nSize);

// Fills every label, and the font when the file has one, from the section of the current language.
void LoadLabels(const Platform& platform, ModuleHandle hInstance, CLabelTable& table);
// Writes every label, and the font while the table has one, into the section of the current language.
void SaveLabels(const Platform& platform, ModuleHandle hInstance, const CLabelTable& table);

// The "TextFont" value: thirteen numbers (members in alphabetical order) and the face name.
std::string FormatTextFont(const LogFont& lf);
// False when the value lacks any of the thirteen numbers or the face name.
bool ParseTextFont(const char* pszValue, LogFont& lf);
