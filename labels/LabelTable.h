#pragma once
// The twenty text labels of the text stamp, the label it shows and their font.

#include <cstdint>

#include "platform/Types.h"

inline constexpr int kLabelCount = 20;
inline constexpr int kLabelChars = 260;  // per label, the terminating zero included

struct CLabelTable {
    char szText[kLabelCount][kLabelChars] = {};
    std::int32_t nCurrent = 0;
    FontHandle hFont = nullptr;  // owned by the table; null: draw in the context's current font
};
