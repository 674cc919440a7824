// Any text as a "TextFont" value: parsing stays in bounds, and a font that parses formats to a value
// that parses back to the same font.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "labels/LabelSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // Values reach the parser as zero-terminated strings of at most 259 characters.
    const std::string value(reinterpret_cast<const char*>(pData), nSize < 259 ? nSize : 259);
    LogFont lf{};
    if (!ParseTextFont(value.c_str(), lf)) return 0;
    if (lf.lfFaceName[sizeof(lf.lfFaceName) - 1] != '\0') std::abort();
    LogFont again{};
    if (!ParseTextFont(FormatTextFont(lf).c_str(), again)) {
        // A face name of blanks only cannot be written back; nothing else may fail.
        if (lf.lfFaceName[std::strspn(lf.lfFaceName, " ")] != '\0') std::abort();
        return 0;
    }
    if (FormatTextFont(again) != FormatTextFont(lf)) std::abort();
    return 0;
}
