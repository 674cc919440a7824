/*
 * Turns a PipeWire buffer into a view of its picture and copies that view into the program's
 * surfaces. ParseVideoFormat accepts only raw video in the four byte orders, with a bounded size.
 * FindPicture checks the buffer's first data plane against that format, refuses cursor-only
 * buffers, makes sure every row lies inside the mapped memory, and points at the crop region's
 * top-left. CopyPicture hands the view to the existing captured-frame copy under the matching
 * shared-memory format. CursorIn reads the cursor metadata separately, so it works even on a
 * buffer that FindPicture refuses.
 */
#include "platform/linux/wayland/portal/PipeWirePicture.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/format-utils.h>
#include <spa/param/video/raw-utils.h>
#include <wayland-client-protocol.h>

#include <algorithm>

#include "gfx/Raster.h"
#include "platform/linux/wayland/WaylandScreencopy.h"

namespace {

constexpr std::int64_t kBytesPerPixel = 4;

// The stream's formats as the compositor's shared-memory formats of the same byte order, whose copy into
// the program's pixels exists already: BGRx in memory is XRGB8888 read as a little-endian word. False for
// any other format.
bool ShmFormatOf(std::uint32_t nSpaFormat, std::uint32_t& nShmFormat) {
    switch (nSpaFormat) {
        case SPA_VIDEO_FORMAT_BGRx:
            nShmFormat = WL_SHM_FORMAT_XRGB8888;
            return true;
        case SPA_VIDEO_FORMAT_BGRA:
            nShmFormat = WL_SHM_FORMAT_ARGB8888;
            return true;
        case SPA_VIDEO_FORMAT_RGBx:
            nShmFormat = WL_SHM_FORMAT_XBGR8888;
            return true;
        case SPA_VIDEO_FORMAT_RGBA:
            nShmFormat = WL_SHM_FORMAT_ABGR8888;
            return true;
        default:
            return false;
    }
}

// A format counts as readable exactly when it has a shared-memory equivalent, so the two lists
// cannot drift apart.
bool IsReadableFormat(std::uint32_t nSpaFormat) {
    std::uint32_t nShmFormat = 0;
    return ShmFormatOf(nSpaFormat, nShmFormat);
}

// A producer marks a buffer that carries no new picture (only the cursor moved) by an empty chunk or as
// corrupted, in the chunk or in the buffer's header.
bool CarriesPicture(const spa_buffer& buffer, const spa_chunk& chunk) {
    if (chunk.size == 0 || (chunk.flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) return false;
    const auto* pHeader = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // A buffer without a header meta counts as carrying a picture.
    return pHeader == nullptr || (pHeader->flags & SPA_META_HEADER_FLAG_CORRUPTED) == 0;
}

// The crop region the producer named, cut to the frame; the whole frame when there is none or nothing of
// it lies on the frame.
void CropOf(const spa_buffer& buffer, const PipeWireVideoFormat& format, PipeWirePicture& picture) {
    picture.ptOrigin = ScreenPoint{};
    picture.nWidth = format.nWidth;
    picture.nHeight = format.nHeight;
    const auto* pCrop = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    // When the region is missing or invalid, the whole frame set above stays.
    if (pCrop == nullptr || !spa_meta_region_is_valid(pCrop)) return;
    const spa_region& r = pCrop->region;
    // Worked in 64 bits so position plus size cannot overflow. For example, a 1920 by 1080 frame
    // with a 100 by 200 region at -10,1000 gives left 0, top 1000, right 90 and bottom 1080, which
    // is a 90 by 80 picture.
    const std::int64_t nLeft = std::max<std::int64_t>(r.position.x, 0);
    const std::int64_t nTop = std::max<std::int64_t>(r.position.y, 0);
    const std::int64_t nRight =
        std::min<std::int64_t>(std::int64_t{r.position.x} + r.size.width, format.nWidth);
    const std::int64_t nBottom =
        std::min<std::int64_t>(std::int64_t{r.position.y} + r.size.height, format.nHeight);
    // A region lying wholly off the frame gives an empty span and falls back to the whole frame.
    if (nLeft >= nRight || nTop >= nBottom) return;
    picture.ptOrigin = ScreenPoint{static_cast<std::int32_t>(nLeft), static_cast<std::int32_t>(nTop)};
    picture.nWidth = static_cast<int>(nRight - nLeft);
    picture.nHeight = static_cast<int>(nBottom - nTop);
}

}  // namespace

bool ParseVideoFormat(const spa_pod& param, PipeWireVideoFormat& format) {
    std::uint32_t nMediaType = 0;
    std::uint32_t nMediaSubtype = 0;
    if (spa_format_parse(&param, &nMediaType, &nMediaSubtype) < 0) return false;
    if (nMediaType != SPA_MEDIA_TYPE_video || nMediaSubtype != SPA_MEDIA_SUBTYPE_raw) return false;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(&param, &info) < 0) return false;
    if (!IsReadableFormat(info.format) || info.size.width == 0 || info.size.height == 0) return false;
    // Each side is capped at 0x7fff, so the casts to int below keep the value.
    if (info.size.width > 0x7fff || info.size.height > 0x7fff) return false;
    format.nSpaFormat = info.format;
    format.nWidth = static_cast<int>(info.size.width);
    format.nHeight = static_cast<int>(info.size.height);
    return true;
}

bool FindPicture(const spa_buffer& buffer, const PipeWireVideoFormat& format, PipeWirePicture& picture) {
    // The format is checked again here, so a buffer under a format that ParseVideoFormat never
    // accepted yields no picture.
    if (!IsReadableFormat(format.nSpaFormat) || format.nWidth <= 0 || format.nHeight <= 0) return false;
    if (buffer.n_datas < 1 || buffer.datas == nullptr) return false;
    const spa_data& data = buffer.datas[0];
    // Only the first plane is read, and only if it is memory the process has mapped; any other
    // data type is refused.
    if (data.data == nullptr || data.chunk == nullptr || data.maxsize == 0) return false;
    if (data.type != SPA_DATA_MemPtr && data.type != SPA_DATA_MemFd) return false;
    const spa_chunk& chunk = *data.chunk;
    if (!CarriesPicture(buffer, chunk)) return false;

    const std::int64_t nRowBytes = std::int64_t{format.nWidth} * kBytesPerPixel;
    // A stride of 0 means tightly packed rows; for a width of 1920 that is 7680 bytes. A stride
    // shorter than one row would make rows overlap, so it is refused.
    const std::int64_t nStride = chunk.stride == 0 ? nRowBytes : chunk.stride;
    if (nStride < nRowBytes) return false;
    const std::int64_t nOffset = chunk.offset % data.maxsize;
    // The last row has to end inside maxsize. For 1920 by 1080 packed at offset 0, that is
    // 7680*1079 + 7680 = 8294400 bytes.
    if (nOffset + nStride * (format.nHeight - 1) + nRowBytes > std::int64_t{data.maxsize}) return false;

    // The crop is taken after the whole frame has been bounded, so any region cut to the frame
    // also lies inside the memory.
    CropOf(buffer, format, picture);
    picture.nStride = static_cast<std::ptrdiff_t>(nStride);
    picture.nSpaFormat = format.nSpaFormat;
    // pTop points at the crop's top-left pixel, origin.y rows and origin.x pixels in, while
    // nStride stays the full frame's row length.
    picture.pTop = static_cast<const std::uint8_t*>(data.data) + nOffset + nStride * picture.ptOrigin.y +
                   kBytesPerPixel * picture.ptOrigin.x;
    return true;
}

PipeWireCursor CursorIn(const spa_buffer& buffer, ScreenPoint& pt) {
    const auto* pCursor = static_cast<const spa_meta_cursor*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (pCursor == nullptr) return PipeWireCursor::Absent;
    // A cursor id of 0 means no visible cursor; in that case, as when the meta is absent, pt is
    // left untouched.
    if (pCursor->id == 0) return PipeWireCursor::Hidden;
    pt = ScreenPoint{pCursor->position.x, pCursor->position.y};
    return PipeWireCursor::At;
}

bool CopyPicture(const PipeWirePicture& picture, const gfx::Surface& dst) { return CopyPicture(picture, dst, nullptr); }

bool CopyPicture(const PipeWirePicture& picture, const gfx::Surface& dst, const gfx::Surface* pAlso) {
    CapturedFrame frame;
    frame.pBits = picture.pTop;
    frame.nWidth = picture.nWidth;
    frame.nHeight = picture.nHeight;
    frame.nStride = picture.nStride;
    if (!ShmFormatOf(picture.nSpaFormat, frame.nFormat)) return false;
    // Without a second surface, the whole picture is copied in one go.
    if (pAlso == nullptr) return CopyCapturedFrame(frame, dst);
    // Rows of a band stay in the processor's second-level cache between the two copies.
    constexpr int kBandBytes = 128 * 1024;
    // The band height comes from dst's row width. At 1920 pixels a row is 7680 bytes, so
    // 131072/7680 gives 17 rows per band. A band always has at least one row, even when a single
    // row is wider than the band.
    const int nBandRows = std::max(1, kBandBytes / std::max(1, dst.nWidth * 4));
    for (int y = 0; y < dst.nHeight; y += nBandRows) {
        const int nRows = std::min(nBandRows, dst.nHeight - y);
        // Rows of dst below the picture's height are not written here, but pAlso still receives
        // those rows from dst, so it gets whatever dst already held there.
        if (y < frame.nHeight && frame.pBits != nullptr) {
            CapturedFrame band = frame;
            band.pBits = frame.pBits + static_cast<std::ptrdiff_t>(y) * frame.nStride;
            band.nHeight = std::min(nRows, frame.nHeight - y);
            const gfx::Surface dstBand{reinterpret_cast<std::uint8_t*>(dst.Row(y)), dst.nWidth, nRows, dst.nStride};
            CopyCapturedFrame(band, dstBand);
        }
        gfx::BlitRect(*pAlso, 0, y, dst, 0, y, dst.nWidth, nRows);
    }
    return true;
}
