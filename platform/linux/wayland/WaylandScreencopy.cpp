#include "platform/linux/wayland/WaylandScreencopy.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandShmSurface.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

// The formats whose bytes are the program's own: blue, green, red, then unused or alpha.
bool IsSurfaceByteOrder(std::uint32_t nFormat) {
    return nFormat == WL_SHM_FORMAT_XRGB8888 || nFormat == WL_SHM_FORMAT_ARGB8888;
}

// Red, green, blue, then unused or alpha: red and blue change places.
bool IsSwappedByteOrder(std::uint32_t nFormat) {
    return nFormat == WL_SHM_FORMAT_XBGR8888 || nFormat == WL_SHM_FORMAT_ABGR8888;
}

gfx::Pixel Swapped(const std::uint8_t* pSource) {
    return gfx::Pixel{pSource[0]} << 16 | gfx::Pixel{pSource[1]} << 8 | gfx::Pixel{pSource[2]};
}

// A row of the frame that runs along a row of the user's picture.
void CopyRow(gfx::Pixel* pDest, const std::uint8_t* pSource, int nPixels, bool bSwap) {
    if (!bSwap) {
        std::memcpy(pDest, pSource, static_cast<std::size_t>(nPixels) * 4);
        return;
    }
    for (int x = 0; x < nPixels; ++x, pSource += 4) pDest[x] = Swapped(pSource);
}

// A row of the user's picture that runs through the frame backwards or down a column.
void CopyRowStepping(gfx::Pixel* pDest, const std::uint8_t* pSource, std::ptrdiff_t nStep, int nPixels,
                     bool bSwap) {
    for (int x = 0; x < nPixels; ++x, pSource += nStep) {
        if (bSwap) {
            pDest[x] = Swapped(pSource);
        } else {
            std::memcpy(&pDest[x], pSource, 4);
        }
    }
}

// One step in the frame, in pixels.
struct FrameStep {
    int dx;
    int dy;
};

// How the user's picture runs through the frame: where one pixel to the right and one pixel down lie,
// for each wl_output.transform (normal, the three turns counter-clockwise, then the same mirrored).
struct FrameWalk {
    FrameStep right;
    FrameStep down;
};

constexpr FrameWalk kWalks[] = {
    {{1, 0}, {0, 1}},    // normal
    {{0, -1}, {1, 0}},   // 90
    {{-1, 0}, {0, -1}},  // 180
    {{0, 1}, {-1, 0}},   // 270
    {{-1, 0}, {0, 1}},   // flipped
    {{0, 1}, {1, 0}},    // flipped 90
    {{1, 0}, {0, -1}},   // flipped 180
    {{0, -1}, {-1, 0}},  // flipped 270
};

const FrameWalk* WalkOf(int nTransform) {
    constexpr int nWalks = static_cast<int>(sizeof kWalks / sizeof kWalks[0]);
    return nTransform >= 0 && nTransform < nWalks ? &kWalks[nTransform] : nullptr;
}

// What the compositor has told about one capture so far.
struct FrameState {
    bool bBufferTold = false;   // a wl_shm buffer was described
    bool bBuffersDone = false;  // every buffer kind was described (version 3 on)
    bool bReady = false;
    bool bFailed = false;
    bool bYInvert = false;
    std::uint32_t nFormat = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nStride = 0;

    bool IsFinished() const { return bReady || bFailed; }
};

void OnBuffer(void* pData, zwlr_screencopy_frame_v1* /*pFrame*/, std::uint32_t nFormat, std::uint32_t nWidth,
              std::uint32_t nHeight, std::uint32_t nStride) {
    auto& s = *static_cast<FrameState*>(pData);
    s.bBufferTold = true;
    s.nFormat = nFormat;
    // Sizes past what an int holds are refused later, as a buffer too large to make.
    s.nWidth = static_cast<int>(std::min<std::uint32_t>(nWidth, 0x7fffffff));
    s.nHeight = static_cast<int>(std::min<std::uint32_t>(nHeight, 0x7fffffff));
    s.nStride = static_cast<int>(std::min<std::uint32_t>(nStride, 0x7fffffff));
}

void OnFlags(void* pData, zwlr_screencopy_frame_v1* /*pFrame*/, std::uint32_t nFlags) {
    static_cast<FrameState*>(pData)->bYInvert = (nFlags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void OnReady(void* pData, zwlr_screencopy_frame_v1* /*pFrame*/, std::uint32_t /*nSecHi*/,
             std::uint32_t /*nSecLo*/, std::uint32_t /*nNsec*/) {
    static_cast<FrameState*>(pData)->bReady = true;
}

void OnFailed(void* pData, zwlr_screencopy_frame_v1* /*pFrame*/) {
    static_cast<FrameState*>(pData)->bFailed = true;
}

void OnDamage(void* /*pData*/, zwlr_screencopy_frame_v1* /*pFrame*/, std::uint32_t /*x*/, std::uint32_t /*y*/,
              std::uint32_t /*nWidth*/, std::uint32_t /*nHeight*/) {}

void OnDmabuf(void* /*pData*/, zwlr_screencopy_frame_v1* /*pFrame*/, std::uint32_t /*nFormat*/,
              std::uint32_t /*nWidth*/, std::uint32_t /*nHeight*/) {}

void OnBufferDone(void* pData, zwlr_screencopy_frame_v1* /*pFrame*/) {
    static_cast<FrameState*>(pData)->bBuffersDone = true;
}

constexpr zwlr_screencopy_frame_v1_listener kFrameListener{OnBuffer, OnFlags,  OnReady,     OnFailed,
                                                           OnDamage, OnDmabuf, OnBufferDone};

// Destroys the frame whatever way a capture ends.
struct FrameDeleter {
    void operator()(zwlr_screencopy_frame_v1* pFrame) const { zwlr_screencopy_frame_v1_destroy(pFrame); }
};
using FramePtr = std::unique_ptr<zwlr_screencopy_frame_v1, FrameDeleter>;

class CDeadline {
public:
    explicit CDeadline(int nTimeoutMs)
        : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs)) {}
    int RemainingMs() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

private:
    std::chrono::steady_clock::time_point m_end;
};

// The surface's own memory, when the compositor can copy straight into it: a shared surface of the size
// and layout asked for, in the program's byte order, of an output the user sees as it is drawn.
wl_buffer* DirectBuffer(const LinuxSurface& surface, const FrameState& s, int nTransform) {
    CWaylandShmBuffer* pShm = WaylandShmBufferOf(surface);
    if (pShm == nullptr || nTransform != WL_OUTPUT_TRANSFORM_NORMAL || !IsSurfaceByteOrder(s.nFormat) ||
        s.nWidth != pShm->Width() || s.nHeight != pShm->Height() || s.nStride != pShm->Stride())
        return nullptr;
    return pShm->BufferAs(s.nFormat);
}

}  // namespace

bool IsCapturableFormat(std::uint32_t nFormat) {
    return IsSurfaceByteOrder(nFormat) || IsSwappedByteOrder(nFormat);
}

bool CopyCapturedFrame(const CapturedFrame& frame, const gfx::Surface& dest) {
    const FrameWalk* pWalk = WalkOf(frame.nTransform);
    if (!IsCapturableFormat(frame.nFormat) || pWalk == nullptr) return false;
    // The output as the user sees it: a quarter turn swaps the frame's sides.
    const bool bQuarterTurn = (frame.nTransform & 1) != 0;
    const int nSeenWidth = bQuarterTurn ? frame.nHeight : frame.nWidth;
    const int nSeenHeight = bQuarterTurn ? frame.nWidth : frame.nHeight;
    const int nWidth = std::min(nSeenWidth, dest.nWidth);
    const int nHeight = std::min(nSeenHeight, dest.nHeight);
    if (nWidth <= 0 || nHeight <= 0 || frame.pBits == nullptr || dest.pTop == nullptr) return true;

    // The frame's rows top first, whichever way the compositor stored them.
    const std::ptrdiff_t nStride = frame.bYInvert ? -frame.nStride : frame.nStride;
    const std::uint8_t* pTop =
        frame.bYInvert ? frame.pBits + (frame.nHeight - 1) * frame.nStride : frame.pBits;
    // Where the user's top-left pixel lies in the frame, and how far one step right or down moves.
    const int nStartX = pWalk->right.dx < 0 || pWalk->down.dx < 0 ? frame.nWidth - 1 : 0;
    const int nStartY = pWalk->right.dy < 0 || pWalk->down.dy < 0 ? frame.nHeight - 1 : 0;
    const std::ptrdiff_t nRight = pWalk->right.dx * 4 + pWalk->right.dy * nStride;
    const std::ptrdiff_t nDown = pWalk->down.dx * 4 + pWalk->down.dy * nStride;
    const bool bSwap = IsSwappedByteOrder(frame.nFormat);
    const std::uint8_t* pRowStart = pTop + nStartY * nStride + nStartX * 4;
    for (int y = 0; y < nHeight; ++y, pRowStart += nDown) {
        if (nRight == 4)
            CopyRow(dest.Row(y), pRowStart, nWidth, bSwap);
        else
            CopyRowStepping(dest.Row(y), pRowStart, nRight, nWidth, bSwap);
    }
    return true;
}

void FlipRows(const gfx::Surface& surface) {
    if (surface.IsEmpty()) return;
    const auto nRowBytes = static_cast<std::size_t>(surface.nWidth) * 4;
    std::vector<std::uint8_t> spare(nRowBytes);
    for (int nTop = 0, nBottom = surface.nHeight - 1; nTop < nBottom; ++nTop, --nBottom) {
        std::memcpy(spare.data(), surface.Row(nTop), nRowBytes);
        std::memcpy(surface.Row(nTop), surface.Row(nBottom), nRowBytes);
        std::memcpy(surface.Row(nBottom), spare.data(), nRowBytes);
    }
}

bool CaptureWaylandOutput(CWaylandDisplay& display, wl_output* pOutput, int nTransform,
                          const LinuxSurface& surface, int nTimeoutMs) {
    zwlr_screencopy_manager_v1* pManager = display.Screencopy();
    if (pManager == nullptr || pOutput == nullptr || display.HasFailed()) return false;
    const CDeadline deadline(nTimeoutMs);
    FrameState s;
    // Declared before the frame, so that however the capture ends the frame goes first.
    std::shared_ptr<CWaylandShmBuffer> pBounce;
    FramePtr pFrame(zwlr_screencopy_manager_v1_capture_output(pManager, 0, pOutput));
    if (pFrame == nullptr) return false;
    zwlr_screencopy_frame_v1_add_listener(pFrame.get(), &kFrameListener, &s);
    // From version 3 on the compositor lists every kind of buffer it takes before it wants one; before,
    // the one wl_shm buffer is all it says.
    const bool bListsKinds = zwlr_screencopy_frame_v1_get_version(pFrame.get()) >= 3;
    const auto bufferKnown = [&] { return s.bFailed || (s.bBufferTold && (!bListsKinds || s.bBuffersDone)); };
    if (!display.WaitUntil(bufferKnown, deadline.RemainingMs()) || s.bFailed || !s.bBufferTold) return false;

    wl_buffer* pTarget = DirectBuffer(surface, s, nTransform);
    if (pTarget == nullptr) {
        if (!IsCapturableFormat(s.nFormat)) return false;
        pBounce = CWaylandShmBuffer::New(display.Shm(), s.nWidth, s.nHeight, s.nStride, s.nFormat);
        if (pBounce == nullptr) return false;
        pTarget = pBounce->Buffer();
    }
    zwlr_screencopy_frame_v1_copy(pFrame.get(), pTarget);
    if (!display.WaitUntil([&] { return s.IsFinished(); }, deadline.RemainingMs()) || !s.bReady) return false;

    if (pBounce == nullptr) {
        if (s.bYInvert) FlipRows(surface.View());
        return true;
    }
    const CapturedFrame frame{pBounce->Bits(), s.nWidth,   s.nHeight, s.nStride,
                              s.nFormat,       s.bYInvert, nTransform};
    return CopyCapturedFrame(frame, surface.View());
}
