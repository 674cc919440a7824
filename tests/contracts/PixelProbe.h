#pragma once
// What the platform suites ask of the pixels a service drew into a surface: which pixels are no longer
// the paper the surface was filled with, where the ink begins and ends, and whether two surfaces agree.
// A canvas is such a surface of the platform's own kind, filled with paper and freed when done with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/Surface.h"
#include "platform/Types.h"

namespace contracts {

inline constexpr gfx::Pixel kPaper = 0x00102030;  // a colour no test draws with
inline constexpr gfx::Pixel kRgb = 0x00FFFFFF;    // the colour bytes of a pixel, without the unused one

class PixelProbe {
public:
    PixelProbe(const gfx::Surface& view, gfx::Pixel paper) : m_view(view), m_paper(paper) {}

    const gfx::Surface& View() const { return m_view; }
    std::int32_t Width() const { return m_view.IsEmpty() ? 0 : m_view.nWidth; }
    std::int32_t Height() const { return m_view.IsEmpty() ? 0 : m_view.nHeight; }
    gfx::Pixel Rgb(std::int32_t x, std::int32_t y) const { return m_view.At(x, y) & kRgb; }

    // Whether the colour at (x, y) is no longer the paper's.
    bool Inked(std::int32_t x, std::int32_t y) const { return Rgb(x, y) != (m_paper & kRgb); }
    // Whether any byte of (x, y) changed, the unused one too.
    bool Touched(std::int32_t x, std::int32_t y) const { return m_view.At(x, y) != m_paper; }

    // Every pixel, all four bytes, top row first.
    std::vector<gfx::Pixel> Pixels() const {
        std::vector<gfx::Pixel> all;
        for (std::int32_t y = 0; y < Height(); ++y)
            all.insert(all.end(), m_view.Row(y), m_view.Row(y) + Width());
        return all;
    }

    std::int32_t CountOf(gfx::Pixel rgb) const {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < Height(); ++y)
            for (std::int32_t x = 0; x < Width(); ++x) n += Rgb(x, y) == rgb ? 1 : 0;
        return n;
    }

    std::int32_t InkCount() const { return Width() * Height() - CountOf(m_paper & kRgb); }

    // The rightmost column with ink; -1 when there is none.
    std::int32_t LastInkedColumn() const {
        for (std::int32_t x = Width() - 1; x >= 0; --x)
            for (std::int32_t y = 0; y < Height(); ++y)
                if (Inked(x, y)) return x;
        return -1;
    }

    // The topmost row with ink in columns [x0, x1); Height() when there is none.
    std::int32_t FirstInkedRow(std::int32_t x0, std::int32_t x1) const {
        for (std::int32_t y = 0; y < Height(); ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (Inked(x, y)) return y;
        return Height();
    }

    // Whether columns [x0, x1) hold the same colours here as in other.
    bool SameColumns(const PixelProbe& other, std::int32_t x0, std::int32_t x1) const {
        for (std::int32_t y = 0; y < Height(); ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (Rgb(x, y) != other.Rgb(x, y)) return false;
        return true;
    }

protected:
    void Fill(gfx::Pixel px) const {
        for (std::int32_t y = 0; y < Height(); ++y) std::fill_n(m_view.Row(y), Width(), px);
    }

private:
    gfx::Surface m_view;
    gfx::Pixel m_paper;
};

// A surface made by the platform's traits (NewSurface, SurfacePixels, DeleteSurface), filled with paper.
template <class Surfaces>
class Canvas : public PixelProbe {
public:
    Canvas(Surfaces& surfaces, std::int32_t nWidth, std::int32_t nHeight, gfx::Pixel paper = kPaper)
        : Canvas(surfaces, surfaces.NewSurface(nWidth, nHeight), paper) {
        EXPECT_EQ(Width(), nWidth) << "no surface of " << nWidth << " x " << nHeight;
    }
    ~Canvas() {
        if (m_h != nullptr) m_surfaces.DeleteSurface(m_h);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SurfaceHandle Handle() const { return m_h; }

private:
    Canvas(Surfaces& surfaces, SurfaceHandle h, gfx::Pixel paper)
        : PixelProbe(h != nullptr ? surfaces.SurfacePixels(h) : gfx::Surface{}, paper),
          m_surfaces(surfaces),
          m_h(h) {
        Fill(paper);
    }

    Surfaces& m_surfaces;
    SurfaceHandle m_h;
};

}  // namespace contracts
