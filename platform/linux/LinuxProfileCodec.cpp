#include "platform/linux/LinuxProfileCodec.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// The length of the well-formed UTF-8 character at the start of s; 0 when there is none.
std::size_t Utf8CharLength(std::string_view s) {
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (c0 < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80;  // the range of the second byte, narrowed to keep out overlong forms,
    unsigned char hi = 0xBF;  // surrogates and code points past U+10FFFF
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        n = 2;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        n = 3;
        if (c0 == 0xE0) lo = 0xA0;
        if (c0 == 0xED) hi = 0x9F;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        n = 4;
        if (c0 == 0xF0) lo = 0x90;
        if (c0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    const auto c1 = static_cast<unsigned char>(s[1]);
    if (c1 < lo || c1 > hi) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) return 0;
    }
    return n;
}

// Each byte that is not ASCII as a replacement character: what is left when no converter is there.
std::string AsciiOnly(std::string_view stored) {
    std::string text;
    for (const char c : stored) {
        if (static_cast<unsigned char>(c) < 0x80) {
            text += c;
        } else {
            text += kReplacement;
        }
    }
    return text;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = Utf8CharLength(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string CLinuxProfileCodec::StoredToText(std::string_view stored, std::uint32_t nCodePage) {
    if (IsValidUtf8(stored)) return std::string(stored);
    const std::string codePage = "CP" + std::to_string(nCodePage);
    const iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return AsciiOnly(stored);

    std::string text;
    char* pIn = const_cast<char*>(stored.data());  // iconv's interface; it only reads the input
    std::size_t nInLeft = stored.size();
    char out[1024];
    while (nInLeft > 0) {
        char* pOut = out;
        std::size_t nOutLeft = sizeof(out);
        const std::size_t nDone = iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
        text.append(out, static_cast<std::size_t>(pOut - out));
        if (nDone != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // A byte the code page does not read, or a double-byte character cut short at the end: one
        // replacement character, and on after that byte.
        text += kReplacement;
        ++pIn;
        --nInLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return text;
}

std::size_t CLinuxProfileCodec::CutLength(std::string_view text, std::size_t nMaxBytes) {
    if (text.size() <= nMaxBytes) return text.size();
    // Back to the first byte of the character the cut would fall into.
    std::size_t n = nMaxBytes;
    while (n > 0 && IsContinuation(static_cast<unsigned char>(text[n]))) --n;
    return n;
}
