#pragma once
// A screen cast the test produces itself: a PipeWire video stream (a driver, as a compositor's cast is)
// of a chosen pixel format and size, whose buffers carry a pattern in which every pixel tells its place
// and the frame's number, laid out with an offset and padded rows so that a consumer which ignores the
// chunk's offset or stride shows it. Each buffer also carries a header, a crop region and the cursor's
// metadata as the test describes it. A consumer targets its node id.

#include <pipewire/stream.h>
#include <spa/param/video/raw.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Surface.h"
#include "platform/Types.h"

struct pw_context;
struct pw_thread_loop;

namespace portaltest {

// The program's pixel (blue, green, red) that frame nFrame has at (x, y).
gfx::Pixel TestPatternPixel(int x, int y, std::uint32_t nFrame);

struct TestVideoFormat {
    std::uint32_t nSpaFormat = SPA_VIDEO_FORMAT_BGRx;
    int nWidth = 64;
    int nHeight = 48;
    // Buffers in memory files of the producer's own, which the consumer must map (as a compositor's are);
    // otherwise memory the daemon shares.
    bool bMemFd = false;
    int nBuffers = 3;
};

struct TestCrop {
    int x = 0;
    int y = 0;
    int nWidth = 0;
    int nHeight = 0;
};

// What one buffer carries.
struct TestFrame {
    enum class Kind {
        Picture,          // a new picture
        EmptyChunk,       // chunk size 0: only the metadata is new
        CorruptedChunk,   // the chunk is flagged corrupted
        CorruptedHeader,  // the buffer's header is flagged corrupted
    };
    std::uint32_t nNumber = 0;  // the pattern's frame number; written even where the buffer is no picture
    Kind kind = Kind::Picture;
    std::optional<ScreenPoint> cursor;  // none: the cursor is not on this picture
    std::optional<TestCrop> crop;
};

class TestVideoStream {
public:
    explicit TestVideoStream(const TestVideoFormat& format);
    ~TestVideoStream();  // the producer goes away, if it has not yet
    TestVideoStream(const TestVideoStream&) = delete;
    TestVideoStream& operator=(const TestVideoStream&) = delete;

    // Connects to the default daemon and waits until the stream's node has an id.
    bool Start(std::string& why);
    std::uint32_t NodeId() const { return m_nNodeId; }
    // Waits until a consumer is linked and the stream runs (again, after Resize).
    bool WaitStreaming(std::string& why);
    // Waits until the stream is in this state: a driver is paused while no consumer runs.
    bool WaitState(pw_stream_state state, std::string& why);
    // Runs one more cycle of the graph the stream drives, with nothing new: a buffer an earlier cycle could
    // not hand on (the graph was still busy with the one before, as happens on a loaded machine) goes now.
    void Nudge();
    // Sends one buffer; waits until it is on its way.
    bool Send(const TestFrame& frame, std::string& why);
    // Offers only the new size: the link agrees on it anew, the consumer's buffers are replaced.
    bool Resize(int nWidth, int nHeight, std::string& why);
    // The producer goes away: its stream is destroyed.
    void Stop();

private:
    static void OnStateChanged(void* pData, pw_stream_state old, pw_stream_state state, const char* pError);
    static void OnParamChanged(void* pData, std::uint32_t nId, const spa_pod* pParam);
    static void OnAddBuffer(void* pData, pw_buffer* pBuffer);
    static void OnRemoveBuffer(void* pData, pw_buffer* pBuffer);
    static void OnProcess(void* pData);
    // Waits, with the loop locked, until isDone says so or the stream fails.
    bool WaitLocked(const char* pWhat, const std::function<bool()>& isDone, std::string& why);
    bool IsStreaming() const;
    // Writes the frame into buffer; false when the buffer is too small for it.
    bool Fill(spa_buffer& buffer, const TestFrame& frame) const;
    const spa_pod* OfferedFormat(std::vector<std::uint8_t>& memory) const;
    void OfferFormat();

    TestVideoFormat m_format;
    int m_nAgreedWidth = 0;  // the size the link agreed on; the loop's thread writes it
    int m_nAgreedHeight = 0;
    pw_thread_loop* m_pLoop = nullptr;
    pw_context* m_pContext = nullptr;
    pw_core* m_pCore = nullptr;
    pw_stream* m_pStream = nullptr;
    spa_hook m_listener{};
    std::uint32_t m_nNodeId = SPA_ID_INVALID;
    pw_stream_state m_state = PW_STREAM_STATE_UNCONNECTED;
    std::string m_error;
};

}  // namespace portaltest
