#include "platform/linux/QtImages.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "gfx/Surface.h"
#include "platform/linux/LinuxSurface.h"
#include "shell/resources/ResourceIds.h"
#include "shell/resources/ResourceInventory.h"

void InitVokrmResources() {
    static const bool bRegistered = [] {
        Q_INIT_RESOURCE(vokrm);
        return true;
    }();
    (void)bRegistered;
}

namespace {

// The file header and the first fields of the info header, enough for the size of the pixel data.
constexpr qint64 kBmpFileHeaderBytes = 14;
constexpr qint64 kBmpHeadBytes = kBmpFileHeaderBytes + 40;
// The OS/2 header: 16-bit width and height, no compression.
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// The most pixels a surface holds (NewHeapSurface).
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

// What the headers say of where the pixel data lies. Width and height are at most 2^31 each, so their
// product, and the data size of at most kMaxPixels pixels, fit 64 bits.
struct BmpHead {
    std::uint32_t nOffBits = 0;
    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;  // without its sign: negative only says the rows are stored top-down
    std::uint32_t nBitCount = 0;
    std::uint32_t nCompression = kBiRgb;
    std::uint32_t nSizeImage = 0;
};

bool ParseBmpHead(const std::uint8_t* p, qint64 nHave, BmpHead& head) {
    if (nHave < kBmpFileHeaderBytes + kCoreHeaderBytes || p[0] != 'B' || p[1] != 'M') return false;
    head.nOffBits = U32(p + 10);
    const std::uint8_t* pInfo = p + kBmpFileHeaderBytes;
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

// The bytes the file must hold for its pixel data to be whole; 0 when the layout does not say.
std::uint64_t BmpBytesNeeded(const BmpHead& head) {
    switch (head.nCompression) {
        case kBiRgb:
        case kBiBitfields:
        case kBiAlphaBitfields: {
            if (head.nWidth <= 0 || head.nBitCount == 0) return 0;
            const std::uint64_t nStride =
                (static_cast<std::uint64_t>(head.nWidth) * head.nBitCount + 31) / 32 * 4;
            return std::uint64_t{head.nOffBits} + nStride * static_cast<std::uint64_t>(head.nHeight);
        }
        case kBiRle8:
        case kBiRle4:
            return head.nSizeImage != 0 ? std::uint64_t{head.nOffBits} + head.nSizeImage : 0;
        default:
            return 0;
    }
}

// Qt's reader takes a file cut short for a whole one and leaves the missing rows as they come; a
// picture with rows of nothing is a broken file, not a picture.
bool BmpDataIsWhole(QFile& file) {
    std::array<std::uint8_t, kBmpHeadBytes> head{};
    const qint64 nHave = file.peek(reinterpret_cast<char*>(head.data()), kBmpHeadBytes);
    BmpHead parsed;
    if (!ParseBmpHead(head.data(), nHave, parsed)) return false;
    // Refused before a byte is decoded: a picture this large would not fit a surface anyway.
    if (parsed.nWidth * parsed.nHeight > kMaxPixels) return false;
    const std::uint64_t nNeeded = BmpBytesNeeded(parsed);
    return nNeeded <= static_cast<std::uint64_t>(file.size());
}

QImage ReadBmp(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !BmpDataIsWhole(file)) return QImage();
    QImageReader reader(&file, "BMP");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image)) return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The picture's pixels in a new surface of its size, the unused byte cleared as the core's pixels
// have it.
LinuxSurface* SurfaceFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    LinuxSurface* pSurface = NewHeapSurface(image.width(), image.height());
    if (pSurface == nullptr) return nullptr;
    const gfx::Surface view = pSurface->View();
    for (std::int32_t y = 0; y < view.nHeight; ++y) {
        const auto* pSource = reinterpret_cast<const gfx::Pixel*>(image.constScanLine(y));
        gfx::Pixel* pTarget = view.Row(y);
        for (std::int32_t x = 0; x < view.nWidth; ++x) pTarget[x] = pSource[x] & 0x00FFFFFFu;
    }
    return pSurface;
}

// The Qt resource path of a built-in picture; empty for an id that is no picture.
QString ResourcePath(int nResourceId) {
    if (nResourceId == IDB_PLACEHOLDER) return QStringLiteral(":/vokrm/placeholder.bmp");
    const BitmapResource* pBitmap = FindBitmapResource(nResourceId);
    if (pBitmap == nullptr) return QString();
    return QStringLiteral(":/vokrm/") + QString::fromLatin1(pBitmap->pszName).toLower() +
           QStringLiteral(".bmp");
}

SurfaceHandle LoadBmp(const QString& path) { return ToSurfaceHandle(SurfaceFromImage(ReadBmp(path))); }

}  // namespace

CQtImageService::CQtImageService() { InitVokrmResources(); }

SurfaceHandle CQtImageService::LoadImageFile(ModuleHandle, const char* pszPath) {
    if (pszPath == nullptr || pszPath[0] == '\0') return nullptr;
    return LoadBmp(QFile::decodeName(pszPath));
}

SurfaceHandle CQtImageService::LoadImageResource(ModuleHandle, int nResourceId) {
    const QString path = ResourcePath(nResourceId);
    return path.isEmpty() ? nullptr : LoadBmp(path);
}
