#pragma once
// A segment of shared memory that the X server captures the screen into and puts into windows from,
// with no copy on our side. The segment is marked for removal as soon as the server has attached it:
// when the program ends, however it ends, the segment goes with it. A surface made over the segment
// keeps the image, and with it the connection, until the surface is freed.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/Surface.h"

class QRect;
struct LinuxSurface;
struct X11Connection;

class CX11SharedImage {
public:
    // Takes a segment the server can write nWidth x nHeight screen pixels into; null when the screen's
    // pixels are not laid out as a surface's or the server cannot attach it (a remote display).
    static std::shared_ptr<CX11SharedImage> New(const std::shared_ptr<X11Connection>& pConnection, int nWidth,
                                                int nHeight);

    explicit CX11SharedImage(std::shared_ptr<X11Connection> pConnection);
    // The server lets go before we do, so the segment is gone once this returns.
    ~CX11SharedImage();
    CX11SharedImage(const CX11SharedImage&) = delete;
    CX11SharedImage& operator=(const CX11SharedImage&) = delete;

    int Width() const;
    int Height() const;
    // The pixels, top row first, and the bytes from one row to the next.
    std::uint8_t* Bits() const;
    std::ptrdiff_t Stride() const;
    // Fills the whole image with the screen's pixels from (x, y) on; false when the server refuses.
    bool Capture(int x, int y) const;
    // Fills the whole image as Capture does and copies it into copy, a surface of the image's size, band
    // by band: each band of rows is copied as soon as the server has written it, while the server writes
    // the next, so the copy adds hardly anything to the capture's time. False when the server refuses.
    bool CaptureAndCopy(int x, int y, const gfx::Surface& copy) const;
    // Copies rect of the segment to the same place of a window. The server reads the segment while it
    // works, so this waits for it: the caller may draw into the surface again right after.
    void PutOnWindow(unsigned long window, const QRect& rect) const;

private:
    struct Segment;  // the XImage and the segment as Xlib and the kernel know them
    std::shared_ptr<X11Connection> m_pConnection;
    std::unique_ptr<Segment> m_pSegment;
};

// A surface over the image's pixels that holds the image until it is freed; null when memory runs out.
LinuxSurface* NewSharedSurface(std::shared_ptr<CX11SharedImage> pImage);
// The image under a shared surface; null for any other surface.
const CX11SharedImage* SharedImageOf(const LinuxSurface& surface);
// Takes the image from a shared surface, which then no longer lets go of it when freed; null for any
// other surface.
std::shared_ptr<CX11SharedImage> TakeSharedImage(LinuxSurface& surface);
