/*
 * Checks how gfx::Surface maps screen rows onto a pixel buffer whose rows are padded, for both
 * top-down and bottom-up layouts, and which views count as empty. Each layout test writes a
 * position-coded value through At and then reads raw memory at the place the layout predicts.
 */
#include "gfx/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gfx::Pixel;
using gfx::Surface;

// Rows carry two pixels of padding, so a row step that ignored the row bytes would show.
constexpr std::int32_t kWidth = 3;
constexpr std::int32_t kPitch = kWidth + 2;
// Each row spans five pixels' worth of bytes, of which three are visible.
constexpr std::ptrdiff_t kRowBytes = kPitch * sizeof(Pixel);

Pixel Mark(std::int32_t x, std::int32_t y) {
    // Marks every cell distinctly: y goes above bit 8 and x into the low byte, so (2, 3) gives
    // 0x00A00302.
    return 0x00A00000u | static_cast<Pixel>(y << 8) | static_cast<Pixel>(x);
}

class SurfaceRows : public testing::TestWithParam<std::int32_t> {};

// Top-down, screen row y starts y rows into memory, so (1, 2) lands at index 11.
TEST_P(SurfaceRows, TopDownScreenRowIsMemoryRow) {
    const std::int32_t nHeight = GetParam();
    std::vector<Pixel> vMemory(static_cast<std::size_t>(kPitch * nHeight), 0);
    const Surface s = Surface::TopDown(vMemory.data(), kWidth, nHeight, kRowBytes);

    EXPECT_EQ(s.nStride, kRowBytes);
    EXPECT_FALSE(s.IsEmpty());
    for (std::int32_t y = 0; y < nHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) s.At(x, y) = Mark(x, y);
    for (std::int32_t y = 0; y < nHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            EXPECT_EQ(vMemory[y * kPitch + x], Mark(x, y)) << x << "," << y;
}

// Bottom-up, the stride is negative and screen row 0 is the last memory row: with height 4, row 0
// sits at memory index 15.
TEST_P(SurfaceRows, BottomUpScreenRowIsMemoryRowCountedFromTheEnd) {
    const std::int32_t nHeight = GetParam();
    std::vector<Pixel> vMemory(static_cast<std::size_t>(kPitch * nHeight), 0);
    const Surface s = Surface::BottomUp(vMemory.data(), kWidth, nHeight, kRowBytes);

    EXPECT_EQ(s.nStride, -kRowBytes);
    EXPECT_EQ(s.Row(nHeight - 1), vMemory.data());
    for (std::int32_t y = 0; y < nHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) s.At(x, y) = Mark(x, y);
    for (std::int32_t y = 0; y < nHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            EXPECT_EQ(vMemory[(nHeight - 1 - y) * kPitch + x], Mark(x, y)) << x << "," << y;
}

// Height 1 makes the first and last rows the same.
INSTANTIATE_TEST_SUITE_P(Heights, SurfaceRows, testing::Values(1, 4, 5));

TEST(Surface, ViewsWithoutPixelsAreEmpty) {
    Pixel px = 0;
    // A bottom-up view without rows has no last row to point at; it must not point before the memory.
    const Surface noRows = Surface::BottomUp(&px, 1, 0, kRowBytes);
    EXPECT_TRUE(noRows.IsEmpty());
    EXPECT_EQ(noRows.pTop, reinterpret_cast<std::uint8_t*>(&px));

    // A view with zero width or no memory is empty, while a one-row bottom-up view over real
    // memory is not.
    EXPECT_TRUE(Surface::TopDown(&px, 0, 1, kRowBytes).IsEmpty());
    EXPECT_TRUE(Surface::TopDown(nullptr, 1, 1, kRowBytes).IsEmpty());
    EXPECT_TRUE(Surface::BottomUp(nullptr, 1, 3, kRowBytes).IsEmpty());
    EXPECT_FALSE(Surface::BottomUp(&px, 1, 1, kRowBytes).IsEmpty());
}

}  // namespace
