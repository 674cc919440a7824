#pragma once
// The program's command line:
//   vokrm                    runs the companion
//   vokrm --x11              runs the companion on X11 (through XWayland in a Wayland session)
//   vokrm --portal           runs it in a Wayland session through the desktop portals, as where the
//                            compositor offers no capture of its own
//   vokrm --send CODE...     hands key codes to the running companion, as if the remote had sent them
//   vokrm --help | -h        says how to use it
//   vokrm --version          says which version it is

#include <cstdint>
#include <string>
#include <vector>

enum class CommandLineAction { Run, Send, Help, Version, Error };

struct CommandLineRequest {
    CommandLineAction action = CommandLineAction::Run;
    std::vector<std::uint8_t> codes;  // Send: the key codes, in order
    bool bX11 = false;                // Run: X11 asked for outright
    bool bPortal = false;             // Run: the desktop portals asked for outright
    std::string message;              // Error: what is wrong, for the user
};

// argv[0] is the program; each form above stands alone, anything else is an error.
CommandLineRequest ParseCommandLine(int argc, const char* const* argv);

// A key code as the user writes it: decimal ("243") or hexadecimal with 0x ("0xF3"), 0 to 255.
// Leading zeros of a decimal code do not make it octal.
bool ParseKeyCode(const char* pszText, std::uint8_t& code);

// What --help prints.
std::string CommandLineHelpText();

// What --version prints.
std::string CommandLineVersionText();

// Carries out every request but Run, the same in both of the program's files: help and version on
// standard output; an error (exit code 2) or a failed send (1) as one line on standard error. Send hands
// the codes to the instance holding the lock of that name. The exit code.
int AnswerCommandLine(const CommandLineRequest& request, const char* pszInstanceName);
