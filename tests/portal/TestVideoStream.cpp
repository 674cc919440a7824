#include "tests/portal/TestVideoStream.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/format-utils.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace portaltest {

namespace {

constexpr std::uint32_t kChunkOffset = 64;  // where the picture starts in a buffer's memory
constexpr int kRowPadding = 48;             // bytes after each row
constexpr std::uint8_t kFillByte = 0xEE;    // what lies around the picture
constexpr std::uint8_t kFourthByte = 0x5A;  // the unused or alpha byte of every pixel
constexpr auto kDeadline = std::chrono::seconds(10);

int StrideOf(int nWidth) { return nWidth * 4 + kRowPadding; }

std::uint32_t BufferBytes(int nWidth, int nHeight) {
    return kChunkOffset + static_cast<std::uint32_t>(StrideOf(nWidth) * nHeight);
}

// The bytes of one pixel in the stream's format.
void PutPixel(std::uint8_t* p, gfx::Pixel pixel, std::uint32_t nSpaFormat) {
    const auto red = static_cast<std::uint8_t>(pixel >> 16);
    const auto green = static_cast<std::uint8_t>(pixel >> 8);
    const auto blue = static_cast<std::uint8_t>(pixel);
    const bool bRedFirst = nSpaFormat == SPA_VIDEO_FORMAT_RGBx || nSpaFormat == SPA_VIDEO_FORMAT_RGBA;
    p[0] = bRedFirst ? red : blue;
    p[1] = green;
    p[2] = bRedFirst ? blue : red;
    p[3] = kFourthByte;
}

template <typename Meta>
Meta* MetaOf(spa_buffer& buffer, std::uint32_t nType) {
    return static_cast<Meta*>(spa_buffer_find_meta_data(&buffer, nType, sizeof(Meta)));
}

}  // namespace

gfx::Pixel TestPatternPixel(int x, int y, std::uint32_t nFrame) {
    const gfx::Pixel red = ((x >> 8) & 7) | ((y >> 8) & 7) << 3 | (nFrame & 3) << 6;
    return red << 16 | gfx::Pixel(y & 0xFF) << 8 | gfx::Pixel(x & 0xFF);
}

TestVideoStream::TestVideoStream(const TestVideoFormat& format) : m_format(format) {
    pw_init(nullptr, nullptr);
}

TestVideoStream::~TestVideoStream() {
    Stop();
    if (m_pLoop != nullptr) pw_thread_loop_stop(m_pLoop);
    if (m_pCore != nullptr) pw_core_disconnect(m_pCore);
    if (m_pContext != nullptr) pw_context_destroy(m_pContext);
    if (m_pLoop != nullptr) pw_thread_loop_destroy(m_pLoop);
}

bool TestVideoStream::Start(std::string& why) {
    static const pw_stream_events s_events = {
        .version = PW_VERSION_STREAM_EVENTS,
        .destroy = nullptr,
        .state_changed = &TestVideoStream::OnStateChanged,
        .control_info = nullptr,
        .io_changed = nullptr,
        .param_changed = &TestVideoStream::OnParamChanged,
        .add_buffer = &TestVideoStream::OnAddBuffer,
        .remove_buffer = &TestVideoStream::OnRemoveBuffer,
        .process = &TestVideoStream::OnProcess,
        .drained = nullptr,
        .command = nullptr,
        .trigger_done = nullptr,
    };
    m_pLoop = pw_thread_loop_new("test-video", nullptr);
    m_pContext = pw_context_new(pw_thread_loop_get_loop(m_pLoop), nullptr, 0);
    if (m_pContext == nullptr || pw_thread_loop_start(m_pLoop) < 0) {
        why = "cannot start a PipeWire loop";
        return false;
    }
    pw_thread_loop_lock(m_pLoop);
    m_pCore = pw_context_connect(m_pContext, nullptr, 0);
    if (m_pCore == nullptr) {
        pw_thread_loop_unlock(m_pLoop);
        why = std::string("cannot connect to PipeWire: ") + std::strerror(errno);
        return false;
    }
    // A screen cast's node, as a compositor makes it.
    m_pStream = pw_stream_new(m_pCore, "vokrm-test-cast",
                              pw_properties_new(PW_KEY_MEDIA_CLASS, "Stream/Output/Video", PW_KEY_MEDIA_TYPE,
                                                "Video", PW_KEY_MEDIA_CATEGORY, "Source", nullptr));
    pw_stream_add_listener(m_pStream, &m_listener, &s_events, this);
    std::vector<std::uint8_t> memory;
    const spa_pod* pFormat = OfferedFormat(memory);
    // Memory files are the producer's own, as a compositor makes them: the stream hands them over unmapped.
    const auto nFlags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS |
                                                     (m_format.bMemFd ? PW_STREAM_FLAG_ALLOC_BUFFERS : 0));
    const int nResult = pw_stream_connect(m_pStream, PW_DIRECTION_OUTPUT, PW_ID_ANY, nFlags, &pFormat, 1);
    const bool bNamed = nResult >= 0 && WaitLocked(
                                            "node id", [this] { return m_nNodeId != SPA_ID_INVALID; }, why);
    pw_thread_loop_unlock(m_pLoop);
    if (nResult < 0) why = "cannot connect the test stream";
    return bNamed;
}

// The one format the stream offers: its pixel format and size, at a rate that varies with what changes.
const spa_pod* TestVideoStream::OfferedFormat(std::vector<std::uint8_t>& memory) const {
    memory.assign(1024, 0);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), static_cast<std::uint32_t>(memory.size()));
    spa_video_info_raw info{};
    info.format = static_cast<spa_video_format>(m_format.nSpaFormat);
    info.size = SPA_RECTANGLE(static_cast<std::uint32_t>(m_format.nWidth),
                              static_cast<std::uint32_t>(m_format.nHeight));
    info.framerate = SPA_FRACTION(0, 1);
    return spa_format_video_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
}

bool TestVideoStream::WaitStreaming(std::string& why) {
    pw_thread_loop_lock(m_pLoop);
    const bool bStreaming = WaitLocked(
        "consumer", [this] { return IsStreaming(); }, why);
    pw_thread_loop_unlock(m_pLoop);
    return bStreaming;
}

bool TestVideoStream::WaitState(pw_stream_state state, std::string& why) {
    pw_thread_loop_lock(m_pLoop);
    const bool bThere = WaitLocked(
        pw_stream_state_as_string(state), [&] { return m_state == state; }, why);
    pw_thread_loop_unlock(m_pLoop);
    return bThere;
}

bool TestVideoStream::Send(const TestFrame& frame, std::string& why) {
    pw_thread_loop_lock(m_pLoop);
    // A buffer comes free when the consumer has handed it back and a cycle of the graph, which this stream
    // drives, has returned it (the stream's process event says so), or when the buffers are made anew for a
    // new format.
    pw_buffer* pBuffer = nullptr;
    const bool bFree = WaitLocked(
        "free buffer",
        [&] {
            if ((pBuffer = pw_stream_dequeue_buffer(m_pStream)) != nullptr) return true;
            pw_stream_trigger_process(m_pStream);
            return false;
        },
        why);
    const bool bFilled = bFree && Fill(*pBuffer->buffer, frame);
    if (bFilled) {
        pw_stream_queue_buffer(m_pStream, pBuffer);
        // The stream drives its graph: this cycle takes the buffer queued.
        pw_stream_trigger_process(m_pStream);
    } else if (bFree) {
        why = "a buffer too small for the picture";
    }
    pw_thread_loop_unlock(m_pLoop);
    return bFilled;
}

void TestVideoStream::Nudge() {
    pw_thread_loop_lock(m_pLoop);
    if (m_pStream != nullptr) pw_stream_trigger_process(m_pStream);
    pw_thread_loop_unlock(m_pLoop);
}

bool TestVideoStream::Resize(int nWidth, int nHeight, std::string& why) {
    pw_thread_loop_lock(m_pLoop);
    m_format.nWidth = nWidth;
    m_format.nHeight = nHeight;
    std::vector<std::uint8_t> memory;
    const spa_pod* pFormat = OfferedFormat(memory);
    pw_stream_update_params(m_pStream, &pFormat, 1);
    const bool bDone = WaitLocked(
        "stream of the new size", [this] { return IsStreaming(); }, why);
    pw_thread_loop_unlock(m_pLoop);
    return bDone;
}

void TestVideoStream::Stop() {
    if (m_pStream == nullptr) return;
    pw_thread_loop_lock(m_pLoop);
    spa_hook_remove(&m_listener);
    pw_stream_destroy(m_pStream);
    m_pStream = nullptr;
    pw_thread_loop_unlock(m_pLoop);
}

bool TestVideoStream::WaitLocked(const char* pWhat, const std::function<bool()>& isDone, std::string& why) {
    timespec deadline{};
    pw_thread_loop_get_time(m_pLoop, &deadline,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(kDeadline).count());
    while (!isDone()) {
        if (m_state == PW_STREAM_STATE_ERROR) {
            why = "the test stream failed: " + m_error;
            return false;
        }
        if (pw_thread_loop_timed_wait_full(m_pLoop, &deadline) != 0 && !isDone()) {
            why = std::string("no ") + pWhat + " within the deadline (stream " +
                  pw_stream_state_as_string(m_state) + ")";
            return false;
        }
    }
    return true;
}

bool TestVideoStream::IsStreaming() const {
    return m_state == PW_STREAM_STATE_STREAMING && m_nAgreedWidth == m_format.nWidth &&
           m_nAgreedHeight == m_format.nHeight;
}

void TestVideoStream::OnStateChanged(void* pData, pw_stream_state /*old*/, pw_stream_state state,
                                     const char* pError) {
    auto& self = *static_cast<TestVideoStream*>(pData);
    self.m_state = state;
    if (pError != nullptr) self.m_error = pError;
    if (self.m_nNodeId == SPA_ID_INVALID) self.m_nNodeId = pw_stream_get_node_id(self.m_pStream);
    pw_thread_loop_signal(self.m_pLoop, false);
}

void TestVideoStream::OnParamChanged(void* pData, std::uint32_t nId, const spa_pod* pParam) {
    auto& self = *static_cast<TestVideoStream*>(pData);
    if (nId != SPA_PARAM_Format || pParam == nullptr) return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(pParam, &info) < 0) return;
    self.m_nAgreedWidth = static_cast<int>(info.size.width);
    self.m_nAgreedHeight = static_cast<int>(info.size.height);
    self.OfferFormat();
    pw_thread_loop_signal(self.m_pLoop, false);
}

// Buffers for the agreed size, laid out with the offset and padding, and the metadata a cast carries.
void TestVideoStream::OfferFormat() {
    std::vector<std::uint8_t> memory(1024);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), static_cast<std::uint32_t>(memory.size()));
    const int nType = m_format.bMemFd ? SPA_DATA_MemFd : SPA_DATA_MemPtr;
    const spa_pod* params[] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_Int(m_format.nBuffers), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(BufferBytes(m_nAgreedWidth, m_nAgreedHeight)), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(StrideOf(m_nAgreedWidth)), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(1 << nType))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size,
            SPA_POD_Int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + 64 * 64 * 4))),
    };
    pw_stream_update_params(m_pStream, params, sizeof params / sizeof params[0]);
}

void TestVideoStream::OnAddBuffer(void* pData, pw_buffer* pBuffer) {
    auto& self = *static_cast<TestVideoStream*>(pData);
    if (self.m_format.bMemFd) {
        spa_data& data = pBuffer->buffer->datas[0];
        const std::uint32_t nBytes = BufferBytes(self.m_nAgreedWidth, self.m_nAgreedHeight);
        const int fd = memfd_create("vokrm-test-cast", MFD_CLOEXEC);
        void* pMapped = fd >= 0 && ftruncate(fd, nBytes) == 0
                            ? mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                            : MAP_FAILED;
        data.type = SPA_DATA_MemFd;
        data.flags = SPA_DATA_FLAG_READWRITE;
        data.fd = fd;
        data.mapoffset = 0;
        data.maxsize = pMapped != MAP_FAILED ? nBytes : 0;
        data.data = pMapped != MAP_FAILED ? pMapped : nullptr;
    }
    pw_thread_loop_signal(self.m_pLoop, false);
}

void TestVideoStream::OnRemoveBuffer(void* pData, pw_buffer* pBuffer) {
    if (!static_cast<TestVideoStream*>(pData)->m_format.bMemFd) return;
    spa_data& data = pBuffer->buffer->datas[0];
    if (data.data != nullptr) munmap(data.data, data.maxsize);
    if (data.fd >= 0) close(static_cast<int>(data.fd));
    data.data = nullptr;
    data.fd = -1;
}

void TestVideoStream::OnProcess(void* pData) {
    pw_thread_loop_signal(static_cast<TestVideoStream*>(pData)->m_pLoop, false);
}

bool TestVideoStream::Fill(spa_buffer& buffer, const TestFrame& frame) const {
    spa_data& data = buffer.datas[0];
    const int nStride = StrideOf(m_nAgreedWidth);
    if (data.data == nullptr || data.maxsize < BufferBytes(m_nAgreedWidth, m_nAgreedHeight)) return false;
    auto* pBase = static_cast<std::uint8_t*>(data.data);
    std::memset(pBase, kFillByte, data.maxsize);
    for (int y = 0; y < m_nAgreedHeight; ++y) {
        std::uint8_t* pRow = pBase + kChunkOffset + y * nStride;
        for (int x = 0; x < m_nAgreedWidth; ++x)
            PutPixel(pRow + 4 * x, TestPatternPixel(x, y, frame.nNumber), m_format.nSpaFormat);
    }
    data.chunk->offset = kChunkOffset;
    data.chunk->stride = nStride;
    data.chunk->size = frame.kind == TestFrame::Kind::EmptyChunk ? 0 : nStride * m_nAgreedHeight;
    data.chunk->flags = frame.kind == TestFrame::Kind::CorruptedChunk ? SPA_CHUNK_FLAG_CORRUPTED : 0;
    if (auto* pHeader = MetaOf<spa_meta_header>(buffer, SPA_META_Header)) {
        *pHeader = spa_meta_header{};
        if (frame.kind == TestFrame::Kind::CorruptedHeader) pHeader->flags = SPA_META_HEADER_FLAG_CORRUPTED;
    }
    if (auto* pCrop = MetaOf<spa_meta_region>(buffer, SPA_META_VideoCrop)) {
        *pCrop = spa_meta_region{};
        if (frame.crop)
            pCrop->region =
                SPA_REGION(frame.crop->x, frame.crop->y, static_cast<std::uint32_t>(frame.crop->nWidth),
                           static_cast<std::uint32_t>(frame.crop->nHeight));
    }
    if (auto* pCursor = MetaOf<spa_meta_cursor>(buffer, SPA_META_Cursor)) {
        *pCursor = spa_meta_cursor{};
        if (frame.cursor) {
            pCursor->id = 1;
            pCursor->position = SPA_POINT(frame.cursor->x, frame.cursor->y);
        }
    }
    return true;
}

}  // namespace portaltest
