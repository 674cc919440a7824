#pragma once
// The figures of a benchmark run, kept for a program that reads them afterwards: per benchmark its real
// time in milliseconds (the median over repetitions, or the one run without them) and its counters, or
// why it failed. One line per benchmark, its fields apart by tabs: the registered name, then either
// "real_ms", the time and a name and a value per counter, or "error" and the message. The same table
// also serves a run that shows its output as usual and sums its figures up at the end.

#include <benchmark/benchmark.h>

#include <charconv>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace bench {

struct BenchFigures {
    double realMs = 0;
    std::map<std::string, double> counters;
    std::string error;  // empty when the figures hold
};

class ResultTable {
public:
    using Run = benchmark::BenchmarkReporter::Run;

    // One group of runs as the library reports them. With repetitions only the median stands for the
    // benchmark; a failure counts only where nothing better came.
    void Add(const std::vector<Run>& runs) {
        for (const Run& run : runs) Add(run);
    }

    // The figures of a benchmark by its registered name; null when it reported nothing.
    const BenchFigures* Find(const std::string& name) const {
        const auto it = m_figures.find(name);
        return it != m_figures.end() ? &it->second : nullptr;
    }
    const std::map<std::string, BenchFigures>& All() const { return m_figures; }

    void Write(std::ostream& out) const {
        for (const auto& [name, figures] : m_figures) {
            out << OneLine(name);
            if (!figures.error.empty()) {
                out << "\terror\t" << OneLine(figures.error) << '\n';
                continue;
            }
            out << "\treal_ms\t" << Number(figures.realMs);
            for (const auto& [counter, value] : figures.counters)
                out << '\t' << OneLine(counter) << '\t' << Number(value);
            out << '\n';
        }
    }

    // Adds the figures of a written table; false when a line is not one the table writes.
    bool Read(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) {
            const std::vector<std::string_view> fields = Fields(line);
            if (fields.size() == 3 && fields[1] == "error" && !fields[2].empty()) {
                m_figures[std::string(fields[0])] = BenchFigures{0, {}, std::string(fields[2])};
                continue;
            }
            if (fields.size() < 3 || fields.size() % 2 != 1 || fields[1] != "real_ms") return false;
            BenchFigures figures;
            for (std::size_t i = 1; i < fields.size(); i += 2) {
                double value = 0;
                if (!ParseNumber(fields[i + 1], value)) return false;
                if (i == 1)
                    figures.realMs = value;
                else
                    figures.counters[std::string(fields[i])] = value;
            }
            m_figures[std::string(fields[0])] = figures;
        }
        return true;
    }

private:
    void Add(const Run& run) {
        const std::string name = run.run_name.function_name;
        if (run.error_occurred) {
            m_figures.try_emplace(
                name, BenchFigures{0, {}, run.error_message.empty() ? "failed" : run.error_message});
            return;
        }
        const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool bOnlyRun = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!bMedian && !bOnlyRun) return;
        BenchFigures figures;
        figures.realMs = run.GetAdjustedRealTime() * 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [counter, value] : run.counters) figures.counters[counter] = value.value;
        m_figures[name] = figures;
    }

    // Text that keeps to its field and its line.
    static std::string OneLine(std::string text) {
        for (char& c : text)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return text;
    }

    // The shortest text that reads back as the same number, whatever the locale.
    static std::string Number(double value) {
        char sz[32];
        const auto result = std::to_chars(sz, sz + sizeof sz, value);
        return std::string(sz, result.ptr);
    }

    static bool ParseNumber(std::string_view text, double& value) {
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return result.ec == std::errc() && result.ptr == text.data() + text.size();
    }

    static std::vector<std::string_view> Fields(std::string_view line) {
        std::vector<std::string_view> fields;
        for (std::size_t nTab = line.find('\t'); nTab != std::string_view::npos; nTab = line.find('\t')) {
            fields.push_back(line.substr(0, nTab));
            line.remove_prefix(nTab + 1);
        }
        fields.push_back(line);
        return fields;
    }

    std::map<std::string, BenchFigures> m_figures;
};

// The file reporter of a run whose figures another program reads: the library opens the file named by
// --benchmark_out and hands it to the reporter, which writes the table once the run is over.
class ResultFileReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { m_table.Add(runs); }
    void Finalize() override { m_table.Write(GetOutputStream()); }

private:
    ResultTable m_table;
};

// The display the benchmark flags choose, with each group of runs also kept in a table.
class TableDisplayReporter : public benchmark::BenchmarkReporter {
public:
    explicit TableDisplayReporter(ResultTable& table) : m_table(table) {}
    bool ReportContext(const Context& context) override { return m_pDisplay->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        m_pDisplay->ReportRuns(runs);
        m_table.Add(runs);
    }
    void Finalize() override { m_pDisplay->Finalize(); }

private:
    // The library's own, made once and kept by it for the life of the program.
    benchmark::BenchmarkReporter* m_pDisplay = benchmark::CreateDefaultDisplayReporter();
    ResultTable& m_table;
};

}  // namespace bench
