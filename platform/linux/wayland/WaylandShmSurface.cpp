#include "platform/linux/wayland/WaylandShmSurface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/linux/LinuxSurface.h"

namespace {

// The surfaces the core asks for stay within the sizes the rest of the layer addresses.
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{1} << 28;
constexpr int kBytesPerPixel = 4;

// What a shared surface does when it is freed: lets go of its memory.
struct ShmRelease {
    std::shared_ptr<CWaylandShmBuffer> pShm;
    void operator()() { pShm.reset(); }
};

// Whether the protocol can describe nHeight rows of nStride bytes holding nWidth 4-byte pixels: it
// counts the pool's bytes, and every offset into it, in 32 bits.
bool FitsProtocol(int nWidth, int nHeight, int nStride) {
    return nWidth > 0 && nHeight > 0 && std::int64_t{nStride} >= std::int64_t{nWidth} * kBytesPerPixel &&
           std::int64_t{nStride} * nHeight <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::shared_ptr<CWaylandShmBuffer> CWaylandShmBuffer::New(wl_shm* pShm, int nWidth, int nHeight, int nStride,
                                                          std::uint32_t nFormat) {
    if (pShm == nullptr || !FitsProtocol(nWidth, nHeight, nStride)) return nullptr;
    auto pBuffer = std::make_shared<CWaylandShmBuffer>();
    CWaylandShmBuffer& b = *pBuffer;
    b.m_nWidth = nWidth;
    b.m_nHeight = nHeight;
    b.m_nStride = nStride;
    b.m_nFormat = nFormat;
    b.m_nBytes = static_cast<std::size_t>(nStride) * static_cast<std::size_t>(nHeight);
    b.m_nFd = memfd_create("vokrm-frame", MFD_CLOEXEC);
    if (b.m_nFd < 0 || ftruncate(b.m_nFd, static_cast<off_t>(b.m_nBytes)) != 0) return nullptr;
    void* pMapping = mmap(nullptr, b.m_nBytes, PROT_READ | PROT_WRITE, MAP_SHARED, b.m_nFd, 0);
    if (pMapping == MAP_FAILED) return nullptr;
    b.m_pMapping = pMapping;
    b.m_pBits = static_cast<std::uint8_t*>(pMapping);
    // The memory is written whole right after it is made (a capture, then the overlay's drawing): taking
    // its pages in one call costs a fraction of faulting them in one by one. Kernels without the call
    // just fault them in.
    madvise(pMapping, b.m_nBytes, MADV_POPULATE_WRITE);
    b.m_pPool = wl_shm_create_pool(pShm, b.m_nFd, static_cast<std::int32_t>(b.m_nBytes));
    if (b.m_pPool == nullptr) return nullptr;
    b.m_pBuffer = wl_shm_pool_create_buffer(b.m_pPool, 0, nWidth, nHeight, nStride, nFormat);
    if (b.m_pBuffer == nullptr) return nullptr;
    return pBuffer;
}

CWaylandShmBuffer::~CWaylandShmBuffer() {
    if (m_pOtherBuffer != nullptr) wl_buffer_destroy(m_pOtherBuffer);
    if (m_pBuffer != nullptr) wl_buffer_destroy(m_pBuffer);
    if (m_pPool != nullptr) wl_shm_pool_destroy(m_pPool);
    if (m_pMapping != nullptr) munmap(m_pMapping, m_nBytes);
    if (m_nFd >= 0) close(m_nFd);
}

wl_buffer* CWaylandShmBuffer::BufferAs(std::uint32_t nFormat) {
    if (nFormat == m_nFormat) return m_pBuffer;
    if (m_pOtherBuffer != nullptr && m_nOtherFormat == nFormat) return m_pOtherBuffer;
    if (m_pOtherBuffer != nullptr) wl_buffer_destroy(m_pOtherBuffer);
    m_pOtherBuffer = wl_shm_pool_create_buffer(m_pPool, 0, m_nWidth, m_nHeight, m_nStride, nFormat);
    m_nOtherFormat = nFormat;
    return m_pOtherBuffer;
}

LinuxSurface* NewWaylandShmSurface(wl_shm* pShm, int nWidth, int nHeight) {
    if (nWidth <= 0 || nHeight <= 0 || std::int64_t{nWidth} * nHeight > kMaxSurfacePixels) return nullptr;
    return NewWaylandShmSurfaceOver(
        CWaylandShmBuffer::New(pShm, nWidth, nHeight, nWidth * kBytesPerPixel, WL_SHM_FORMAT_XRGB8888));
}

LinuxSurface* NewWaylandShmSurfaceOver(std::shared_ptr<CWaylandShmBuffer> pShm) {
    if (pShm == nullptr || pShm->Format() != WL_SHM_FORMAT_XRGB8888 ||
        pShm->Stride() != std::ptrdiff_t{pShm->Width()} * kBytesPerPixel)
        return nullptr;
    const CWaylandShmBuffer& b = *pShm;
    wl_buffer* pWlBuffer = b.Buffer();
    LinuxSurface* p =
        NewSurfaceOver(b.Bits(), b.Width(), b.Height(), b.Stride(), ShmRelease{std::move(pShm)});
    if (p != nullptr) p->pWlBuffer = pWlBuffer;
    return p;
}

CWaylandShmBuffer* WaylandShmBufferOf(const LinuxSurface& surface) {
    const auto* pRelease = surface.release.target<ShmRelease>();
    return pRelease != nullptr ? pRelease->pShm.get() : nullptr;
}

std::shared_ptr<CWaylandShmBuffer> TakeWaylandShmBuffer(LinuxSurface& surface) {
    auto* pRelease = surface.release.target<ShmRelease>();
    if (pRelease == nullptr) return nullptr;
    surface.pWlBuffer = nullptr;
    return std::move(pRelease->pShm);
}
