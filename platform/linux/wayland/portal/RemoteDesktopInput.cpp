/*
 * Drives the RemoteDesktop portal's three-step conversation without blocking. The constructor
 * sends CreateSession; each answer's callback sends the next request, going from CreateSession to
 * SelectDevices to Start, and each request is held in its own member. State moves from Asking to
 * Granted only in OnStarted. Any failed step, or the session's Closed signal, moves it to Refused
 * for good. SendKey and SendButton consult MaySend and then call NotifyKeyboardKeycode or
 * NotifyPointerButton on the session. The restore token is read before SelectDevices and replaced
 * or removed once Start answers.
 */
#include "platform/linux/wayland/portal/RemoteDesktopInput.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace {

constexpr char kRemoteDesktop[] = "org.freedesktop.portal.RemoteDesktop";
// Bit values OR-ed into the "types" option, so one session asks for both keyboard and pointer.
constexpr std::uint32_t kKeyboard = 1;
constexpr std::uint32_t kPointer = 2;

void Say(const std::string& line) { std::fprintf(stderr, "vokrm: %s\n", line.c_str()); }

}  // namespace

CRemoteDesktopInput::CRemoteDesktopInput(CPortalBus& bus, std::string tokenPath)
    : m_bus(bus), m_tokenFile(std::move(tokenPath)) {
    const std::string token = m_bus.NewToken();
    // Where the portal's reply names no session, it is the one the token gives.
    m_session = m_bus.SessionPath(token);
    m_pCreate =
        m_bus.Request({kRemoteDesktop, "CreateSession", {PortalOptions{{"session_handle_token", token}}}},
                      [this](PortalResponse response) { OnSessionCreated(response); });
}

CRemoteDesktopInput::~CRemoteDesktopInput() {
    // The Closed watch is dropped first, so no Closed callback can reach this object while it is
    // being destroyed.
    m_pClosedWatch.reset();
    // Close is sent only for a session the portal made and has not closed itself, and only while
    // the bus still has a connection to send it on.
    if (m_bSessionMade && m_bus.IsConnected()) m_bus.Send({kPortalSessionInterface, "Close", {}, m_session});
}

void CRemoteDesktopInput::OnSessionCreated(const PortalResponse& response) {
    if (response.outcome != PortalOutcome::Success)
        return Refuse("remote input was not granted: " + response.why);
    m_bSessionMade = true;
    // The handle may come as a string or as an object path; whichever is present replaces the
    // predicted path, and if neither is present the predicted path stays.
    if (auto session = response.results.String("session_handle")) m_session = *session;
    if (auto session = response.results.ObjectPath("session_handle")) m_session = *session;
    m_pClosedWatch = m_bus.WatchSignal(m_session, kPortalSessionInterface, "Closed", [this] { OnSessionClosed(); });
    PortalOptions options{{"types", kKeyboard | kPointer}, {"persist_mode", kPortalPersistUntilRevoked}};
    const std::string token = m_tokenFile.Read();
    // A saved token lets the portal skip its dialog; without one the user is asked.
    if (!token.empty()) options.emplace_back("restore_token", token);
    m_pSelect =
        m_bus.Request({kRemoteDesktop, "SelectDevices", {PortalObjectPath{m_session}, std::move(options)}},
                      [this](PortalResponse answer) { OnDevicesSelected(answer); });
}

void CRemoteDesktopInput::OnDevicesSelected(const PortalResponse& response) {
    if (response.outcome != PortalOutcome::Success)
        return Refuse("remote input was not granted: " + response.why);
    // No window of ours to attach the dialog to: the portal shows it on its own.
    m_pStart = m_bus.Request(
        {kRemoteDesktop, "Start", {PortalObjectPath{m_session}, std::string(), PortalOptions{}}},
        [this](PortalResponse answer) { OnStarted(answer); });
}

void CRemoteDesktopInput::OnStarted(const PortalResponse& response) {
    if (response.outcome != PortalOutcome::Success)
        return Refuse("remote input was not granted: " + response.why);
    // A Refused state set meanwhile, for example by the Closed signal, is not overturned by a late
    // grant.
    if (m_state != State::Asking) return;
    m_state = State::Granted;
    // The token sent is used up; the grant brings the next, or none where the portal keeps nothing.
    const std::optional<std::string> token = response.results.String("restore_token");
    // The sent token is spent, so when no new one comes back or it cannot be saved, the file is
    // removed rather than left to be sent again.
    if (!token || !m_tokenFile.Save(*token)) m_tokenFile.Forget();
}

void CRemoteDesktopInput::OnSessionClosed() {
    // Cleared so the destructor does not close a session that is already gone.
    m_bSessionMade = false;
    Refuse("the desktop ended the remote input session");
}

void CRemoteDesktopInput::Refuse(const std::string& why) {
    // Refused is final and reported once, whatever the number of later failures.
    if (m_state == State::Refused) return;
    m_state = State::Refused;
    Say("cannot send Page Up/Page Down or clicks: " + why);
}

bool CRemoteDesktopInput::MaySend() {
    if (m_state == State::Granted) return true;
    // While the user has not answered, events are dropped and this is said only on the first one;
    // once refused, dropping is silent because Refuse already spoke.
    if (m_state == State::Asking && !m_bSaidDropped) {
        m_bSaidDropped = true;
        Say("Page Up/Page Down and clicks are dropped until the desktop grants remote input (answer its "
            "dialog)");
    }
    return false;
}

void CRemoteDesktopInput::SendKey(std::uint16_t nKey, bool bPressed) {
    if (MaySend()) Send("NotifyKeyboardKeycode", nKey, bPressed);
}

void CRemoteDesktopInput::SendButton(std::uint16_t nButton, bool bPressed) {
    if (MaySend()) Send("NotifyPointerButton", nButton, bPressed);
}

void CRemoteDesktopInput::Send(const char* pszMethod, std::uint16_t nCode, bool bPressed) {
    // Arguments are the session, empty options, the code widened to int32 and the pressed state as
    // 1 or 0.
    m_bus.Send({kRemoteDesktop,
                pszMethod,
                {PortalObjectPath{m_session}, PortalOptions{}, static_cast<std::int32_t>(nCode),
                 static_cast<std::uint32_t>(bPressed ? 1 : 0)}});
}
