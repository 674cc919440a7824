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
#include "snapshots/BmpCheck.h"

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
bool BmpDataIsWhole(QFile& file) {
    std::array<std::uint8_t, kBmpHeadBytes> head{};
    const qint64 nHave = file.peek(reinterpret_cast<char*>(head.data()), kBmpHeadBytes);
    return nHave > 0 && file.size() >= 0 &&
           BmpHeadIsWhole(head.data(), static_cast<std::size_t>(nHave),
                          static_cast<std::uint64_t>(file.size()));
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
