#pragma once
// What the drawing handles are on Win32: a SurfaceHandle is the HBITMAP of a 32-bit DIB section (blue,
// green, red, unused; rows bottom-up, as the overlay's canvas and backdrop are made), a
// DrawContextHandle the HDC of a memory device context. Every surface of the Win32 layer, captured or
// loaded, is such a bitmap, so DeleteObject frees any of them.

#include <windows.h>

#include <cstdint>

#include "gfx/Surface.h"
#include "platform/Types.h"

inline SurfaceHandle ToSurfaceHandle(HBITMAP h) { return reinterpret_cast<SurfaceHandle>(h); }
inline HBITMAP FromSurfaceHandle(SurfaceHandle h) { return reinterpret_cast<HBITMAP>(h); }
inline DrawContextHandle ToDrawContextHandle(HDC h) { return reinterpret_cast<DrawContextHandle>(h); }
inline HDC FromDrawContextHandle(DrawContextHandle h) { return reinterpret_cast<HDC>(h); }

// The header of a surface: 40 bytes, the size given, height positive (bottom-up), one plane, 32 bits,
// uncompressed, every other member 0.
BITMAPINFOHEADER SurfaceBitmapHeader(std::int32_t nWidth, std::int32_t nHeight);

// A new DIB section of that header, its pixels zero; null for a size of 0 or less, too large to
// address, or when the system has no memory for it. hDC may be null: RGB colours need no context.
HBITMAP CreateSurfaceBitmap(HDC hDC, std::int32_t nWidth, std::int32_t nHeight);

// The pixels of a DIB section of 32 bits, the top row first whatever its memory order; an empty view
// for anything else (null, a device-dependent bitmap, another bit count).
gfx::Surface SurfaceBitmapPixels(HBITMAP hBitmap);
