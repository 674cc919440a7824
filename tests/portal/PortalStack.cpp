/*
 * Brings up the stack in a fixed order: it checks the compositor and the installed programs, makes
 * the scratch directory and the wlroots backend's configuration, starts the private bus and
 * PipeWire, then starts the backends and finally the portal, polling the bus for each while every
 * daemon still runs. Each stage runs only if the previous one succeeded, and only the first reason
 * for a failure is kept. The destructor stops the portal before its backends, then PipeWire and
 * the bus, and removes the scratch directory.
 */
#include "tests/portal/PortalStack.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/portal/BusConnection.h"

namespace portaltest {

namespace fs = std::filesystem;

namespace {

constexpr char kPortalProgram[] = "/usr/libexec/xdg-desktop-portal";
constexpr char kWlrProgram[] = "/usr/libexec/xdg-desktop-portal-wlr";
constexpr char kGtkProgram[] = "/usr/libexec/xdg-desktop-portal-gtk";
constexpr char kWlrService[] = "org.freedesktop.impl.portal.desktop.wlr";
constexpr char kGtkService[] = "org.freedesktop.impl.portal.desktop.gtk";

// The wlroots backend casts and shoots this output without asking anyone which.
std::string WlrConfig(const std::string& outputName) {
    return "[screencast]\noutput_name=" + outputName + "\nchooser_type=none\n";
}

// The version of the portal's Screenshot interface, 0 while the portal does not answer with one.
std::uint32_t ScreenshotVersion(BusConnection& bus) {
    std::uint32_t nVersion = 0;
    // A failed read, for instance while nobody owns the portal's name yet, counts as 0, so the
    // waiter keeps polling instead of failing.
    if (sd_bus_get_property_trivial(bus.Get(), kPortalService, kPortalPath,
                                    "org.freedesktop.portal.Screenshot", "version", nullptr, 'u',
                                    &nVersion) < 0)
        return 0;
    return nVersion;
}

}  // namespace

PortalStack::PortalStack(const waylandtest::HeadlessSway& sway, const std::string& outputName) {
    if (!sway.IsUp()) {
        Fail("the compositor is not up: " + sway.Error());
        // A compositor that is missing only because of an absent package makes the stack a reason
        // to skip too.
        m_bUnavailable = sway.IsUnavailable();
        return;
    }
    for (const char* pszProgram : {kPortalProgram, kWlrProgram, kGtkProgram}) {
        // A missing program marks the stack unavailable rather than failed, so suites skip on
        // machines without the portals.
        if (access(pszProgram, X_OK) != 0) {
            Unavailable(std::string(pszProgram) + " is not installed: run scripts/setup-deps");
            return;
        }
    }
    m_swayEnvironment = sway.ClientEnvironment();
    if (Prepare(outputName) && StartBusAndPipeWire()) StartPortals();
}

PortalStack::~PortalStack() {
    // The portal goes first, so it does not outlive the backends it talks to.
    m_portal.Stop();
    m_gtk.Stop();
    m_wlr.Stop();
    m_pPipeWire.reset();
    m_pBus.reset();
    std::error_code ec;
    // m_dir stays empty when mkdtemp failed, so nothing is removed then.
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
}

void PortalStack::Fail(const std::string& why) {
    // Only the first reason is kept, so a specific reason given through Unavailable is not
    // replaced by the generic one that follows it.
    if (m_error.empty()) m_error = why;
}

void PortalStack::Unavailable(const std::string& why) {
    Fail(why);
    m_bUnavailable = true;
}

// The scratch directory: the daemons' runtime directory and home, and the wlroots backend's configuration.
bool PortalStack::Prepare(const std::string& outputName) {
    std::string templ = (fs::temp_directory_path() / "vokrm-portal-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own buffer.
    if (mkdtemp(templ.data()) == nullptr) {
        Fail("cannot make the portals' directory");
        return false;
    }
    m_dir = templ;
    std::error_code ec;
    fs::create_directories(m_dir + "/config/xdg-desktop-portal-wlr", ec);
    std::ofstream config(m_dir + "/config/xdg-desktop-portal-wlr/config");
    config << WlrConfig(outputName);
    // ec covers the directory and flush covers the write; a missing directory also makes the
    // stream fail.
    if (ec || !config.flush()) {
        Fail("cannot write the wlroots backend's configuration");
        return false;
    }
    return true;
}

bool PortalStack::StartBusAndPipeWire() {
    m_pBus =
        std::make_unique<waylandtest::PrivateSessionBus>(waylandtest::PrivateSessionBus::Activation::kNone);
    if (!m_pBus->IsUp()) {
        // Unavailable runs before Fail so the bus's own reason is the one kept.
        if (m_pBus->IsUnavailable()) Unavailable(m_pBus->Error());
        Fail("the portals' bus: " + m_pBus->Error());
        return false;
    }
    m_busAddress = m_pBus->Address();
    m_pPipeWire = std::make_unique<PipeWireSession>(m_busAddress);
    if (!m_pPipeWire->IsUp()) {
        if (m_pPipeWire->IsUnavailable()) Unavailable(m_pPipeWire->Error());
        Fail("PipeWire: " + m_pPipeWire->Error());
        return false;
    }
    return true;
}

// The backends first, then the portal: it looks for them once, as it starts.
bool PortalStack::StartPortals() {
    BusConnection bus(m_busAddress);
    if (!bus.IsOpen()) {
        Fail(bus.Error());
        return false;
    }
    const std::vector<std::string> env = DaemonEnvironment();
    if (!m_wlr.Start({kWlrProgram}, env, m_dir + "/wlr.log") ||
        !m_gtk.Start({kGtkProgram}, env, m_dir + "/gtk.log")) {
        Fail("cannot start the portal backends");
        return false;
    }
    // Each wait ends early if any daemon has exited, instead of running to its deadline.
    const auto running = [this] { return IsRunning(); };
    std::string why = WaitWhileRunning(
        running, [&] { return bus.HasOwner(kWlrService) && bus.HasOwner(kGtkService); },
        "the backends' names on the bus");
    // The portal starts only once both backend names are owned, because it looks for backends
    // once, as it starts.
    if (why.empty() && !m_portal.Start({kPortalProgram}, env, m_dir + "/portal.log"))
        why = "cannot start the portal";
    if (why.empty())
        why = WaitWhileRunning(
            running, [&] { return ScreenshotVersion(bus) > 0; }, "the portal's Screenshot interface");
    if (why.empty()) return true;
    Fail(why + "; the logs end:\n" + LogTails());
    return false;
}

// The compositor's clients' environment, the portals' bus and PipeWire, the desktop the portal chooses
// its backends for, and homes in the scratch directory.
std::vector<std::string> PortalStack::DaemonEnvironment() const {
    std::vector<std::string> env = m_swayEnvironment;
    for (const std::string& e : m_pPipeWire->ClientEnvironment()) env.push_back(e);
    for (const std::string& e :
         {"HOME=" + m_dir, "XDG_RUNTIME_DIR=" + m_dir, "XDG_CONFIG_HOME=" + m_dir + "/config",
          "XDG_CACHE_HOME=" + m_dir + "/cache", "XDG_DATA_HOME=" + m_dir + "/data",
          "XDG_STATE_HOME=" + m_dir + "/state", "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
          std::string("XDG_CURRENT_DESKTOP=sway")})
        env.push_back(e);
    return env;
}

bool PortalStack::IsRunning() {
    const bool bPortals =
        m_wlr.IsRunning() && m_gtk.IsRunning() && (m_portal.IsRunning() || !m_portal.WasStarted());
    return bPortals && m_pPipeWire != nullptr && m_pPipeWire->IsRunning();
}

std::string PortalStack::LogTails() const {
    std::string tails = m_wlr.Report() + "\n" + m_gtk.Report() + "\n" + m_portal.Report();
    if (m_pPipeWire != nullptr) tails += "\n" + m_pPipeWire->LogTails();
    return tails;
}

std::vector<std::string> PortalStack::ClientEnvironment() const {
    std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + m_busAddress};
    // Clients get only the compositor's WAYLAND_DISPLAY, while the daemons get the whole of sway's
    // client environment.
    for (const std::string& e : m_swayEnvironment)
        if (e.starts_with("WAYLAND_DISPLAY=")) env.push_back(e);
    // m_pPipeWire is null when the bus failed to start, so PipeWire's variables are then left out.
    if (m_pPipeWire != nullptr)
        for (const std::string& e : m_pPipeWire->ClientEnvironment()) env.push_back(e);
    return env;
}

}  // namespace portaltest
