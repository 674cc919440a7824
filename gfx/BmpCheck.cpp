#include "gfx/BmpCheck.h"

#include <cstdlib>

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // the OS/2 header: 16-bit sizes, no compression
constexpr std::uint32_t kInfoHeaderBytes = 40;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

struct BmpHead {
    std::uint32_t nOffBits = 0;
    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;  // without its sign: a negative height only says the rows are top-down
    std::uint32_t nBitCount = 0;
    std::uint32_t nCompression = kBiRgb;
    std::uint32_t nSizeImage = 0;
};

bool ParseHead(const std::uint8_t* p, std::size_t nHave, BmpHead& head) {
    if (nHave < kFileHeaderBytes + kCoreHeaderBytes || p[0] != 'B' || p[1] != 'M') return false;
    head.nOffBits = U32(p + 10);
    const std::uint8_t* pInfo = p + kFileHeaderBytes;
    const std::uint32_t nHeaderSize = U32(pInfo);
    if (nHeaderSize == kCoreHeaderBytes) {
        head.nWidth = U16(pInfo + 4);
        head.nHeight = U16(pInfo + 6);
        head.nBitCount = U16(pInfo + 10);
        return true;
    }
    if (nHeaderSize < kInfoHeaderBytes || nHave < kBmpHeadBytes) return false;
    head.nWidth = static_cast<std::int32_t>(U32(pInfo + 4));
    head.nHeight = std::llabs(static_cast<std::int32_t>(U32(pInfo + 8)));
    head.nBitCount = U16(pInfo + 14);
    head.nCompression = U32(pInfo + 16);
    head.nSizeImage = U32(pInfo + 20);
    return true;
}

// The bytes the file must hold for its pixel data to be whole; 0 when the coding does not say (run
// lengths without their size). Width and height are below 2^31, so the sums fit 64 bits.
bool BytesNeeded(const BmpHead& head, std::uint64_t& nNeeded) {
    switch (head.nCompression) {
        case kBiRgb:
        case kBiBitfields:
        case kBiAlphaBitfields: {
            if (head.nBitCount == 0) return false;
            const std::uint64_t nStride =
                (static_cast<std::uint64_t>(head.nWidth) * head.nBitCount + 31) / 32 * 4;
            nNeeded = std::uint64_t{head.nOffBits} + nStride * static_cast<std::uint64_t>(head.nHeight);
            return true;
        }
        case kBiRle8:
        case kBiRle4:
            nNeeded = head.nSizeImage != 0 ? std::uint64_t{head.nOffBits} + head.nSizeImage : 0;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool BmpHeadIsWhole(const std::uint8_t* pHead, std::size_t nHave, std::uint64_t nFileSize) {
    BmpHead head;
    if (pHead == nullptr || !ParseHead(pHead, nHave, head)) return false;
    if (head.nWidth <= 0 || head.nHeight <= 0 || head.nWidth * head.nHeight > kMaxBmpPixels) return false;
    std::uint64_t nNeeded = 0;
    return BytesNeeded(head, nNeeded) && nNeeded <= nFileSize;
}
