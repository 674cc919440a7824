#include "snapshots/SlotFiles.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "snapshots/BmpImage.h"

bool SlotFileName(const char* pszDir, char chSeparator, std::int32_t nSlot, char* pszPath,
                  std::size_t nSize) {
    if (pszPath == nullptr || nSize == 0) return false;
    pszPath[0] = '\0';
    if (pszDir == nullptr || nSlot < 0 || nSlot >= kSlotCount) return false;
    const int n = std::snprintf(pszPath, nSize, "%s%c%s%d.bmp", pszDir, chSeparator, "DocBmp", nSlot);
    if (n < 0 || static_cast<std::size_t>(n) >= nSize) {
        pszPath[0] = '\0';
        return false;
    }
    return true;
}

int WriteSlotFile(IFileService& files, const gfx::Surface& picture, const char* pszPath) {
    std::uint32_t dwSize = 0;
    const std::vector<std::uint8_t> image = CreateBmpImage(picture, kBiRgb, 0, nullptr, &dwSize);
    if (image.empty() || pszPath == nullptr || pszPath[0] == '\0') return 0;
    // The whole image replaces the file in one step, so a full disk or a lost write never leaves a
    // half-new, half-old picture behind. A slot file made read-only is written all the same.
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), dwSize);
    return files.ReplaceWholeFile(pszPath, bytes, ReadOnlyRule::MakeWritable) ? 1 : 0;
}
