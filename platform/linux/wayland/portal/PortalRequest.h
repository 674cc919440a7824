#pragma once
// What the program sends the desktop portal and what it waits for: a method call's arguments, the
// results a portal hands back (outside input, read only by their expected types), and the three kinds of
// waiting on the bus: a Request conversation (an immediate reply naming a Request object, later its
// Response signal), a plain method call, and a signal. Each waiter belongs to a CPortalBus, which must
// outlive it, and runs its callback on the bus's thread (the window thread); destroying a waiter means
// its callback never runs.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class CPortalBus;

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kPortalSessionInterface[] = "org.freedesktop.portal.Session";
// A session's persist_mode that keeps the user's grant until the user revokes it, across runs.
inline constexpr std::uint32_t kPortalPersistUntilRevoked = 2;

// A value of a call's arguments or of an options dictionary (a{sv}).
struct PortalObjectPath {
    std::string path;
};
using PortalValue = std::variant<bool, std::int32_t, std::uint32_t, std::string, PortalObjectPath>;
using PortalOptions = std::vector<std::pair<std::string, PortalValue>>;
using PortalArgument =
    std::variant<bool, std::int32_t, std::uint32_t, std::string, PortalObjectPath, PortalOptions>;

// A method of the portal and its arguments. For a Request conversation the last options argument gets
// the handle_token.
struct PortalCall {
    std::string interface;
    std::string method;
    std::vector<PortalArgument> arguments;
    std::string path = kPortalPath;
};

// A new method call message to the portal on pBus; null (and why) when it cannot be built.
sd_bus_message* NewPortalMessage(sd_bus* pBus, const PortalCall& call, std::string& why);

// A dictionary of results (a{sv}) in a message the portal sent. A value is read only when it has the
// type the caller expects; anything else reads as missing.
class CPortalResults {
public:
    CPortalResults() = default;
    // The dictionary that follows the leading values of skippedTypes ("u" for a Response) in pMessage.
    CPortalResults(sd_bus_message* pMessage, std::string skippedTypes);
    CPortalResults(const CPortalResults& other);
    CPortalResults& operator=(const CPortalResults& other);
    ~CPortalResults();

    std::optional<std::string> String(const char* pszKey) const;
    std::optional<std::string> ObjectPath(const char* pszKey) const;
    std::optional<std::uint32_t> Uint32(const char* pszKey) const;
    // The D-Bus type of the key's value; empty when the key is missing.
    std::string TypeOf(const char* pszKey) const;
    // Enters the key's value when it has the given signature and lets read read it from the message;
    // false when the key is missing, of another type, or read says no.
    bool Read(const char* pszKey, const char* pszSignature,
              const std::function<bool(sd_bus_message*)>& read) const;

private:
    // Positions the message at the key's value (inside its variant) when the value has that signature.
    bool Find(const char* pszKey, const char* pszSignature, std::string* pType) const;

    sd_bus_message* m_pMessage = nullptr;
    std::string m_skippedTypes;
};

enum class PortalOutcome {
    Success,    // Response 0: granted and done
    Cancelled,  // Response 1: the user said no
    Ended,      // Response 2 (or any other code): ended some other way, without the results
    Failed,     // the call failed, the answer was malformed, or the portal or the bus went away
    NoAnswer,   // no Response before the deadline (the waiting form only)
};

struct PortalResponse {
    PortalOutcome outcome = PortalOutcome::Failed;
    std::uint32_t nCode = 0;  // the Response code where one came
    CPortalResults results;
    std::string why;  // for every outcome but Success: what happened, in words
};

// A plain method call's reply: pMessage, positioned at the reply's first value, is valid only during the
// callback.
struct PortalReply {
    bool bOk = false;
    std::string why;
    sd_bus_message* pMessage = nullptr;
};

// Something waiting for the portal. The bus tells each waiter when the portal leaves the bus or the
// connection breaks.
class CPortalWaiter {
public:
    virtual ~CPortalWaiter();
    CPortalWaiter(const CPortalWaiter&) = delete;
    CPortalWaiter& operator=(const CPortalWaiter&) = delete;

    std::uint64_t Id() const { return m_nId; }

protected:
    explicit CPortalWaiter(CPortalBus& bus);
    // The portal or the connection is gone; nothing more will come.
    virtual void Lose(const std::string& why) = 0;
    // Runs fn now where that is safe, else later unless this waiter is gone or drops it first.
    void Deliver(std::function<void()> fn);
    void DropDeliveries();

    CPortalBus& m_bus;

private:
    friend class CPortalBus;
    std::uint64_t m_nId = 0;
};

// One Request conversation. The bus hears every Response of the portal from the moment it connects, and
// the Request's path is known to it before the call is sent, so an answer the portal gives before its
// reply still arrives. The callback runs once.
class CPortalRequest : public CPortalWaiter {
public:
    using Callback = std::function<void(PortalResponse)>;
    CPortalRequest(CPortalBus& bus, Callback onResponse);
    // Cancels a pending request.
    ~CPortalRequest() override;

    // Sends the call with a handle_token of our own; a failure to send reaches the callback.
    void Start(PortalCall call);
    // Closes the Request object of a pending request (the portal ends its dialog); the callback never runs.
    void Cancel();
    bool IsPending() const { return m_bPending; }
    // The Request object's path: the one computed from our token, or the portal's where its reply differs.
    const std::string& Path() const { return m_path; }

private:
    friend class CPortalBus;
    static int OnReply(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    // The Response signal at one of our paths, as the bus hands it over.
    void OnResponse(sd_bus_message* pMessage);
    void Finish(PortalResponse response);
    void Lose(const std::string& why) override;
    void Release();

    Callback m_onResponse;
    std::string m_path;
    sd_bus_slot* m_pCallSlot = nullptr;
    bool m_bPending = false;
    bool m_bSent = false;
};

// One method call and its reply. The callback runs once.
class CPortalMethodCall : public CPortalWaiter {
public:
    using Callback = std::function<void(const PortalReply&)>;
    CPortalMethodCall(CPortalBus& bus, Callback onReply);
    ~CPortalMethodCall() override;

    // Sends the call; a failure to send reaches the callback.
    void Start(const PortalCall& call);

private:
    static int OnReply(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    void Finish(const PortalReply& reply);
    void Lose(const std::string& why) override;

    Callback m_onReply;
    sd_bus_slot* m_pSlot = nullptr;
    bool m_bPending = false;
};

// A signal of the portal's object at path: onSignal runs for each one, and once more (then no longer)
// when the portal or the connection goes.
class CPortalSignalWatch : public CPortalWaiter {
public:
    CPortalSignalWatch(CPortalBus& bus, const std::string& path, const char* pszInterface,
                       const char* pszMember, std::function<void()> onSignal);
    ~CPortalSignalWatch() override;

private:
    static int OnSignal(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    static int OnInstalled(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    void Lose(const std::string& why) override;

    std::function<void()> m_onSignal;
    sd_bus_slot* m_pSlot = nullptr;
    bool m_bLost = false;
};
