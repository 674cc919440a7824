// Stands in for the companion behind a copy of the command `vokrm`, so that a test sees what the command
// hands over when it becomes the companion. It writes, one item a line, into "report" beside its own
// file: its pid, its process name, $VOKRM_LAUNCHER ("(unset)" without it), then its arguments, argv[0]
// first. It ends with exit code 7.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream report(self.parent_path() / "report");
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    const char* pszLauncher = getenv("VOKRM_LAUNCHER");
    report << getpid() << '\n' << name << '\n' << (pszLauncher != nullptr ? pszLauncher : "(unset)") << '\n';
    for (int i = 0; i < argc; ++i) report << argv[i] << '\n';
    return 7;
}
