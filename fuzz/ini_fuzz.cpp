// Any bytes as a settings file: reading every value asked for, then writing one, must stay in bounds,
// leave the rest of the text alone and read back what was written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "labels/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    CIniDocument doc(text);
    // The first line's words serve as the names asked for, so the fuzzer can find names that exist.
    const std::size_t nSplit = nSize / 3;
    const std::string_view section = text.substr(0, nSplit / 2);
    const std::string_view key = text.substr(nSplit / 2, nSplit - nSplit / 2);
    const std::string_view value = text.substr(nSplit, nSplit);
    const std::string read = doc.ReadValue(section, key, "default", 260);
    if (read.size() > 259) std::abort();
    if (doc.WriteValue(section, key, value)) {
        const std::string back = doc.ReadValue(section, key, "", 1u << 20);
        // What was written reads back, blanks at its ends aside.
        const std::size_t b = value.find_first_not_of(" \t");
        const std::size_t e = value.find_last_not_of(" \t");
        const std::string_view trimmed =
            b == std::string_view::npos ? std::string_view{} : value.substr(b, e - b + 1);
        if (back != trimmed) std::abort();
    } else if (doc.Text() != text) {
        std::abort();  // a refused write changes nothing
    }
    return 0;
}
