#pragma once
// Start-up helpers over the process service: the error box, the OS probe and the program directory.

#include <cstdint>

#include "platform/Platform.h"

// Shows the system's text for the calling thread's last error in a modal box without owner, captioned
// "Error", with an information icon.
void ShowLastError(const Platform& platform);

// Writes 0 for Windows 98 and Me, 1 for the NT family, and leaves *pOsKind unchanged for Windows 95,
// Win32s and anything else. Returns 1, or 0 (after the error box) when the version cannot be read.
int DetectOsKind(const Platform& platform, std::int32_t* pOsKind);

// Writes the directory of the program file (without its trailing separator) into pszBuffer and returns
// its length; 0 when the program file cannot be read or holds no separator.
std::uint32_t GetModuleDir(const Platform& platform, ModuleHandle hModule, char* pszBuffer,
                           std::uint32_t nSize);

// The directory of the settings file and the slot files: the program's own while files can be written
// there, else the user's data directory (an installed program's directory is read-only). Writes it into
// pszBuffer and returns its length; 0 when even the program's directory cannot be found.
std::uint32_t GetDataDir(const Platform& platform, ModuleHandle hModule, char* pszBuffer,
                         std::uint32_t nSize);
