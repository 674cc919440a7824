#pragma once
// Memory of our own for a frame the display server never reads (the overlay's untouched copy of the
// screen). Fresh memory costs a page fault per page on first write, and on some machines (virtual ones
// above all) that is most of a freeze's time: a frame asks for huge pages, so a fresh one takes a few
// faults instead of thousands. An idle frame is given back: the kernel takes its pages whenever it needs
// memory, and until it does, the next freeze writes into them with no fault at all.

#include <cstddef>
#include <cstdint>
#include <memory>

struct LinuxSurface;

class CPrivateFrame {
public:
    // A frame of nWidth x nHeight pixels of 4 bytes, rows one after the other; null when the size is 0 or
    // less, too large to address, or memory runs out. Its pixels are unspecified.
    static std::shared_ptr<CPrivateFrame> New(int nWidth, int nHeight);

    CPrivateFrame(void* pMapping, std::size_t nMapped, std::uint8_t* pBits, int nWidth, int nHeight);
    ~CPrivateFrame();
    CPrivateFrame(const CPrivateFrame&) = delete;
    CPrivateFrame& operator=(const CPrivateFrame&) = delete;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    std::uint8_t* Bits() const { return m_pBits; }
    std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(m_nWidth) * 4; }
    // The pixels no longer matter: the kernel may take the pages back. The frame stays usable; what it
    // holds afterwards is unspecified.
    void GiveBack() const;

private:
    void* m_pMapping;
    std::size_t m_nMapped;
    std::uint8_t* m_pBits;
    int m_nWidth;
    int m_nHeight;
};

// A surface over the frame's pixels that holds the frame until it is freed; null when memory runs out.
LinuxSurface* NewPrivateFrameSurface(std::shared_ptr<CPrivateFrame> pFrame);
// The frame under a surface, taken from it so that freeing the surface no longer frees the frame; null
// for any other surface.
std::shared_ptr<CPrivateFrame> TakePrivateFrame(LinuxSurface& surface);
