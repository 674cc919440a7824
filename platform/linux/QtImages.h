#pragma once
// The image service over Qt. A picture file is read as the file service reads (a plain file only, its
// opening never waiting), then decoded from memory with Qt's BMP reader alone, so a file is never taken
// for another format because of its name or its first bytes; pictures are copied into a heap LinuxSurface
// (LinuxSurface.h) as 0x00RRGGBB pixels, top row first. A file whose header promises more pixel data
// than the file holds is refused rather than shown with rows of nothing. The built-in pictures come
// from the program's Qt resource (resources/vokrm.qrc).

#include "platform/ImageService.h"

// Registers the built-in pictures with Qt's resource system. A static library's resources are only
// linked in when something refers to them; this is that reference. Safe to call more than once.
void InitVokrmResources();

class CQtImageService : public IImageService {
public:
    CQtImageService();

    SurfaceHandle LoadImageFile(ModuleHandle hInstance, const char* pszPath) override;
    SurfaceHandle LoadImageResource(ModuleHandle hInstance, int nResourceId) override;
};
