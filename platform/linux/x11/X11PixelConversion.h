#pragma once
// X images to surfaces: whether an image already has a surface's layout, and the copy that converts
// the pixels of any TrueColor layout to blue, green, red and a zero byte.

#include "gfx/Surface.h"

struct _XImage;  // Xlib's XImage

// The layout of a surface: a ZPixmap of 32 bits a pixel, blue first in memory, no colour anywhere else.
bool IsSurfaceLayout(const _XImage& image);

// Copies a ZPixmap image of a TrueColor screen into dest at its origin, as far as both reach, as blue,
// green, red and a zero byte. An image in the surface's own layout is copied row by row as it is.
// False for an image whose pixels carry no colour masks.
bool CopyImageToSurface(const _XImage& image, const gfx::Surface& dest);
