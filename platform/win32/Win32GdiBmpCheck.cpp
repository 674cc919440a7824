#include "platform/win32/Win32GdiBmpCheck.h"

#include <windows.h>

#include "gfx/BmpCheck.h"

bool BmpFileIsWhole(const char* pszPath) {
    HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    std::uint8_t head[kBmpHeadBytes] = {};
    DWORD nRead = 0;
    LARGE_INTEGER size{};
    const bool bRead = ReadFile(hFile, head, sizeof head, &nRead, nullptr) != FALSE &&
                       GetFileSizeEx(hFile, &size) != FALSE && size.QuadPart >= 0;
    CloseHandle(hFile);
    return bRead && BmpHeadIsWhole(head, nRead, static_cast<std::uint64_t>(size.QuadPart));
}
