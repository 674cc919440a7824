#include "labels/PortableProfile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "labels/IniDocument.h"

std::uint32_t CPortableProfile::ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                                          char* pszBuffer, std::uint32_t nSize, const char* pszFile) {
    if (pszBuffer == nullptr || nSize == 0) return 0;
    std::string bytes;
    // A file that cannot be read reads like a missing one: every value takes its default.
    if (m_files.ReadWholeFile(pszFile, bytes) != FileReadResult::Ok) bytes.clear();
    const CIniDocument doc(bytes);
    const std::string value =
        doc.ReadValue(pszSection != nullptr ? pszSection : "", pszKey != nullptr ? pszKey : "",
                      pszDefault != nullptr ? pszDefault : "", nSize);
    const std::size_t n = std::min<std::size_t>(value.size(), nSize - 1);
    std::memcpy(pszBuffer, value.data(), n);
    pszBuffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

bool CPortableProfile::WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                                  const char* pszFile) {
    if (pszSection == nullptr || pszKey == nullptr || pszValue == nullptr || pszFile == nullptr) return false;
    std::string bytes;
    switch (m_files.ReadWholeFile(pszFile, bytes)) {
        case FileReadResult::Ok:
            break;
        case FileReadResult::Missing:
            bytes.clear();
            break;
        case FileReadResult::Failed:
            return false;
    }
    CIniDocument doc(bytes);
    if (!doc.WriteValue(pszSection, pszKey, pszValue)) return false;
    return m_files.ReplaceWholeFile(pszFile, doc.Text());
}
