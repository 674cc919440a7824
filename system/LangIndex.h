#pragma once
// The interface language, chosen afresh by the system's default language at every use, and the one
// table of every choice that depends on it.

#include <cstdint>

#include "platform/Platform.h"

inline constexpr std::int32_t LANG_INDEX_ZH_CN = 1;
inline constexpr std::int32_t LANG_INDEX_ZH_TW = 2;
inline constexpr std::int32_t LANG_INDEX_EN = 3;
inline constexpr std::int32_t LANG_INDEX_OTHER = -1;

struct LangChoices {
    std::int32_t nLangIndex;
    std::uint16_t wLangId;   // the system language id that selects this row; 0 for "any other"
    const char* pszSection;  // settings section of the labels and the tip
    int nDialogId;           // label dialog template
    int nMenuId;             // tray menu
    int nLoadPromptId;       // prompt picture of the snapshot load
    int nCoverPromptId;      // prompt picture of the snapshot save
};

// 1 Simplified Chinese (2052), 2 Traditional Chinese (1028), 3 English (1033), -1 any other language.
// A language id that cannot be read is reported with the error box and counts as any other.
std::int32_t GetLangIndex(const Platform& platform);

// The choices of a language index. An index without interface resources of its own (-1) keeps its own
// settings section but speaks English, so the tray menu, the dialog and the prompts always exist.
const LangChoices& LangChoicesFor(std::int32_t nLangIndex);
