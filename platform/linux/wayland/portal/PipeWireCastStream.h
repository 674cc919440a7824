#pragma once
// One monitor's screen cast as a PipeWire input stream. The newest picture stays in the buffer it came
// in (nothing is copied on the stream's thread) and the one it replaces goes back to the producer; a copy
// into the program's surface reads the held buffer under a lock that the stream's thread takes only to
// swap buffers. Buffers the stream takes back (a new format, a new size, the end) are let go first.

#include <pipewire/stream.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/linux/wayland/portal/PipeWireFrames.h"
#include "platform/linux/wayland/portal/PipeWirePicture.h"

class CPipeWireCastStream {
public:
    // Called on the stream's thread, once, when the stream ends or fails.
    using LostHandler = std::function<void(std::string why)>;

    explicit CPipeWireCastStream(LostHandler onLost);
    ~CPipeWireCastStream();
    CPipeWireCastStream(const CPipeWireCastStream&) = delete;
    CPipeWireCastStream& operator=(const CPipeWireCastStream&) = delete;

    // With the thread loop locked, or stopped.
    bool Connect(pw_core& core, std::uint32_t nNodeId, std::string& why);
    void Disconnect();
    void SetActive(bool bActive);
    // The daemon's id of the stream's node; SPA_ID_INVALID until the daemon has made it. The loop's thread.
    std::uint32_t NodeId() const;
    // The cast ended or failed: the held picture goes back, the handler runs; only the first time counts.
    void Lose(std::string why);

    // Any thread.
    PipeWireStreamInfo Info() const;
    bool CopyLatest(const gfx::Surface& dst, const gfx::Surface* pAlso = nullptr) const;
    bool CursorOf(ScreenPoint& pt) const;

private:
    static void OnStateChanged(void* pData, pw_stream_state old, pw_stream_state state, const char* pError);
    static void OnParamChanged(void* pData, std::uint32_t nId, const spa_pod* pParam);
    static void OnRemoveBuffer(void* pData, pw_buffer* pBuffer);
    static void OnProcess(void* pData);
    void TakeFormat(const spa_pod* pParam);
    void Process();
    // Makes pBuffer, the newest of nPictures pictures, the held one; the buffer to hand back (the one it
    // replaces, or pBuffer itself when the stream is lost).
    pw_buffer* Hold(pw_buffer* pBuffer, const PipeWirePicture& picture, std::uint64_t nPictures);

    static const pw_stream_events kEvents;

    LostHandler m_onLost;
    pw_stream* m_pStream = nullptr;
    spa_hook m_listener{};
    PipeWireVideoFormat m_format;  // the stream's thread only

    mutable std::mutex m_mutex;  // guards what follows
    pw_buffer* m_pHeld = nullptr;
    PipeWirePicture m_picture;
    PipeWireCursor m_cursor = PipeWireCursor::Absent;
    ScreenPoint m_ptCursor;
    std::uint64_t m_nFrames = 0;
    bool m_bFailed = false;
    bool m_bStreaming = false;
    std::string m_why;
};
