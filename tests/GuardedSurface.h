#pragma once
// Surfaces in guarded memory and pictures in screen order, for the pixel-exact raster tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "gfx/Surface.h"

// The int32 extremes, for rectangles and points far off a surface.
inline constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// How a surface's rows lie in memory.
enum class Layout { TopDown, BottomUp };
// Both layouts, for looping over them.
inline constexpr Layout kLayouts[] = {Layout::TopDown, Layout::BottomUp};
// The layout's name, for traces.
inline const char* NameOf(Layout l) { return l == Layout::TopDown ? "top-down" : "bottom-up"; }

// What the memory around a surface holds; anything else there is a stray write.
inline constexpr gfx::Pixel kGuard = 0xDEADBEEFu;
// Guard pixels left and right of every row, guard rows above and below.
inline constexpr std::int32_t kBorder = 2;

// Pixels in screen order, as the reference functions see a surface.
struct Picture {
    std::int32_t nWidth = 0, nHeight = 0;
    std::vector<gfx::Pixel> vPixels;
    bool Has(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < nWidth && y < nHeight; }
    gfx::Pixel& At(std::int64_t x, std::int64_t y) {
        return vPixels[static_cast<std::size_t>(y * nWidth + x)];
    }
    gfx::Pixel At(std::int64_t x, std::int64_t y) const {
        return vPixels[static_cast<std::size_t>(y * nWidth + x)];
    }
};

// A surface inside a frame of guard pixels, filled with a pattern in which no two pixels are equal, nor
// equal to a pixel of a surface with another tag, nor (with a tag other than 0) black.
class Guarded {
public:
    Guarded(std::int32_t nWidth, std::int32_t nHeight, Layout layout, gfx::Pixel tag = 1)
        : m_nPitch(nWidth + 2 * kBorder),
          m_vMemory(static_cast<std::size_t>(m_nPitch * (nHeight + 2 * kBorder)), kGuard) {
        void* pFirst = &m_vMemory[static_cast<std::size_t>(kBorder * m_nPitch + kBorder)];
        const std::ptrdiff_t nRowBytes = m_nPitch * static_cast<std::ptrdiff_t>(sizeof(gfx::Pixel));
        m_surface = layout == Layout::TopDown ? gfx::Surface::TopDown(pFirst, nWidth, nHeight, nRowBytes)
                                              : gfx::Surface::BottomUp(pFirst, nWidth, nHeight, nRowBytes);
        for (std::int32_t y = 0; y < nHeight; ++y)
            for (std::int32_t x = 0; x < nWidth; ++x)
                m_surface.At(x, y) =
                    (tag << 24) | static_cast<gfx::Pixel>(y << 12) | static_cast<gfx::Pixel>(x);
    }

    const gfx::Surface& View() const { return m_surface; }

    Picture Screen() const {
        Picture p{m_surface.nWidth, m_surface.nHeight, {}};
        for (std::int32_t y = 0; y < p.nHeight; ++y)
            for (std::int32_t x = 0; x < p.nWidth; ++x) p.vPixels.push_back(m_surface.At(x, y));
        return p;
    }

    // The pixels of memory row y in memory order, without the guard.
    std::vector<gfx::Pixel> MemoryRow(std::int32_t y) const {
        const auto it = m_vMemory.begin() + (kBorder + y) * m_nPitch + kBorder;
        return {it, it + m_surface.nWidth};
    }

    std::int32_t GuardsBroken() const {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(m_vMemory.size()); ++i) {
            const std::int32_t x = i % m_nPitch - kBorder, y = i / m_nPitch - kBorder;
            const bool bInside = x >= 0 && y >= 0 && x < m_surface.nWidth && y < m_surface.nHeight;
            n += !bInside && m_vMemory[static_cast<std::size_t>(i)] != kGuard;
        }
        return n;
    }

private:
    std::int32_t m_nPitch;
    std::vector<gfx::Pixel> m_vMemory;
    gfx::Surface m_surface;
};

// How many pixels of two pictures of one size differ.
inline std::int32_t CountChanged(const Picture& a, const Picture& b) {
    std::int32_t n = 0;
    for (std::size_t k = 0; k < a.vPixels.size(); ++k) n += a.vPixels[k] != b.vPixels[k];
    return n;
}

// Reports the first differing pixel, which says more than two dumps of a whole surface.
inline testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected) {
    for (std::int32_t y = 0; y < expected.nHeight; ++y)
        for (std::int32_t x = 0; x < expected.nWidth; ++x)
            if (actual.At(x, y) != expected.At(x, y))
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                   << actual.At(x, y) << ", expected " << expected.At(x, y);
    return testing::AssertionSuccess();
}
