#pragma once
// The desktop portals of a session, on a headless sway: a session bus of their own, PipeWire
// (PipeWireSession.h), the wlroots backend (screenshots and screen casts of the output named), the GTK
// backend (the portal offers screenshots only when some backend grants access) and the portal itself,
// which takes the backends that name the desktop "sway" and the GTK one for the rest. All run as the
// test's own user, root included: root reaches sway's socket, and the program under test, root as well,
// reaches their bus. Their homes, configuration and runtime files are in a scratch directory.
//
// The bus starts no services: the portal finds the backends the stack started or none, never one the
// bus would start with the bus's own environment. Up means the portal answers with its Screenshot
// interface. Starting takes about half a second: suites share one stack. The wlroots backend writes every
// screenshot to the same file, /tmp/out.png, whichever stack asks: one stack on a machine at a time.

#include <memory>
#include <string>
#include <vector>

#include "tests/portal/PipeWireSession.h"
#include "tests/portal/TestDaemon.h"
#include "tests/wayland/HeadlessSway.h"
#include "tests/wayland/PrivateSessionBus.h"

namespace portaltest {

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

class PortalStack {
public:
    // Starts on a compositor that is up and waits, with a deadline, until the portal answers.
    explicit PortalStack(const waylandtest::HeadlessSway& sway, const std::string& outputName = "HEADLESS-1");
    ~PortalStack();
    PortalStack(const PortalStack&) = delete;
    PortalStack& operator=(const PortalStack&) = delete;

    bool IsUp() const { return m_error.empty(); }
    // Why it is not up, with the ends of the daemons' logs.
    const std::string& Error() const { return m_error; }
    // Not up only because this machine lacks a package the stack needs: a reason to skip.
    bool IsUnavailable() const { return m_bUnavailable; }
    // Whether every daemon still runs.
    bool IsRunning();
    // The ends of every daemon's log, for a message.
    std::string LogTails() const;

    const std::string& BusAddress() const { return m_busAddress; }
    // What a client of the portals needs in its environment: their bus, the compositor, PipeWire.
    std::vector<std::string> ClientEnvironment() const;
    // The stack's PipeWire, once it is up.
    PipeWireSession& PipeWire() { return *m_pPipeWire; }

private:
    bool Prepare(const std::string& outputName);
    bool StartBusAndPipeWire();
    bool StartPortals();
    std::vector<std::string> DaemonEnvironment() const;
    void Fail(const std::string& why);
    void Unavailable(const std::string& why);

    std::vector<std::string> m_swayEnvironment;
    std::string m_dir;
    std::unique_ptr<waylandtest::PrivateSessionBus> m_pBus;
    std::string m_busAddress;
    std::unique_ptr<PipeWireSession> m_pPipeWire;
    TestDaemon m_wlr;
    TestDaemon m_gtk;
    TestDaemon m_portal;
    std::string m_error;
    bool m_bUnavailable = false;
};

}  // namespace portaltest
