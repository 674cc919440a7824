#pragma once
// A session bus of the test's own: dbus-daemon listening on a socket in a scratch directory.
//
// With the system's session configuration the bus starts the services of the system's service files
// when someone asks for their names, as a desktop's bus does. A test that starts its daemons itself
// wants a bus that starts nothing: a service started by the bus would have the bus's environment, not
// the test's (its home, its runtime directory, its display), and could take a name before the test's own
// daemon does.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "tests/WaitFor.h"

namespace waylandtest {

class PrivateSessionBus {
public:
    enum class Activation {
        kSystemServices,  // the system's session configuration: names of its service files start them
        kNone,            // only the test's own daemons: asking for a name nobody owns fails at once
    };

    explicit PrivateSessionBus(Activation activation = Activation::kSystemServices) {
        const std::string daemon = bench::FindOnPath("dbus-daemon");
        if (daemon.empty()) {
            m_error = "dbus-daemon is not installed: run scripts/setup-deps";
            m_bUnavailable = true;
            return;
        }
        std::string dir = (std::filesystem::temp_directory_path() / "vokrm-bus-XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) {
            m_error = "cannot make the bus's directory";
            return;
        }
        m_dir = dir;
        const std::string socket = m_dir + "/bus";
        m_address = "unix:path=" + socket;
        std::vector<std::string> args = {daemon, "--session", "--nofork", "--address=" + m_address};
        if (activation == Activation::kNone) {
            const std::string config = m_dir + "/bus.conf";
            std::ofstream(config) << ConfigWithoutServices(m_address);
            args[1] = "--config-file=" + config;
        }
        m_pid = bench::SpawnTied(args, {"PATH=/usr/bin:/bin"}, m_dir + "/bus.log");
        std::error_code ec;
        if (m_pid <= 0 || !WaitFor([&] { return std::filesystem::exists(socket, ec); }))
            m_error = "dbus-daemon did not start; its log ends: " + bench::FileTail(m_dir + "/bus.log", 2000);
    }
    ~PrivateSessionBus() {
        bench::Stop(m_pid);
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool IsUp() const { return m_error.empty(); }
    bool IsUnavailable() const { return m_bUnavailable; }
    const std::string& Error() const { return m_error; }
    const std::string& Address() const { return m_address; }

private:
    // The session configuration less its service directories: everyone may own and call any name.
    static std::string ConfigWithoutServices(const std::string& address) {
        return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <keep_umask/>\n"
               "  <listen>" +
               address +
               "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }

    std::string m_dir;
    std::string m_address;
    pid_t m_pid = -1;
    std::string m_error;
    bool m_bUnavailable = false;
};

}  // namespace waylandtest
