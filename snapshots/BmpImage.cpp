/*
 * Turns a gfx::Surface into the bytes of an uncompressed BMP file. CreateBmpImage checks the
 * request and sizes the rows, the colour table and the whole file in 64 bits. It then fills one
 * zeroed vector: the headers through the little-endian Put16 and Put32 helpers, then the table,
 * then each row from the bottom of the surface up. At 1, 4 and 8 bits PackIndexedRow stores the
 * index that a single NearestIndex, shared by all rows, finds for each pixel. DibColorCount sets
 * both the table length and how many colours are searched.
 */
#include "snapshots/BmpImage.h"

#include <array>
#include <cstddef>
#include <limits>
#include <new>

#include "gfx/Color.h"

namespace {

using gfx::MakePixel;
using gfx::Pixel;

constexpr std::array<Pixel, 16> kStandardColors = {
    MakePixel(0, 0, 0),       MakePixel(128, 0, 0),   MakePixel(0, 128, 0),   MakePixel(128, 128, 0),
    MakePixel(0, 0, 128),     MakePixel(128, 0, 128), MakePixel(0, 128, 128), MakePixel(192, 192, 192),
    MakePixel(128, 128, 128), MakePixel(255, 0, 0),   MakePixel(0, 255, 0),   MakePixel(255, 255, 0),
    MakePixel(0, 0, 255),     MakePixel(255, 0, 255), MakePixel(0, 255, 255), MakePixel(255, 255, 255),
};
constexpr std::array<Pixel, 2> kMonoColors = {MakePixel(0, 0, 0), MakePixel(255, 255, 255)};

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

void PutInfoHeader(std::uint8_t* p, const BmpInfoHeader& bih) {
    Put32(p + 0, bih.biSize);
    Put32(p + 4, static_cast<std::uint32_t>(bih.biWidth));
    Put32(p + 8, static_cast<std::uint32_t>(bih.biHeight));
    Put16(p + 12, bih.biPlanes);
    Put16(p + 14, bih.biBitCount);
    Put32(p + 16, bih.biCompression);
    Put32(p + 20, bih.biSizeImage);
    Put32(p + 24, static_cast<std::uint32_t>(bih.biXPelsPerMeter));
    Put32(p + 28, static_cast<std::uint32_t>(bih.biYPelsPerMeter));
    Put32(p + 32, bih.biClrUsed);
    Put32(p + 36, bih.biClrImportant);
}

// Squared difference of the one byte at shift: for a = 0x00FF0000, b = 0x00800000 and shift 16 it
// is (255 - 128)^2 = 16129.
int ChannelDistance(Pixel a, Pixel b, int shift) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    return d * d;
}

// Nearest palette entry; remembers the last answer since screen pictures come in runs of one colour.
class NearestIndex {
public:
    NearestIndex(const Pixel* pColors, std::uint32_t nCount) : pColors_(pColors), nCount_(nCount) {}

    std::uint32_t operator()(Pixel px) {
        // The fourth byte is dropped so that pixels differing only there share the cached answer.
        px &= 0x00FFFFFFu;
        if (bHaveLast_ && px == lastPixel_) return lastIndex_;
        std::uint32_t nBest = 0;
        int nBestDistance = std::numeric_limits<int>::max();
        // An exact match (distance 0) ends the search, and the strict comparison keeps the lower
        // index on a tie.
        for (std::uint32_t i = 0; i < nCount_ && nBestDistance != 0; ++i) {
            const Pixel c = pColors_[i];
            const int d = ChannelDistance(px, c, 0) + ChannelDistance(px, c, 8) + ChannelDistance(px, c, 16);
            if (d < nBestDistance) {
                nBestDistance = d;
                nBest = i;
            }
        }
        bHaveLast_ = true;
        lastPixel_ = px;
        lastIndex_ = nBest;
        return nBest;
    }

private:
    const Pixel* pColors_;
    std::uint32_t nCount_;
    bool bHaveLast_ = false;
    Pixel lastPixel_ = 0;
    std::uint32_t lastIndex_ = 0;
};

void PackIndexedRow(const Pixel* pRow, std::int32_t nWidth, std::uint16_t wBits, NearestIndex& nearest,
                    std::uint8_t* pOut) {
    // Bits are OR-ed in, so pOut must start zeroed. At 4 bits two pixels share a byte: x = 0 goes
    // to shift 4, x = 1 to shift 0, and x = 2 starts the next byte.
    const int nPerByte = 8 / wBits;
    for (std::int32_t x = 0; x < nWidth; ++x) {
        const std::uint32_t index = nearest(pRow[x]);
        // The leftmost pixel sits in the most significant bits of its byte.
        const int shift = (nPerByte - 1 - x % nPerByte) * wBits;
        pOut[x / nPerByte] |= static_cast<std::uint8_t>(index << shift);
    }
}

}  // namespace

std::uint32_t DibColorCount(const BmpInfoHeader& bih) {
    // A non-zero biClrUsed wins; CreateBmpImage never sets it, so there the count comes from the
    // bit count.
    if (bih.biClrUsed != 0) return bih.biClrUsed;
    switch (bih.biBitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

std::uint64_t DibPaletteSize(const BmpInfoHeader& bih) { return std::uint64_t{DibColorCount(bih)} * 4; }

std::vector<std::uint8_t> CreateBmpImage(const gfx::Surface& src, std::uint32_t dwCompression,
                                         std::uint16_t wBitCount, const std::uint32_t* pPalette,
                                         std::uint32_t* pdwSize) {
    if (src.IsEmpty()) return {};
    if (dwCompression != kBiRgb) return {};
    if (wBitCount == 0) wBitCount = 32;
    if (wBitCount != 1 && wBitCount != 4 && wBitCount != 8 && wBitCount != 24 && wBitCount != 32) return {};

    BmpInfoHeader bih;
    bih.biWidth = src.nWidth;
    bih.biHeight = src.nHeight;
    bih.biBitCount = wBitCount;
    bih.biCompression = dwCompression;

    // Rows are padded to four bytes: 5 pixels at 4 bits are 20 bits, and (20 + 31) / 32 * 4 = 4
    // bytes; at 24 bits the same row is 120 bits, or 16 bytes with one byte of padding.
    const std::uint64_t nRowBytes =
        (std::uint64_t{static_cast<std::uint32_t>(src.nWidth)} * wBitCount + 31) / 32 * 4;
    const std::uint64_t nImageBytes = nRowBytes * static_cast<std::uint32_t>(src.nHeight);
    const std::uint64_t nPaletteBytes = DibPaletteSize(bih);
    // Pixels start after both headers and the table: at 54 bytes for 24 and 32 bits, and at 54 +
    // 1024 = 1078 for 8 bits.
    const std::uint64_t nOffBits = kBmpFileHeaderSize + kBmpInfoHeaderSize + nPaletteBytes;
    const std::uint64_t nTotal = nOffBits + nImageBytes;
    // Both the 32-bit size fields and the allocation must be able to hold the total, or no image
    // is made.
    if (nTotal > std::numeric_limits<std::uint32_t>::max() ||
        nTotal > std::numeric_limits<std::size_t>::max())
        return {};
    bih.biSizeImage = static_cast<std::uint32_t>(nImageBytes);

    std::vector<std::uint8_t> vImage;
    try {
        // The zero fill supplies the reserved fields, the row padding and the starting zeros of
        // the packed bytes.
        vImage.assign(static_cast<std::size_t>(nTotal), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    std::uint8_t* const pBase = vImage.data();

    pBase[0] = 'B';
    pBase[1] = 'M';
    Put32(pBase + 2, static_cast<std::uint32_t>(nTotal));
    Put16(pBase + 6, 0);
    Put16(pBase + 8, 0);
    Put32(pBase + 10, static_cast<std::uint32_t>(nOffBits));
    PutInfoHeader(pBase + kBmpFileHeaderSize, bih);

    const std::uint32_t nColors = DibColorCount(bih);
    std::array<Pixel, 256> aColors{};
    if (nColors != 0) {
        if (pPalette != nullptr) {
            // Exactly nColors entries are read from pPalette, each with its fourth byte cleared.
            for (std::uint32_t i = 0; i < nColors; ++i) aColors[i] = pPalette[i] & 0x00FFFFFFu;
        } else if (wBitCount == 1) {
            for (std::size_t i = 0; i < kMonoColors.size(); ++i) aColors[i] = kMonoColors[i];
        } else {
            // At 8 bits only the first 16 entries are filled. The other 240 stay zero and are
            // written as black, and because ties go to the lower index, black pixels still map to
            // entry 0.
            for (std::size_t i = 0; i < kStandardColors.size(); ++i) aColors[i] = kStandardColors[i];
        }
        std::uint8_t* pTable = pBase + kBmpFileHeaderSize + kBmpInfoHeaderSize;
        // Put32 of 0x00RRGGBB writes blue, green, red, zero, which is the byte order of a BMP
        // colour table entry.
        for (std::uint32_t i = 0; i < nColors; ++i) Put32(pTable + 4 * i, aColors[i]);
    }

    NearestIndex nearest(aColors.data(), nColors);
    const auto nRowStep = static_cast<std::size_t>(nRowBytes);
    std::uint8_t* pOut = pBase + static_cast<std::size_t>(nOffBits);
    // The file stores rows bottom-up, so the surface's last row is written first, and pOut moves
    // forward one padded row at a time.
    for (std::int32_t y = src.nHeight - 1; y >= 0; --y, pOut += nRowStep) {
        const Pixel* pRow = src.Row(y);
        switch (wBitCount) {
            case 32:
                for (std::int32_t x = 0; x < src.nWidth; ++x) Put32(pOut + 4 * x, pRow[x]);
                break;
            case 24:
                for (std::int32_t x = 0; x < src.nWidth; ++x) {
                    // Bytes go out as blue, green, red, low byte of the pixel first, with the
                    // fourth byte left out.
                    pOut[3 * x + 0] = static_cast<std::uint8_t>(pRow[x] & 0xFF);
                    pOut[3 * x + 1] = static_cast<std::uint8_t>((pRow[x] >> 8) & 0xFF);
                    pOut[3 * x + 2] = static_cast<std::uint8_t>((pRow[x] >> 16) & 0xFF);
                }
                break;
            default:
                PackIndexedRow(pRow, src.nWidth, wBitCount, nearest, pOut);
                break;
        }
    }

    if (pdwSize != nullptr) *pdwSize = static_cast<std::uint32_t>(nTotal);
    return vImage;
}
