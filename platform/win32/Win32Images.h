#pragma once
// The image service on GDI: LoadImageA reads a BMP file (LR_LOADFROMFILE) or a bitmap resource of the
// module as a DIB section of the picture's own depth, and its pixels are converted with GetDIBits into
// a new surface of the screen service's kind (a 32-bit bottom-up DIB section, Win32Surface.h), which
// IScreenService::DeleteSurface frees. The unused byte of every pixel is cleared, as the core's pixels
// have it. A file is first checked to hold all the pixel data its headers promise
// (Win32GdiBmpCheck.h), since the loader itself shows a file cut short as a black picture.

#include "platform/ImageService.h"

class CWin32ImageService : public IImageService {
public:
    SurfaceHandle LoadImageFile(ModuleHandle hInstance, const char* pszPath) override;
    SurfaceHandle LoadImageResource(ModuleHandle hInstance, int nResourceId) override;
};
