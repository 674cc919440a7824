#include "gfx/Surface.h"

namespace gfx {

Surface Surface::TopDown(void* pBits, std::int32_t nWidth, std::int32_t nHeight, std::ptrdiff_t nRowBytes) {
    Surface s;
    s.pTop = static_cast<std::uint8_t*>(pBits);
    s.nWidth = nWidth;
    s.nHeight = nHeight;
    s.nStride = nRowBytes;
    return s;
}

Surface Surface::BottomUp(void* pBits, std::int32_t nWidth, std::int32_t nHeight, std::ptrdiff_t nRowBytes) {
    Surface s;
    s.pTop = static_cast<std::uint8_t*>(pBits);
    s.nWidth = nWidth;
    s.nHeight = nHeight;
    s.nStride = -nRowBytes;
    // The top row is the last one in memory. Without rows there is no last row to point at, and the
    // view stays empty, so the pointer is left at the start of the memory.
    if (s.pTop != nullptr && nHeight > 0) {
        s.pTop += static_cast<std::ptrdiff_t>(nHeight - 1) * nRowBytes;
    }
    return s;
}

}  // namespace gfx
