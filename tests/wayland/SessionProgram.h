#pragma once
// The real program in a headless sway's session: a copy in a sandbox of its own (tests/x11/ProgramSandbox.h)
// started as a Wayland session starts it, WAYLAND_DISPLAY naming the compositor's socket and nothing
// naming an X display or a Qt platform, its standard error kept for the test to read.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wayland/HeadlessSway.h"
#include "tests/x11/ProgramSandbox.h"

namespace waylandtest {

class SessionProgram {
public:
    explicit SessionProgram(const HeadlessSway& sway) : m_sandbox("vokrm-wayland-program") {
        m_env = m_sandbox.Environment();
        std::erase_if(m_env, [](const std::string& e) {
            return e.starts_with("DISPLAY=") || e.starts_with("XAUTHORITY=") ||
                   e.starts_with("WAYLAND_DISPLAY=") || e.starts_with("QT_QPA_PLATFORM=");
        });
        m_env.push_back("WAYLAND_DISPLAY=" + sway.WaylandDisplay());
        // A sanitizer build's options (suppressions of libraries' leaks, say) reach the program too.
        for (const char* pszName : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* pszValue = std::getenv(pszName))
                m_env.push_back(std::string(pszName) + "=" + pszValue);
    }
    // Asks the program to end, and ends it when it does not within the deadline.
    ~SessionProgram() {
        if (m_pid <= 0 || !IsRunning()) return;
        kill(m_pid, SIGTERM);
        if (program_sandbox::WaitExit(m_pid) == -1 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    SessionProgram(const SessionProgram&) = delete;
    SessionProgram& operator=(const SessionProgram&) = delete;

    // The command's folder, where the program keeps its settings and slot files.
    std::filesystem::path ProgramDir() const { return m_sandbox.Dir() / "bin"; }

    // Adds to (or overrides) the environment the program and its commands start with.
    void SetEnvironment(const std::vector<std::string>& variables) {
        for (const std::string& variable : variables) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            std::erase_if(m_env, [&](const std::string& e) { return e.starts_with(name); });
            m_env.push_back(variable);
        }
    }
    // Starts the companion with these arguments and waits until it listens for keys; false, with Error()
    // saying why, when it ended or did not listen in time.
    bool Start(const std::vector<std::string>& arguments = {}) {
        if (m_sandbox.Dir().empty()) return Fail("no sandbox directory");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ErrorFile().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> args = {m_sandbox.Program().string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        m_pid = program_sandbox::Spawn(args, m_env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        if (m_pid <= 0) return Fail("the program did not start");
        const std::filesystem::path socket = m_sandbox.Runtime() / "VOK_RM_2002_01_21.sock";
        const bool bListens =
            program_sandbox::WaitFor([&] { return !IsRunning() || std::filesystem::exists(socket); });
        if (!IsRunning())
            return Fail("the program ended as it started; its standard error:\n" + ErrorOutput());
        if (!bListens)
            return Fail("the program did not start listening; its standard error:\n" + ErrorOutput());
        return true;
    }
    const std::string& Error() const { return m_error; }

    // Runs `vokrm --send CODES...` in the session, or with no display named at all (as from outside the
    // desktop session); its exit code, or -1 when it did not end in time.
    int Send(const std::vector<std::string>& codes, bool bInSession = true) {
        std::vector<std::string> args = {m_sandbox.Program().string(), "--send"};
        args.insert(args.end(), codes.begin(), codes.end());
        std::vector<std::string> env = m_env;
        if (!bInSession)
            std::erase_if(env, [](const std::string& e) { return e.starts_with("WAYLAND_DISPLAY="); });
        return program_sandbox::WaitExit(program_sandbox::Spawn(args, env));
    }
    // Starts the program once more, with an empty runtime directory when asked; its exit code.
    int RunAgain(const std::vector<std::string>& arguments, const std::filesystem::path& runtime = {}) {
        std::vector<std::string> args = {m_sandbox.Program().string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = m_env;
        if (!runtime.empty()) {
            std::erase_if(env, [](const std::string& e) { return e.starts_with("XDG_RUNTIME_DIR="); });
            env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        }
        return program_sandbox::WaitExit(program_sandbox::Spawn(args, env));
    }
    std::filesystem::path SandboxDir() const { return m_sandbox.Dir(); }

    bool IsRunning() {
        if (m_pid <= 0) return false;
        if (waitpid(m_pid, nullptr, WNOHANG) == 0) return true;
        m_pid = -1;
        return false;
    }
    // What it wrote on its standard error.
    std::string ErrorOutput() const {
        std::ifstream in(ErrorFile());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The lines of its standard error but the one that names the display backend it chose.
    std::string UnexpectedErrors() const {
        std::istringstream lines(ErrorOutput());
        std::string unexpected;
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("vokrm: display: ")) unexpected += line + "\n";
        return unexpected;
    }

private:
    std::string ErrorFile() const { return (m_sandbox.Dir() / "stderr").string(); }
    bool Fail(const std::string& why) {
        m_error = why;
        return false;
    }

    program_sandbox::ProgramSandbox m_sandbox;
    std::vector<std::string> m_env;
    pid_t m_pid = -1;
    std::string m_error;
};

}  // namespace waylandtest
