// Full-frame raster operations against the floor they are judged by: one memcpy of a frame of the same
// size. A lens, a local update, is measured against the same floor to show what it saves. Each frame size
// runs its baseline first and the operations right after it; a table of ratios to the baseline closes the
// output.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/Raster.h"
#include "gfx/Shapes.h"

namespace {

using gfx::Pixel;
using gfx::Surface;

struct FrameSize {
    std::int32_t nWidth, nHeight;
};

constexpr FrameSize kSizes[] = {{1920, 1080}, {3840, 2160}};

// A frame owned by the benchmark. Captures arrive top-down; what the window shows on Windows is a
// bottom-up bitmap, so the destinations below are bottom-up to walk memory the way the program does.
class Frame {
public:
    Frame(std::int32_t nWidth, std::int32_t nHeight, bool bBottomUp)
        : m_vPixels(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight)) {
        for (std::size_t k = 0; k < m_vPixels.size(); ++k) m_vPixels[k] = static_cast<Pixel>(k * 2654435761u);
        const std::ptrdiff_t nRowBytes =
            static_cast<std::ptrdiff_t>(nWidth) * static_cast<std::ptrdiff_t>(sizeof(Pixel));
        m_surface = bBottomUp ? Surface::BottomUp(m_vPixels.data(), nWidth, nHeight, nRowBytes)
                              : Surface::TopDown(m_vPixels.data(), nWidth, nHeight, nRowBytes);
    }
    const Surface& View() const { return m_surface; }
    Pixel* Bits() { return m_vPixels.data(); }
    std::size_t Bytes() const { return m_vPixels.size() * sizeof(Pixel); }

private:
    std::vector<Pixel> m_vPixels;
    Surface m_surface;
};

std::int64_t FrameBytes(FrameSize size) {
    return std::int64_t{size.nWidth} * size.nHeight * static_cast<std::int64_t>(sizeof(Pixel));
}

void MemcpyFrame(benchmark::State& state, FrameSize size) {
    Frame src(size.nWidth, size.nHeight, false), dst(size.nWidth, size.nHeight, false);
    for (auto _ : state) {
        std::memcpy(dst.Bits(), src.Bits(), dst.Bytes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(size));
}

void CopyRectFrame(benchmark::State& state, FrameSize size) {
    Frame src(size.nWidth, size.nHeight, false), dst(size.nWidth, size.nHeight, true);
    const EffectRect rc{0, 0, size.nWidth, size.nHeight};
    for (auto _ : state) {
        gfx::CopyRect(dst.View(), src.View(), rc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(size));
}

// A source of a quarter of the frame's area (half its width and height) enlarged over the whole frame.
void StretchQuarterFrame(benchmark::State& state, FrameSize size) {
    Frame src(size.nWidth / 2, size.nHeight / 2, false), dst(size.nWidth, size.nHeight, true);
    const EffectRect srcRect{0, 0, size.nWidth / 2, size.nHeight / 2};
    const EffectRect dstRect{0, 0, size.nWidth, size.nHeight};
    for (auto _ : state) {
        gfx::StretchRect(dst.View(), dstRect, src.View(), srcRect);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(size));
}

// The dimmed copy of a captured frame, as the shade draws its backdrop.
void CopyDimmedFrame(benchmark::State& state, FrameSize size) {
    Frame src(size.nWidth, size.nHeight, false), dst(size.nWidth, size.nHeight, true);
    for (auto _ : state) {
        gfx::CopyDimmed(dst.View(), src.View());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FrameBytes(size));
}

// One 200 x 200 lens in the middle of the frame, drawn as the overlay draws it: a white disc, a black
// rim of two pixels and the backdrop enlarged twice inside the ellipse of the lens shrunk by one.
void Lens200(benchmark::State& state, FrameSize size) {
    Frame backdrop(size.nWidth, size.nHeight, true), canvas(size.nWidth, size.nHeight, true);
    const std::int32_t cx = size.nWidth / 2, cy = size.nHeight / 2;
    const EffectRect lens{cx - 100, cy - 100, 200, 200};
    const EffectRect box{lens.left + 1, lens.top + 1, lens.width - 2, lens.height - 2};
    const EffectRect source{cx - 50, cy - 50, 100, 100};
    for (auto _ : state) {
        gfx::FillEllipse(canvas.View(), box, 0x00FFFFFFu);
        gfx::FrameEllipse(canvas.View(), box, 2, 0);
        gfx::StretchRectInEllipse(canvas.View(), lens, backdrop.View(), source, box);
        benchmark::ClobberMemory();
    }
}

// Prints as the console does, keeps each benchmark's mean real time (its "mean" aggregate when
// repetitions are asked for, else the mean of its runs) and ends with every operation's time as a
// multiple of the baseline of its frame size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that a log of the run stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (m_times.find(name) == m_times.end()) m_order.push_back(name);
            Times& t = m_times[name];
            if (run.run_type == Run::RT_Iteration) {
                t.dSum += run.GetAdjustedRealTime();
                ++t.nCount;
            } else if (run.aggregate_name == "mean") {
                t.dMean = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\n"
            << std::left << std::setw(40) << "time / memcpy of the same frame"
            << "ratio\n";
        for (const std::string& name : m_order) {
            const auto base = m_times.find(name.substr(0, name.find('/')) + "/memcpy");
            if (base == m_times.end() || base->first == name) continue;
            out << std::left << std::setw(40) << name << std::fixed << std::setprecision(3)
                << m_times[name].Mean() / base->second.Mean() << "\n";
        }
    }

private:
    struct Times {
        double dSum = 0;
        int nCount = 0;
        double dMean = -1;
        double Mean() const { return dMean >= 0 ? dMean : dSum / nCount; }
    };
    std::map<std::string, Times> m_times;
    std::vector<std::string> m_order;
};

}  // namespace

int main(int argc, char** argv) {
    for (const FrameSize& size : kSizes) {
        const std::string prefix = std::to_string(size.nWidth) + "x" + std::to_string(size.nHeight);
        benchmark::RegisterBenchmark((prefix + "/memcpy").c_str(), MemcpyFrame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "/CopyRect").c_str(), CopyRectFrame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "/StretchRect_quarter").c_str(), StretchQuarterFrame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "/CopyDimmed").c_str(), CopyDimmedFrame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((prefix + "/lens_200").c_str(), Lens200, size)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
