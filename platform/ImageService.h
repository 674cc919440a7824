#pragma once
// Pictures: a BMP file, or one of the program's built-in pictures, read into a surface.

#include "platform/Types.h"

class IImageService {
public:
    virtual ~IImageService() = default;

    // The BMP file at pszPath as a new 32-bit surface of the picture's own size, the right way up; null
    // when the file is missing or is not a picture the platform can read. Any BMP the platform reads is
    // accepted, not only those the program writes. The surface is the screen service's: its pixels come
    // from IScreenService::SurfacePixels and IScreenService::DeleteSurface frees it.
    virtual SurfaceHandle LoadImageFile(ModuleHandle hInstance, const char* pszPath) = 0;

    // The built-in picture nResourceId (a bitmap resource id) as a new surface, as above; null when
    // there is no such picture.
    virtual SurfaceHandle LoadImageResource(ModuleHandle hInstance, int nResourceId) = 0;
};
