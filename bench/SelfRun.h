#pragma once
// A bench that runs itself once more for each display it measures on, since Qt serves one display per
// process: the run's output shown as part of the bench's own, its figures read back into one table.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/ResultFile.h"

namespace bench {

// Long enough for many repetitions; a run still going then is taken as hung.
inline constexpr auto kSelfRunDeadline = std::chrono::minutes(30);

// This process's environment without the variables named, for a run that is given its own.
inline std::vector<std::string> EnvironmentWithout(std::initializer_list<std::string_view> names) {
    std::vector<std::string> env;
    for (char** ppsz = environ; *ppsz != nullptr; ++ppsz) {
        const std::string_view entry = *ppsz;
        bool bNamed = false;
        for (const std::string_view name : names)
            bNamed = bNamed || (entry.starts_with(name) && entry.substr(name.size()).starts_with('='));
        if (!bNamed) env.emplace_back(entry);
    }
    return env;
}

inline void PrintFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// This program once more, with the arguments passed on and the environment given, its output and its
// result file in dir: the output printed, the figures added to the table. An empty string, or what went
// wrong.
inline std::string RunSelf(const std::filesystem::path& dir, const std::vector<std::string>& passOn,
                           const std::vector<std::string>& env, ResultTable& table) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path result = dir / "result";
    const fs::path output = dir / "output";
    std::vector<std::string> args = {fs::read_symlink("/proc/self/exe", ec).string()};
    args.insert(args.end(), passOn.begin(), passOn.end());
    args.push_back("--result_file=" + result.string());
    const pid_t pid = SpawnQuick(args, env, output.string());
    const int nExit = WaitExit(pid, Clock::now() + kSelfRunDeadline);
    PrintFile(output);
    std::ifstream in(result);
    const bool bRead = in && table.Read(in);
    if (pid <= 0) return "could not start " + args[0];
    if (nExit < 0) return "the run crashed, or was still going after 30 minutes";
    if (nExit != 0) return "the run ended with status " + std::to_string(nExit);
    if (!bRead) return "the run left no readable figures";
    return {};
}

// The benchmark library on the arguments a bench left after taking its own. A run on one display
// (resultFile set) runs runOnOne with the library's arguments, its figures going to resultFile through the
// library's --benchmark_out; otherwise runAtSizes runs this program once per display, given what to pass
// on to each run: passOn and the arguments left. The exit status.
inline int RunOnOneOrAtSizes(int argc, char** argv, std::vector<std::string> passOn,
                             const std::string& resultFile,
                             const std::function<int(const std::vector<std::string>&)>& runAtSizes,
                             const std::function<int(int&, char**)>& runOnOne) {
    std::vector<std::string> args(argv, argv + argc);
    passOn.insert(passOn.end(), args.begin() + 1, args.end());
    if (!resultFile.empty()) args.push_back("--benchmark_out=" + resultFile);
    std::vector<char*> runArgv = ExecList(args);
    int runArgc = static_cast<int>(args.size());
    benchmark::Initialize(&runArgc, runArgv.data());
    if (benchmark::ReportUnrecognizedArguments(runArgc, runArgv.data())) return 1;
    const int nResult = resultFile.empty() ? runAtSizes(passOn) : runOnOne(runArgc, runArgv.data());
    benchmark::Shutdown();
    return nResult;
}

}  // namespace bench
