#include "platform/win32/Win32Surface.h"

#include <cstddef>

namespace {

// The most pixels a surface holds: 1 GiB of memory, as on the other platforms, well inside what a
// 32-bit size and the core's int sizes can count.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

constexpr WORD kSurfaceBits = 32;

}  // namespace

BITMAPINFOHEADER SurfaceBitmapHeader(std::int32_t nWidth, std::int32_t nHeight) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = nWidth;
    bih.biHeight = nHeight;
    bih.biPlanes = 1;
    bih.biBitCount = kSurfaceBits;
    bih.biCompression = BI_RGB;
    return bih;
}

HBITMAP CreateSurfaceBitmap(HDC hDC, std::int32_t nWidth, std::int32_t nHeight) {
    if (nWidth <= 0 || nHeight <= 0 || std::int64_t{nWidth} * nHeight > kMaxPixels) return nullptr;
    BITMAPINFO bmi{};
    bmi.bmiHeader = SurfaceBitmapHeader(nWidth, nHeight);
    void* pBits = nullptr;
    return CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
}

gfx::Surface SurfaceBitmapPixels(HBITMAP hBitmap) {
    if (hBitmap == nullptr) return gfx::Surface{};
    DIBSECTION ds{};
    if (GetObjectA(hBitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds)) return gfx::Surface{};
    const BITMAP& bm = ds.dsBm;
    if (bm.bmBits == nullptr || bm.bmBitsPixel != kSurfaceBits || bm.bmPlanes != 1) return gfx::Surface{};
    // Drawing by GDI may still sit in the thread's batch; the pixels are read and written directly.
    GdiFlush();
    const auto nRowBytes = static_cast<std::ptrdiff_t>(bm.bmWidthBytes);
    if (ds.dsBmih.biHeight < 0) return gfx::Surface::TopDown(bm.bmBits, bm.bmWidth, bm.bmHeight, nRowBytes);
    return gfx::Surface::BottomUp(bm.bmBits, bm.bmWidth, bm.bmHeight, nRowBytes);
}
