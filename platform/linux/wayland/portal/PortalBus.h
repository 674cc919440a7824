#pragma once
// The program's connection to the desktop portal (org.freedesktop.portal.Desktop at
// /org/freedesktop/portal/desktop) on the session bus, spoken with sd-bus on the window thread.
//
// A portal method that may ask the user answers at once with the path of a Request object and later, in
// that object's Response signal, with the outcome. The program either waits for one Response with a
// deadline (the bus is read here, without running Qt's event loop, which would hand the window thread the
// core's other messages mid-call), or hears it in a callback: the bus's socket and sd-bus's own timeout
// are then watched from Qt's event loop, so nothing needs a thread or a periodic wake-up.
//
// Callbacks run on the window thread, never inside the call that started them, and never inside a wait
// for another answer: what arrives for others meanwhile is handed over when the wait is over, from Qt's
// event loop (which must run on this thread for the callbacks to come at all).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/wayland/portal/PortalRequest.h"

class CPortalBusWatch;

class CPortalBus {
public:
    // The session bus of this login ($DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus).
    CPortalBus();
    // The bus at a D-Bus address (tests give their own bus).
    explicit CPortalBus(const std::string& address);
    ~CPortalBus();
    CPortalBus(const CPortalBus&) = delete;
    CPortalBus& operator=(const CPortalBus&) = delete;

    bool IsConnected() const { return m_pBus != nullptr && !m_bBroken; }
    // Why there is no connection, or why it broke.
    const std::string& Error() const { return m_error; }
    // Our unique name on the bus (":1.42"); empty without a connection.
    const std::string& UniqueName() const { return m_uniqueName; }

    // The "version" property of the portal's interface (org.freedesktop.portal.Screenshot, say); 0 when
    // the portal or the interface is missing, or no answer came within nTimeoutMs. Asking starts the
    // portal through D-Bus activation where it is not running yet; it answers once it has started its
    // backends: about half a second for the portal, its wlroots and GTK backends and PipeWire together on
    // a test machine, seconds on a loaded login. A first ask should allow a few seconds.
    std::uint32_t InterfaceVersion(const std::string& interface, int nTimeoutMs);

    // A handle_token of our own, new for each call: a valid object path element nobody can guess.
    std::string NewToken();
    // The path the portal gives a Request or a Session object made for us with token: our unique name
    // without its ':' and with '_' for '.', then the token (":1.42" -> .../request/1_42/TOKEN).
    std::string RequestPath(const std::string& token) const;
    std::string SessionPath(const std::string& token) const;

    // A Request conversation; onResponse runs once, later (with Failed where the call cannot be sent).
    std::unique_ptr<CPortalRequest> Request(PortalCall call, CPortalRequest::Callback onResponse);
    // The same, waited for here: at most nTimeoutMs, after which the Request is closed (the portal ends
    // its dialog) and the outcome is NoAnswer.
    PortalResponse RequestAndWait(PortalCall call, int nTimeoutMs);
    // A plain method call; onReply runs once, later.
    std::unique_ptr<CPortalMethodCall> Call(const PortalCall& call, CPortalMethodCall::Callback onReply);
    // A method call whose reply nobody wants (Session.Close, an input event); false when it cannot be sent.
    bool Send(const PortalCall& call);
    std::unique_ptr<CPortalSignalWatch> WatchSignal(const std::string& path, const char* pszInterface,
                                                    const char* pszMember, std::function<void()> onSignal);

    // How often the portal has left the bus so far: what it made for us before then is gone with it.
    std::uint64_t PortalDepartures() const { return m_nPortalDepartures; }

    // For the waiters: the connection, and the watch brought up to date after something was sent.
    sd_bus* Connection() const { return m_pBus; }
    void Arm();

private:
    friend class CPortalWaiter;
    friend class CPortalRequest;
    friend class CPortalBusWatch;
    static int OnResponse(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    static int OnResponsesHeard(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    static int OnNameOwnerChanged(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    static int OnDisconnected(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    bool Start(int nResult);
    std::uint64_t Register(CPortalWaiter* pWaiter);
    void Unregister(std::uint64_t nId);
    // Runs fn now where that is safe (during the event loop's dispatch, or for the answer being waited
    // for), else later from the event loop, unless the waiter is gone or drops it by then.
    void Deliver(std::uint64_t nWaiterId, std::function<void()> fn);
    void DropDeliveries(std::uint64_t nWaiterId);
    void Break(int nError);
    // A Response at path goes to pRequest (a request may have two paths: ours and the portal's).
    void ExpectResponse(const std::string& path, CPortalRequest* pRequest);
    void ForgetResponses(const CPortalRequest* pRequest);
    // Tells every waiter that nothing more will come.
    void LoseAll(const std::string& why);
    // Reads and dispatches what has arrived, and hands over what waited; for the event loop.
    void Dispatch();
    bool IsAwaited(std::uint64_t nId) const;

    sd_bus* m_pBus = nullptr;
    sd_bus_slot* m_pResponseSlot = nullptr;
    sd_bus_slot* m_pOwnerSlot = nullptr;
    sd_bus_slot* m_pDisconnectSlot = nullptr;
    std::string m_error;
    std::string m_uniqueName;
    bool m_bBroken = false;
    std::uint64_t m_nNextId = 1;
    std::uint64_t m_nTokens = 0;
    std::uint64_t m_nPortalDepartures = 0;
    std::map<std::uint64_t, CPortalWaiter*> m_waiters;
    std::map<std::string, CPortalRequest*> m_responders;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> m_deferred;
    std::vector<std::uint64_t> m_awaited;  // the answers waited for here, innermost last
    bool m_bDispatching = false;
    std::unique_ptr<CPortalBusWatch> m_pWatch;
};
