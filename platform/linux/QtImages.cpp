#include "platform/linux/QtImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "gfx/BmpCheck.h"
#include "gfx/Surface.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxSurface.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceInventory.h"

void InitVokrmResources() {
    static const bool bRegistered = [] {
        Q_INIT_RESOURCE(vokrm);
        return true;
    }();
    (void)bRegistered;
}

namespace {

// Qt's reader takes a file cut short for a whole one and leaves the missing rows as they come; a
// picture with rows of nothing is a broken file, not a picture.
bool BmpDataIsWhole(const QByteArray& bytes) {
    const std::size_t nSize = static_cast<std::size_t>(bytes.size());
    return nSize > 0 && BmpHeadIsWhole(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       std::min(nSize, kBmpHeadBytes), nSize);
}

// The picture in a BMP file's bytes, decoded from memory.
QImage DecodeBmp(const QByteArray& bytes) {
    if (!BmpDataIsWhole(bytes)) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer, "BMP");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image)) return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

// Qt decodes no picture of more than its allocation limit; a BMP file is at most about as large as
// the picture it holds (its rows of 8 bits or fewer are smaller), so a file past twice the limit can
// hold no picture Qt would show. The bound keeps such a file from being read into memory at all.
std::size_t MaxPictureFileBytes() {
    const int nLimitMiB = QImageReader::allocationLimit();
    if (nLimitMiB <= 0) return std::numeric_limits<std::size_t>::max();
    return 2 * static_cast<std::size_t>(nLimitMiB) * (std::size_t{1} << 20);
}

// A picture file's bytes, read without ever waiting on the file's opening (a FIFO under a slot's name),
// and only from a plain file: Qt never opens the path itself.
QImage ReadBmpFile(const char* pszPath) {
    std::string bytes;
    if (ReadRegularFile(pszPath, bytes, MaxPictureFileBytes()) != FileReadResult::Ok) return QImage();
    return DecodeBmp(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A built-in picture from the program's Qt resource.
QImage ReadBmpResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    return DecodeBmp(file.readAll());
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

SurfaceHandle ToSurface(const QImage& image) { return ToSurfaceHandle(SurfaceFromImage(image)); }

}  // namespace

CQtImageService::CQtImageService() { InitVokrmResources(); }

SurfaceHandle CQtImageService::LoadImageFile(ModuleHandle, const char* pszPath) {
    if (pszPath == nullptr || pszPath[0] == '\0') return nullptr;
    return ToSurface(ReadBmpFile(pszPath));
}

SurfaceHandle CQtImageService::LoadImageResource(ModuleHandle, int nResourceId) {
    const QString path = ResourcePath(nResourceId);
    return path.isEmpty() ? nullptr : ToSurface(ReadBmpResource(path));
}
