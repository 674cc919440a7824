// The command line: what each form asks for, and what the user is told.

#include "platform/linux/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds argv the way the C runtime does: the program name, then the given arguments, then a
// terminating null that argc does not count. For example {"--send", "4"} gives argc 3.
CommandLineRequest Parse(const std::vector<const char*>& args) {
    std::vector<const char*> argv = {"vokrm"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

TEST(CommandLineParse, EachFormStandsAlone) {
    // One row per command line. Each row gives the arguments, the expected action and the codes;
    // the two flags default to false, so most rows stop after the codes.
    const struct {
        std::vector<const char*> args;
        CommandLineAction action;
        std::vector<std::uint8_t> codes;
        // The fourth item of a row fills this field, as in {{"--x11"}, Run, {}, true}.
        bool bX11 = false;
        bool bPortal = false;
    } cases[] = {
        {{}, CommandLineAction::Run, {}},
        {{"--x11"}, CommandLineAction::Run, {}, true},
        {{"--x11", "--send", "4"}, CommandLineAction::Error, {}},
        {{"--send", "4", "--x11"}, CommandLineAction::Error, {}},
        {{"--X11"}, CommandLineAction::Error, {}},
        {{"--portal"}, CommandLineAction::Run, {}, false, true},
        {{"--portal", "--x11"}, CommandLineAction::Error, {}},
        {{"--x11", "--portal"}, CommandLineAction::Error, {}},
        {{"--help"}, CommandLineAction::Help, {}},
        {{"-h"}, CommandLineAction::Help, {}},
        {{"--version"}, CommandLineAction::Version, {}},
        {{"--send", "0xF2"}, CommandLineAction::Send, {0xF2}},
        {{"--send", "4", "6", "0xf3", "0XF7", "0"}, CommandLineAction::Send, {4, 6, 0xF3, 0xF7, 0}},
        {{"--send", "255", "0xFF", "0x0", "0x00ff"}, CommandLineAction::Send, {255, 255, 0, 255}},
        {{"--send", "010"}, CommandLineAction::Send, {10}},  // decimal, not octal
        {{"--send", "--help"}, CommandLineAction::Error, {}},
        {{"--send"}, CommandLineAction::Error, {}},
        {{"--send", "256"}, CommandLineAction::Error, {}},
        {{"--send", "0x100"}, CommandLineAction::Error, {}},
        {{"--send", "-1"}, CommandLineAction::Error, {}},
        {{"--send", "+4"}, CommandLineAction::Error, {}},
        {{"--send", "0x"}, CommandLineAction::Error, {}},
        {{"--send", "0x-4"}, CommandLineAction::Error, {}},
        {{"--send", "F2"}, CommandLineAction::Error, {}},
        {{"--send", "4 6"}, CommandLineAction::Error, {}},
        {{"--send", " 4"}, CommandLineAction::Error, {}},
        {{"--send", ""}, CommandLineAction::Error, {}},
        {{"--send", "4", "x"}, CommandLineAction::Error, {}},  // one bad code spoils the lot
        {{"--send", "99999999999999999999999"}, CommandLineAction::Error, {}},
        {{"--help", "--version"}, CommandLineAction::Error, {}},
        {{"--version", "1"}, CommandLineAction::Error, {}},
        {{"4"}, CommandLineAction::Error, {}},
        {{"--sendx", "4"}, CommandLineAction::Error, {}},
        {{"-send", "4"}, CommandLineAction::Error, {}},
        {{"--HELP"}, CommandLineAction::Error, {}},
        {{""}, CommandLineAction::Error, {}},
    };
    for (const auto& c : cases) {
        std::string joined;
        // Brackets around each argument keep empty ones and ones holding spaces visible in the
        // trace: {"--send", " 4"} shows as " [--send] [ 4]".
        for (const char* psz : c.args) joined += std::string(" [") + psz + "]";
        SCOPED_TRACE(joined);
        const CommandLineRequest request = Parse(c.args);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.codes, c.codes);
        EXPECT_EQ(request.bX11, c.bX11);
        EXPECT_EQ(request.bPortal, c.bPortal);
        // A message is present exactly when the action is Error, and is empty for every other
        // action.
        EXPECT_EQ(request.message.empty(), c.action != CommandLineAction::Error);
    }
}

// Each error text must quote the offending word or say what is missing. The checks search for a
// fragment, so the rest of the wording is free to change.
TEST(CommandLineParse, ErrorsNameWhatIsWrong) {
    EXPECT_NE(Parse({"--send", "4", "zebra"}).message.find("'zebra'"), std::string::npos);
    EXPECT_NE(Parse({"--frobnicate"}).message.find("'--frobnicate'"), std::string::npos);
    EXPECT_NE(Parse({"--send"}).message.find("at least one"), std::string::npos);
    EXPECT_NE(Parse({"--help", "x"}).message.find("--help"), std::string::npos);
}

// With argc 0 the parser must not read the vector, whether it is null or holds only the
// terminator.
TEST(CommandLineParse, NoArgumentVectorAtAllRuns) {
    EXPECT_EQ(ParseCommandLine(0, nullptr).action, CommandLineAction::Run);
    const char* argv[] = {nullptr};
    EXPECT_EQ(ParseCommandLine(0, argv).action, CommandLineAction::Run);
}

TEST(CommandLineText, HelpNamesTheProgramItsOptionsAndTheKeys) {
    const std::string help = CommandLineHelpText();
    for (const char* pszPart :
         {"vokrm", "USB presentation remote", "--send", "--help", "-h,", "--version", "0x04  Page Up",
          "0x06  Page Down", "0xF3  highlight band", "0xF7  shade", "0xF2  magnifier", "0xF8  zoom",
          "0xF1  left click", "0xF5  right click / end"}) {
        // Each fragment must appear somewhere in the help text; streaming pszPart names the one
        // that is missing.
        EXPECT_NE(help.find(pszPart), std::string::npos) << pszPart;
    }
    // The help text ends in a newline, so it is made of whole lines.
    EXPECT_EQ(help.back(), '\n');
    const std::string version = CommandLineVersionText();
    // rfind starting at position 0 is a prefix test: the version text must start with the name and
    // a space.
    EXPECT_EQ(version.rfind("vokrm ", 0), 0u);
    // It must also carry something after that prefix, making it longer than the name, a space and
    // a newline alone.
    EXPECT_GT(version.size(), std::string("vokrm \n").size());
}
