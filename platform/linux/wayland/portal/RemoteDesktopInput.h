#pragma once
// The input service over the desktop's RemoteDesktop portal, where the program cannot make a uinput
// device of its own: Page Up, Page Down and the clicks are sent to the portal, which hands them to the
// compositor. The portal asks the user first, in a dialog that may be answered much later or never;
// nothing waits for it. Until it grants the session, keys and clicks are dropped (the first says so
// once); a refusal says so once and the service sends nothing from then on.
//
// The portal may remember the answer: the restore token it hands back with the grant lets the next run
// skip the dialog. It is kept in a file, used once, and replaced by the token of each new grant.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/RestoreTokenFile.h"
#include "platform/linux/wayland/uinput/EvdevInput.h"

class CRemoteDesktopInput : public CEvdevInput {
public:
    // Asks the portal on bus (which outlives the service) for a keyboard and pointer session at once,
    // with the token saved at tokenPath if there is one.
    CRemoteDesktopInput(CPortalBus& bus, std::string tokenPath);
    // Closes the session.
    ~CRemoteDesktopInput() override;
    CRemoteDesktopInput(const CRemoteDesktopInput&) = delete;
    CRemoteDesktopInput& operator=(const CRemoteDesktopInput&) = delete;

    enum class State {
        Asking,   // the conversation runs, or the user has not answered yet
        Granted,  // keys and clicks go out
        Refused,  // refused, failed or ended: nothing goes out from then on
    };
    State GetState() const { return m_state; }

protected:
    void SendKey(std::uint16_t nKey, bool bPressed) override;
    void SendButton(std::uint16_t nButton, bool bPressed) override;

private:
    void OnSessionCreated(const PortalResponse& response);
    void OnDevicesSelected(const PortalResponse& response);
    void OnStarted(const PortalResponse& response);
    void OnSessionClosed();
    // Whether an event may go out now; says once why not while the user has not answered.
    bool MaySend();
    void Send(const char* pszMethod, std::uint16_t nCode, bool bPressed);
    void Refuse(const std::string& why);

    CPortalBus& m_bus;
    CRestoreTokenFile m_tokenFile;
    std::string m_session;
    State m_state = State::Asking;
    // The portal made the session and has not closed it: ours to close.
    bool m_bSessionMade = false;
    bool m_bSaidDropped = false;
    // One per step, so no step's callback ends the request it runs from.
    std::unique_ptr<CPortalRequest> m_pCreate;
    std::unique_ptr<CPortalRequest> m_pSelect;
    std::unique_ptr<CPortalRequest> m_pStart;
    std::unique_ptr<CPortalSignalWatch> m_pClosedWatch;
};
