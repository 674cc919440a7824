/*
 * Maps the system default language id to one row of a fixed table of settings sections and
 * resource ids. GetLangIndex chooses the index, and LangChoicesFor turns an index back into its
 * row.
 */
#include "system/LangIndex.h"

#include <array>

#include "resources/ResourceIds.h"
#include "system/SystemInfo.h"

namespace {

constexpr std::array kChoices = {
    LangChoices{LANG_INDEX_ZH_CN, 2052, "Info1", IDD_CONFIG_ZH_CN, IDR_MENU_ZH_CN, IDB_LOAD_PROMPT_ZH_CN,
                IDB_COVER_PROMPT_ZH_CN},
    LangChoices{LANG_INDEX_ZH_TW, 1028, "Info2", IDD_CONFIG_ZH_TW, IDR_MENU_ZH_TW, IDB_LOAD_PROMPT_ZH_TW,
                IDB_COVER_PROMPT_ZH_TW},
    LangChoices{LANG_INDEX_EN, 1033, "Info3", IDD_CONFIG_EN, IDR_MENU_EN, IDB_LOAD_PROMPT_EN,
                IDB_COVER_PROMPT_EN},
    LangChoices{LANG_INDEX_OTHER, 0, "Info-1", IDD_CONFIG_EN, IDR_MENU_EN, IDB_LOAD_PROMPT_EN,
                IDB_COVER_PROMPT_EN},
};

}  // namespace

std::int32_t GetLangIndex(const Platform& platform) {
    const std::uint16_t wLangId = platform.process.SystemDefaultLangId();
    if (wLangId == 0) ShowLastError(platform);
    // The whole id counts: English (UK) or Chinese (Hong Kong) are other languages.
    for (const LangChoices& row : kChoices) {
        // The test skips the fallback row's id 0, so an unreadable id of 0 matches no row and
        // yields LANG_INDEX_OTHER.
        if (row.wLangId != 0 && row.wLangId == wLangId) return row.nLangIndex;
    }
    return LANG_INDEX_OTHER;
}

const LangChoices& LangChoicesFor(std::int32_t nLangIndex) {
    for (const LangChoices& row : kChoices) {
        if (row.nLangIndex == nLangIndex) return row;
    }
    // An unknown index gets the last row, the fallback, so that row must stay last in the table.
    return kChoices.back();
}
