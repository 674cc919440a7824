/*
 * Reads the settings file whole for every read and every save and works on it through
 * CIniDocument. ReadValues finds each key in the section, turns the stored bytes into text through
 * the optional codec using the section's code page, and cuts the result to the caller's buffer; a
 * missing key gets the default. WriteValues skips keys whose stored text already matches the new
 * value, writes the rest into the document, and replaces the file once, only when something
 * changed. ReadValue and WriteValue are one-key calls through these.
 */
#include "labels/PortableProfile.h"

#include <algorithm>
#include <cstring>

#include "labels/IniDocument.h"
#include "system/LangIndex.h"

namespace {

// The code page for any section not listed in kRows.
constexpr std::uint32_t kWesternCodePage = 1252;

// A null pointer becomes an empty view, so FindValue and the string constructors always get a
// valid view.
std::string_view Str(const char* psz) { return psz != nullptr ? std::string_view(psz) : std::string_view(); }

// The ANSI code page of the Windows systems whose interface language keeps its values in section.
std::uint32_t CodePageOfSection(std::string_view section) {
    struct Row {
        std::int32_t nLangIndex;
        std::uint32_t nCodePage;
    };
    static constexpr Row kRows[] = {
        {LANG_INDEX_ZH_CN, 936}, {LANG_INDEX_ZH_TW, 950}, {LANG_INDEX_EN, 1252}, {LANG_INDEX_OTHER, 1252}};
    for (const Row& row : kRows) {
        // Section names are compared without regard to case, and the first matching row wins.
        if (CIniDocument::SameName(LangChoicesFor(row.nLangIndex).pszSection, section)) return row.nCodePage;
    }
    return kWesternCodePage;
}

}  // namespace

std::string CPortableProfile::TextOf(std::string_view stored, std::uint32_t nCodePage) const {
    return m_pCodec != nullptr ? m_pCodec->StoredToText(stored, nCodePage) : std::string(stored);
}

std::string CPortableProfile::Cut(std::string text, std::uint32_t nSize) const {
    if (nSize == 0) return {};
    // Example: nSize 5 with a 7-byte text gives nMax 4, so without a codec 4 bytes are kept; the
    // min keeps a codec's length within nMax and the text.
    const std::size_t nMax = nSize - 1;
    const std::size_t n = m_pCodec != nullptr ? m_pCodec->CutLength(text, nMax) : text.size();
    text.resize(std::min({n, nMax, text.size()}));
    return text;
}

void CPortableProfile::ReadValues(const char* pszSection, std::span<const char* const> keys,
                                  const char* pszDefault, std::uint32_t nSize,
                                  std::vector<std::string>& values, const char* pszFile) {
    values.assign(keys.size(), std::string());
    std::string bytes;
    // A file that cannot be read reads like a missing one: every value takes its default.
    if (m_files.ReadWholeFile(pszFile, bytes, kMaxSettingsFileBytes) != FileReadResult::Ok) bytes.clear();
    const CIniDocument doc(bytes);
    const std::uint32_t nCodePage = CodePageOfSection(Str(pszSection));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::optional<std::string_view> stored = doc.FindValue(Str(pszSection), Str(keys[i]));
        // The default is cut to the buffer too, but it never passes through the codec.
        values[i] = Cut(stored ? TextOf(*stored, nCodePage) : std::string(Str(pszDefault)), nSize);
    }
}

std::uint32_t CPortableProfile::ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                                          char* pszBuffer, std::uint32_t nSize, const char* pszFile) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    const char* const keys[] = {pszKey};
    std::vector<std::string> values;
    ReadValues(pszSection, keys, pszDefault, nSize, values, pszFile);
    // Cut kept the value to at most nSize - 1 bytes, so the bytes and the zero fit the buffer.
    std::memcpy(pszBuffer, values[0].data(), values[0].size());
    pszBuffer[values[0].size()] = '\0';
    return static_cast<std::uint32_t>(values[0].size());
}

bool CPortableProfile::WriteValues(const char* pszSection, std::span<const ProfileEntry> entries,
                                   std::uint32_t nReadSize, const char* pszFile) {
    // These checks run before the file is read, so a rejected call touches nothing.
    if (pszSection == nullptr || pszFile == nullptr) return false;
    for (const ProfileEntry& entry : entries) {
        if (entry.pszKey == nullptr || entry.pszValue == nullptr) return false;
    }
    std::string bytes;
    switch (m_files.ReadWholeFile(pszFile, bytes, kMaxSettingsFileBytes)) {
        case FileReadResult::Ok:
            break;
        case FileReadResult::Missing:
            bytes.clear();
            break;
        // An unreadable file that exists is never replaced, since that would lose what it holds.
        case FileReadResult::Failed:
            return false;
    }
    CIniDocument doc(bytes);
    const std::uint32_t nCodePage = CodePageOfSection(pszSection);
    bool bChanged = false;
    for (const ProfileEntry& entry : entries) {
        const std::optional<std::string_view> stored = doc.FindValue(pszSection, entry.pszKey);
        if (stored) {
            const std::string text = TextOf(*stored, nCodePage);
            // Unchanged since it was read: the stored bytes stay, in whatever code page they are.
            if (text == entry.pszValue || (nReadSize > 0 && Cut(text, nReadSize) == entry.pszValue)) continue;
        }
        // A refusal returns before ReplaceWholeFile, and doc is local, so none of the earlier
        // entries reach the file.
        if (!doc.WriteValue(pszSection, entry.pszKey, entry.pszValue)) return false;
        bChanged = true;
    }
    // When nothing changed the file is left alone and the call succeeds, even for a read-only
    // file.
    return !bChanged || m_files.ReplaceWholeFile(pszFile, doc.Text(), ReadOnlyRule::Refuse);
}

bool CPortableProfile::WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                                  const char* pszFile) {
    const ProfileEntry entries[] = {{pszKey, pszValue}};
    // A read size of 0 means only an exact match of the stored text counts as unchanged.
    return WriteValues(pszSection, entries, 0, pszFile);
}
