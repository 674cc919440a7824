#pragma once
// The screen-cast pictures of every monitor, kept in memory as they come: the desktop's screen-cast
// service hands the program a PipeWire remote and one stream per monitor, and the newest picture of each
// is held in the buffer it came in, so that the frozen screen an effect key asks for is one copy away.
// The streams run on a PipeWire thread loop, which wakes only when a producer sends something.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Surface.h"
#include "platform/Types.h"

class CPipeWireCastStream;
class CPipeWireLinkWatch;
class QObject;
struct pw_context;
struct pw_core;
struct pw_core_events;
struct pw_thread_loop;
struct spa_hook;

struct PipeWireStreamTarget {
    std::uint32_t nNodeId = 0;
};

// One stream as the program last saw it.
struct PipeWireStreamInfo {
    bool bHasFrame = false;  // a picture is held now
    int nWidth = 0;          // its size (the producer's crop region where it names one)
    int nHeight = 0;
    std::uint64_t nFrames = 0;  // pictures received so far (buffers that only moved the cursor not counted)
    bool bStreaming = false;    // linked to its producer and running: what the producer sends now arrives
    bool bFailed = false;       // the stream ended or failed; it holds no picture any more
    std::string why;
};

class CPipeWireFrames {
public:
    using Info = PipeWireStreamInfo;

    CPipeWireFrames();   // initialises libpipewire once per process (pw_init is not undone)
    ~CPipeWireFrames();  // stops the thread loop and frees everything
    CPipeWireFrames(const CPipeWireFrames&) = delete;
    CPipeWireFrames& operator=(const CPipeWireFrames&) = delete;

    // Connects to the remote behind fd, which it takes (closed by Stop, or at once when the connection
    // fails), or to the default daemon when fd < 0; then starts one input stream per target. Returns at
    // once; false (and why) only when the connection itself fails. A stream that cannot start is failed
    // and reported through the lost notice.
    bool Start(int fd, const std::vector<PipeWireStreamTarget>& targets, std::string& why);
    // Ends every stream and the connection. Lost notices not yet delivered are dropped.
    void Stop();

    Info StreamInfo(std::size_t i) const;
    // Copies the newest picture of stream i into dst at its origin (clipped to both) as blue, green, red,
    // unused; false when there is none. Waits for the stream's thread no longer than it holds a lock.
    // pAlso (a surface of dst's size), where given, then gets the whole of dst, copied band by band while
    // each band is still in the processor's cache.
    bool CopyLatest(std::size_t i, const gfx::Surface& dst, const gfx::Surface* pAlso = nullptr) const;
    // Where the cursor was in the newest metadata of stream i, in the pixels CopyLatest gives (its crop
    // region's top-left is 0,0); false when unknown or not on this stream's picture.
    bool CursorOf(std::size_t i, ScreenPoint& pt) const;
    // Pauses or resumes every stream: no picture comes while paused; the one held stays.
    void SetActive(bool bActive);
    // Runs on the thread that made this object, from its Qt event loop, when a stream ends or fails.
    void SetOnStreamLost(std::function<void(std::size_t i, std::string why)> onLost);

private:
    static void OnCoreError(void* pData, std::uint32_t nId, int nSeq, int nResult, const char* pMessage);
    void OnLinkFailed(std::uint32_t nInputNode, const std::string& why);
    void PostLost(std::size_t i, std::string why);
    void FreeConnection();

    static const pw_core_events kCoreEvents;

    pw_thread_loop* m_pLoop = nullptr;
    pw_context* m_pContext = nullptr;
    pw_core* m_pCore = nullptr;
    std::unique_ptr<spa_hook> m_pCoreListener;
    std::vector<std::unique_ptr<CPipeWireCastStream>> m_streams;
    std::unique_ptr<CPipeWireLinkWatch> m_pLinks;
    // Lost notices are posted to this object, on the thread that made this one; deleting it drops those
    // not yet delivered.
    std::unique_ptr<QObject> m_pNotices;
    std::function<void(std::size_t, std::string)> m_onLost;
};
