#pragma once
// The floor the screen's work is judged against: one memcpy of a frame of 32-bit pixels.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/Types.h"

namespace bench {

inline void FrameMemcpy(benchmark::State& state, ScreenSize size) {
    const auto nBytes = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy) * 4;
    std::vector<unsigned char> source(nBytes, 0x5A), dest(nBytes);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), nBytes);
        benchmark::ClobberMemory();
    }
}

}  // namespace bench
