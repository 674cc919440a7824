#pragma once
// Memory a Wayland compositor and the program share: an anonymous memory file mapped on both sides, a
// wl_shm pool over it and buffers the compositor knows it by. The compositor captures the screen
// straight into it and shows it from there, so neither costs a copy on our side. The surfaces the
// overlay shows are made over such memory; captures whose size or layout the compositor chooses land in
// a buffer of their own first.

#include <cstddef>
#include <cstdint>
#include <memory>

struct LinuxSurface;
struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

class CWaylandShmBuffer {
public:
    // nHeight rows of nStride bytes, each holding nWidth pixels of the wl_shm format nFormat; null when
    // there is no wl_shm, the size is 0 or less or too large for the protocol, or the memory cannot be
    // had. Its pixels are zero.
    static std::shared_ptr<CWaylandShmBuffer> New(wl_shm* pShm, int nWidth, int nHeight, int nStride,
                                                  std::uint32_t nFormat);

    CWaylandShmBuffer() = default;
    // Destroys the buffers and the pool and unmaps the memory; the compositor lets go of its mapping
    // once it no longer uses any of them.
    ~CWaylandShmBuffer();
    CWaylandShmBuffer(const CWaylandShmBuffer&) = delete;
    CWaylandShmBuffer& operator=(const CWaylandShmBuffer&) = delete;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    std::ptrdiff_t Stride() const { return m_nStride; }
    std::uint32_t Format() const { return m_nFormat; }
    std::uint8_t* Bits() const { return m_pBits; }
    // The buffer of the format the memory was made for.
    wl_buffer* Buffer() const { return m_pBuffer; }
    // The same memory as a buffer of another format of the same size and layout (ARGB8888 over XRGB8888
    // pixels, for a compositor that writes that one), made the first time it is asked for; null when the
    // compositor refuses it at once (the connection broke).
    wl_buffer* BufferAs(std::uint32_t nFormat);

private:
    int m_nFd = -1;
    void* m_pMapping = nullptr;
    std::size_t m_nBytes = 0;
    std::uint8_t* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nStride = 0;
    std::uint32_t m_nFormat = 0;
    wl_shm_pool* m_pPool = nullptr;
    wl_buffer* m_pBuffer = nullptr;
    // A second view of the same memory under another format; one is all a compositor asks for.
    wl_buffer* m_pOtherBuffer = nullptr;
    std::uint32_t m_nOtherFormat = 0;
};

// A surface of nWidth x nHeight pixels over XRGB8888 memory the compositor shares (blue, green, red,
// unused in memory: the program's pixel format), rows of nWidth * 4 bytes, its wl_buffer in pWlBuffer;
// freeing it lets go of the buffer. Null on any failure (no wl_shm, too large, no memory).
LinuxSurface* NewWaylandShmSurface(wl_shm* pShm, int nWidth, int nHeight);
// A surface over the memory of pShm, as NewWaylandShmSurface makes one, holding it until it is freed;
// null when pShm is null, is not XRGB8888 pixels in rows of Width() * 4 bytes, or memory runs out.
LinuxSurface* NewWaylandShmSurfaceOver(std::shared_ptr<CWaylandShmBuffer> pShm);
// The shared memory under such a surface; null for any other surface.
CWaylandShmBuffer* WaylandShmBufferOf(const LinuxSurface& surface);
// Takes the shared memory from such a surface, which then no longer lets go of it when freed; null for
// any other surface.
std::shared_ptr<CWaylandShmBuffer> TakeWaylandShmBuffer(LinuxSurface& surface);
