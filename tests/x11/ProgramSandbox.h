#pragma once
// A copy of the real program in a scratch directory of its own, with its own runtime and settings
// directories, started on the test's display with an environment the test controls, and waited for
// with a deadline.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/linux/GuiProgramPath.h"
#include "tests/WaitFor.h"

namespace program_sandbox {

using ::WaitFor;

// Runs a program with the given environment (and where given, its files opened as the actions say); its
// pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const posix_spawn_file_actions_t* pActions = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, args[0].c_str(), pActions, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// A copy of the built program in dir, laid out as installed: the command in dir/bin, the companion it
// starts where the command looks for it. The command's path; the companion's files go beside it.
inline std::filesystem::path CopyProgram(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path launcher = dir / "bin" / "vokrm";
    const fs::path gui = GuiProgramPath(launcher.string());
    fs::create_directories(launcher.parent_path());
    fs::create_directories(gui.parent_path());
    fs::copy_file(VOKRM_PROGRAM, launcher);
    fs::copy_file(VOKRM_GUI_PROGRAM, gui);
    return launcher;
}

// Waits for a program to end; its exit code, or -1 when it did not end in time or did not exit.
inline int WaitExit(pid_t pid) {
    int nStatus = 0;
    const bool bEnded = WaitFor([&] { return waitpid(pid, &nStatus, WNOHANG) == pid; });
    return bEnded && WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

class ProgramSandbox {
public:
    // Empty Dir() when the directory could not be made.
    explicit ProgramSandbox(const char* pszPrefix) {
        namespace fs = std::filesystem;
        std::string templ = std::string("/tmp/") + pszPrefix + "-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) return;
        m_dir = templ;
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all);
        fs::create_directories(m_dir / "config");
        CopyProgram(m_dir);
    }
    // Ends what is still running, and removes the directory.
    ~ProgramSandbox() {
        for (const pid_t pid : m_running) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    std::filesystem::path Runtime() const { return m_dir / "runtime"; }
    std::filesystem::path Program() const { return m_dir / "bin" / "vokrm"; }

    // The display (and its cookie), and the sandbox's own directories.
    std::vector<std::string> Environment() const {
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + Runtime().string(),
                                        "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
                                        "HOME=" + m_dir.string(), "LANG=en_US.UTF-8",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vokrm-no-bus"};
        for (const char* pszName : {"DISPLAY", "XAUTHORITY"}) {
            if (const char* pszValue = std::getenv(pszName))
                env.push_back(std::string(pszName) + "=" + pszValue);
        }
        return env;
    }

    // Starts the program with these arguments; its standard error goes to errPath when one is given.
    // Its pid, or -1.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& errPath = "") {
        std::vector<std::string> args = {Program().string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = Spawn(args, Environment(), &actions);
        posix_spawn_file_actions_destroy(&actions);
        if (pid >= 0) m_running.push_back(pid);
        return pid;
    }

    // Its exit code, or -1 when it did not end in time or did not exit.
    int WaitExit(pid_t pid) {
        const int nExit = program_sandbox::WaitExit(pid);
        m_running.erase(std::remove(m_running.begin(), m_running.end(), pid), m_running.end());
        return nExit;
    }

private:
    std::filesystem::path m_dir;
    std::vector<pid_t> m_running;
};

}  // namespace program_sandbox
