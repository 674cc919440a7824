#pragma once
// The ten picture slots on disk: their file names and the writing of a picture into one.

#include <cstddef>
#include <cstdint>

#include "gfx/Surface.h"
#include "platform/FileService.h"

inline constexpr std::int32_t kSlotCount = 10;  // DocBmp0.bmp to DocBmp9.bmp

// The path of slot nSlot's file in pszDir: "<dir><separator>DocBmp<n>.bmp". False, with an empty path,
// for a slot outside 0 to 9 or a path that would not fit nSize bytes: a cut path would name another file.
bool SlotFileName(const char* pszDir, char chSeparator, std::int32_t nSlot, char* pszPath, std::size_t nSize);

// Writes the picture as a 32-bit BMP file over the slot file at pszPath, whole or not at all: a failed
// write leaves the old picture as it was. A read-only slot file is made writable and replaced. 1 when
// the file holds the new picture, else 0.
int WriteSlotFile(IFileService& files, const gfx::Surface& picture, const char* pszPath);
