#pragma once
// The capture benchmark's report over several screen sizes: the program runs itself once per size on a
// virtual display of its own, and the figures of all the runs go into one table with the ratios the
// capture is judged by and their goals.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchProgram.h"
#include "bench/ResultFile.h"
#include "bench/SelfRun.h"
#include "bench/XvfbServer.h"
#include "platform/Types.h"

namespace capture_report {

std::string SizeLabel(ScreenSize size) { return std::to_string(size.cx) + "x" + std::to_string(size.cy); }

// ---- The summary: the figures of each size and the ratios they are judged by.

// What a ratio is judged against: at most a limit, or exactly a value.
struct Goal {
    bool bExactly;
    double value;
};

bool IsMet(const Goal& goal, double value) {
    return goal.bExactly ? value == goal.value : value <= goal.value;
}

std::string Fixed(double value, int nDigits) {
    char sz[64];
    std::snprintf(sz, sizeof sz, "%.*f", nDigits, value);
    return sz;
}

std::string GoalText(const Goal& goal) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%g", goal.value);
    return goal.bExactly ? "= " + Fixed(goal.value, 2) : std::string("<= ") + sz;
}

// Begin against one memcpy of a frame, where the screen sizes have a goal.
std::optional<Goal> BeginGoal(ScreenSize size) {
    if (size.cx == 1920 && size.cy == 1080) return Goal{false, 3};
    if (size.cx == 3840 && size.cy == 2160) return Goal{false, 2};
    return std::nullopt;
}
// The shade's step on the largest screen against the smallest: bounded by the rows that change.
constexpr Goal kShadeGoal{false, 1.2};
// Each pixel of the frozen screen put on screen once per freeze.
constexpr Goal kFramesGoal{true, 1};

// A benchmark's real time (ms), or one of its counters; nothing when it failed or did not run.
std::optional<double> Figure(const bench::ResultTable& table, ScreenSize size, const char* pszName,
                             const char* pszCounter = nullptr) {
    const bench::BenchFigures* pFigures = table.Find(SizeLabel(size) + "/" + pszName);
    if (pFigures == nullptr || !pFigures->error.empty()) return std::nullopt;
    if (pszCounter == nullptr) return pFigures->realMs;
    const auto it = pFigures->counters.find(pszCounter);
    return it != pFigures->counters.end() ? std::optional<double>(it->second) : std::nullopt;
}

std::optional<double> FramesPerFreezeOf(const bench::ResultTable& table, ScreenSize size) {
    return Figure(table, size, "Frames_per_freeze", "frames_per_freeze");
}

std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0) return std::nullopt;
    return *a / *b;
}

void PrintRatio(const std::string& what, std::optional<double> value, std::optional<Goal> goal) {
    std::string shown = value ? Fixed(*value, 2) : "-";
    // A value that misses an exact goal by less than the last digit shows how far it is off.
    if (value && goal && goal->bExactly && !IsMet(*goal, *value) && shown == Fixed(goal->value, 2))
        shown = Fixed(*value, 6);
    const char* pszVerdict = !goal                  ? "(no goal at this size)"
                             : !value               ? "no figure"
                             : IsMet(*goal, *value) ? "met"
                                                    : "NOT met";
    std::printf("%-44s %9s  %-7s %s\n", what.c_str(), shown.c_str(), goal ? GoalText(*goal).c_str() : "-",
                pszVerdict);
}

void PrintSummary(const bench::ResultTable& table, const std::vector<ScreenSize>& sizes) {
    std::printf("\nMedian real time in ms (the one run's without repetitions); frames shown per freeze\n");
    std::printf("%-20s", "");
    for (const ScreenSize& size : sizes) std::printf(" %12s", SizeLabel(size).c_str());
    std::printf("\n");
    for (const char* pszName : {"memcpy", "COverlay_Begin", "Begin_pixels", "Shade_move"}) {
        std::printf("%-20s", pszName);
        for (const ScreenSize& size : sizes) {
            const std::optional<double> ms = Figure(table, size, pszName);
            std::printf(" %12s", ms ? Fixed(*ms, 3).c_str() : "-");
        }
        std::printf("\n");
    }
    std::printf("%-20s", "frames per freeze");
    for (const ScreenSize& size : sizes) {
        const std::optional<double> frames = FramesPerFreezeOf(table, size);
        std::printf(" %12s", frames ? Fixed(*frames, 2).c_str() : "-");
    }
    std::printf("\n\n%-44s %9s  %-7s\n", "ratio", "value", "goal");
    for (const ScreenSize& size : sizes)
        PrintRatio("COverlay_Begin / memcpy at " + SizeLabel(size),
                   Ratio(Figure(table, size, "COverlay_Begin"), Figure(table, size, "memcpy")),
                   BeginGoal(size));
    if (sizes.size() >= 2) {
        const auto byArea = [](ScreenSize a, ScreenSize b) {
            return std::int64_t{a.cx} * a.cy < std::int64_t{b.cx} * b.cy;
        };
        const ScreenSize small = *std::min_element(sizes.begin(), sizes.end(), byArea);
        const ScreenSize large = *std::max_element(sizes.begin(), sizes.end(), byArea);
        PrintRatio("Shade_move at " + SizeLabel(large) + " / at " + SizeLabel(small),
                   Ratio(Figure(table, large, "Shade_move"), Figure(table, small, "Shade_move")), kShadeGoal);
    }
    for (const ScreenSize& size : sizes)
        PrintRatio("frames per freeze at " + SizeLabel(size), FramesPerFreezeOf(table, size), kFramesGoal);
    for (const auto& [name, figures] : table.All())
        if (!figures.error.empty()) std::printf("failed: %s: %s\n", name.c_str(), figures.error.c_str());
}

// ---- Runs at several sizes, each on a virtual display of its own.

namespace fs = std::filesystem;

// This program's environment for a run on the server: its display and cookie instead of any other.
std::vector<std::string> RunEnvironment(const bench::XvfbServer& xvfb, const fs::path& dir) {
    std::vector<std::string> env = bench::EnvironmentWithout({"DISPLAY", "XAUTHORITY"});
    env.push_back("DISPLAY=" + xvfb.Display());
    env.push_back("XAUTHORITY=" + xvfb.AuthFile());
    // Qt wants a private runtime directory; a shell outside a login session has none.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr)
        env.push_back("XDG_RUNTIME_DIR=" + bench::PrivateDir(dir / "runtime"));
    return env;
}

// This program once on a virtual display of the size, with the benchmark flags passed on; its output
// printed, its figures added to the table. An empty string, or what went wrong.
std::string RunAtSize(ScreenSize size, const fs::path& dir, const std::vector<std::string>& passOn,
                      bench::ResultTable& table) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const bench::XvfbServer xvfb(dir, size.cx, size.cy);
    if (!xvfb.IsUp()) return xvfb.Error();
    std::printf("\n%s on the virtual display %s\n", SizeLabel(size).c_str(), xvfb.Display().c_str());
    std::fflush(stdout);
    return bench::RunSelf(dir, passOn, RunEnvironment(xvfb, dir), table);
}

// One run of this program at a size, in a directory of its own, its figures added to the table: an empty
// string, or what went wrong.
using SizeRun = std::function<std::string(ScreenSize, const fs::path&, bench::ResultTable&)>;

// A run at each size, then the summary of all their figures and what failed; 0 when every run did well.
int RunEachSize(const char* pszScratch, const std::vector<ScreenSize>& sizes, const SizeRun& runAt,
                const std::function<void(const bench::ResultTable&)>& printSummary) {
    const bench::ScratchDir scratch(pszScratch);
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "could not make a scratch directory under /tmp\n");
        return 1;
    }
    bench::ResultTable table;
    std::vector<std::string> problems;
    for (const ScreenSize& size : sizes) {
        const std::string problem = runAt(size, scratch.Path() / SizeLabel(size), table);
        if (!problem.empty()) problems.push_back(SizeLabel(size) + ": " + problem);
    }
    printSummary(table);
    for (const std::string& problem : problems) std::printf("failed: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}

int RunAtSizes(const std::vector<ScreenSize>& sizes, const std::vector<std::string>& passOn) {
    return RunEachSize(
        "vokrm-capture", sizes,
        [&](ScreenSize size, const fs::path& dir, bench::ResultTable& table) {
            return RunAtSize(size, dir, passOn, table);
        },
        [&](const bench::ResultTable& table) { PrintSummary(table, sizes); });
}

}  // namespace capture_report
