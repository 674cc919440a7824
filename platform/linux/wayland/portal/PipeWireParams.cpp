/*
 * Builds, into memory the caller owns, the pods a screen-cast input stream offers: one format
 * enumeration for connecting, and, once a format is agreed, the buffer and metadata requests. Each
 * builder zeroes and rewrites the whole memory, so a second call on the same memory overwrites the
 * pods the first call returned. Keeping both sets alive needs two separate memories.
 */
#include "platform/linux/wayland/portal/PipeWireParams.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/param/video/raw.h>
#include <spa/pod/builder.h>

namespace {

constexpr std::size_t kParamBytes = 1024;

// Cursor metadata with room for a bitmap of the given size: producers send the cursor's picture beside
// its position, and agree on the size of that room with the consumer.
constexpr int CursorMetaSize(int nWidth, int nHeight) {
    // For the default 64 by 64 room this is both headers plus 64*64*4 = 16384 bytes of bitmap, at
    // four bytes a pixel.
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + nWidth * nHeight * 4;
}

const spa_pod* MetaParam(spa_pod_builder& builder, std::uint32_t nType, int nSize) {
    return static_cast<const spa_pod*>(
        spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                   SPA_POD_Id(nType), SPA_PARAM_META_size, SPA_POD_Int(nSize)));
}

}  // namespace

std::vector<const spa_pod*> VideoFormatParams(PipeWireParamMemory& memory) {
    memory.assign(kParamBytes, 0);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), static_cast<std::uint32_t>(memory.size()));
    // The size is a range for the producer to pick from: 1920 by 1080 is only the preferred value,
    // and any size from 1 by 1 up to 16384 on a side is accepted.
    spa_rectangle sizeDefault = SPA_RECTANGLE(1920, 1080);
    spa_rectangle sizeMin = SPA_RECTANGLE(1, 1);
    spa_rectangle sizeMax = SPA_RECTANGLE(16384, 16384);
    // The preferred rate is 60/1; the range starts at 0/1.
    spa_fraction rateDefault = SPA_FRACTION(60, 1);
    spa_fraction rateMin = SPA_FRACTION(0, 1);
    spa_fraction rateMax = SPA_FRACTION(1000, 1);
    const auto* pFormats = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rateDefault, &rateMin, &rateMax)));
    return {pFormats};
}

std::vector<const spa_pod*> BufferParams(PipeWireParamMemory& memory) {
    memory.assign(kParamBytes, 0);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory.data(), static_cast<std::uint32_t>(memory.size()));
    const auto* pBuffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(8, 3, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    const auto* pCursor = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(CursorMetaSize(64, 64), CursorMetaSize(1, 1), CursorMetaSize(512, 512))));
    // All four pods were built by one builder into the same memory, so they stay valid only
    // together with that memory.
    return {pBuffers, MetaParam(builder, SPA_META_Header, sizeof(spa_meta_header)),
            MetaParam(builder, SPA_META_VideoCrop, sizeof(spa_meta_region)), pCursor};
}
