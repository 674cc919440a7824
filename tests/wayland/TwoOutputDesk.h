#pragma once
// The desk of two outputs the suites share: 1280 x 720 at the origin and, right of it, 1024 x 768, taller
// than the first, so the layout's bounding box holds a strip that no output shows.

#include <vector>

#include "tests/wayland/HeadlessSway.h"

namespace waylandtest {

struct DeskOutput {
    const char* pszName;
    LayoutRect rect;
};

inline const DeskOutput kLeftOutput{"HEADLESS-1", {0, 0, 1280, 720}};
inline const DeskOutput kRightOutput{"HEADLESS-2", {1280, 0, 1024, 768}};

inline std::vector<OutputPlacement> TwoOutputDesk() {
    std::vector<OutputPlacement> outputs;
    for (const DeskOutput& output : {kLeftOutput, kRightOutput})
        outputs.push_back(OutputPlacement{output.rect.nWidth, output.rect.nHeight, output.rect.x, output.rect.y});
    return outputs;
}

}  // namespace waylandtest
