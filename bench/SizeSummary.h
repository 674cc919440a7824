#pragma once
// The closing summary of a bench that runs at several screen sizes: a table of chosen figures per size,
// and ratios each set against its goal (or only stated), with what failed.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/CaptureReport.h"
#include "bench/ResultFile.h"
#include "platform/Types.h"

namespace bench {

// What a ratio is judged against; None: it is stated, not judged.
struct Goal {
    enum Kind { AtMost, Above, Exactly, None } kind;
    double value;

    bool IsMet(double v) const {
        return kind == AtMost ? v <= value : kind == Above ? v > value : v == value;
    }
    std::string Text() const {
        if (kind == None) return "-";
        const char* pszSign = kind == AtMost ? "<= " : kind == Above ? "> " : "= ";
        char sz[32];
        std::snprintf(sz, sizeof sz, "%s%g", pszSign, value);
        return sz;
    }
};

inline void PrintRatio(const std::string& what, std::optional<double> value, const Goal& goal) {
    const char* pszVerdict = !value                    ? "no figure"
                             : goal.kind == Goal::None ? "stated"
                             : goal.IsMet(*value)      ? "met"
                                                       : "NOT met";
    std::printf("%-52s %9s  %-6s %s\n", what.c_str(), value ? capture_report::Fixed(*value, 2).c_str() : "-",
                goal.Text().c_str(), pszVerdict);
}

inline void PrintRatioHeading() { std::printf("\n%-52s %9s  %-6s\n", "ratio", "value", "goal"); }

// A row of the table: its label, the benchmark and the counter shown (null: its real time); an empty
// benchmark name makes a heading.
struct SummaryRow {
    const char* pszLabel;
    const char* pszName;
    const char* pszCounter;
    int nDigits = 3;
};

// The rows, one column per size.
inline void PrintRows(const ResultTable& table, const std::vector<ScreenSize>& sizes,
                      std::span<const SummaryRow> rows) {
    std::printf("%-30s", "");
    for (const ScreenSize& size : sizes) std::printf(" %12s", capture_report::SizeLabel(size).c_str());
    std::printf("\n");
    for (const SummaryRow& row : rows) {
        std::printf("%-30s", row.pszLabel);
        if (*row.pszName == '\0') {
            std::printf("\n");
            continue;
        }
        for (const ScreenSize& size : sizes) {
            const std::optional<double> value =
                capture_report::Figure(table, size, row.pszName, row.pszCounter);
            std::printf(" %12s", value ? capture_report::Fixed(*value, row.nDigits).c_str() : "-");
        }
        std::printf("\n");
    }
}

inline void PrintFailures(const ResultTable& table) {
    for (const auto& [name, figures] : table.All())
        if (!figures.error.empty()) std::printf("failed: %s: %s\n", name.c_str(), figures.error.c_str());
}

}  // namespace bench
