#pragma once
// A whole number given on the command line.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace bench {

// A whole number from 1 to nMax, the whole of text; nothing for anything else.
inline std::optional<int> WholeNumber(std::string_view text, int nMax) {
    int n = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || n < 1 || n > nMax)
        return std::nullopt;
    return n;
}

}  // namespace bench
