/*
 * Copies an XImage into a gfx::Surface. If the image already has the surface's byte layout, each
 * row is copied as it is. Otherwise each pixel is read with XGetPixel, and each channel is
 * rescaled to 8 bits from its mask by CChannel. Both paths fill only the overlap of image and
 * surface, starting at row 0 and column 0.
 */
#include "platform/linux/x11/X11PixelConversion.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// One colour channel of a pixel value as 8 bits, from the channel's mask in the image.
class CChannel {
public:
    // The shift counts the mask's trailing zero bits, and m_max is the mask shifted down by that
    // amount. For a mask of 0xF800 the shift is 11 and m_max is 31. A zero mask leaves m_max at 0,
    // which IsValid reports as invalid.
    explicit CChannel(unsigned long mask) {
        if (mask == 0) return;
        while ((mask & 1u) == 0) {
            mask >>= 1;
            ++m_nShift;
        }
        m_max = mask;
    }
    bool IsValid() const { return m_max != 0; }
    std::uint32_t Value(unsigned long pixel) const {
        const unsigned long v = (pixel >> m_nShift) & m_max;
        if (m_max == 0xFF) return static_cast<std::uint32_t>(v);
        // The rescale is rounded. With a 5-bit channel, 31 gives (31*255+15)/31 = 255 and 16 gives
        // 4095/31 = 132.
        return static_cast<std::uint32_t>((v * 255 + m_max / 2) / m_max);
    }

private:
    int m_nShift = 0;
    unsigned long m_max = 0;
};

void ConvertPixels(const XImage& image, const gfx::Surface& dest, int nWidth, int nHeight) {
    const CChannel red(image.red_mask), green(image.green_mask), blue(image.blue_mask);
    auto& source = const_cast<XImage&>(image);  // XGetPixel takes a non-const image but only reads it
    for (int y = 0; y < nHeight; ++y) {
        gfx::Pixel* pRow = dest.Row(y);
        for (int x = 0; x < nWidth; ++x) {
            const unsigned long pixel = XGetPixel(&source, x, y);
            // The top byte stays zero, matching the surface layout.
            pRow[x] = (red.Value(pixel) << 16) | (green.Value(pixel) << 8) | blue.Value(pixel);
        }
    }
}

}  // namespace

bool IsSurfaceLayout(const XImage& image) {
    return image.format == ZPixmap && image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
           image.red_mask == 0xFF0000u && image.green_mask == 0x00FF00u && image.blue_mask == 0x0000FFu;
}

bool CopyImageToSurface(const XImage& image, const gfx::Surface& dest) {
    if (dest.IsEmpty() || image.data == nullptr || image.format != ZPixmap) return false;
    const int nWidth = std::min(image.width, dest.nWidth);
    const int nHeight = std::min(image.height, dest.nHeight);
    if (IsSurfaceLayout(image)) {
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(dest.Row(y), image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line,
                        static_cast<std::size_t>(nWidth) * 4);
        return true;
    }
    // An image lacking any one of the three masks cannot be converted.
    if (!CChannel(image.red_mask).IsValid() || !CChannel(image.green_mask).IsValid() ||
        !CChannel(image.blue_mask).IsValid())
        return false;
    ConvertPixels(image, dest, nWidth, nHeight);
    return true;
}
