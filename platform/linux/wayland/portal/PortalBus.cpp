#include "platform/linux/wayland/portal/PortalBus.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>

namespace {

// A session bus answers our Hello at once; this only bounds the wait on a daemon that hangs.
constexpr int kConnectTimeoutMs = 5000;

// Every Response of the portal, whatever its path: a match for one Request's path, added once its path
// is known, would let pass no Response that arrived before the match was in place; and the path is known
// only from the portal's reply where the portal does not follow our token.
constexpr char kResponseMatch[] =
    "type='signal',sender='org.freedesktop.portal.Desktop',interface='org.freedesktop.portal.Request',"
    "member='Response'";

constexpr char kOwnerMatch[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.freedesktop.portal.Desktop'";

std::uint64_t MonotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint64_t MicrosecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 0;
}

std::chrono::steady_clock::time_point DeadlineIn(int nTimeoutMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nTimeoutMs, 0));
}

// Our unique name as the portal puts it in its object paths: ":1.42" -> "1_42".
std::string SenderElement(const std::string& uniqueName) {
    std::string element = uniqueName.substr(uniqueName.empty() || uniqueName[0] != ':' ? 0 : 1);
    std::replace(element.begin(), element.end(), '.', '_');
    return element;
}

}  // namespace

// The bus's socket and sd-bus's own timeout, watched from Qt's event loop; the timer also hands over the
// callbacks that had to wait (even those of a bus that never connected: they say so).
class CPortalBusWatch {
public:
    explicit CPortalBusWatch(CPortalBus& bus) : m_bus(bus) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_bus.Dispatch(); });
        if (bus.m_pBus == nullptr) return;
        const int fd = sd_bus_get_fd(bus.m_pBus);
        m_pRead = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        m_pWrite = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        QObject::connect(m_pRead.get(), &QSocketNotifier::activated, [this] { m_bus.Dispatch(); });
        QObject::connect(m_pWrite.get(), &QSocketNotifier::activated, [this] { m_bus.Dispatch(); });
    }

    void Update() {
        sd_bus* pBus = m_bus.m_pBus;
        const int nEvents = m_bus.IsConnected() ? sd_bus_get_events(pBus) : -1;
        // A broken connection stays readable (hung up) for good: listening on would spin.
        if (m_pRead) m_pRead->setEnabled(nEvents >= 0);
        if (m_pWrite) m_pWrite->setEnabled(nEvents >= 0 && (nEvents & POLLOUT) != 0);
        std::uint64_t nUntil = UINT64_MAX;
        if (nEvents < 0 || sd_bus_get_timeout(pBus, &nUntil) < 0) nUntil = UINT64_MAX;
        if (!m_bus.m_deferred.empty() && m_bus.m_awaited.empty()) nUntil = 0;
        if (nUntil == UINT64_MAX) {
            m_timer.stop();
            return;
        }
        const std::uint64_t nNow = MonotonicMicroseconds();
        const std::uint64_t nMs = nUntil > nNow ? (nUntil - nNow + 999) / 1000 : 0;
        m_timer.start(static_cast<int>(std::min<std::uint64_t>(nMs, INT_MAX)));
    }

private:
    CPortalBus& m_bus;
    std::unique_ptr<QSocketNotifier> m_pRead;
    std::unique_ptr<QSocketNotifier> m_pWrite;
    QTimer m_timer;
};

CPortalBus::CPortalBus() {
    const int r = sd_bus_open_user(&m_pBus);
    Start(r);
}

CPortalBus::CPortalBus(const std::string& address) {
    int r = sd_bus_new(&m_pBus);
    if (r >= 0) r = sd_bus_set_address(m_pBus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(m_pBus, 1);
    if (r >= 0) r = sd_bus_start(m_pBus);
    Start(r);
}

bool CPortalBus::Start(int nResult) {
    const auto deadline = DeadlineIn(kConnectTimeoutMs);
    while (nResult >= 0 && sd_bus_is_ready(m_pBus) <= 0) {
        nResult = sd_bus_process(m_pBus, nullptr);
        if (nResult > 0) continue;
        if (nResult == 0 && MicrosecondsLeft(deadline) == 0) nResult = -ETIMEDOUT;
        if (nResult == 0) nResult = sd_bus_wait(m_pBus, MicrosecondsLeft(deadline));
    }
    const char* pszName = nullptr;
    if (nResult >= 0) nResult = sd_bus_get_unique_name(m_pBus, &pszName);
    if (nResult >= 0)
        nResult = sd_bus_add_match_async(m_pBus, &m_pResponseSlot, kResponseMatch, OnResponse,
                                         OnResponsesHeard, this);
    // The portal leaving the bus ends every conversation with it; a broken connection ends them all.
    if (nResult >= 0)
        nResult =
            sd_bus_add_match_async(m_pBus, &m_pOwnerSlot, kOwnerMatch, OnNameOwnerChanged, nullptr, this);
    if (nResult >= 0)
        nResult = sd_bus_match_signal(m_pBus, &m_pDisconnectSlot, nullptr, "/org/freedesktop/DBus/Local",
                                      "org.freedesktop.DBus.Local", "Disconnected", OnDisconnected, this);
    if (nResult < 0) {
        m_error = std::string("cannot connect to the session bus: ") + std::strerror(-nResult);
        m_pResponseSlot = sd_bus_slot_unref(m_pResponseSlot);
        m_pOwnerSlot = sd_bus_slot_unref(m_pOwnerSlot);
        m_pDisconnectSlot = sd_bus_slot_unref(m_pDisconnectSlot);
        m_pBus = sd_bus_close_unref(m_pBus);
        return false;
    }
    m_uniqueName = pszName;
    Arm();
    return true;
}

CPortalBus::~CPortalBus() {
    m_pWatch.reset();
    m_pResponseSlot = sd_bus_slot_unref(m_pResponseSlot);
    m_pOwnerSlot = sd_bus_slot_unref(m_pOwnerSlot);
    m_pDisconnectSlot = sd_bus_slot_unref(m_pDisconnectSlot);
    // What was sent last (a Session.Close) still reaches the portal.
    if (m_pBus != nullptr) sd_bus_flush_close_unref(m_pBus);
}

std::uint32_t CPortalBus::InterfaceVersion(const std::string& interface, int nTimeoutMs) {
    if (!IsConnected()) return 0;
    sd_bus_message* pCall = nullptr;
    sd_bus_message* pReply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::uint32_t nVersion = 0;
    int r = sd_bus_message_new_method_call(m_pBus, &pCall, kPortalService, kPortalPath,
                                           "org.freedesktop.DBus.Properties", "Get");
    if (r >= 0) r = sd_bus_message_append(pCall, "ss", interface.c_str(), "version");
    // sd_bus_call reads only until its reply: what arrives for others meanwhile waits in the queue.
    if (r >= 0)
        r = sd_bus_call(m_pBus, pCall, static_cast<std::uint64_t>(std::max(nTimeoutMs, 1)) * 1000u, &error,
                        &pReply);
    if (r >= 0 && sd_bus_message_enter_container(pReply, 'v', "u") > 0 &&
        sd_bus_message_read_basic(pReply, 'u', &nVersion) <= 0)
        nVersion = 0;
    sd_bus_error_free(&error);
    sd_bus_message_unref(pReply);
    sd_bus_message_unref(pCall);
    Arm();
    return nVersion;
}

std::string CPortalBus::NewToken() {
    static std::random_device device;
    const std::uint32_t nRandom = device();
    char szRandom[9] = {};
    std::snprintf(szRandom, sizeof szRandom, "%08x", nRandom);
    return "vokrm_" + std::to_string(++m_nTokens) + "_" + szRandom;
}

std::string CPortalBus::RequestPath(const std::string& token) const {
    return std::string(kPortalPath) + "/request/" + SenderElement(m_uniqueName) + "/" + token;
}

std::string CPortalBus::SessionPath(const std::string& token) const {
    return std::string(kPortalPath) + "/session/" + SenderElement(m_uniqueName) + "/" + token;
}

std::unique_ptr<CPortalRequest> CPortalBus::Request(PortalCall call, CPortalRequest::Callback onResponse) {
    auto pRequest = std::make_unique<CPortalRequest>(*this, std::move(onResponse));
    pRequest->Start(std::move(call));
    return pRequest;
}

PortalResponse CPortalBus::RequestAndWait(PortalCall call, int nTimeoutMs) {
    PortalResponse response;
    bool bAnswered = false;
    CPortalRequest request(*this, [&](PortalResponse answer) {
        response = std::move(answer);
        bAnswered = true;
    });
    m_awaited.push_back(request.Id());
    const auto deadline = DeadlineIn(nTimeoutMs);
    request.Start(std::move(call));
    while (!bAnswered && IsConnected() && MicrosecondsLeft(deadline) > 0) {
        const int r = sd_bus_process(m_pBus, nullptr);
        if (r < 0) Break(r);
        if (r != 0) continue;
        sd_bus_wait(m_pBus, MicrosecondsLeft(deadline));
    }
    m_awaited.pop_back();
    if (!bAnswered) {
        request.Cancel();
        response = {PortalOutcome::NoAnswer, 0, {}, "the portal did not answer in time"};
    }
    Arm();
    return response;
}

std::unique_ptr<CPortalMethodCall> CPortalBus::Call(const PortalCall& call,
                                                    CPortalMethodCall::Callback onReply) {
    auto pCall = std::make_unique<CPortalMethodCall>(*this, std::move(onReply));
    pCall->Start(call);
    return pCall;
}

bool CPortalBus::Send(const PortalCall& call) {
    if (!IsConnected()) return false;
    std::string why;
    sd_bus_message* pMessage = NewPortalMessage(m_pBus, call, why);
    if (pMessage == nullptr) return false;
    int r = sd_bus_message_set_expect_reply(pMessage, 0);
    if (r >= 0) r = sd_bus_send(m_pBus, pMessage, nullptr);
    sd_bus_message_unref(pMessage);
    Arm();
    return r >= 0;
}

std::unique_ptr<CPortalSignalWatch> CPortalBus::WatchSignal(const std::string& path, const char* pszInterface,
                                                            const char* pszMember,
                                                            std::function<void()> onSignal) {
    return std::make_unique<CPortalSignalWatch>(*this, path, pszInterface, pszMember, std::move(onSignal));
}

std::uint64_t CPortalBus::Register(CPortalWaiter* pWaiter) {
    const std::uint64_t nId = m_nNextId++;
    m_waiters[nId] = pWaiter;
    return nId;
}

void CPortalBus::Unregister(std::uint64_t nId) {
    m_waiters.erase(nId);
    DropDeliveries(nId);
}

void CPortalBus::DropDeliveries(std::uint64_t nWaiterId) {
    m_deferred.erase(std::remove_if(m_deferred.begin(), m_deferred.end(),
                                    [nWaiterId](const auto& entry) { return entry.first == nWaiterId; }),
                     m_deferred.end());
}

bool CPortalBus::IsAwaited(std::uint64_t nId) const {
    return std::find(m_awaited.begin(), m_awaited.end(), nId) != m_awaited.end();
}

void CPortalBus::Deliver(std::uint64_t nWaiterId, std::function<void()> fn) {
    if (IsAwaited(nWaiterId) || (m_bDispatching && m_awaited.empty())) {
        fn();
        return;
    }
    m_deferred.emplace_back(nWaiterId, std::move(fn));
    Arm();
}

void CPortalBus::LoseAll(const std::string& why) {
    std::vector<std::uint64_t> ids;
    for (const auto& entry : m_waiters) ids.push_back(entry.first);
    // A waiter's callback may end other waiters: each is looked up again before it is told.
    for (const std::uint64_t nId : ids) {
        const auto it = m_waiters.find(nId);
        if (it != m_waiters.end()) it->second->Lose(why);
    }
}

void CPortalBus::Break(int nError) {
    if (m_bBroken) return;
    m_bBroken = true;
    m_error =
        std::string("the session bus connection broke: ") + std::strerror(nError < 0 ? -nError : nError);
    LoseAll(m_error);
}

void CPortalBus::ExpectResponse(const std::string& path, CPortalRequest* pRequest) {
    m_responders[path] = pRequest;
}

void CPortalBus::ForgetResponses(const CPortalRequest* pRequest) {
    std::erase_if(m_responders, [pRequest](const auto& entry) { return entry.second == pRequest; });
}

int CPortalBus::OnResponse(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    auto* pSelf = static_cast<CPortalBus*>(pData);
    const char* pszPath = sd_bus_message_get_path(pMessage);
    const auto it = pszPath != nullptr ? pSelf->m_responders.find(pszPath) : pSelf->m_responders.end();
    if (it != pSelf->m_responders.end()) it->second->OnResponse(pMessage);
    return 0;
}

int CPortalBus::OnResponsesHeard(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    if (sd_bus_message_is_method_error(pMessage, nullptr)) {
        auto* pSelf = static_cast<CPortalBus*>(pData);
        pSelf->m_bBroken = true;
        pSelf->m_error = "the session bus will not pass the portal's answers on";
        pSelf->LoseAll(pSelf->m_error);
    }
    return 0;
}

int CPortalBus::OnNameOwnerChanged(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    const char* pszName = nullptr;
    const char* pszOld = nullptr;
    const char* pszNew = nullptr;
    if (sd_bus_message_read(pMessage, "sss", &pszName, &pszOld, &pszNew) < 0) return 0;
    // A portal starting (no old owner) is no loss; one leaving or replaced takes its requests along.
    if (std::strcmp(pszName, kPortalService) != 0 || *pszOld == '\0') return 0;
    auto* pSelf = static_cast<CPortalBus*>(pData);
    ++pSelf->m_nPortalDepartures;
    pSelf->LoseAll("the desktop portal left the session bus");
    return 0;
}

int CPortalBus::OnDisconnected(sd_bus_message* /*pMessage*/, void* pData, sd_bus_error* /*pError*/) {
    static_cast<CPortalBus*>(pData)->Break(ECONNRESET);
    return 0;
}

void CPortalBus::Dispatch() {
    // A wait for one answer reads the bus itself; what it passed over comes after it.
    if (!m_awaited.empty()) return;
    const bool bWasDispatching = m_bDispatching;
    m_bDispatching = true;
    while (!m_deferred.empty() && m_awaited.empty()) {
        std::function<void()> fn = std::move(m_deferred.front().second);
        m_deferred.pop_front();
        fn();
    }
    while (IsConnected() && m_awaited.empty()) {
        const int r = sd_bus_process(m_pBus, nullptr);
        if (r < 0) Break(r);
        if (r <= 0) break;
    }
    m_bDispatching = bWasDispatching;
    Arm();
}

void CPortalBus::Arm() {
    if (!m_pWatch) {
        if (QCoreApplication::instance() == nullptr) return;
        m_pWatch = std::make_unique<CPortalBusWatch>(*this);
    }
    m_pWatch->Update();
}
