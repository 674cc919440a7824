#include "platform/linux/GuiProgramPath.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string GuiProgramPath(const std::string& launcherFile) {
    const std::filesystem::path launcher(launcherFile);
    // VOKRM_GUI_FROM_LAUNCHER: the build's, from the folders it installs the two files in.
    return (launcher.parent_path() / VOKRM_GUI_FROM_LAUNCHER).lexically_normal().string();
}

std::string ExecGuiProgram(char* const* argv) {
    // The file itself, whatever link or PATH entry the user started it through: the program lies beside
    // the real file.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "cannot tell where this launcher lies (/proc/self/exe): " + ec.message();
    const std::string program = GuiProgramPath(self.string());
    if (setenv(kLauncherVariable, self.c_str(), 1) != 0) {
        return std::string("cannot name the launcher to ") + program + ": " + std::strerror(errno);
    }
    execv(program.c_str(), argv);
    return "cannot start the companion's program " + program + ": " + std::strerror(errno);
}
