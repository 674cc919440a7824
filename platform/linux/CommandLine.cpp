/*
 * Turns argv into a CommandLineRequest and carries out the requests that need no running
 * companion. ParseCommandLine picks the form from argv[1] alone, hands --send to SendRequest, and
 * checks that every other option stands alone. SendRequest reads each later argument through
 * ParseKeyCode. AnswerCommandLine then prints help or version, forwards Send to
 * SendKeysToInstance, or reports an Error. A Run request falls through to exit code 2 and is left
 * to the caller.
 */
#include "platform/linux/CommandLine.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/linux/InstanceClient.h"

// The build gives the version; a build that does not says so rather than make one up.
#ifndef VOKRM_VERSION
#define VOKRM_VERSION "(development build)"
#endif

namespace {

// Every member except the action keeps its default, so codes is empty, both backend flags are
// false and message is empty.
CommandLineRequest Request(CommandLineAction action) {
    CommandLineRequest request;
    request.action = action;
    return request;
}

// Every error ends with the same pointer to --help, so callers pass only what went wrong.
CommandLineRequest ErrorRequest(std::string message) {
    CommandLineRequest request = Request(CommandLineAction::Error);
    request.message = std::move(message) + " (try 'vokrm --help')";
    return request;
}

CommandLineRequest SendRequest(int argc, const char* const* argv) {
    // argv[0] is the program and argv[1] is "--send", so fewer than three arguments leaves no
    // code.
    if (argc < 3) return ErrorRequest("--send needs at least one key code");
    CommandLineRequest request = Request(CommandLineAction::Send);
    // Codes start at argv[2]. The first bad one rejects the whole request, so no partial list is
    // sent: "vokrm --send 0xF2 300" fails on 300.
    for (int i = 2; i < argc; ++i) {
        std::uint8_t code = 0;
        if (!ParseKeyCode(argv[i], code)) {
            return ErrorRequest(std::string("not a key code: '") + argv[i] +
                                "' (0 to 255, decimal or hexadecimal like 0xF2)");
        }
        request.codes.push_back(code);
    }
    return request;
}

}  // namespace

bool ParseKeyCode(const char* pszText, std::uint8_t& code) {
    if (pszText == nullptr) return false;
    std::string_view text = pszText;
    int nBase = 10;
    // The prefix is taken only when something follows it. A bare "0x" stays base 10, and
    // from_chars then stops at the 'x' and fails. A decimal such as "010" also stays base 10 and
    // gives 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        nBase = 16;
    }
    // from_chars takes no sign, space or prefix of its own: what is left must be digits alone.
    unsigned int uValue = 0;
    const char* pEnd = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), pEnd, uValue, nBase);
    // The empty check rejects "" and a bare prefix. ptr != pEnd rejects trailing characters such
    // as "12a". The 255 limit rejects "0x100" before the narrowing cast.
    if (text.empty() || ec != std::errc() || ptr != pEnd || uValue > 255) return false;
    code = static_cast<std::uint8_t>(uValue);
    return true;
}

CommandLineRequest ParseCommandLine(int argc, const char* const* argv) {
    // No argument, or no argv at all, means run.
    if (argc <= 1 || argv == nullptr) return Request(CommandLineAction::Run);
    // A null argv[1] reads as an empty option and falls to the unknown-option error.
    const std::string_view option = argv[1] != nullptr ? argv[1] : "";
    if (option == "--send") return SendRequest(argc, argv);
    if (option == "--x11" || option == "--portal") {
        // Only argv[1] is read as an option, so "--x11 --portal" is this error rather than both
        // flags.
        if (argc > 2) return ErrorRequest(std::string(option) + " takes no arguments");
        CommandLineRequest request = Request(CommandLineAction::Run);
        request.bX11 = option == "--x11";
        request.bPortal = option == "--portal";
        return request;
    }
    const bool bHelp = option == "--help" || option == "-h";
    const bool bVersion = option == "--version";
    // The option is checked before the argument count, so "vokrm --bogus x" reports the unknown
    // option.
    if (!bHelp && !bVersion) return ErrorRequest("unknown option: '" + std::string(option) + "'");
    if (argc > 2) return ErrorRequest(std::string(option) + " takes no arguments");
    return Request(bHelp ? CommandLineAction::Help : CommandLineAction::Version);
}

std::string CommandLineHelpText() {
    return "Usage: vokrm [--x11 | --portal | --send CODE...]\n"
           "\n"
           "vokrm is the desktop companion of the USB presentation remote. It runs hidden beside the\n"
           "presentation program and turns the remote's keys into Page Up and Page Down, mouse clicks and\n"
           "presentation aids drawn over the screen. Only one companion runs per user.\n"
           "\n"
           "Options:\n"
           "  --x11           run on X11, through XWayland in a Wayland session\n"
           "  --portal        in a Wayland session, capture through the desktop portals as on GNOME and\n"
           "                  KDE Plasma, even where the compositor offers a capture of its own\n"
           "  --send CODE...  hand key codes to the running companion, as if the remote had sent them\n"
           "  -h, --help      show this help and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "Key codes are those the remote sends, each decimal (243) or hexadecimal (0xF3), 0 to 255:\n"
           "  0x04  Page Up\n"
           "  0x06  Page Down\n"
           "  0xF3  highlight band\n"
           "  0xF7  shade\n"
           "  0xF2  magnifier\n"
           "  0xF8  zoom\n"
           "  0xF1  left click\n"
           "  0xF5  right click / end\n"
           "\n"
           "Example: vokrm --send 0xF2   (presses the magnifier key)\n";
}

std::string CommandLineVersionText() { return std::string("vokrm ") + VOKRM_VERSION + "\n"; }

int AnswerCommandLine(const CommandLineRequest& request, const char* pszInstanceName) {
    switch (request.action) {
        case CommandLineAction::Help:
            std::fputs(CommandLineHelpText().c_str(), stdout);
            return 0;
        case CommandLineAction::Version:
            std::fputs(CommandLineVersionText().c_str(), stdout);
            return 0;
        case CommandLineAction::Send: {
            std::string error;
            // The helper's result is the exit code; on failure it fills error with the line
            // printed below.
            const int nResult = SendKeysToInstance(pszInstanceName, request.codes, error);
            if (nResult != 0) std::fprintf(stderr, "vokrm: %s\n", error.c_str());
            return nResult;
        }
        case CommandLineAction::Error:
            std::fprintf(stderr, "vokrm: %s\n", request.message.c_str());
            return 2;
        case CommandLineAction::Run:
            break;
    }
    return 2;  // running is the caller's to do
}
