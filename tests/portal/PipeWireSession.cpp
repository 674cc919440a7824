/*
 * Runs a private pipewire daemon and wireplumber for a test in a fresh temporary runtime
 * directory, and judges readiness by probing the daemon's socket. The constructor looks up both
 * binaries, then Prepare makes the directory and picks a session bus or starts one. Next it starts
 * pipewire, waits for its socket, starts wireplumber and polls HasDefaultMetadata until the
 * "default" metadata object shows up. Each failure leaves its reason in m_error.
 * SetClientEnvironment changes PIPEWIRE_RUNTIME_DIR for this process, and the destructor restores
 * it after stopping both daemons, then removes the directory.
 */
#include "tests/portal/PipeWireSession.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/utils/dict.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "bench/BenchProcess.h"

namespace portaltest {

namespace fs = std::filesystem;

namespace {

// Bounds one probe's wait for its sync reply, so a daemon that accepts the connection but never
// answers cannot stall a single poll step.
constexpr auto kProbeDeadline = std::chrono::seconds(2);

// What one look at the daemon found.
struct ProbeState {
    // Sequence number returned by pw_core_sync; the done event carrying it means every global
    // announced before the sync has already reached OnGlobal.
    int nSyncSeq = 0;
    bool bSynced = false;
    bool bFailed = false;
    bool bDefaultMetadata = false;
};

// Called once for each global the registry announces. Only metadata objects whose name property is
// "default" count; other types, and objects without properties, are skipped.
void OnGlobal(void* pData, uint32_t /*id*/, uint32_t /*permissions*/, const char* pszType,
              uint32_t /*version*/, const spa_dict* pProps) {
    auto* pState = static_cast<ProbeState*>(pData);
    if (std::strcmp(pszType, PW_TYPE_INTERFACE_Metadata) != 0 || pProps == nullptr) return;
    const char* pszName = spa_dict_lookup(pProps, PW_KEY_METADATA_NAME);
    if (pszName != nullptr && std::strcmp(pszName, "default") == 0) pState->bDefaultMetadata = true;
}

// Done events for other ids or other sequence numbers are ignored, so only this probe's own sync
// ends the wait.
void OnDone(void* pData, uint32_t id, int nSeq) {
    auto* pState = static_cast<ProbeState*>(pData);
    if (id == PW_ID_CORE && nSeq == pState->nSyncSeq) pState->bSynced = true;
}

// Only errors on the core end the wait early; errors reported for other ids are ignored.
void OnError(void* pData, uint32_t id, int /*seq*/, int /*res*/, const char* /*message*/) {
    if (id == PW_ID_CORE) static_cast<ProbeState*>(pData)->bFailed = true;
}

// Connects to the daemon at this socket and lists its objects once: whether wireplumber's default
// metadata is among them. Each look is a connection of its own, as a client's would be.
bool HasDefaultMetadata(const std::string& socket) {
    // Calling it again does no harm; it is never undone, as other clients in the program use the library.
    pw_init(nullptr, nullptr);
    pw_main_loop* pLoop = pw_main_loop_new(nullptr);
    if (pLoop == nullptr) return false;
    pw_loop* pInner = pw_main_loop_get_loop(pLoop);
    pw_context* pContext = pw_context_new(pInner, nullptr, 0);
    // Without a context no connection is tried, so bSynced stays false and the probe reports
    // false.
    pw_core* pCore =
        pContext == nullptr
            ? nullptr
            : pw_context_connect(pContext, pw_properties_new(PW_KEY_REMOTE_NAME, socket.c_str(), nullptr), 0);
    ProbeState state;
    if (pCore != nullptr) {
        pw_registry_events registryEvents{};
        registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
        registryEvents.global = OnGlobal;
        pw_core_events coreEvents{};
        coreEvents.version = PW_VERSION_CORE_EVENTS;
        coreEvents.done = OnDone;
        coreEvents.error = OnError;
        spa_hook registryHook{};
        spa_hook coreHook{};
        pw_registry* pRegistry = pw_core_get_registry(pCore, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(pRegistry, &registryHook, &registryEvents, &state);
        pw_core_add_listener(pCore, &coreHook, &coreEvents, &state);
        // The sync goes out after both listeners are added, so the registry's globals arrive
        // before the matching done. For example, if this returns 1, OnDone(PW_ID_CORE, 1) sets
        // bSynced.
        state.nSyncSeq = pw_core_sync(pCore, PW_ID_CORE, 0);
        const auto end = std::chrono::steady_clock::now() + kProbeDeadline;
        pw_loop_enter(pInner);
        // Each iteration waits at most 10 ms, so the deadline is checked at least that often. The
        // loop ends on the sync, on a core error, or after 2 s.
        while (!state.bSynced && !state.bFailed && std::chrono::steady_clock::now() < end)
            pw_loop_iterate(pInner, 10);
        pw_loop_leave(pInner);
        // The hooks come off before the registry and core go away, so no callback can reach state
        // after this point.
        spa_hook_remove(&coreHook);
        spa_hook_remove(&registryHook);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(pRegistry));
        pw_core_disconnect(pCore);
    }
    if (pContext != nullptr) pw_context_destroy(pContext);
    pw_main_loop_destroy(pLoop);
    // The sync must complete, so a timed-out or failed probe reports false even if the metadata
    // was already seen.
    return state.bSynced && state.bDefaultMetadata;
}

}  // namespace

PipeWireSession::PipeWireSession(const std::string& busAddress) {
    const std::string pipewire = bench::FindOnPath("pipewire");
    const std::string wireplumber = bench::FindOnPath("wireplumber");
    // A missing binary marks the session unavailable, which is a reason to skip rather than a
    // failure.
    if (pipewire.empty() || wireplumber.empty()) {
        Unavailable("pipewire or wireplumber is not installed: run scripts/setup-deps");
        return;
    }
    std::string bus;
    // Prepare has already set m_error when it fails.
    if (!Prepare(busAddress, bus)) return;
    const std::vector<std::string> env = DaemonEnvironment(bus);
    // wireplumber connects once, as it starts: it starts after the daemon's socket is there.
    std::string why =
        m_pipewire.Start({pipewire}, env, m_dir + "/pipewire.log") ? "" : "cannot start pipewire";
    std::error_code ec;
    if (why.empty())
        why = WaitWhileRunning([this] { return m_pipewire.IsRunning(); },
                               [&] { return fs::exists(Socket(), ec); }, "pipewire's socket");
    if (why.empty() && !m_wireplumber.Start({wireplumber}, env, m_dir + "/wireplumber.log"))
        why = "cannot start wireplumber";
    if (why.empty())
        why =
            WaitWhileRunning([this] { return IsRunning(); }, [this] { return HasDefaultMetadata(Socket()); },
                             "wireplumber's default metadata");
    // Log tails are appended only for failures that happen after Prepare, once a daemon start has
    // been tried.
    if (!why.empty()) m_error = why + "; the logs end:\n" + LogTails();
}

PipeWireSession::~PipeWireSession() {
    // Stops the daemons in the reverse of their start order.
    m_wireplumber.Stop();
    m_pipewire.Stop();
    if (m_bEnvironmentSet) {
        if (m_savedRuntimeDir)
            setenv("PIPEWIRE_RUNTIME_DIR", m_savedRuntimeDir->c_str(), 1);
        else
            unsetenv("PIPEWIRE_RUNTIME_DIR");
    }
    // The private bus is dropped only after wireplumber, which uses it, has been stopped.
    m_pOwnBus.reset();
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
}

void PipeWireSession::Unavailable(const std::string& why) {
    m_error = why;
    m_bUnavailable = true;
}

// The runtime directory, and the bus wireplumber joins: the one given or one of the session's own.
bool PipeWireSession::Prepare(const std::string& busAddress, std::string& bus) {
    std::string templ = (fs::temp_directory_path() / "vokrm-pipewire-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so templ afterwards holds the
    // created path.
    if (mkdtemp(templ.data()) == nullptr) {
        m_error = "cannot make the runtime directory";
        return false;
    }
    m_dir = templ;
    bus = busAddress;
    if (!bus.empty()) return true;
    m_pOwnBus =
        std::make_unique<waylandtest::PrivateSessionBus>(waylandtest::PrivateSessionBus::Activation::kNone);
    // Marks the session unavailable but goes on, so the IsUp check below still returns false
    // without overwriting this message.
    if (m_pOwnBus->IsUnavailable()) Unavailable(m_pOwnBus->Error());
    if (!m_pOwnBus->IsUp()) {
        if (m_error.empty()) m_error = "the session bus: " + m_pOwnBus->Error();
        return false;
    }
    bus = m_pOwnBus->Address();
    return true;
}

// Everything the daemons read or write stays in the runtime directory: their configuration is the
// system's (none in a home of the user's), wireplumber's remembered state goes there.
std::vector<std::string> PipeWireSession::DaemonEnvironment(const std::string& bus) const {
    return {"PATH=/usr/bin:/bin",
            "HOME=" + m_dir,
            "XDG_RUNTIME_DIR=" + m_dir,
            "PIPEWIRE_RUNTIME_DIR=" + m_dir,
            "XDG_CONFIG_HOME=" + m_dir + "/config",
            "XDG_STATE_HOME=" + m_dir + "/state",
            "DBUS_SESSION_BUS_ADDRESS=" + bus};
}

bool PipeWireSession::IsRunning() { return m_pipewire.IsRunning() && m_wireplumber.IsRunning(); }

std::string PipeWireSession::LogTails() const { return m_pipewire.Report() + "\n" + m_wireplumber.Report(); }

std::vector<std::string> PipeWireSession::ClientEnvironment() const {
    return {"PIPEWIRE_RUNTIME_DIR=" + m_dir};
}

void PipeWireSession::SetClientEnvironment() {
    if (!m_bEnvironmentSet) {
        // The old value is saved only on the first call, so a second call does not record the
        // session's own directory as the original.
        if (const char* pszOld = std::getenv("PIPEWIRE_RUNTIME_DIR")) m_savedRuntimeDir = pszOld;
        m_bEnvironmentSet = true;
    }
    setenv("PIPEWIRE_RUNTIME_DIR", m_dir.c_str(), 1);
}

}  // namespace portaltest
