// Pen segments against the floor they are judged by: one memcpy, row by row, of the rectangle the pen
// presents after the segment (its bounds on the frame). Registered at start-up, so the ratio table of
// the benchmark program lists each segment against its "memcpy" next to it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gfx/Line.h"
#include "gfx/Raster.h"

namespace {

using gfx::Pixel;
using gfx::Point;
using gfx::Surface;

constexpr std::int32_t kWidth = 1920, kHeight = 1080;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct PenCase {
    const char* szName;
    Point p0, p1;
    std::int32_t nWidth;
};

const PenCase kCases[] = {
    {"pen3_step16", {900, 500}, {912, 510}, 3},
    {"pen18_step16", {900, 500}, {912, 510}, 18},
    {"pen18_step64", {900, 500}, {950, 540}, 18},
    {"pen18_shallow400", {700, 500}, {1100, 530}, 18},
    {"pen18_frame_diagonal", {0, 0}, {kWidth - 1, kHeight - 1}, 18},
    {"pen18_huge_across", {kMin, kMin}, {kMax, kMax}, 18},
};

// A bottom-up frame, as the window's bitmap is on Windows.
class Frame {
public:
    Frame() : m_vPixels(static_cast<std::size_t>(kWidth) * kHeight, 0x00102030u) {
        m_surface = Surface::BottomUp(m_vPixels.data(), kWidth, kHeight,
                                      static_cast<std::ptrdiff_t>(kWidth * sizeof(Pixel)));
    }
    const Surface& View() const { return m_surface; }

private:
    std::vector<Pixel> m_vPixels;
    Surface m_surface;
};

void MemcpyBounds(benchmark::State& state, const PenCase& c) {
    Frame src, dst;
    const EffectRect rc = gfx::ClipRect(gfx::WideLineBounds(c.p0, c.p1, c.nWidth), kWidth, kHeight);
    const std::size_t nRowBytes = static_cast<std::size_t>(rc.width) * sizeof(Pixel);
    for (auto _ : state) {
        for (std::int32_t y = rc.top; y < rc.top + rc.height; ++y)
            std::memcpy(dst.View().Row(y) + rc.left, src.View().Row(y) + rc.left, nRowBytes);
        benchmark::ClobberMemory();
    }
}

void DrawSegment(benchmark::State& state, const PenCase& c) {
    Frame dst;
    for (auto _ : state) {
        gfx::DrawWideLine(dst.View(), c.p0, c.p1, c.nWidth, 0x00FF0000u);
        benchmark::ClobberMemory();
    }
}

const bool kRegistered = [] {
    for (const PenCase& c : kCases) {
        const std::string name(c.szName);
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), MemcpyBounds, c);
        benchmark::RegisterBenchmark((name + "/DrawWideLine").c_str(), DrawSegment, c);
    }
    return true;
}();

}  // namespace
