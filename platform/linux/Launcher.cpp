// vokrm: the command users run. It answers --help, --version, --send and a wrong command line itself,
// without loading any graphical library, so that a key sent from a keyboard shortcut arrives at once.
// Started without arguments it becomes the companion: the same process, under the same name, runs the
// program that GuiProgramPath.h describes.

#include <cstdio>
#include <string>

#include "platform/linux/CommandLine.h"
#include "platform/linux/GuiProgramPath.h"
#include "shell/Program.h"

int main(int argc, char** argv) {
    const CommandLineRequest request = ParseCommandLine(argc, argv);
    if (request.action != CommandLineAction::Run) return AnswerCommandLine(request, kInstanceMutexName);
    const std::string problem = ExecGuiProgram(argv);
    std::fprintf(stderr, "vokrm: %s\n", problem.c_str());
    return 1;
}
