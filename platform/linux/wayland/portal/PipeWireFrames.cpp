/*
 * Owns the PipeWire connection behind the screen casts. Start builds a thread loop, a context and
 * a core, using the given descriptor or the default daemon, then a link watch and one cast stream
 * per target, all under the loop's lock. Losses come by two routes: a core error loses every
 * stream, and a failed link loses the stream whose node it fed. Each stream's handler then posts
 * its index to the notice object, so m_onLost runs on the Qt thread. FreeConnection stops the loop
 * first, then tears down the watch, streams, core, context and loop in that order, so no callback
 * runs against freed objects.
 */
#include "platform/linux/wayland/portal/PipeWireFrames.h"

#include <pipewire/pipewire.h>
#include <unistd.h>

#include <QMetaObject>
#include <QObject>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/linux/wayland/portal/PipeWireCastStream.h"
#include "platform/linux/wayland/portal/PipeWireLinkWatch.h"

const pw_core_events CPipeWireFrames::kCoreEvents = {
    .version = PW_VERSION_CORE_EVENTS,
    .info = nullptr,
    .done = nullptr,
    .ping = nullptr,
    .error = &CPipeWireFrames::OnCoreError,
    .remove_id = nullptr,
    .bound_id = nullptr,
    .add_mem = nullptr,
    .remove_mem = nullptr,
};

// pw_init runs once per process, however many of these objects are made.
CPipeWireFrames::CPipeWireFrames() : m_pNotices(std::make_unique<QObject>()) {
    static std::once_flag s_init;
    std::call_once(s_init, [] { pw_init(nullptr, nullptr); });
}

CPipeWireFrames::~CPipeWireFrames() { Stop(); }

bool CPipeWireFrames::Start(int fd, const std::vector<PipeWireStreamTarget>& targets, std::string& why) {
    // Calling Start again first tears down the previous connection and drops its pending notices,
    // so stream indexes start afresh.
    Stop();
    m_pLoop = pw_thread_loop_new("vokrm-cast", nullptr);
    // The context is made only when the loop exists, so the single null check below covers both
    // failures.
    m_pContext = m_pLoop != nullptr ? pw_context_new(pw_thread_loop_get_loop(m_pLoop), nullptr, 0) : nullptr;
    if (m_pContext == nullptr || pw_thread_loop_start(m_pLoop) < 0) {
        why = std::string("cannot start PipeWire: ") + std::strerror(errno);
        // Start owns the descriptor even on failure, so it is closed here; FreeConnection then
        // frees whatever was half made.
        if (fd >= 0) close(fd);
        FreeConnection();
        return false;
    }
    // The loop's thread is already running, so adding listeners and creating streams must happen
    // under its lock.
    pw_thread_loop_lock(m_pLoop);
    // A failed connection leaves the descriptor open: it is still ours to close.
    m_pCore = fd >= 0 ? pw_context_connect_fd(m_pContext, fd, nullptr, 0)
                      : pw_context_connect(m_pContext, nullptr, 0);
    if (m_pCore == nullptr) {
        why = std::string("cannot connect to PipeWire: ") + std::strerror(errno);
        pw_thread_loop_unlock(m_pLoop);
        if (fd >= 0) close(fd);
        FreeConnection();
        return false;
    }
    // The hook stays registered until FreeConnection removes it, before the core disconnects.
    m_pCoreListener = std::make_unique<spa_hook>();
    pw_core_add_listener(m_pCore, m_pCoreListener.get(), &kCoreEvents, this);
    // The watch reports a failed link by the input node it fed; OnLinkFailed matches that node
    // against each stream's NodeId.
    m_pLinks = std::make_unique<CPipeWireLinkWatch>(
        [this](std::uint32_t nInputNode, std::string whyFailed) { OnLinkFailed(nInputNode, whyFailed); });
    m_pLinks->Start(*m_pCore);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Every target gets a stream even when Connect fails, so the index i captured here is both
        // the target's and the stream's index in every notice.
        m_streams.push_back(std::make_unique<CPipeWireCastStream>(
            [this, i](std::string whyLost) { PostLost(i, std::move(whyLost)); }));
        std::string whyNot;
        // A stream that cannot connect is lost at once, so its failure arrives through the same
        // queued notice as later losses, after Start has returned true.
        if (!m_streams.back()->Connect(*m_pCore, targets[i].nNodeId, whyNot)) m_streams.back()->Lose(whyNot);
    }
    pw_thread_loop_unlock(m_pLoop);
    return true;
}

void CPipeWireFrames::Stop() {
    // Before the first Start or after a Stop there is nothing to free, and the notice object is
    // left as it is.
    if (m_pLoop == nullptr) return;
    FreeConnection();
    // Notices of streams that are no more would name indexes of the next Start's streams.
    m_pNotices = std::make_unique<QObject>();
}

void CPipeWireFrames::FreeConnection() {
    // With the loop's thread gone, nothing runs in the callbacks while everything is taken apart.
    if (m_pLoop != nullptr) pw_thread_loop_stop(m_pLoop);
    // The watch and the streams were made on the core, so they go before it.
    m_pLinks.reset();
    m_streams.clear();
    if (m_pCore != nullptr) {
        spa_hook_remove(m_pCoreListener.get());
        pw_core_disconnect(m_pCore);
        m_pCore = nullptr;
    }
    m_pCoreListener.reset();
    if (m_pContext != nullptr) pw_context_destroy(m_pContext);
    m_pContext = nullptr;
    if (m_pLoop != nullptr) pw_thread_loop_destroy(m_pLoop);
    m_pLoop = nullptr;
}

// Any index outside the streams, including every index after Stop, gives a default Info: no frame,
// not streaming, not failed.
CPipeWireFrames::Info CPipeWireFrames::StreamInfo(std::size_t i) const {
    return i < m_streams.size() ? m_streams[i]->Info() : Info{};
}

bool CPipeWireFrames::CopyLatest(std::size_t i, const gfx::Surface& dst, const gfx::Surface* pAlso) const {
    return i < m_streams.size() && m_streams[i]->CopyLatest(dst, pAlso);
}

bool CPipeWireFrames::CursorOf(std::size_t i, ScreenPoint& pt) const {
    return i < m_streams.size() && m_streams[i]->CursorOf(pt);
}

void CPipeWireFrames::SetActive(bool bActive) {
    if (m_pLoop == nullptr) return;
    pw_thread_loop_lock(m_pLoop);
    for (const auto& pStream : m_streams) pStream->SetActive(bActive);
    pw_thread_loop_unlock(m_pLoop);
}

void CPipeWireFrames::SetOnStreamLost(std::function<void(std::size_t i, std::string why)> onLost) {
    m_onLost = std::move(onLost);
}

void CPipeWireFrames::OnCoreError(void* pData, std::uint32_t nId, int /*nSeq*/, int nResult,
                                  const char* pMessage) {
    // Errors of a stream's own objects reach the stream; one of the connection ends them all.
    if (nId != PW_ID_CORE) return;
    auto& self = *static_cast<CPipeWireFrames*>(pData);
    // A result of -EPIPE gets a fixed wording; any other result uses the daemon's message, or an
    // empty string when it gives none.
    const std::string why = nResult == -EPIPE
                                ? std::string("the screen-cast connection was closed")
                                : std::string("screen-cast connection: ") + (pMessage ? pMessage : "");
    // This runs on the loop's thread. Only a stream's first Lose counts, so a stream that is
    // already lost is not reported again.
    for (const auto& pStream : self.m_streams) pStream->Lose(why);
}

void CPipeWireFrames::OnLinkFailed(std::uint32_t nInputNode, const std::string& why) {
    // This runs on the loop's thread, where NodeId may be read. A failed link into a node that
    // none of these streams owns is ignored.
    for (const auto& pStream : m_streams)
        if (pStream->NodeId() == nInputNode) pStream->Lose(why);
}

void CPipeWireFrames::PostLost(std::size_t i, std::string why) {
    // The stream handler calls this on the loop's thread. The queued post moves the call to the
    // thread that made m_pNotices. When Stop replaces that object, the pending call dies with it,
    // so a stale index never reaches m_onLost.
    QMetaObject::invokeMethod(
        m_pNotices.get(),
        [this, i, why = std::move(why)] {
            // m_onLost is read when the notice runs, so a handler set after Start still hears of
            // earlier losses. With none set, a loss shows only in StreamInfo.
            if (m_onLost) m_onLost(i, why);
        },
        Qt::QueuedConnection);
}
