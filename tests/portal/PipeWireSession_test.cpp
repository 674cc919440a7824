// The PipeWire session the portal suites share: it comes up as these machines run tests (as root), a
// client started with nothing but its client environment reaches the daemon and finds the session
// manager there, and ending the session ends both daemons and removes their directory.

#include "tests/portal/PipeWireSession.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"

namespace {

namespace fs = std::filesystem;
using portaltest::PipeWireSession;

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How many running processes have this variable, exactly, in their environment.
int ProcessesWith(const std::string& variable) {
    const std::string wanted = variable + '\0';
    int nFound = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const std::string env = '\0' + ReadWhole(entry.path() / "environ");
        nFound += env.find('\0' + wanted) != std::string::npos;
    }
    return nFound;
}

TEST(PipeWireSessionTest, AClientFindsTheSessionManagerAndTheEndEndsBothDaemons) {
    std::string variable;
    std::string dir;
    {
        PipeWireSession session;
        if (session.IsUnavailable()) GTEST_SKIP() << session.Error();
        ASSERT_TRUE(session.IsUp()) << session.Error();
        dir = session.RuntimeDir();
        variable = "PIPEWIRE_RUNTIME_DIR=" + dir;

        const std::string cli = bench::FindOnPath("pw-cli");
        ASSERT_FALSE(cli.empty()) << "pw-cli is not installed: run scripts/setup-deps";
        std::vector<std::string> env = session.ClientEnvironment();
        env.push_back("PATH=/usr/bin:/bin");
        const std::string out = dir + "/pw-cli.out";
        const int nExit = bench::WaitExit(bench::SpawnQuick({cli, "ls", "Client"}, env, out),
                                          bench::Clock::now() + std::chrono::seconds(10));
        const std::string listing = ReadWhole(out);
        EXPECT_EQ(nExit, 0) << listing;
        EXPECT_NE(listing.find("application.name = \"WirePlumber\""), std::string::npos) << listing;
        EXPECT_GE(ProcessesWith(variable), 2) << "pipewire and wireplumber, found by their environment";
        EXPECT_TRUE(session.IsRunning()) << session.LogTails();
    }
    EXPECT_EQ(ProcessesWith(variable), 0) << "a daemon outlived its session";
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
