/*
 * Receives a portal screen cast's frames over a PipeWire stream and keeps the newest one. The
 * stream's events drive it: a format change sends buffer parameters, Process holds the newest
 * buffer with a picture and queues back every other, and a removed or failed stream drops what is
 * held. Info, CopyLatest and CursorOf read the held picture, the counters and the cursor under
 * m_mutex. Lose marks the stream failed once and reports it through the handler; Disconnect
 * removes the listener before destroying the stream.
 */
#include "platform/linux/wayland/portal/PipeWireCastStream.h"

#include <pipewire/keys.h>
#include <pipewire/properties.h>
#include <spa/param/param.h>
#include <spa/utils/result.h>

#include <cerrno>
#include <utility>

#include "platform/linux/wayland/portal/PipeWireParams.h"

// Only the events this class answers are set; every other slot stays null.
const pw_stream_events CPipeWireCastStream::kEvents = {
    .version = PW_VERSION_STREAM_EVENTS,
    .destroy = nullptr,
    .state_changed = &CPipeWireCastStream::OnStateChanged,
    .control_info = nullptr,
    .io_changed = nullptr,
    .param_changed = &CPipeWireCastStream::OnParamChanged,
    .add_buffer = nullptr,
    .remove_buffer = &CPipeWireCastStream::OnRemoveBuffer,
    .process = &CPipeWireCastStream::OnProcess,
    .drained = nullptr,
    .command = nullptr,
    .trigger_done = nullptr,
};

CPipeWireCastStream::CPipeWireCastStream(LostHandler onLost) : m_onLost(std::move(onLost)) {}

CPipeWireCastStream::~CPipeWireCastStream() { Disconnect(); }

bool CPipeWireCastStream::Connect(pw_core& core, std::uint32_t nNodeId, std::string& why) {
    pw_properties* pProps = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                              PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    m_pStream = pw_stream_new(&core, "vokrm-screen", pProps);
    if (m_pStream == nullptr) {
        why = std::string("cannot make a PipeWire stream: ") + spa_strerror(-errno);
        return false;
    }
    // Added before pw_stream_connect, so the first state and format events already reach the
    // handlers.
    pw_stream_add_listener(m_pStream, &m_listener, &kEvents, this);
    PipeWireParamMemory memory;
    std::vector<const spa_pod*> params = VideoFormatParams(memory);
    // The stream is this monitor's or none: when its producer goes, the session manager ends the stream
    // (and it is reported) rather than keep it waiting for, or hand it, another source.
    const auto nFlags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                     PW_STREAM_FLAG_DONT_RECONNECT);
    const int nResult = pw_stream_connect(m_pStream, PW_DIRECTION_INPUT, nNodeId, nFlags, params.data(),
                                          static_cast<std::uint32_t>(params.size()));
    if (nResult < 0) {
        why =
            "cannot connect to screen-cast stream " + std::to_string(nNodeId) + ": " + spa_strerror(nResult);
        return false;
    }
    return true;
}

// Safe to call again: after the first call the stream is null and nothing is done.
void CPipeWireCastStream::Disconnect() {
    if (m_pStream == nullptr) return;
    // No event of the stream's own ending reaches the handler: the owner ended it.
    spa_hook_remove(&m_listener);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The held buffer is dropped, not queued back, since its stream is destroyed right after.
        m_pHeld = nullptr;
        m_picture = PipeWirePicture{};
    }
    pw_stream_destroy(m_pStream);
    m_pStream = nullptr;
}

void CPipeWireCastStream::SetActive(bool bActive) {
    // Does nothing before Connect or after Disconnect.
    if (m_pStream != nullptr) pw_stream_set_active(m_pStream, bActive);
}

std::uint32_t CPipeWireCastStream::NodeId() const {
    // SPA_ID_INVALID while there is no stream.
    return m_pStream != nullptr ? pw_stream_get_node_id(m_pStream) : SPA_ID_INVALID;
}

void CPipeWireCastStream::Lose(std::string why) {
    pw_buffer* pHeld = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first loss counts: m_why keeps the first reason and the handler runs at most
        // once.
        if (m_bFailed) return;
        m_bFailed = true;
        m_why = why;
        pHeld = std::exchange(m_pHeld, nullptr);
        m_picture = PipeWirePicture{};
    }
    // The buffer is queued and the handler called outside the lock; the handler may call Info, and
    // the mutex does not allow a second lock on the same thread.
    if (pHeld != nullptr && m_pStream != nullptr) pw_stream_queue_buffer(m_pStream, pHeld);
    if (m_onLost) m_onLost(std::move(why));
}

PipeWireStreamInfo CPipeWireCastStream::Info() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    PipeWireStreamInfo info;
    info.bHasFrame = m_pHeld != nullptr;
    // Sizes are reported only while a frame is held, else 0.
    info.nWidth = m_pHeld != nullptr ? m_picture.nWidth : 0;
    info.nHeight = m_pHeld != nullptr ? m_picture.nHeight : 0;
    info.nFrames = m_nFrames;
    info.bStreaming = m_bStreaming;
    info.bFailed = m_bFailed;
    info.why = m_why;
    return info;
}

bool CPipeWireCastStream::CopyLatest(const gfx::Surface& dst, const gfx::Surface* pAlso) const {
    // The lock is kept through the copy, so OnRemoveBuffer cannot take the buffer away in the
    // middle.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pHeld != nullptr && CopyPicture(m_picture, dst, pAlso);
}

bool CPipeWireCastStream::CursorOf(ScreenPoint& pt) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cursor != PipeWireCursor::At) return false;
    // The cursor relative to the picture: at 2000,300 with the picture's origin at 1920,0 it
    // becomes 80,300.
    pt = ScreenPoint{m_ptCursor.x - m_picture.ptOrigin.x, m_ptCursor.y - m_picture.ptOrigin.y};
    return true;
}

void CPipeWireCastStream::OnStateChanged(void* pData, pw_stream_state /*old*/, pw_stream_state state,
                                         const char* pError) {
    auto& self = *static_cast<CPipeWireCastStream*>(pData);
    {
        std::lock_guard<std::mutex> lock(self.m_mutex);
        // Any state but streaming, paused included, clears the flag.
        self.m_bStreaming = state == PW_STREAM_STATE_STREAMING;
    }
    // An error or an unconnected stream ends it through Lose; later state changes then change only
    // m_bStreaming.
    if (state == PW_STREAM_STATE_ERROR)
        self.Lose(pError != nullptr && *pError != '\0' ? pError : "the screen-cast stream failed");
    else if (state == PW_STREAM_STATE_UNCONNECTED)
        self.Lose("the screen-cast stream was disconnected");
}

void CPipeWireCastStream::OnParamChanged(void* pData, std::uint32_t nId, const spa_pod* pParam) {
    if (nId == SPA_PARAM_Format) static_cast<CPipeWireCastStream*>(pData)->TakeFormat(pParam);
}

void CPipeWireCastStream::TakeFormat(const spa_pod* pParam) {
    // The old format's buffers go (remove_buffer) before any of the new one's come.
    m_format = PipeWireVideoFormat{};
    if (pParam == nullptr) return;
    if (!ParseVideoFormat(*pParam, m_format)) {
        // Puts the stream in its error state, which OnStateChanged then reports through Lose.
        pw_stream_set_error(m_pStream, -EINVAL, "the screen cast offers no picture format the program reads");
        return;
    }
    PipeWireParamMemory memory;
    // Once a format is taken, the buffer parameters that answer it are sent.
    std::vector<const spa_pod*> params = BufferParams(memory);
    pw_stream_update_params(m_pStream, params.data(), static_cast<std::uint32_t>(params.size()));
}

void CPipeWireCastStream::OnRemoveBuffer(void* pData, pw_buffer* pBuffer) {
    auto& self = *static_cast<CPipeWireCastStream*>(pData);
    std::lock_guard<std::mutex> lock(self.m_mutex);
    // Only the held buffer matters here; the others are already back with the stream.
    if (self.m_pHeld != pBuffer) return;
    self.m_pHeld = nullptr;
    self.m_picture = PipeWirePicture{};
}

void CPipeWireCastStream::OnProcess(void* pData) { static_cast<CPipeWireCastStream*>(pData)->Process(); }

void CPipeWireCastStream::Process() {
    // Everything that waits is taken: the newest picture is held, the rest go back at once. A buffer
    // without a picture may still say where the cursor went.
    pw_buffer* pNewest = nullptr;
    PipeWirePicture newest;
    std::uint64_t nPictures = 0;
    PipeWireCursor cursor = PipeWireCursor::Absent;
    ScreenPoint ptCursor;
    // With three buffers waiting, A and C holding pictures and B only a cursor: A is held, B goes
    // back, C replaces A and A goes back, and nPictures ends at 2.
    while (pw_buffer* pBuffer = pw_stream_dequeue_buffer(m_pStream)) {
        ScreenPoint pt;
        // A later buffer's cursor report overrides an earlier one's.
        if (const PipeWireCursor said = CursorIn(*pBuffer->buffer, pt); said != PipeWireCursor::Absent) {
            cursor = said;
            ptCursor = pt;
        }
        PipeWirePicture picture;
        if (!FindPicture(*pBuffer->buffer, m_format, picture)) {
            pw_stream_queue_buffer(m_pStream, pBuffer);
            continue;
        }
        if (pNewest != nullptr) pw_stream_queue_buffer(m_pStream, pNewest);
        pNewest = pBuffer;
        newest = picture;
        ++nPictures;
    }
    // When no buffer said anything of the cursor, the last known state stays.
    if (cursor != PipeWireCursor::Absent) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cursor = cursor;
        m_ptCursor = ptCursor;
    }
    if (pNewest == nullptr) return;
    // Hold hands back the buffer it replaced, or the new one itself on a failed stream, and it is
    // queued outside the lock.
    if (pw_buffer* pBack = Hold(pNewest, newest, nPictures)) pw_stream_queue_buffer(m_pStream, pBack);
}

pw_buffer* CPipeWireCastStream::Hold(pw_buffer* pBuffer, const PipeWirePicture& picture,
                                     std::uint64_t nPictures) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bFailed) return pBuffer;
    // m_nFrames counts pictures received, including those queued back unseen.
    m_nFrames += nPictures;
    m_picture = picture;
    return std::exchange(m_pHeld, pBuffer);
}
