// The remote's reports on their way to the window: from a report arriving on the (fake) device stream to
// its message being posted, one at a time (latency, median and 99th percentile) and in a burst
// (throughput). The window only counts the posts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/Messages.h"
#include "remote/HidRemote.h"
#include "tests/fakes/FakeHid.h"
#include "tests/fakes/QuietPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

// CountingWindow ignores the handle it is given, so any non-null value serves for EnablePosting.
const WindowHandle kWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1000});

class CountingWindow : public QuietWindow {
public:
    bool PostWindowMessage(WindowHandle, MsgId, WParam, LParam) override {
        // The release store pairs with the acquire load in WaitForPosts, so the bench thread sees
        // each post once it is counted.
        nPosted.fetch_add(1, std::memory_order_release);
        return true;
    }
    std::atomic<std::int64_t> nPosted{0};
};

struct Bench {
    CountingWindow window;
    FakeHid hid;
    CStdThreadService threads;
    WindowHandle hMainWnd = nullptr;
    std::int32_t nOsKind = 1;
    // link is declared after hid, threads and window, so those members are built before it and
    // destroyed after it.
    CHidRemote link{hid, threads, window, {hMainWnd, nOsKind}};

    Bench() { hid.interfaces = {FakeRemote("remote")}; }
    bool Start() {
        // Any result from Open other than 2 makes Start fail, and the benchmark then skips.
        if (link.Open() != 2) return false;
        link.EnablePosting(kWindow, WM_REMOTE_KEY);
        return true;
    }
    void WaitForPosts(std::int64_t n) {
        // Spins without sleeping so that no scheduler wake-up adds to the latency; there is no
        // timeout.
        while (window.nPosted.load(std::memory_order_acquire) < n) {
        }
    }
};

double Percentile(std::vector<double>& v, double p) {
    // With 20000 samples and p = 0.99, k = floor(0.99 × 19999) = 19799.
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

void ReportLatency(benchmark::State& state) {
    Bench b;
    if (!b.Start()) {
        state.SkipWithError("the remote did not open");
        return;
    }
    std::vector<double> micros;
    std::int64_t n = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        b.hid.PushReport({0, 0x04});
        // nPosted is cumulative over the whole run, so the target is the running count of reports
        // pushed.
        b.WaitForPosts(++n);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    b.link.Close();
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(ReportLatency)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void ReportThroughput(benchmark::State& state) {
    Bench b;
    if (!b.Start()) {
        state.SkipWithError("the remote did not open");
        return;
    }
    constexpr int kBurst = 10000;
    std::int64_t n = 0;
    for (auto _ : state) {
        // The cast to uint8_t wraps, so the second bytes repeat 0 to 255 through the burst.
        for (int i = 0; i < kBurst; ++i) b.hid.PushReport({0, static_cast<std::uint8_t>(i)});
        n += kBurst;
        // Waiting for the whole burst makes each iteration's time cover queueing and posting all
        // 10000 reports.
        b.WaitForPosts(n);
    }
    b.link.Close();
    state.SetItemsProcessed(n);
}
BENCHMARK(ReportThroughput)->Unit(benchmark::kMillisecond);

}  // namespace
