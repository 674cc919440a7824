#pragma once
// What the threads of a process did while it idled, read from /proc: how often each gave up or was taken
// off the processor (each wake-up of a thread that sleeps ends in one of them) and the processor time it
// took, so that a bench can show which thread woke in a window and how much it cost.

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace bench {

// A thread's name, its voluntary and involuntary context switches so far and its processor time.
struct ThreadCount {
    std::string name;
    long long nSwitches = 0;
    double cpuS = 0;
};

// Threads by their id.
using ThreadCounts = std::map<std::string, ThreadCount>;

inline std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The processor time (user and system) of a process's or a thread's stat file, in seconds; its
// resolution is the kernel's clock tick. -1 when the file cannot be read.
inline double StatCpuSeconds(const std::filesystem::path& statFile) {
    const std::string stat = FirstLine(statFile);
    // The fields after the name, which may hold spaces and parentheses itself: state is field 3, user
    // time field 14 and system time field 15.
    const std::size_t nEnd = stat.rfind(')');
    if (nEnd == std::string::npos) return -1;
    std::istringstream fields(stat.substr(nEnd + 2));
    std::string field;
    long long nTicks = 0;
    for (int nField = 3; nField <= 15 && fields >> field; ++nField)
        if (nField >= 14) nTicks += std::strtoll(field.c_str(), nullptr, 10);
    return static_cast<double>(nTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Every thread of the process.
inline ThreadCounts ThreadSwitches(pid_t pid) {
    namespace fs = std::filesystem;
    ThreadCounts threads;
    std::error_code ec;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        ThreadCount& count = threads[task.path().filename().string()];
        count.name = FirstLine(task.path() / "comm");
        count.cpuS = StatCpuSeconds(task.path() / "stat");
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            const std::size_t nColon = line.find(':');
            const std::string_view key = std::string_view(line).substr(0, nColon);
            if (key != "voluntary_ctxt_switches" && key != "nonvoluntary_ctxt_switches") continue;
            count.nSwitches += std::strtoll(line.c_str() + nColon + 1, nullptr, 10);
        }
    }
    return threads;
}

// The processor time of the whole process so far (all its threads, those ended too), in seconds.
inline double CpuSeconds(pid_t pid) { return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// What the threads did between two readings, those with the ids left out aside: their wake-ups, and
// their processor time in seconds (a thread that ended in the window takes its time with it).
struct ThreadActivity {
    long long nWakeups = 0;
    double cpuS = 0;
};

inline ThreadActivity ActivityBetween(const ThreadCounts& before, const ThreadCounts& after,
                                      const std::set<std::string>& leftOut = {}) {
    ThreadActivity activity;
    for (const auto& [tid, count] : after) {
        if (leftOut.count(tid) != 0) continue;
        const auto it = before.find(tid);
        activity.nWakeups += count.nSwitches - (it != before.end() ? it->second.nSwitches : 0);
        activity.cpuS += count.cpuS - (it != before.end() ? it->second.cpuS : 0);
    }
    return activity;
}

// Prints which threads woke how often in the window: the place to look when the goal is missed.
inline void PrintThreadWakeups(const ThreadCounts& before, const ThreadCounts& after, int nIdleS,
                               const char* pszWhat = "idle") {
    std::printf("%s %d s: wake-ups per thread (new threads counted from 0)\n", pszWhat, nIdleS);
    for (const auto& [tid, count] : after) {
        const auto it = before.find(tid);
        const long long nWoke = count.nSwitches - (it != before.end() ? it->second.nSwitches : 0);
        std::printf("  %-8s %-20s %lld%s\n", tid.c_str(), count.name.c_str(), nWoke,
                    it == before.end() ? " (new)" : "");
    }
    for (const auto& [tid, count] : before)
        if (after.find(tid) == after.end())
            std::printf("  %-8s %-20s ended in the window\n", tid.c_str(), count.name.c_str());
}

}  // namespace bench
