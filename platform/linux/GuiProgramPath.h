#pragma once
// The command `vokrm` is a small launcher that links neither Qt nor X11, so that `vokrm --send`, the
// command behind every keyboard shortcut bound to the companion, starts in a few milliseconds. A plain
// `vokrm` replaces the launcher (same process, same name) by the program that runs the companion, a file
// also named `vokrm` at a fixed place relative to the launcher's folder: libexec/vokrm/ beside bin/ when
// installed, and the same relative place in the build tree.

#include <string>

// The variable in which the launcher names its own file to the program: the settings and picture slots
// kept beside the program's file go beside the command the user runs, as they always did, not into
// libexec.
inline constexpr const char* kLauncherVariable = "VOKRM_LAUNCHER";

// The program that a launcher at launcherFile (an absolute path) starts, "." and ".." resolved.
std::string GuiProgramPath(const std::string& launcherFile);

// Replaces this process by the program beside this launcher's own file, with the same arguments,
// argv[0] included, and the launcher's file in kLauncherVariable. Returns only when that fails: then
// with one line for the user that names the path and says why.
std::string ExecGuiProgram(char* const* argv);
