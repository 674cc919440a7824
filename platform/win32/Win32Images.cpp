#include "platform/win32/Win32Images.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/Win32GdiBmpCheck.h"
#include "platform/win32/Win32Surface.h"

namespace {

HINSTANCE FromModuleHandle(ModuleHandle h) { return reinterpret_cast<HINSTANCE>(h); }

// The picture as the loader made it, deleted when done with.
class CLoadedBitmap {
public:
    explicit CLoadedBitmap(HANDLE h) : m_hBitmap(static_cast<HBITMAP>(h)) {}
    ~CLoadedBitmap() {
        if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
    }
    CLoadedBitmap(const CLoadedBitmap&) = delete;
    CLoadedBitmap& operator=(const CLoadedBitmap&) = delete;

    HBITMAP Get() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap;
};

void ClearUnusedBytes(const gfx::Surface& s) {
    for (std::int32_t y = 0; y < s.nHeight; ++y) {
        gfx::Pixel* pRow = s.Row(y);
        for (std::int32_t x = 0; x < s.nWidth; ++x) pRow[x] &= 0x00FFFFFFu;
    }
}

// The loaded picture's pixels in a new surface of its size; null when there is no picture or no
// memory for the copy.
HBITMAP SurfaceFromBitmap(HBITMAP hLoaded) {
    BITMAP bm{};
    if (hLoaded == nullptr || GetObjectA(hLoaded, sizeof bm, &bm) != static_cast<int>(sizeof bm))
        return nullptr;
    HBITMAP hSurface = CreateSurfaceBitmap(nullptr, bm.bmWidth, bm.bmHeight);
    if (hSurface == nullptr) return nullptr;
    const gfx::Surface pixels = SurfaceBitmapPixels(hSurface);
    // GetDIBits writes rows in the order the header gives, bottom-up like the surface's own memory.
    BITMAPINFO bmi{};
    bmi.bmiHeader = SurfaceBitmapHeader(bm.bmWidth, bm.bmHeight);
    void* pBits = pixels.Row(pixels.nHeight - 1);
    HDC hScreen = GetDC(nullptr);
    const int nLines = hScreen != nullptr ? GetDIBits(hScreen, hLoaded, 0, static_cast<UINT>(bm.bmHeight),
                                                      pBits, &bmi, DIB_RGB_COLORS)
                                          : 0;
    if (hScreen != nullptr) ReleaseDC(nullptr, hScreen);
    if (nLines != bm.bmHeight) {
        DeleteObject(hSurface);
        return nullptr;
    }
    ClearUnusedBytes(pixels);
    return hSurface;
}

SurfaceHandle LoadSurface(HINSTANCE hInstance, LPCSTR pszName, UINT fuLoad) {
    // A DIB section keeps the picture's own colours; a device bitmap would take the screen's depth.
    const CLoadedBitmap loaded(
        LoadImageA(hInstance, pszName, IMAGE_BITMAP, 0, 0, fuLoad | LR_CREATEDIBSECTION));
    return ToSurfaceHandle(SurfaceFromBitmap(loaded.Get()));
}

}  // namespace

SurfaceHandle CWin32ImageService::LoadImageFile(ModuleHandle hInstance, const char* pszPath) {
    if (pszPath == nullptr || pszPath[0] == '\0' || !BmpFileIsWhole(pszPath)) return nullptr;
    return LoadSurface(FromModuleHandle(hInstance), pszPath, LR_LOADFROMFILE);
}

SurfaceHandle CWin32ImageService::LoadImageResource(ModuleHandle hInstance, int nResourceId) {
    // Resource ids are 16 bits: a larger number would be cut to one and name another picture.
    if (nResourceId <= 0 || nResourceId > 0xFFFF) return nullptr;
    return LoadSurface(FromModuleHandle(hInstance), MAKEINTRESOURCEA(nResourceId), LR_DEFAULTCOLOR);
}
