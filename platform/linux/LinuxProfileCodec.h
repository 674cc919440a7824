#pragma once
// The settings file's text on Linux, where the program's text is UTF-8 and a file may come from the
// Windows program in a Windows code page (labels/PortableProfile.h gives the whole rule): stored bytes
// that are valid UTF-8 are taken as they are, others are converted with glibc's iconv ("CP936" GBK,
// "CP950" Big5, "CP1252", ...); cuts fall between UTF-8 characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ProfileService.h"

// Well-formed UTF-8: no stray continuation byte, no sequence cut short, no overlong form, no surrogate,
// nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

class CLinuxProfileCodec : public IProfileTextCodec {
public:
    std::string StoredToText(std::string_view stored, std::uint32_t nCodePage) override;
    std::size_t CutLength(std::string_view text, std::size_t nMaxBytes) override;
};
