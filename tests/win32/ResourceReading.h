#pragma once
// Reading the program's compiled resources back, by id alone as the program does and from the raw data of
// one language, with the text conversions their checks need.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "resources/ResourceInventory.h"

#ifndef VOKRM_SOURCE_DIR
#error "VOKRM_SOURCE_DIR must name the source tree"
#endif

namespace resread {

using Bytes = std::vector<std::uint8_t>;

inline HMODULE Module() { return GetModuleHandleA(nullptr); }

inline LPCSTR Id(int nId) { return MAKEINTRESOURCEA(nId); }

// --- Text ---

inline std::wstring Wide(const char* pszUtf8) {
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, nullptr, 0);
    if (n <= 0) return L"<invalid UTF-8>";
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, text.data(), n);
    text.resize(static_cast<std::size_t>(n - 1));
    return text;
}

// The bytes of a text in a code page, and whether any character found no place in it (a code page the
// system lacks loses them all).
inline std::string Narrow(const std::wstring& text, UINT nCodePage, bool* pbLost = nullptr) {
    std::string out;
    BOOL bLost = FALSE;
    if (!text.empty()) {
        const int nLen = static_cast<int>(text.size());
        // The default-character report is refused for UTF-8.
        BOOL* pLost = nCodePage == CP_UTF8 ? nullptr : &bLost;
        const int n = WideCharToMultiByte(nCodePage, 0, text.data(), nLen, nullptr, 0, nullptr, pLost);
        if (n <= 0) bLost = TRUE;
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
        WideCharToMultiByte(nCodePage, 0, text.data(), nLen, out.data(), n, nullptr, pLost);
    }
    if (pbLost) *pbLost = bLost != FALSE;
    return out;
}

inline std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8); }

// The ANSI code page of a resource language: what the program's "A" calls turn its texts into on a
// system of that language.
inline UINT CodePageOf(int nLangTag) {
    char sz[8] = {};
    const LCID lcid = MAKELCID(static_cast<LANGID>(nLangTag), SORT_DEFAULT);
    if (GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, sz, sizeof sz) == 0) return 0;
    return static_cast<UINT>(std::atoi(sz));
}

// A resource text must be the inventory's text, and must survive the trip into the code page of the
// resource's language, or the program would show question marks on that system.
inline void ExpectText(const std::wstring& actual, const char* pszExpected, int nLangTag) {
    EXPECT_EQ(Utf8(actual), pszExpected);
    const UINT nCodePage = CodePageOf(nLangTag);
    ASSERT_NE(nCodePage, 0u) << "language " << nLangTag;
    bool bLost = true;
    Narrow(actual, nCodePage, &bLost);
    EXPECT_FALSE(bLost) << pszExpected << " has no form in code page " << nCodePage;
}

// --- Raw resources ---

inline std::span<const std::uint8_t> ResourceData(LPCSTR type, int nId, int nLangTag) {
    HRSRC hInfo = FindResourceExA(Module(), type, Id(nId), static_cast<WORD>(nLangTag));
    if (!hInfo) return {};
    HGLOBAL hData = LoadResource(Module(), hInfo);
    const void* p = hData ? LockResource(hData) : nullptr;
    if (!p) return {};
    return {static_cast<const std::uint8_t*>(p), SizeofResource(Module(), hInfo)};
}

inline BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    // A resource named by a string would be one the program never finds: record it as -1.
    reinterpret_cast<std::set<int>*>(param)->insert(
        IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : -1);
    return TRUE;
}

inline std::set<int> Names(LPCSTR type) {
    std::set<int> names;
    EnumResourceNamesA(Module(), type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

inline BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR param) {
    reinterpret_cast<std::set<int>*>(param)->insert(lang);
    return TRUE;
}

inline std::set<int> Languages(LPCSTR type, int nId) {
    std::set<int> langs;
    EnumResourceLanguagesA(Module(), type, Id(nId), CollectLanguage, reinterpret_cast<LONG_PTR>(&langs));
    return langs;
}

inline bool ReadSourceFile(const std::string& name, Bytes& out) {
    std::ifstream in(std::string(VOKRM_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Little-endian fields of resource data and files; reads past the end give 0 and set the flag.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : m_bytes(bytes), m_at(at) {}

    std::uint8_t Byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : Overrun(); }
    // One read per statement: the order of operands within an expression is not fixed.
    std::uint16_t Word() {
        const std::uint16_t nLow = Byte();
        return static_cast<std::uint16_t>(nLow | (Byte() << 8));
    }
    std::uint32_t Dword() {
        const std::uint32_t nLow = Word();
        return nLow | (static_cast<std::uint32_t>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }

    std::wstring String() {
        std::wstring text;
        for (wchar_t ch = static_cast<wchar_t>(Word()); ch != 0 && !m_bOverrun;
             ch = static_cast<wchar_t>(Word()))
            text.push_back(ch);
        return text;
    }

    // A field that holds nothing (0), an ordinal (0xFFFF and a number) or a string.
    std::wstring StringOrOrdinal(int* pnOrdinal) {
        *pnOrdinal = -1;
        const std::size_t at = m_at;
        const std::uint16_t first = Word();
        if (first == 0) return {};
        if (first == 0xFFFF) {
            *pnOrdinal = Word();
            return {};
        }
        m_at = at;
        return String();
    }

    void AlignToDword() { m_at = (m_at + 3) & ~static_cast<std::size_t>(3); }
    bool Overran() const { return m_bOverrun; }

private:
    std::uint8_t Overrun() {
        m_bOverrun = true;
        return 0;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at;
    bool m_bOverrun = false;
};

}  // namespace resread
