#pragma once
// An X server with several monitors, for the tests and benches that need more than one (a virtual
// framebuffer server shows one): Xorg with its dummy video driver and tests/x11/xorg-dummy.conf, started
// as bench::XServerProcess starts a server. Its outputs DUMMY0 to DUMMY15 get modes and places with
// xrandr; until then DUMMY0 shows 1024x768 at the origin. Xorg with a video driver runs only as root.
// Starting one takes about a second: share one per suite. The user of this header defines
// VOKRM_XORG_DUMMY_CONF, the configuration's full path (Xorg looks for a relative one in its own
// folders only).

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/XServerProcess.h"

#ifndef VOKRM_XORG_DUMMY_CONF
#error "define VOKRM_XORG_DUMMY_CONF as the full path of tests/x11/xorg-dummy.conf"
#endif

namespace x11test {

class XorgDummyServer {
public:
    // Starts the server with its files in dir; Error() says why when it did not come up.
    explicit XorgDummyServer(const std::filesystem::path& dir) : m_dir(dir) {
        if (dir.empty()) {
            m_error = "no scratch directory for the X server's files";
            return;
        }
        if (geteuid() != 0) {
            m_bLacksRoot = true;
            m_error = "Xorg with the dummy video driver runs only as root";
            return;
        }
        if (bench::FindOnPath("xrandr").empty() || bench::FindOnPath("gtf").empty()) {
            m_error = "xrandr or gtf is not installed: run scripts/setup-deps";
            return;
        }
        m_pServer = std::make_unique<bench::XServerProcess>(
            dir, "Xorg",
            std::vector<std::string>{"-config", VOKRM_XORG_DUMMY_CONF, "-noreset", "-nolisten", "tcp",
                                     "-logfile", (dir / "xorg.log").string()},
            "xorg.out", std::chrono::seconds(20));
        m_error = m_pServer->Error();
    }

    bool IsUp() const { return m_error.empty(); }
    // True when the server could not start only because this process is not root.
    bool LacksRoot() const { return m_bLacksRoot; }
    const std::string& Error() const { return m_error; }
    // DISPLAY and XAUTHORITY for the server's clients.
    std::string Display() const { return m_pServer ? m_pServer->Display() : std::string(); }
    std::string AuthFile() const { return m_pServer ? m_pServer->AuthFile() : std::string(); }

    // Gives output (DUMMY0..DUMMY15) a mode of w x h at 60 Hz and puts it at (x, y) of the desktop, the
    // primary monitor when asked. False when xrandr refused.
    bool AddMonitor(const std::string& output, int w, int h, int x, int y, bool bPrimary = false) {
        const std::string mode = std::to_string(w) + "x" + std::to_string(h);
        const std::vector<std::string> timing = ModeTiming(w, h);
        if (timing.empty()) return false;
        // A mode of that name from an earlier call stays defined: a second definition is refused, harmlessly.
        std::vector<std::string> newMode = {"--newmode", mode};
        newMode.insert(newMode.end(), timing.begin(), timing.end());
        XRandr(newMode);
        std::vector<std::string> place = {"--output", output,  "--mode",
                                          mode,       "--pos", std::to_string(x) + "x" + std::to_string(y)};
        if (bPrimary) place.push_back("--primary");
        return XRandr({"--addmode", output, mode}) && XRandr(place);
    }

    // Turns the output off, as unplugging its monitor would.
    bool RemoveMonitor(const std::string& output) { return XRandr({"--output", output, "--off"}); }

private:
    // Runs xrandr on the server; true when it succeeded.
    bool XRandr(const std::vector<std::string>& arguments) const {
        if (!IsUp()) return false;
        std::vector<std::string> args = {bench::FindOnPath("xrandr")};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const pid_t pid =
            bench::SpawnQuick(args, m_pServer->ClientEnvironment(), (m_dir / "xrandr.out").string());
        return bench::WaitExit(pid, bench::Clock::now() + std::chrono::seconds(10)) == 0;
    }

    // The numbers of a mode line for w x h at 60 Hz as gtf computes them (clock, horizontal and vertical
    // timings, sync polarities), or none when gtf failed. The dummy driver takes any timing within the
    // ranges of the configuration.
    std::vector<std::string> ModeTiming(int w, int h) const {
        const std::filesystem::path out = m_dir / "gtf.out";
        std::filesystem::remove(out);
        const pid_t pid = bench::SpawnQuick(
            {bench::FindOnPath("gtf"), std::to_string(w), std::to_string(h), "60"}, {}, out.string());
        if (bench::WaitExit(pid, bench::Clock::now() + std::chrono::seconds(10)) != 0) return {};
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string keyword, name, word;
            if (!(words >> keyword >> name) || keyword != "Modeline") continue;
            std::vector<std::string> timing;
            while (words >> word) timing.push_back(word);
            return timing;
        }
        return {};
    }

    std::filesystem::path m_dir;
    std::unique_ptr<bench::XServerProcess> m_pServer;
    std::string m_error;
    bool m_bLacksRoot = false;
};

// The one server of a test program, started on first use in a scratch directory of its own and ended
// when the program ends. Qt, once connected, ends the program when its server goes away, so no suite may
// end the server while another could still use it. Each suite places the monitors it needs.
inline XorgDummyServer& SharedXorgDummyServer() {
    struct Holder {
        Holder() {
            std::string templ = "/tmp/vokrm-xorg-XXXXXX";
            if (mkdtemp(templ.data()) != nullptr) dir = templ;
            pServer = std::make_unique<XorgDummyServer>(dir);
        }
        ~Holder() {
            pServer.reset();
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
        std::filesystem::path dir;
        std::unique_ptr<XorgDummyServer> pServer;
    };
    static Holder holder;
    return *holder.pServer;
}

}  // namespace x11test
