/*
 * Builds LinuxSurface objects over pixel memory and tears them down. NewHeapSurface checks the
 * size, takes zeroed memory and hands it to NewSurfaceOver with a release that frees it;
 * NewSurfaceOver fills the fields and wraps a QImage over the pixels. The destructor first makes
 * every main window drop the surface, then drops the QImage, then calls release, so the memory is
 * freed last.
 */
#include "platform/linux/LinuxSurface.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/linux/MainWidget.h"

namespace {

// Past this, rows or the whole size would not fit the int sizes Qt and the core use.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

}  // namespace

LinuxSurface::~LinuxSurface() {
    CMainWidget::ForgetSurface(this);
    image = QImage();
    if (release) release();
}

void WrapSurfaceImage(LinuxSurface& surface) {
    surface.image = QImage(surface.pBits, surface.nWidth, surface.nHeight,
                           static_cast<qsizetype>(surface.nStride), QImage::Format_RGB32);
}

LinuxSurface* NewSurfaceOver(std::uint8_t* pBits, std::int32_t nWidth, std::int32_t nHeight,
                             std::ptrdiff_t nStride, std::function<void()> release) {
    // With nothrow a failed allocation gives null instead of throwing.
    auto* p = new (std::nothrow) LinuxSurface;
    if (p == nullptr) return nullptr;
    p->pBits = pBits;
    p->nWidth = nWidth;
    p->nHeight = nHeight;
    p->nStride = nStride;
    p->release = std::move(release);
    WrapSurfaceImage(*p);
    return p;
}

LinuxSurface* NewHeapSurface(std::int32_t nWidth, std::int32_t nHeight) {
    // For example 16384 x 16384 is exactly 1 << 28 and passes, making 1 GiB at 4 bytes a pixel;
    // 16385 x 16384 is refused.
    if (nWidth <= 0 || nHeight <= 0 || std::int64_t{nWidth} * nHeight > kMaxPixels) return nullptr;
    const std::size_t nBytes = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight) * 4;
    auto* pBits = static_cast<std::uint8_t*>(std::calloc(nBytes, 1));
    if (pBits == nullptr) return nullptr;
    LinuxSurface* p = NewSurfaceOver(pBits, nWidth, nHeight, static_cast<std::ptrdiff_t>(nWidth) * 4,
                                     [pBits] { std::free(pBits); });
    // NewSurfaceOver never called release when it failed, so the memory is still this function's
    // to free.
    if (p == nullptr) std::free(pBits);
    return p;
}
