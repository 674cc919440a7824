/*
 * Builds portal method calls as sd-bus messages and runs three kinds of asynchronous wait on them.
 * NewPortalMessage turns a PortalCall's variant arguments into D-Bus values, with an options list
 * becoming an a{sv} dictionary. CPortalResults keeps a reference to a received message and rewinds
 * it for every lookup, handing a value out only under the signature asked for. CPortalRequest
 * registers its Request path before sending and finishes on the Response signal; CPortalMethodCall
 * finishes on the reply; CPortalSignalWatch forwards matching signals. Each waiter hands its
 * callback to the bus through Deliver.
 */
#include "platform/linux/wayland/portal/PortalRequest.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/linux/wayland/portal/PortalBus.h"

namespace {

constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

// sd-bus returns errors as negative errno values; either sign gives the same text.
std::string ErrorText(int nError) { return std::strerror(nError < 0 ? -nError : nError); }

// The one-letter D-Bus signature of the held alternative, used as the variant's contents signature
// in AppendOptions; PortalObjectPath, the only type left, falls through to 'o'.
char TypeOf(const PortalValue& value) {
    return std::visit(
        [](const auto& v) -> char {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return 'b';
            if constexpr (std::is_same_v<T, std::int32_t>) return 'i';
            if constexpr (std::is_same_v<T, std::uint32_t>) return 'u';
            if constexpr (std::is_same_v<T, std::string>) return 's';
            return 'o';
        },
        value);
}

int AppendValue(sd_bus_message* pMessage, const PortalValue& value) {
    return std::visit(
        [pMessage](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                // sd-bus reads and writes a 'b' value as an int, so the bool is widened first.
                const int b = v ? 1 : 0;
                return sd_bus_message_append_basic(pMessage, 'b', &b);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return sd_bus_message_append_basic(pMessage, 'i', &v);
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                return sd_bus_message_append_basic(pMessage, 'u', &v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return sd_bus_message_append_basic(pMessage, 's', v.c_str());
            } else {
                return sd_bus_message_append_basic(pMessage, 'o', v.path.c_str());
            }
        },
        value);
}

// Each entry is an e{sv}: the key, then a variant opened with the value's own signature, then both
// closed. After the first negative result every later step is skipped and that code is returned;
// an empty list gives an empty array.
int AppendOptions(sd_bus_message* pMessage, const PortalOptions& options) {
    int r = sd_bus_message_open_container(pMessage, 'a', "{sv}");
    for (const auto& [key, value] : options) {
        const char signature[2] = {TypeOf(value), '\0'};
        if (r >= 0) r = sd_bus_message_open_container(pMessage, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append_basic(pMessage, 's', key.c_str());
        if (r >= 0) r = sd_bus_message_open_container(pMessage, 'v', signature);
        if (r >= 0) r = AppendValue(pMessage, value);
        if (r >= 0) r = sd_bus_message_close_container(pMessage);
        if (r >= 0) r = sd_bus_message_close_container(pMessage);
    }
    if (r >= 0) r = sd_bus_message_close_container(pMessage);
    return r;
}

int AppendArgument(sd_bus_message* pMessage, const PortalArgument& argument) {
    return std::visit(
        [pMessage](const auto& v) -> int {
            // Every other alternative exists in PortalValue too, so it is converted and appended
            // as a bare value.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, PortalOptions>)
                return AppendOptions(pMessage, v);
            else
                return AppendValue(pMessage, PortalValue(v));
        },
        argument);
}

std::string BusErrorText(const sd_bus_message* pMessage) {
    const sd_bus_error* pError = sd_bus_message_get_error(const_cast<sd_bus_message*>(pMessage));
    if (pError == nullptr || pError->name == nullptr) return "an error without a name";
    std::string text = pError->name;
    if (pError->message != nullptr && *pError->message != '\0') text += std::string(": ") + pError->message;
    return text;
}

std::shared_ptr<sd_bus_message> Held(sd_bus_message* pMessage) {
    return {sd_bus_message_ref(pMessage), [](sd_bus_message* p) { sd_bus_message_unref(p); }};
}

}  // namespace

// The caller owns the returned message and must unref it. Arguments after the first failure are
// not appended, and a message that failed to build is unreffed here.
sd_bus_message* NewPortalMessage(sd_bus* pBus, const PortalCall& call, std::string& why) {
    sd_bus_message* pMessage = nullptr;
    int r = sd_bus_message_new_method_call(pBus, &pMessage, kPortalService, call.path.c_str(),
                                           call.interface.c_str(), call.method.c_str());
    for (const PortalArgument& argument : call.arguments) {
        if (r >= 0) r = AppendArgument(pMessage, argument);
    }
    if (r >= 0) return pMessage;
    why = "cannot build the portal call " + call.method + ": " + ErrorText(r);
    sd_bus_message_unref(pMessage);
    return nullptr;
}

// ---- results ----

CPortalResults::CPortalResults(sd_bus_message* pMessage, std::string skippedTypes)
    : m_pMessage(sd_bus_message_ref(pMessage)), m_skippedTypes(std::move(skippedTypes)) {}

// Copies share one message through its reference count, read position included; Find rewinds
// before each lookup, so that does not matter.
CPortalResults::CPortalResults(const CPortalResults& other)
    : m_pMessage(sd_bus_message_ref(other.m_pMessage)), m_skippedTypes(other.m_skippedTypes) {}

CPortalResults& CPortalResults::operator=(const CPortalResults& other) {
    if (this != &other) {
        // The new reference is taken before the old one is dropped, so a message shared by both
        // sides is never freed in between.
        sd_bus_message* pOld = m_pMessage;
        m_pMessage = sd_bus_message_ref(other.m_pMessage);
        m_skippedTypes = other.m_skippedTypes;
        sd_bus_message_unref(pOld);
    }
    return *this;
}

CPortalResults::~CPortalResults() { sd_bus_message_unref(m_pMessage); }

bool CPortalResults::Find(const char* pszKey, const char* pszSignature, std::string* pType) const {
    sd_bus_message* m = m_pMessage;
    // Rewinding and skipping the leading values (the "u" code of a Response) brings the reader
    // back to the dictionary on each call.
    if (m == nullptr || sd_bus_message_rewind(m, 1) < 0) return false;
    if (!m_skippedTypes.empty() && sd_bus_message_skip(m, m_skippedTypes.c_str()) < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* pszName = nullptr;
        if (sd_bus_message_read_basic(m, 's', &pszName) <= 0) return false;
        // A different key: skip its variant and leave the entry. When a key appears twice, the
        // first entry decides.
        if (std::strcmp(pszName, pszKey) != 0) {
            if (sd_bus_message_skip(m, "v") < 0 || sd_bus_message_exit_container(m) < 0) return false;
            continue;
        }
        char type = 0;
        const char* pszContents = nullptr;
        if (sd_bus_message_peek_type(m, &type, &pszContents) <= 0 || type != 'v' || pszContents == nullptr)
            return false;
        // The type is reported before the signature check, so TypeOf learns it with a null
        // signature, for which Find returns false.
        if (pType != nullptr) *pType = pszContents;
        // On success the message is left inside the variant, at the value; a key holding v "s"
        // reads through String but not through ObjectPath, whose signature "o" differs.
        return pszSignature != nullptr && std::strcmp(pszContents, pszSignature) == 0 &&
               sd_bus_message_enter_container(m, 'v', pszSignature) > 0;
    }
    return false;
}

std::optional<std::string> CPortalResults::String(const char* pszKey) const {
    const char* psz = nullptr;
    if (!Find(pszKey, "s", nullptr) || sd_bus_message_read_basic(m_pMessage, 's', &psz) <= 0)
        return std::nullopt;
    return std::string(psz);
}

std::optional<std::string> CPortalResults::ObjectPath(const char* pszKey) const {
    const char* psz = nullptr;
    if (!Find(pszKey, "o", nullptr) || sd_bus_message_read_basic(m_pMessage, 'o', &psz) <= 0)
        return std::nullopt;
    return std::string(psz);
}

std::optional<std::uint32_t> CPortalResults::Uint32(const char* pszKey) const {
    std::uint32_t n = 0;
    if (!Find(pszKey, "u", nullptr) || sd_bus_message_read_basic(m_pMessage, 'u', &n) <= 0)
        return std::nullopt;
    return n;
}

std::string CPortalResults::TypeOf(const char* pszKey) const {
    std::string type;
    Find(pszKey, nullptr, &type);
    return type;
}

bool CPortalResults::Read(const char* pszKey, const char* pszSignature,
                          const std::function<bool(sd_bus_message*)>& read) const {
    return Find(pszKey, pszSignature, nullptr) && read(m_pMessage);
}

// ---- waiters ----

CPortalWaiter::CPortalWaiter(CPortalBus& bus) : m_bus(bus), m_nId(bus.Register(this)) {}

// Construction registers with the bus for an id; unregistering here is what keeps the bus from
// calling a destroyed waiter.
CPortalWaiter::~CPortalWaiter() { m_bus.Unregister(m_nId); }

void CPortalWaiter::Deliver(std::function<void()> fn) { m_bus.Deliver(m_nId, std::move(fn)); }

void CPortalWaiter::DropDeliveries() { m_bus.DropDeliveries(m_nId); }

CPortalRequest::CPortalRequest(CPortalBus& bus, Callback onResponse)
    : CPortalWaiter(bus), m_onResponse(std::move(onResponse)) {}

CPortalRequest::~CPortalRequest() { Cancel(); }

// m_bPending is set first so every failure path below still delivers one Failed response through
// Finish.
void CPortalRequest::Start(PortalCall call) {
    m_bPending = true;
    std::string why;
    PortalOptions* pOptions = nullptr;
    for (PortalArgument& argument : call.arguments) {
        // When several options arguments are given, the last one carries handle_token.
        if (auto* p = std::get_if<PortalOptions>(&argument)) pOptions = p;
    }
    if (!m_bus.IsConnected()) {
        why = "no session bus: " + m_bus.Error();
    } else if (pOptions == nullptr) {
        why = "the portal call " + call.method + " has no options to carry its handle_token";
    } else {
        const std::string token = m_bus.NewToken();
        pOptions->emplace_back("handle_token", token);
        m_path = m_bus.RequestPath(token);
        // The portal may answer before its reply reaches us: the bus knows the path before the call.
        m_bus.ExpectResponse(m_path, this);
        if (sd_bus_message* pMessage = NewPortalMessage(m_bus.Connection(), call, why)) {
            const int r = sd_bus_call_async(m_bus.Connection(), &m_pCallSlot, pMessage, OnReply, this, 0);
            sd_bus_message_unref(pMessage);
            if (r >= 0) {
                // m_bSent marks that the portal has the call, so Cancel sends Close only then.
                m_bSent = true;
                m_bus.Arm();
                return;
            }
            why = "cannot call the portal's " + call.method + ": " + ErrorText(r);
        }
    }
    Finish({PortalOutcome::Failed, 0, {}, why});
}

// The reply only confirms the Request's path; the request finishes on the Response signal, on a
// failure here, or on Lose.
int CPortalRequest::OnReply(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    auto* pSelf = static_cast<CPortalRequest*>(pData);
    if (sd_bus_message_is_method_error(pMessage, nullptr)) {
        pSelf->Finish(
            {PortalOutcome::Failed, 0, {}, "the portal refused the call: " + BusErrorText(pMessage)});
        return 0;
    }
    const char* pszHandle = nullptr;
    if (sd_bus_message_read_basic(pMessage, 'o', &pszHandle) <= 0) {
        pSelf->Finish({PortalOutcome::Failed, 0, {}, "the portal's reply names no Request object"});
        return 0;
    }
    // A portal older than the token convention makes its own path: its Response comes there.
    if (pSelf->m_path != pszHandle) {
        pSelf->m_path = pszHandle;
        pSelf->m_bus.ExpectResponse(pSelf->m_path, pSelf);
    }
    return 0;
}

// Code 0 is Success, 1 Cancelled and any other Ended; code 2 gives the why "the portal ended the
// request (response 2)".
void CPortalRequest::OnResponse(sd_bus_message* pMessage) {
    std::uint32_t nCode = 0;
    if (!sd_bus_message_has_signature(pMessage, "ua{sv}") ||
        sd_bus_message_read_basic(pMessage, 'u', &nCode) <= 0) {
        Finish({PortalOutcome::Failed, 0, {}, "the portal's answer is malformed"});
        return;
    }
    // The results keep a reference to the signal and skip its leading "u", so the dictionary stays
    // readable in the callback.
    PortalResponse response{PortalOutcome::Success, nCode, CPortalResults(pMessage, "u"), {}};
    if (nCode == 1) {
        response.outcome = PortalOutcome::Cancelled;
        response.why = "the user cancelled";
    } else if (nCode != 0) {
        response.outcome = PortalOutcome::Ended;
        response.why = "the portal ended the request (response " + std::to_string(nCode) + ")";
    }
    Finish(std::move(response));
}

void CPortalRequest::Release() {
    // sd_bus_slot_unref returns null, clearing the field, and ends the wait for the reply; the bus
    // then stops routing Responses here.
    m_pCallSlot = sd_bus_slot_unref(m_pCallSlot);
    m_bus.ForgetResponses(this);
}

// Only the first call of a pending request gets through, so whichever outcome arrives first wins
// and later ones are dropped.
void CPortalRequest::Finish(PortalResponse response) {
    if (!m_bPending) return;
    m_bPending = false;
    Release();
    Deliver([this, response = std::move(response)]() mutable {
        // The callback is moved out before it runs, so it can run only once.
        const Callback onResponse = std::move(m_onResponse);
        if (onResponse) onResponse(std::move(response));
    });
}

void CPortalRequest::Lose(const std::string& why) { Finish({PortalOutcome::Failed, 0, {}, why}); }

void CPortalRequest::Cancel() {
    // Dropped first, so a response already finished and queued is never delivered.
    DropDeliveries();
    if (!m_bPending) return;
    m_bPending = false;
    Release();
    // Close goes to m_path, which is the portal's own path when its reply named another.
    if (m_bSent && m_bus.IsConnected()) m_bus.Send({kRequestInterface, "Close", {}, m_path});
}

CPortalMethodCall::CPortalMethodCall(CPortalBus& bus, Callback onReply)
    : CPortalWaiter(bus), m_onReply(std::move(onReply)) {}

// Releasing the slot ends the wait for a reply, so OnReply cannot reach a destroyed call.
CPortalMethodCall::~CPortalMethodCall() { m_pSlot = sd_bus_slot_unref(m_pSlot); }

void CPortalMethodCall::Start(const PortalCall& call) {
    m_bPending = true;
    std::string why = "no session bus: " + m_bus.Error();
    if (m_bus.IsConnected()) {
        if (sd_bus_message* pMessage = NewPortalMessage(m_bus.Connection(), call, why)) {
            const int r = sd_bus_call_async(m_bus.Connection(), &m_pSlot, pMessage, OnReply, this, 0);
            sd_bus_message_unref(pMessage);
            if (r >= 0) {
                m_bus.Arm();
                return;
            }
            why = "cannot call the portal's " + call.method + ": " + ErrorText(r);
        }
    }
    Finish({false, why, nullptr});
}

int CPortalMethodCall::OnReply(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    auto* pSelf = static_cast<CPortalMethodCall*>(pData);
    if (sd_bus_message_is_method_error(pMessage, nullptr))
        pSelf->Finish({false, "the portal refused the call: " + BusErrorText(pMessage), nullptr});
    else
        pSelf->Finish({true, {}, pMessage});
    return 0;
}

void CPortalMethodCall::Finish(const PortalReply& reply) {
    if (!m_bPending) return;
    m_bPending = false;
    m_pSlot = sd_bus_slot_unref(m_pSlot);
    // The reply is read in the callback, which may come later than this.
    std::shared_ptr<sd_bus_message> pHeld = reply.pMessage != nullptr ? Held(reply.pMessage) : nullptr;
    Deliver([this, reply, pHeld] {
        // Rewinding brings the reader back to the reply's first value even if the message was read
        // before delivery.
        if (pHeld) sd_bus_message_rewind(pHeld.get(), 1);
        const Callback onReply = std::move(m_onReply);
        if (onReply) onReply(reply);
    });
}

void CPortalMethodCall::Lose(const std::string& why) { Finish({false, why, nullptr}); }

CPortalSignalWatch::CPortalSignalWatch(CPortalBus& bus, const std::string& path, const char* pszInterface,
                                       const char* pszMember, std::function<void()> onSignal)
    : CPortalWaiter(bus), m_onSignal(std::move(onSignal)) {
    // The match is requested asynchronously. A failure to send it reaches Lose now; the bus's
    // refusal reaches it later through OnInstalled.
    if (m_bus.IsConnected() &&
        sd_bus_match_signal_async(m_bus.Connection(), &m_pSlot, kPortalService, path.c_str(), pszInterface,
                                  pszMember, OnSignal, OnInstalled, this) >= 0) {
        m_bus.Arm();
        return;
    }
    Lose("cannot listen for the portal's " + std::string(pszMember) + " signal");
}

CPortalSignalWatch::~CPortalSignalWatch() { m_pSlot = sd_bus_slot_unref(m_pSlot); }

int CPortalSignalWatch::OnSignal(sd_bus_message* /*pMessage*/, void* pData, sd_bus_error* /*pError*/) {
    auto* pSelf = static_cast<CPortalSignalWatch*>(pData);
    pSelf->Deliver([pSelf] {
        // Copied, not moved, so the callback stays for later signals; the signal's contents are
        // not read.
        const std::function<void()> onSignal = pSelf->m_onSignal;
        if (onSignal) onSignal();
    });
    return 0;
}

int CPortalSignalWatch::OnInstalled(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    if (sd_bus_message_is_method_error(pMessage, nullptr))
        static_cast<CPortalSignalWatch*>(pData)->Lose("the session bus will not pass the signal on");
    return 0;
}

void CPortalSignalWatch::Lose(const std::string& /*why*/) {
    // m_bLost lets this run once. Freeing the slot stops further signals, and the callback, moved
    // out, runs one last time as notice of the loss; why is not used.
    if (m_bLost) return;
    m_bLost = true;
    m_pSlot = sd_bus_slot_unref(m_pSlot);
    Deliver([this] {
        const std::function<void()> onSignal = std::move(m_onSignal);
        if (onSignal) onSignal();
    });
}
