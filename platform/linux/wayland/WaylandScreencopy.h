#pragma once
// One output's picture as the compositor captures it (wlr screencopy): the compositor says what buffer
// it wants, we hand it one, and it copies its next frame in. A surface over shared memory whose size and
// layout are the ones asked for takes the copy itself, so the capture costs no copy on our side; any
// other surface, and any output the user sees turned or mirrored, gets what fits of a buffer of the
// compositor's choosing, converted to the program's pixels and turned as the user sees them.

#include <cstddef>
#include <cstdint>

#include "gfx/Surface.h"

class CWaylandDisplay;
struct LinuxSurface;
struct wl_output;

// A captured frame in the compositor's layout: nHeight rows of nStride bytes, pixels of a wl_shm format,
// the bottom row first when bYInvert. The compositor captures an output as it draws it, before the
// output's transform (wl_output.transform) turns or mirrors it for the user: a frame of an output turned
// by a quarter is as wide as the user sees it high.
struct CapturedFrame {
    const std::uint8_t* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    std::ptrdiff_t nStride = 0;
    std::uint32_t nFormat = 0;
    bool bYInvert = false;
    int nTransform = 0;
};

// Whether frames of this wl_shm format can become the program's pixels: 32-bit red, green and blue in
// either byte order, the fourth byte unused or alpha.
bool IsCapturableFormat(std::uint32_t nFormat);
// Copies frame into dest at its origin as the user sees the output (turned by its transform, top row
// first), as far as both reach, as blue, green, red and a fourth byte; what lies outside the frame is
// left as it was. False for a format IsCapturableFormat refuses or a transform that is none of the
// eight, and nothing is written then.
bool CopyCapturedFrame(const CapturedFrame& frame, const gfx::Surface& dest);
// Turns the rows of a surface upside down, in place.
void FlipRows(const gfx::Surface& surface);

// Captures pOutput, without the cursor, into surface at its origin as the user sees it, turned by
// nTransform (the output's wl_output.transform), waiting at most nTimeoutMs for the compositor. False when
// the compositor offers no capture, refuses or fails the capture (the output went away), asks for a buffer
// the program cannot read, or does not finish in time; the surface may then hold part of a frame.
bool CaptureWaylandOutput(CWaylandDisplay& display, wl_output* pOutput, int nTransform,
                          const LinuxSurface& surface, int nTimeoutMs);
