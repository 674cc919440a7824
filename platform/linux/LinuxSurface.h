#pragma once
// What a SurfaceHandle is on Linux: 32-bit pixels (blue, green, red, unused), top row first, and a QImage
// over the same memory so Qt can paint into it and from it without a copy. The memory is either the
// process heap (loaded pictures) or a shared-memory segment the X server captures into; `release` frees
// it the way it was taken.

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "gfx/Surface.h"
#include "platform/Types.h"

struct wl_buffer;

struct LinuxSurface {
    std::uint8_t* pBits = nullptr;
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::ptrdiff_t nStride = 0;  // bytes per row, positive
    QImage image;                // Format_RGB32 over pBits
    std::function<void()> release;
    // Copies a rectangle of the pixels straight into the X window of that id, at the same place; empty
    // for surfaces the X server does not share.
    std::function<void(unsigned long window, const QRect& rect)> putOnWindow;
    // The same memory as a Wayland compositor knows it (XRGB8888, this size and stride), for surfaces a
    // compositor captures into and shows; null for any other.
    wl_buffer* pWlBuffer = nullptr;

    LinuxSurface() = default;
    LinuxSurface(const LinuxSurface&) = delete;
    LinuxSurface& operator=(const LinuxSurface&) = delete;
    ~LinuxSurface();

    gfx::Surface View() const { return gfx::Surface::TopDown(pBits, nWidth, nHeight, nStride); }
};

inline SurfaceHandle ToSurfaceHandle(LinuxSurface* p) { return reinterpret_cast<SurfaceHandle>(p); }
inline LinuxSurface* FromSurfaceHandle(SurfaceHandle h) { return reinterpret_cast<LinuxSurface*>(h); }

// A surface over zeroed heap memory; null for a size of 0 or less, or too large to address, or when
// memory runs out.
LinuxSurface* NewHeapSurface(std::int32_t nWidth, std::int32_t nHeight);

// Makes the QImage over memory the caller has set in pBits, nWidth, nHeight and nStride.
void WrapSurfaceImage(LinuxSurface& surface);

// A surface over memory that release frees, its QImage made; null when memory runs out (release is then
// not called: the caller still owns the memory).
LinuxSurface* NewSurfaceOver(std::uint8_t* pBits, std::int32_t nWidth, std::int32_t nHeight,
                             std::ptrdiff_t nStride, std::function<void()> release);
