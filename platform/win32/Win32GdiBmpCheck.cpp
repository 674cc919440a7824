#include "platform/win32/Win32GdiBmpCheck.h"

#include <windows.h>

#include <cstdint>

#include "gfx/BmpCheck.h"

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// GDI's loader takes no file whose rows are stored top-down (a negative height in an info header; the
// old 12-byte header has no sign): Windows gives no picture for it, Wine a black one of its size.
bool RowsAreTopDown(const std::uint8_t* pHead, DWORD nHave) {
    constexpr DWORD kInfoSizeAt = 14;
    constexpr DWORD kHeightAt = 22;
    if (nHave < kHeightAt + 4) return false;
    if (ReadU32(pHead + kInfoSizeAt) < 40) return false;
    return static_cast<std::int32_t>(ReadU32(pHead + kHeightAt)) < 0;
}

}  // namespace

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
    return bRead && BmpHeadIsWhole(head, nRead, static_cast<std::uint64_t>(size.QuadPart)) &&
           !RowsAreTopDown(head, nRead);
}
