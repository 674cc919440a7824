/*
 * Opens a ScreenCast portal session step by step through asynchronous callbacks. Open asks for the
 * interface's properties, and the answers then lead through CreateSession, SelectSources, Start
 * and OpenPipeWireRemote, each pending step held in m_pRequest or m_pCall. On success onReady
 * receives a duplicated PipeWire socket and the streams; any failure goes through Fail, which ends
 * the session and reports once through onFailed. Both callbacks are cleared before either runs,
 * and Close clears them without calling either. The portal departure count taken at session start
 * tells whether the portal left the bus since.
 */
#include "platform/linux/wayland/portal/ScreenCastSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/linux/wayland/portal/PortalBus.h"

namespace {

constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
constexpr std::uint32_t kSourceMonitor = 1;
constexpr std::uint32_t kCursorHidden = 1;
// These are tested as bits against the portal's AvailableCursorModes.
constexpr std::uint32_t kCursorMetadata = 4;
// cursor_mode came with version 2 of the interface, persist_mode and restore_token with version 4.
constexpr std::uint32_t kCursorModeVersion = 2;
constexpr std::uint32_t kRestoreVersion = 4;

// A "(ii)" value in the variant the message is at: 1 when read, 0 when of another type (skipped), -1 when
// the message is malformed.
int ReadPair(sd_bus_message* m, int& a, int& b) {
    const char* pszContents = nullptr;
    // The signature inside the variant decides whether the value can be read as a pair.
    if (sd_bus_message_peek_type(m, nullptr, &pszContents) <= 0 || pszContents == nullptr) return -1;
    // A wrong type is skipped, not an error, so the caller only loses that one property.
    if (std::strcmp(pszContents, "(ii)") != 0) return sd_bus_message_skip(m, "v") < 0 ? -1 : 0;
    const bool bOk = sd_bus_message_enter_container(m, 'v', "(ii)") > 0 &&
                     sd_bus_message_read(m, "(ii)", &a, &b) >= 0 && sd_bus_message_exit_container(m) >= 0;
    return bOk ? 1 : -1;
}

// One stream's (node id, properties); false when malformed.
bool ReadStream(sd_bus_message* m, ScreenCastStream& stream) {
    bool bPosition = false;
    bool bSize = false;
    if (sd_bus_message_read_basic(m, 'u', &stream.nNodeId) <= 0 ||
        sd_bus_message_enter_container(m, 'a', "{sv}") <= 0)
        return false;
    int r = 0;
    // Each dictionary entry is entered in turn; r becomes 0 at the array's end and negative on a
    // malformed message.
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* pszKey = nullptr;
        if (sd_bus_message_read_basic(m, 's', &pszKey) <= 0) return false;
        int nRead = 0;
        if (std::strcmp(pszKey, "position") == 0)
            bPosition = (nRead = ReadPair(m, stream.x, stream.y)) > 0;
        else if (std::strcmp(pszKey, "size") == 0)
            bSize = (nRead = ReadPair(m, stream.nWidth, stream.nHeight)) > 0;
        else
            nRead = sd_bus_message_skip(m, "v") < 0 ? -1 : 0;
        // A property of an unexpected type leaves its flag false without failing the stream.
        if (nRead < 0 || sd_bus_message_exit_container(m) < 0) return false;
    }
    if (r < 0 || sd_bus_message_exit_container(m) < 0) return false;
    // A place needs both properties with a positive size: a size of (0,1080) leaves bHasPlace
    // false and all four values zeroed.
    stream.bHasPlace = bPosition && bSize && stream.nWidth > 0 && stream.nHeight > 0;
    if (!stream.bHasPlace) stream.x = stream.y = stream.nWidth = stream.nHeight = 0;
    return true;
}

bool ReadStreams(sd_bus_message* m, std::vector<ScreenCastStream>& streams) {
    if (sd_bus_message_enter_container(m, 'a', "(ua{sv})") <= 0) return false;
    int r = 0;
    // Each (ua{sv}) record becomes one stream; the loop ends with r 0 at the array's end.
    while ((r = sd_bus_message_enter_container(m, 'r', "ua{sv}")) > 0) {
        ScreenCastStream stream;
        if (!ReadStream(m, stream) || sd_bus_message_exit_container(m) < 0) return false;
        streams.push_back(stream);
    }
    return r >= 0;
}

}  // namespace

CScreenCastSession::CScreenCastSession(CPortalBus& bus, std::string tokenFile)
    : m_bus(bus), m_tokenFile(std::move(tokenFile)) {}

// Close drops both callbacks before ending the session, so destruction reports nothing.
CScreenCastSession::~CScreenCastSession() { Close(); }

void CScreenCastSession::Open(ReadyCallback onReady, FailedCallback onFailed) {
    // Open on a live session ends the old one first, silently.
    Close();
    m_onReady = std::move(onReady);
    m_onFailed = std::move(onFailed);
    m_pCall = m_bus.Call({"org.freedesktop.DBus.Properties", "GetAll", {std::string(kScreenCast)}},
                         [this](const PortalReply& reply) { OnProperties(reply); });
}

void CScreenCastSession::OnProperties(const PortalReply& reply) {
    if (!reply.bOk) return Fail("the desktop portal offers no screen cast: " + reply.why, false);
    const CPortalResults properties(reply.pMessage, "");
    // Missing properties read as 0; a version of 0 means the portal does not offer the interface.
    m_nVersion = properties.Uint32("version").value_or(0);
    m_nCursorModes = properties.Uint32("AvailableCursorModes").value_or(0);
    if (m_nVersion == 0) return Fail("the desktop portal offers no screen cast", false);
    const std::string token = m_bus.NewToken();
    m_sessionPath = m_bus.SessionPath(token);
    // Snapshot of the portal's departures, compared later to tell whether the portal left the bus
    // during this session.
    m_nSessionDepartures = m_bus.PortalDepartures();
    m_pRequest =
        m_bus.Request({kScreenCast, "CreateSession", {PortalOptions{{"session_handle_token", token}}}},
                      [this](const PortalResponse& response) { OnSessionCreated(response); });
}

void CScreenCastSession::OnSessionCreated(const PortalResponse& response) {
    if (response.outcome != PortalOutcome::Success) return FailAt("CreateSession", response);
    // The portal hands the session's path over as a string, though it is an object path.
    std::optional<std::string> path = response.results.String("session_handle");
    // A string is tried first, then an object path, and the result must be a valid object path
    // before it is used.
    if (!path) path = response.results.ObjectPath("session_handle");
    if (!path || sd_bus_object_path_is_valid(path->c_str()) <= 0)
        return Fail("the portal made no usable screen cast session", false);
    m_sessionPath = *path;
    m_pClosedWatch =
        m_bus.WatchSignal(m_sessionPath, kPortalSessionInterface, "Closed", [this] { OnSessionClosed(); });
    SelectSources();
}

void CScreenCastSession::SelectSources() {
    PortalOptions options{{"types", kSourceMonitor}, {"multiple", true}};
    m_bCursorMetadata = false;
    // A cursor mode the portal does not offer would end the session; hidden is its default anyway.
    if (m_nVersion >= kCursorModeVersion && (m_nCursorModes & kCursorMetadata) != 0) {
        options.emplace_back("cursor_mode", kCursorMetadata);
        m_bCursorMetadata = true;
    } else if (m_nVersion >= kCursorModeVersion && (m_nCursorModes & kCursorHidden) != 0) {
        options.emplace_back("cursor_mode", kCursorHidden);
    }
    // Cleared each time so OnStarted only forgets a token that was actually sent.
    m_sentToken.clear();
    if (m_nVersion >= kRestoreVersion) {
        options.emplace_back("persist_mode", kPortalPersistUntilRevoked);
        m_sentToken = m_tokenFile.Read();
        if (!m_sentToken.empty()) options.emplace_back("restore_token", m_sentToken);
    }
    m_pRequest =
        m_bus.Request({kScreenCast, "SelectSources", {PortalObjectPath{m_sessionPath}, std::move(options)}},
                      [this](const PortalResponse& response) { OnSourcesSelected(response); });
}

void CScreenCastSession::OnSourcesSelected(const PortalResponse& response) {
    if (response.outcome != PortalOutcome::Success) return FailAt("SelectSources", response);
    m_pRequest = m_bus.Request(
        {kScreenCast, "Start", {PortalObjectPath{m_sessionPath}, std::string(), PortalOptions{}}},
        [this](const PortalResponse& response) { OnStarted(response); });
}

void CScreenCastSession::OnStarted(const PortalResponse& response) {
    // A saved token the portal could not restore from (it ends Start instead of asking) would fail the
    // same way every time: it is forgotten, so the next Open asks the user again.
    if (response.outcome == PortalOutcome::Ended && !m_sentToken.empty()) m_tokenFile.Forget();
    if (response.outcome != PortalOutcome::Success) return FailAt("Start", response);
    m_streams.clear();
    // Fails when streams is absent, malformed or empty.
    if (!response.results.Read("streams", "a(ua{sv})",
                               [this](sd_bus_message* m) { return ReadStreams(m, m_streams); }) ||
        m_streams.empty())
        return Fail("the portal started the screen cast without a usable stream", false);
    if (const std::optional<std::string> token = response.results.String("restore_token"))
        m_tokenFile.Save(*token);
    m_pCall =
        m_bus.Call({kScreenCast, "OpenPipeWireRemote", {PortalObjectPath{m_sessionPath}, PortalOptions{}}},
                   [this](const PortalReply& reply) { OnRemoteOpened(reply); });
}

void CScreenCastSession::OnRemoteOpened(const PortalReply& reply) {
    if (!reply.bOk)
        return Fail("the portal would not open the screen cast's PipeWire remote: " + reply.why, false);
    int nPortalFd = -1;
    if (sd_bus_message_read_basic(reply.pMessage, 'h', &nPortalFd) <= 0)
        return Fail("the portal's PipeWire remote is no file descriptor", false);
    // The message owns its descriptor: ours is a copy.
    const int fd = fcntl(nPortalFd, F_DUPFD_CLOEXEC, 3);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        // Our duplicate is closed before failing; the message's own descriptor is left to the
        // message.
        if (fd >= 0) close(fd);
        return Fail("the portal's PipeWire remote is not a socket", false);
    }
    m_pCall.reset();
    m_pRequest.reset();
    // Marks the session as handed over, so a later Closed signal is not treated as a failure.
    m_bOpen = true;
    // Moved into a local and both members cleared before the call, so onReady may call Open or
    // Close without touching the function it runs in.
    const ReadyCallback onReady = std::move(m_onReady);
    m_onReady = nullptr;
    m_onFailed = nullptr;
    onReady(fd, std::move(m_streams));
}

void CScreenCastSession::OnSessionClosed() {
    // The portal closed the session (or left the bus): there is nothing of ours to close any more.
    m_sessionPath.clear();
    // After success the portal's close needs no report; only the watch is dropped.
    if (m_bOpen) {
        m_bOpen = false;
        m_pClosedWatch.reset();
        return;
    }
    // A changed departure count means the portal itself left the bus, not just this session.
    Fail(m_nSessionDepartures != m_bus.PortalDepartures() ? "the desktop portal left the session bus"
                                                          : "the portal closed the screen cast session",
         false);
}

void CScreenCastSession::FailAt(const char* pszStep, const PortalResponse& response) {
    Fail(std::string("the screen cast's ") + pszStep + " did not succeed: " + response.why,
         response.outcome == PortalOutcome::Cancelled);
}

void CScreenCastSession::Fail(const std::string& why, bool bRefused) {
    EndSession();
    // Taken out before the call, like onReady, so onFailed may reopen the session.
    const FailedCallback onFailed = std::move(m_onFailed);
    m_onReady = nullptr;
    m_onFailed = nullptr;
    if (onFailed) onFailed(why, bRefused);
}

void CScreenCastSession::EndSession() {
    m_pRequest.reset();
    m_pCall.reset();
    m_pClosedWatch.reset();
    // Close is sent only to a known session of the same portal instance; after a departure the
    // path means nothing to the bus.
    if (!m_sessionPath.empty() && m_nSessionDepartures == m_bus.PortalDepartures())
        m_bus.Send({kPortalSessionInterface, "Close", {}, m_sessionPath});
    m_sessionPath.clear();
    m_bOpen = false;
}

void CScreenCastSession::Close() {
    // Callbacks are cleared first so ending the session from here reports nothing.
    m_onReady = nullptr;
    m_onFailed = nullptr;
    EndSession();
}
