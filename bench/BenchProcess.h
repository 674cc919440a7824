#pragma once
// Processes for the benches that drive other programs: short ones started as fast as the system can
// (their start is part of what is timed) and waited for with a deadline, long ones tied to the bench so
// they end with it even when it crashes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// argv or envp for exec: pointers into the strings, ended by a null pointer.
inline std::vector<char*> ExecList(const std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (const std::string& s : strings) list.push_back(const_cast<char*>(s.c_str()));
    list.push_back(nullptr);
    return list;
}

// Starts a short program in a process group of its own (so a deadline can end all it started), its
// output to outPath. Its pid, or -1.
inline pid_t SpawnQuick(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& outPath = "/dev/null") {
    std::vector<char*> argv = ExecList(args);
    std::vector<char*> envp = ExecList(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int nResult = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return nResult == 0 ? pid : -1;
}

// Starts a long-running program in a process group of its own that the kernel ends when the bench
// ends, however it ends; its output to logPath. keepFd, when not -1, is passed on as the same number.
// Its pid, or -1.
inline pid_t SpawnTied(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& logPath, int keepFd = -1) {
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<char*> argv = ExecList(args);
    std::vector<char*> envp = ExecList(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int nNull = open("/dev/null", O_RDONLY);
    const int nLog = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (nNull < 0 || nLog < 0) _exit(127);
    dup2(nNull, STDIN_FILENO);
    dup2(nLog, STDOUT_FILENO);
    dup2(nLog, STDERR_FILENO);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Waits for a program to end before the deadline; its exit code, or -1 when it did not exit normally.
// A program still running at the deadline is killed with all its group.
inline int WaitExit(pid_t pid, Clock::time_point deadline) {
    if (pid <= 0) return -1;
    int nStatus = 0;
    // A pid file descriptor wakes the wait the moment the program ends, without polling.
    // (Through syscall: this C library's header lacks C linkage for C++.)
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    while (waitpid(pid, &nStatus, WNOHANG) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            if (fd >= 0) close(fd);
            return -1;
        }
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (fd >= 0) close(fd);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Asks a tied program and its group to end, and kills them if they have not within a few seconds.
inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    WaitExit(pid, Clock::now() + std::chrono::seconds(5));
    kill(-pid, SIGKILL);
}

// The full path of a program found on $PATH, or an empty string.
inline std::string FindOnPath(std::string_view name) {
    const char* pszPath = std::getenv("PATH");
    std::string_view path = pszPath != nullptr ? pszPath : "/usr/local/bin:/usr/bin:/bin";
    while (!path.empty()) {
        const std::size_t nColon = path.find(':');
        const std::string_view dir = path.substr(0, nColon);
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + std::string(name);
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (nColon == std::string_view::npos) break;
        path.remove_prefix(nColon + 1);
    }
    return {};
}

// The last up to nChars characters of a file without its final line break, for a message; empty when
// it cannot be read.
inline std::string FileTail(const std::filesystem::path& file, std::size_t nChars) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(text.find_last_not_of(" \n") + 1);
    return text.size() > nChars ? text.substr(text.size() - nChars) : text;
}

}  // namespace bench
