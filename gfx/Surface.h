#pragma once
// A non-owning view of 32-bit pixels (blue, green, red, unused) in memory that someone else owns.
// Rows are addressed in screen terms: Row(0) is the top row whatever the memory order, so a
// bottom-up bitmap is a view with a negative stride.

#include <cstddef>
#include <cstdint>

namespace gfx {

using Pixel = std::uint32_t;  // 0x00RRGGBB: bytes blue, green, red, unused in memory

struct Surface {
    std::uint8_t* pTop = nullptr;  // first byte of the top row
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::ptrdiff_t nStride = 0;  // bytes from one screen row to the next; negative for bottom-up

    bool IsEmpty() const { return pTop == nullptr || nWidth <= 0 || nHeight <= 0; }
    Pixel* Row(std::int32_t y) const { return reinterpret_cast<Pixel*>(pTop + y * nStride); }
    Pixel& At(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }

    // A view of memory whose first row in memory is the top row.
    static Surface TopDown(void* pBits, std::int32_t nWidth, std::int32_t nHeight, std::ptrdiff_t nRowBytes);
    // A view of memory whose first row in memory is the bottom row (a bottom-up device-independent bitmap).
    static Surface BottomUp(void* pBits, std::int32_t nWidth, std::int32_t nHeight, std::ptrdiff_t nRowBytes);
};

}  // namespace gfx
