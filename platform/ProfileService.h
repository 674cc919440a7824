#pragma once
// Values of the settings file, with the private-profile rules: a missing file, section or key gives the
// default; a value longer than the buffer is cut; a write creates what is missing and replaces an
// earlier value.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One key of a batch write and its new value.
struct ProfileEntry {
    const char* pszKey;
    const char* pszValue;
};

class IProfileService {
public:
    virtual ~IProfileService() = default;

    // Copies the value (or pszDefault) into pszBuffer of nSize bytes, zero-terminated; returns its length.
    virtual std::uint32_t ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                                    char* pszBuffer, std::uint32_t nSize, const char* pszFile) = 0;
    virtual bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                            const char* pszFile) = 0;

    // Several keys of one section at once: values[i] becomes what ReadValue gives for keys[i] through a
    // buffer of nSize bytes. A platform that reads the file itself looks at it once for all of them;
    // this default asks key by key, for a platform whose own functions read the file.
    virtual void ReadValues(const char* pszSection, std::span<const char* const> keys, const char* pszDefault,
                            std::uint32_t nSize, std::vector<std::string>& values, const char* pszFile) {
        values.assign(keys.size(), std::string());
        std::vector<char> buffer(nSize > 0 ? nSize : 1, '\0');
        for (std::size_t i = 0; i < keys.size(); ++i) {
            buffer[0] = '\0';
            ReadValue(pszSection, keys[i], pszDefault, buffer.data(), nSize, pszFile);
            values[i] = buffer.data();
        }
    }

    // Several keys of one section at once. A platform that replaces the file itself does so once, so
    // the file holds all of the new values or none of them, and leaves the stored bytes of a key that
    // already reads, through a buffer of nReadSize bytes, as its new value. This default writes key by
    // key, for a platform whose own functions change the file; false when any write failed.
    virtual bool WriteValues(const char* pszSection, std::span<const ProfileEntry> entries,
                             std::uint32_t nReadSize, const char* pszFile) {
        (void)nReadSize;
        bool bOk = true;
        for (const ProfileEntry& entry : entries) {
            if (!WriteValue(pszSection, entry.pszKey, entry.pszValue, pszFile)) bOk = false;
        }
        return bOk;
    }
};

// The program's text and the bytes of a settings file, where the two may differ: on a system whose text
// is not in the Windows code pages, a file written by the Windows program holds its values in the code
// page of the section's language (CPortableProfile says which).
class IProfileTextCodec {
public:
    virtual ~IProfileTextCodec() = default;

    // The program's text for the stored bytes of a value: the bytes themselves when they are text of the
    // program's own encoding already, else the bytes read in Windows code page nCodePage (936, 950,
    // 1252, ...), with a replacement character for each byte that code page cannot read.
    virtual std::string StoredToText(std::string_view stored, std::uint32_t nCodePage) = 0;

    // How much of text fits nMaxBytes without cutting a character in two.
    virtual std::size_t CutLength(std::string_view text, std::size_t nMaxBytes) = 0;
};
