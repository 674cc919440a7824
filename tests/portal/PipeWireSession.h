#pragma once
// PipeWire for a test: the pipewire daemon and its session manager, wireplumber (which links a stream
// to the node it targets), in a fresh runtime directory of their own, both run as the test's own user
// (root included). wireplumber will not run without a session bus: the session uses the bus it is
// given, or starts one of its own that starts no services.
//
// Ready means a client connects to the socket and finds there the default metadata that wireplumber
// publishes as it starts. Starting takes about 0.2 s: a suite shares one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/portal/TestDaemon.h"
#include "tests/wayland/PrivateSessionBus.h"

namespace portaltest {

class PipeWireSession {
public:
    // Starts both daemons and waits, with a deadline, until they are ready. busAddress: the session bus
    // wireplumber joins; empty for a bus of the session's own.
    explicit PipeWireSession(const std::string& busAddress = {});
    // Ends both (and the bus it started), puts back what SetClientEnvironment changed, and removes the
    // runtime directory.
    ~PipeWireSession();
    PipeWireSession(const PipeWireSession&) = delete;
    PipeWireSession& operator=(const PipeWireSession&) = delete;

    bool IsUp() const { return m_error.empty(); }
    // Why it is not up, with the ends of the daemons' logs.
    const std::string& Error() const { return m_error; }
    // Not up only because pipewire, wireplumber or dbus-daemon is not installed: a reason to skip.
    bool IsUnavailable() const { return m_bUnavailable; }
    // Whether both daemons still run.
    bool IsRunning();
    // The ends of both daemons' logs, for a message.
    std::string LogTails() const;

    // The daemons' runtime directory, which holds their socket.
    const std::string& RuntimeDir() const { return m_dir; }
    // The socket's path: a client may name it in place of the default remote.
    std::string Socket() const { return m_dir + "/pipewire-0"; }
    // What a client process needs in its environment to connect to this session's daemon.
    std::vector<std::string> ClientEnvironment() const;
    // Points the clients in this process at the session (libpipewire reads PIPEWIRE_RUNTIME_DIR when a
    // client connects) until the session ends. Call it before any thread of the test reads the
    // environment.
    void SetClientEnvironment();

private:
    bool Prepare(const std::string& busAddress, std::string& bus);
    std::vector<std::string> DaemonEnvironment(const std::string& bus) const;
    void Unavailable(const std::string& why);

    std::unique_ptr<waylandtest::PrivateSessionBus> m_pOwnBus;
    std::string m_dir;
    TestDaemon m_pipewire;
    TestDaemon m_wireplumber;
    std::string m_error;
    bool m_bUnavailable = false;
    bool m_bEnvironmentSet = false;
    std::optional<std::string> m_savedRuntimeDir;  // PIPEWIRE_RUNTIME_DIR before SetClientEnvironment
};

}  // namespace portaltest
