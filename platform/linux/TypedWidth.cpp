/*
 * A text is walked one UTF-16 unit at a time, and a valid surrogate pair is joined into one code
 * point. Each code point is looked up by binary search in a sorted table of inclusive wide ranges;
 * a wide one adds 2 and any other adds 1.
 */
#include "platform/linux/TypedWidth.h"

#include <algorithm>
#include <array>

namespace {

// An inclusive range of code points. The table keeps the ranges ascending and disjoint, which the
// binary search in IsWide needs.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// The East Asian wide and fullwidth characters, with the unassigned code points between two such ranges
// taken in, so a character added to a block later counts as its neighbours do.
constexpr std::array kWideRanges = {
    CodeRange{0x1100, 0x115F},   CodeRange{0x231A, 0x231B},   CodeRange{0x2329, 0x232A},
    CodeRange{0x23E9, 0x23EC},   CodeRange{0x23F0, 0x23F0},   CodeRange{0x23F3, 0x23F3},
    CodeRange{0x25FD, 0x25FE},   CodeRange{0x2614, 0x2615},   CodeRange{0x2648, 0x2653},
    CodeRange{0x267F, 0x267F},   CodeRange{0x2693, 0x2693},   CodeRange{0x26A1, 0x26A1},
    CodeRange{0x26AA, 0x26AB},   CodeRange{0x26BD, 0x26BE},   CodeRange{0x26C4, 0x26C5},
    CodeRange{0x26CE, 0x26CE},   CodeRange{0x26D4, 0x26D4},   CodeRange{0x26EA, 0x26EA},
    CodeRange{0x26F2, 0x26F3},   CodeRange{0x26F5, 0x26F5},   CodeRange{0x26FA, 0x26FA},
    CodeRange{0x26FD, 0x26FD},   CodeRange{0x2705, 0x2705},   CodeRange{0x270A, 0x270B},
    CodeRange{0x2728, 0x2728},   CodeRange{0x274C, 0x274C},   CodeRange{0x274E, 0x274E},
    CodeRange{0x2753, 0x2755},   CodeRange{0x2757, 0x2757},   CodeRange{0x2795, 0x2797},
    CodeRange{0x27B0, 0x27B0},   CodeRange{0x27BF, 0x27BF},   CodeRange{0x2B1B, 0x2B1C},
    CodeRange{0x2B50, 0x2B50},   CodeRange{0x2B55, 0x2B55},   CodeRange{0x2E80, 0x303E},
    CodeRange{0x3041, 0x3247},   CodeRange{0x3250, 0x4DBF},   CodeRange{0x4E00, 0xA4C6},
    CodeRange{0xA960, 0xA97C},   CodeRange{0xAC00, 0xD7A3},   CodeRange{0xF900, 0xFAFF},
    CodeRange{0xFE10, 0xFE19},   CodeRange{0xFE30, 0xFE6B},   CodeRange{0xFF01, 0xFF60},
    CodeRange{0xFFE0, 0xFFE6},   CodeRange{0x16FE0, 0x1B2FB}, CodeRange{0x1F004, 0x1F004},
    CodeRange{0x1F0CF, 0x1F0CF}, CodeRange{0x1F18E, 0x1F18E}, CodeRange{0x1F191, 0x1F19A},
    CodeRange{0x1F200, 0x1F320}, CodeRange{0x1F32D, 0x1F335}, CodeRange{0x1F337, 0x1F37C},
    CodeRange{0x1F37E, 0x1F393}, CodeRange{0x1F3A0, 0x1F3CA}, CodeRange{0x1F3CF, 0x1F3D3},
    CodeRange{0x1F3E0, 0x1F3F0}, CodeRange{0x1F3F4, 0x1F3F4}, CodeRange{0x1F3F8, 0x1F43E},
    CodeRange{0x1F440, 0x1F440}, CodeRange{0x1F442, 0x1F4FC}, CodeRange{0x1F4FF, 0x1F53D},
    CodeRange{0x1F54B, 0x1F54E}, CodeRange{0x1F550, 0x1F567}, CodeRange{0x1F57A, 0x1F57A},
    CodeRange{0x1F595, 0x1F596}, CodeRange{0x1F5A4, 0x1F5A4}, CodeRange{0x1F5FB, 0x1F64F},
    CodeRange{0x1F680, 0x1F6C5}, CodeRange{0x1F6CC, 0x1F6CC}, CodeRange{0x1F6D0, 0x1F6D2},
    CodeRange{0x1F6D5, 0x1F6DF}, CodeRange{0x1F6EB, 0x1F6EC}, CodeRange{0x1F6F4, 0x1F6FC},
    CodeRange{0x1F7E0, 0x1F7F0}, CodeRange{0x1F90C, 0x1F93A}, CodeRange{0x1F93C, 0x1F945},
    CodeRange{0x1F947, 0x1F9FF}, CodeRange{0x1FA70, 0x1FAF6}, CodeRange{0x20000, 0x3FFFD},
};

// lower_bound finds the first range whose last is not below ch, and ch is wide only if that range
// also begins at or before it. For ch = 0x3040, the first range with last >= 0x3040 is {0x3041,
// 0x3247}; its first is above ch, so ch is narrow.
bool IsWide(char32_t ch) {
    const auto it = std::lower_bound(kWideRanges.begin(), kWideRanges.end(), ch,
                                     [](const CodeRange& range, char32_t c) { return range.last < c; });
    // Past the end means ch is above every range, as is anything over 0x3FFFD.
    return it != kWideRanges.end() && it->first <= ch;
}

}  // namespace

int TypedWidth(QStringView text) {
    int nWidth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        // A lone surrogate, or a high one as the last unit, is counted as its own unit. Its value
        // lies in no range, so it adds 1.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // Skips the low half so the pair counts once: U+20000 is two units in UTF-16 but adds
            // 2 in all.
            ++i;
        }
        nWidth += IsWide(ch) ? 2 : 1;
    }
    return nWidth;
}
