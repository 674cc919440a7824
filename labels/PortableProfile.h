#pragma once
// The settings file's values over whole-file reads and replaces: the profile service of a platform that
// has none of its own, with the same rules (the empty default, values cut to the buffer, writes that
// create what is missing) and a few more:
// - A save replaces the file once, whole: a failed save leaves the old file as it was, and a batch of
//   values (the labels and their font) is all in the file or none of it.
// - A file that exists but cannot be read, or is larger than any settings file (kMaxSettingsFileBytes),
//   reads like a missing one and is never written over. Nor is a read-only file.
//
// Text. The Windows program keeps the file in the system's ANSI code page, and the same file may travel
// to a system whose text is UTF-8. There, with a codec given, a value that is valid UTF-8 is UTF-8 and
// any other value is in the code page of its section's language: "Info1" 936 (GBK), "Info2" 950
// (Big5), "Info3" and "Info-1" 1252; it reads as the same text in UTF-8. Values are cut to their
// buffers between two characters. A key whose stored value already reads as the value written keeps its
// stored bytes, so a label nobody changed stays as Windows wrote it; a changed value is written in the
// program's own text. Without a codec, values are the bytes as stored (the Windows program's own rule).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileService.h"
#include "platform/ProfileService.h"

// Twenty labels of 259 bytes in four sections come to some 25 KB.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

class CPortableProfile : public IProfileService {
public:
    explicit CPortableProfile(IFileService& files, IProfileTextCodec* pCodec = nullptr)
        : m_files(files), m_pCodec(pCodec) {}

    std::uint32_t ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                            char* pszBuffer, std::uint32_t nSize, const char* pszFile) override;
    // False when the file exists but cannot be read (writing it would lose what it holds), when the
    // names or the value would break the file's lines, or when the file cannot be replaced.
    bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                    const char* pszFile) override;

    // One read of the file for all the keys.
    void ReadValues(const char* pszSection, std::span<const char* const> keys, const char* pszDefault,
                    std::uint32_t nSize, std::vector<std::string>& values, const char* pszFile) override;
    // One replacement of the file for all the entries, none when every key already reads as its new
    // value. False as WriteValue is, when any entry is refused (nothing is written then).
    bool WriteValues(const char* pszSection, std::span<const ProfileEntry> entries, std::uint32_t nReadSize,
                     const char* pszFile) override;

private:
    std::string TextOf(std::string_view stored, std::uint32_t nCodePage) const;
    // text as read through a buffer of nSize bytes, the terminating zero included.
    std::string Cut(std::string text, std::uint32_t nSize) const;

    IFileService& m_files;
    IProfileTextCodec* m_pCodec;
};
