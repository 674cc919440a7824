#pragma once
// What one buffer of a screen-cast stream holds: where its picture lies in the buffer's memory, where the
// cursor was, and the copy of that picture into the program's pixels. Buffers come from another process
// (the compositor), so every size, stride and offset in them is checked against the memory before use.

#include <cstddef>
#include <cstdint>

#include "gfx/Surface.h"
#include "platform/Types.h"

struct spa_buffer;
struct spa_pod;

// The video format a stream agreed on: a spa_video_format of 32-bit pixels and the frame's size.
struct PipeWireVideoFormat {
    std::uint32_t nSpaFormat = 0;
    int nWidth = 0;
    int nHeight = 0;
};

// Whether param (a negotiated format) is raw video in one of the formats the program reads (BGRx, BGRA,
// RGBx, RGBA) with a size; format is set then.
bool ParseVideoFormat(const spa_pod& param, PipeWireVideoFormat& format);

// A picture inside a buffer: its top-left pixel, size and row step, in the stream's pixel format. The
// picture is the crop region the producer named, or the whole frame; ptOrigin is where it lies in the frame.
struct PipeWirePicture {
    const std::uint8_t* pTop = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    std::ptrdiff_t nStride = 0;
    std::uint32_t nSpaFormat = 0;
    ScreenPoint ptOrigin;
};

// Where buffer's picture lies, for a stream of format. False for a buffer without one: a producer sends
// an empty or corrupted chunk when only the cursor moved; and for a buffer whose memory is not mapped or
// too small for the rows its chunk describes.
bool FindPicture(const spa_buffer& buffer, const PipeWireVideoFormat& format, PipeWirePicture& picture);

// What a buffer's cursor metadata says. Absent: the buffer has none, and the last word stands. Hidden: the
// cursor is not on this stream's picture (or the producer does not know where). At: pt, in frame pixels.
enum class PipeWireCursor { Absent, Hidden, At };
PipeWireCursor CursorIn(const spa_buffer& buffer, ScreenPoint& pt);

// Copies picture into dst at its origin, as far as both reach, as blue, green, red, unused; what lies
// outside the picture is left as it was.
bool CopyPicture(const PipeWirePicture& picture, const gfx::Surface& dst);
// The same, and then the whole of dst into pAlso (a surface of dst's size) where it is given: band by
// band, each copied again while it is still in the processor's cache, so the picture and dst are read
// from memory once.
bool CopyPicture(const PipeWirePicture& picture, const gfx::Surface& dst, const gfx::Surface* pAlso);
