#pragma once
// The settings file's values over whole-file reads and replaces: the profile service of a platform that
// has none of its own, with the same rules (the empty default, values cut to the buffer, writes that
// create what is missing) and one more: a failed save leaves the old file whole.

#include <cstdint>

#include "platform/FileService.h"
#include "platform/ProfileService.h"

class CPortableProfile : public IProfileService {
   public:
    explicit CPortableProfile(IFileService& files) : m_files(files) {}

    std::uint32_t ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                            char* pszBuffer, std::uint32_t nSize, const char* pszFile) override;
    // False when the file exists but cannot be read (writing it would lose what it holds), when the
    // names or the value would break the file's lines, or when the file cannot be replaced.
    bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                    const char* pszFile) override;

   private:
    IFileService& m_files;
};
