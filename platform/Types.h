#pragma once
// Plain types shared by the core and every platform layer. Handles are opaque pointer-sized values:
// each platform casts its own handles (HWND, HFONT, a QWidget*, ...) to and from them.

#include <cstdint>

// The longest path the system's file calls take, the terminating zero included. Each system's build
// says: Windows' ANSI calls stop at 260, Linux's at PATH_MAX (4096).
#ifndef VOKRM_PATH_CHARS
#error "VOKRM_PATH_CHARS must be set by the build"
#endif
inline constexpr int kPathChars = VOKRM_PATH_CHARS;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using MsgId = std::uint32_t;

using ModuleHandle = struct ModuleHandle_*;
using WindowHandle = struct WindowHandle_*;
using MutexHandle = struct MutexHandle_*;
using IconHandle = struct IconHandle_*;
using MenuHandle = struct MenuHandle_*;
using AccelHandle = struct AccelHandle_*;
using FontHandle = struct FontHandle_*;
using SurfaceHandle = struct SurfaceHandle_*;
using DrawContextHandle = struct DrawContextHandle_*;
using HidListHandle = struct HidListHandle_*;      // a list of the HID interfaces present
using HidDeviceHandle = struct HidDeviceHandle_*;  // an opened HID device
using HidParserHandle = struct HidParserHandle_*;  // what the platform parsed of a device's report layout
using NoticeHandle = struct NoticeHandle_*;        // a registration for device notices to a window
using WakeHandle = struct WakeHandle_*;            // a one-way latch that ends a report read
using ThreadHandle = struct ThreadHandle_*;

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct ScreenSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

// Where a monitor lies on the desktop, in device pixels: its top-left corner and its size.
struct MonitorArea {
    ScreenPoint origin;
    ScreenSize size;
};

// A rectangle as left, top, right, bottom (right and bottom excluded), as the window system reports it.
struct WinRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// What the window procedure answers: a result, or "let the system's default procedure handle it".
struct WndResult {
    LResult lResult = 0;
    bool bDefault = false;
};

inline std::uint16_t LowWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFFu); }
inline std::uint16_t HighWord(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFFu); }
