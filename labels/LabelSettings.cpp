/*
 * Each load and save finds the settings file and the current language's section afresh, then moves
 * the twenty labels and the "TextFont" value as one batch through the platform's profile service.
 * Loading reads every key in one call, copies each label into the table cut to kLabelChars, and
 * makes a font only from a font value that parses. Saving lists the table's labels, and its font
 * formatted as thirteen numbers and a face name, and writes them all in one WriteValues call.
 * FormatTextFont and ParseTextFont must keep the same order of numbers for a saved font to load
 * again.
 */
#include "labels/LabelSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "system/LangIndex.h"
#include "system/SystemInfo.h"

namespace {

constexpr const char* kTextFontKey = "TextFont";

struct SettingsLocation {
    char szPath[kPathChars] = {};
    const char* pszSection = "";
    bool bValid = false;
};

// Built afresh on every load and save, like the section, which follows the current language.
SettingsLocation LocateSettings(const Platform& platform, ModuleHandle hInstance) {
    // Starts invalid with an empty section, so any early return leaves callers with nothing to
    // read or write.
    SettingsLocation where;
    char szDir[kPathChars] = {};
    // A zero result from GetDataDir means there is no directory, and so no path.
    if (GetDataDir(platform, hInstance, szDir, kPathChars) == 0) return where;
    where.bValid = JoinSettingsPath(szDir, platform.process.PathSeparator(), where.szPath, kPathChars);
    where.pszSection = LangChoicesFor(GetLangIndex(platform)).pszSection;
    return where;
}

// The keys of one section: "DrawText0" to "DrawText19", then "TextFont".
struct LabelKeys {
    // 16 bytes hold the longest key, "DrawText19": ten characters and the terminating zero.
    char szLabel[kLabelCount][16] = {};
    // The extra slot is for "TextFont"; ReadLabelValues counts on it sitting at index kLabelCount,
    // right after the labels.
    const char* apszKeys[kLabelCount + 1] = {};

    LabelKeys() {
        for (int i = 0; i < kLabelCount; ++i) {
            std::snprintf(szLabel[i], sizeof(szLabel[i]), "DrawText%d", i);
            apszKeys[i] = szLabel[i];
        }
        apszKeys[kLabelCount] = kTextFontKey;
    }
};

// Reads one optionally signed decimal number, blanks before it allowed, up to the next comma.
bool ReadNumber(const char*& p, long& value) {
    while (*p == ' ' || *p == '\t') ++p;
    // Example: at "  -12 ,Arial" the blanks are skipped, strtol reads -12 and stops at the blank,
    // that blank is skipped, the comma is taken, and p is left at "Arial".
    char* pEnd = nullptr;
    value = std::strtol(p, &pEnd, 10);
    // strtol leaves pEnd at p when there are no digits, which marks the value as malformed.
    if (pEnd == p) return false;
    p = pEnd;
    while (*p == ' ' || *p == '\t') ++p;
    // Every number, the thirteenth too, must end in a comma, since a comma also parts the last
    // number from the face name.
    if (*p != ',') return false;
    ++p;
    return true;
}

}  // namespace

bool JoinSettingsPath(const char* pszDir, char chSeparator, char* pszPath, std::size_t nSize) {
    // snprintf returns the length the whole path would need, so n >= nSize shows that the path was
    // cut.
    const int n = std::snprintf(pszPath, nSize, "%s%c%s", pszDir, chSeparator, kSettingsFileName);
    // A cut path would name another file: refuse it rather than read or write the wrong one.
    if (n < 0 || static_cast<std::size_t>(n) >= nSize) {
        if (nSize > 0) pszPath[0] = '\0';
        return false;
    }
    return true;
}

std::string FormatTextFont(const LogFont& lf) {
    char szValue[kLabelChars] = {};
    // %.31s keeps the face name to 31 characters, and the numbers are in the order of v[0] to
    // v[12] in ParseTextFont.
    std::snprintf(szValue, sizeof(szValue), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.31s", lf.lfCharSet,
                  lf.lfClipPrecision, static_cast<int>(lf.lfEscapement), static_cast<int>(lf.lfHeight),
                  lf.lfItalic, static_cast<int>(lf.lfOrientation), lf.lfOutPrecision, lf.lfPitchAndFamily,
                  lf.lfQuality, lf.lfStrikeOut, lf.lfUnderline, static_cast<int>(lf.lfWeight),
                  static_cast<int>(lf.lfWidth), lf.lfFaceName);
    return szValue;
}

bool ParseTextFont(const char* pszValue, LogFont& lf) {
    long v[13] = {};
    const char* p = pszValue;
    for (long& value : v) {
        if (!ReadNumber(p, value)) return false;
    }
    while (*p == ' ') ++p;
    // ReadNumber already skipped any blanks after the last comma, so reaching the end here means
    // the face name is empty, and the value is refused.
    if (*p == '\0') return false;

    // lf is written only once every part has parsed, so a failed parse leaves the caller's font as
    // it was.
    LogFont parsed{};
    parsed.lfCharSet = static_cast<std::uint8_t>(v[0]);
    parsed.lfClipPrecision = static_cast<std::uint8_t>(v[1]);
    parsed.lfEscapement = static_cast<std::int32_t>(v[2]);
    parsed.lfHeight = static_cast<std::int32_t>(v[3]);
    parsed.lfItalic = static_cast<std::uint8_t>(v[4]);
    parsed.lfOrientation = static_cast<std::int32_t>(v[5]);
    parsed.lfOutPrecision = static_cast<std::uint8_t>(v[6]);
    parsed.lfPitchAndFamily = static_cast<std::uint8_t>(v[7]);
    parsed.lfQuality = static_cast<std::uint8_t>(v[8]);
    parsed.lfStrikeOut = static_cast<std::uint8_t>(v[9]);
    parsed.lfUnderline = static_cast<std::uint8_t>(v[10]);
    parsed.lfWeight = static_cast<std::int32_t>(v[11]);
    parsed.lfWidth = static_cast<std::int32_t>(v[12]);
    // The face name is the rest of the value, blanks inside kept, cut to 31 characters.
    std::strncpy(parsed.lfFaceName, p, sizeof(parsed.lfFaceName) - 1);
    lf = parsed;
    return true;
}

void CopyValueText(std::string_view value, char* pszBuffer, std::size_t nSize) {
    if (nSize == 0) return;
    // Example: a 300-byte value with nSize 260 copies 259 bytes and puts the zero at index 259.
    const std::size_t n = std::min(value.size(), nSize - 1);
    std::memcpy(pszBuffer, value.data(), n);
    pszBuffer[n] = '\0';
}

void ReadLabelValues(const Platform& platform, const char* pszSection, const char* pszPath,
                     std::span<const char* const> extraKeys, LabelValues& labels,
                     std::vector<std::string>& extraValues) {
    const LabelKeys labelKeys;
    // The keys run in a fixed order (labels, "TextFont", then extraKeys), and values come back at
    // the same indexes.
    std::vector<const char*> keys(std::begin(labelKeys.apszKeys), std::end(labelKeys.apszKeys));
    keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
    std::vector<std::string> values;
    platform.profile.ReadValues(pszSection, keys, "", kLabelChars, values, pszPath);
    // Makes sure there is one value per key whatever the service returns, so the indexing below
    // stays in range; a value that was not returned is empty.
    values.resize(keys.size());
    for (int i = 0; i < kLabelCount; ++i) labels.texts[i] = std::move(values[static_cast<std::size_t>(i)]);
    labels.font = std::move(values[kLabelCount]);
    // The extras are every value after the labels and the font, in the order of extraKeys.
    extraValues.assign(std::make_move_iterator(values.begin() + kLabelCount + 1),
                       std::make_move_iterator(values.end()));
}

void PutLabelValues(const Platform& platform, const LabelValues& labels, CLabelTable& table) {
    for (int i = 0; i < kLabelCount; ++i) CopyValueText(labels.texts[i], table.szText[i], kLabelChars);
    LogFont lf{};
    if (labels.font.empty() || !ParseTextFont(labels.font.c_str(), lf)) return;
    table.hFont = platform.text.CreateFontFromLogFont(lf);
}

void LoadLabels(const Platform& platform, ModuleHandle hInstance, CLabelTable& table) {
    const SettingsLocation where = LocateSettings(platform, hInstance);
    // Without a path there is nothing to read: the labels are empty.
    LabelValues labels;
    // With no valid path, labels stays all empty, so PutLabelValues clears every label and leaves
    // the font alone.
    if (where.bValid) {
        std::vector<std::string> none;
        ReadLabelValues(platform, where.pszSection, where.szPath, {}, labels, none);
    }
    PutLabelValues(platform, labels, table);
}

void SaveLabels(const Platform& platform, ModuleHandle hInstance, const CLabelTable& table) {
    const SettingsLocation where = LocateSettings(platform, hInstance);
    if (!where.bValid) return;
    // The labels and the font go into the file together: a save is all of them or none.
    const LabelKeys keys;
    std::vector<ProfileEntry> entries;
    // The entries point into table and keys, which both outlive the WriteValues call.
    for (int i = 0; i < kLabelCount; ++i) entries.push_back({keys.apszKeys[i], table.szText[i]});
    LogFont lf{};
    // Declared outside the if so that the c_str pointer stored in entries stays valid until
    // WriteValues.
    std::string font;
    if (table.hFont != nullptr && platform.text.ReadLogFont(table.hFont, lf)) {
        font = FormatTextFont(lf);
        entries.push_back({kTextFontKey, font.c_str()});
    }
    // Passing kLabelCount's buffer size, kLabelChars, as the read size lets the service tell a
    // label that was only cut when loaded from a changed one.
    platform.profile.WriteValues(where.pszSection, entries, kLabelChars, where.szPath);
}
