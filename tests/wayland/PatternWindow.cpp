// A tiny native Wayland client for the tests: one toplevel window with the app id given on the command
// line, filled at whatever size the compositor asks with the pattern of PatternPixels.h, reporting on
// standard output, one line each and flushed at once:
//   ready W H            a frame of the size the compositor asked for is on the compositor (the first,
//                        and again after each change of size)
//   look 0|1             after SIGUSR1: the frame in that look is on the compositor
//   focus 1|0            the keyboard entered or left it
//   key CODE 1|0         a key (evdev code) went down or up
//   enter X Y, motion X Y, leave
//                        the pointer entered, moved over or left it (surface coordinates)
//   button CODE 1|0      a pointer button (evdev code) went down or up
// SIGUSR1 switches it between the pattern's two looks; SIGTERM or SIGINT end it.
//
// Usage: vokrm_pattern_window APP_ID

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "tests/wayland/PatternPixels.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Used when the compositor leaves the size to the window.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

void Report(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::vprintf(pszFormat, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

struct Window {
    wl_display* pDisplay = nullptr;
    wl_compositor* pCompositor = nullptr;
    wl_shm* pShm = nullptr;
    xdg_wm_base* pWmBase = nullptr;
    wl_seat* pSeat = nullptr;
    wl_keyboard* pKeyboard = nullptr;
    wl_pointer* pPointer = nullptr;
    wl_surface* pSurface = nullptr;
    xdg_surface* pXdgSurface = nullptr;
    xdg_toplevel* pToplevel = nullptr;
    wl_buffer* pShownBuffer = nullptr;  // the last one attached, until the compositor releases it
    int nPendingWidth = 0;              // from the latest toplevel configure; 0 leaves it to us
    int nPendingHeight = 0;
    int nWidth = 0;  // of the frame on screen
    int nHeight = 0;
    int nReadyWidth = 0;  // the size "ready" last told of
    int nReadyHeight = 0;
    int nLook = 0;
    bool bReady = false;  // a frame is committed
    bool bEnded = false;  // unasked: the compositor closed it, or a frame could not be drawn
    // Said once the compositor has handled the frame it tells of.
    std::string announcement;
};

// A buffer lives until the compositor releases it: each frame gets its own, so none is drawn over while
// the compositor may still read it.
void OnBufferRelease(void* pData, wl_buffer* pBuffer) {
    auto& pShown = static_cast<Window*>(pData)->pShownBuffer;
    if (pShown == pBuffer) pShown = nullptr;
    wl_buffer_destroy(pBuffer);
}
const wl_buffer_listener kBufferListener = {OnBufferRelease};

wl_buffer* PatternBuffer(Window& w, int nWidth, int nHeight) {
    const int nStride = nWidth * 4;
    const std::size_t nSize = static_cast<std::size_t>(nStride) * static_cast<std::size_t>(nHeight);
    const int fd = memfd_create("vokrm-pattern", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* pMemory = ftruncate(fd, static_cast<off_t>(nSize)) == 0
                        ? mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
    if (pMemory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* pPixels = static_cast<std::uint32_t*>(pMemory);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            pPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                    static_cast<std::size_t>(x)] = pattern_pixels::PatternPixel(x, y, w.nLook);
    munmap(pMemory, nSize);
    wl_shm_pool* pPool = wl_shm_create_pool(w.pShm, fd, static_cast<std::int32_t>(nSize));
    close(fd);
    wl_buffer* pBuffer =
        wl_shm_pool_create_buffer(pPool, 0, nWidth, nHeight, nStride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pPool);
    wl_buffer_add_listener(pBuffer, &kBufferListener, &w);
    return pBuffer;
}

bool Draw(Window& w, int nWidth, int nHeight) {
    wl_buffer* pBuffer = PatternBuffer(w, nWidth, nHeight);
    if (pBuffer == nullptr) {
        std::fprintf(stderr, "pattern window: no memory for a frame of %dx%d\n", nWidth, nHeight);
        return false;
    }
    w.pShownBuffer = pBuffer;
    wl_surface_attach(w.pSurface, pBuffer, 0, 0);
    wl_surface_damage_buffer(w.pSurface, 0, 0, nWidth, nHeight);
    wl_surface_commit(w.pSurface);
    w.nWidth = nWidth;
    w.nHeight = nHeight;
    return true;
}

void OnXdgSurfaceConfigure(void* pData, xdg_surface* pXdgSurface, std::uint32_t nSerial) {
    auto& w = *static_cast<Window*>(pData);
    xdg_surface_ack_configure(pXdgSurface, nSerial);
    const int nWidth = w.nPendingWidth > 0 ? w.nPendingWidth : kDefaultWidth;
    const int nHeight = w.nPendingHeight > 0 ? w.nPendingHeight : kDefaultHeight;
    if (w.bReady && nWidth == w.nWidth && nHeight == w.nHeight) {
        wl_surface_commit(w.pSurface);
    } else if (Draw(w, nWidth, nHeight)) {
        w.bReady = true;
    } else {
        w.bEnded = true;
        return;
    }
    // A first configure without a size comes before the compositor has placed the window; the frame
    // drawn for it may already have the size asked next.
    const bool bAsked = w.nPendingWidth > 0 && w.nPendingHeight > 0;
    if (bAsked && (nWidth != w.nReadyWidth || nHeight != w.nReadyHeight)) {
        w.nReadyWidth = nWidth;
        w.nReadyHeight = nHeight;
        w.announcement = "ready " + std::to_string(nWidth) + " " + std::to_string(nHeight);
    }
}
const xdg_surface_listener kXdgSurfaceListener = {OnXdgSurfaceConfigure};

void OnToplevelConfigure(void* pData, xdg_toplevel*, std::int32_t nWidth, std::int32_t nHeight, wl_array*) {
    auto& w = *static_cast<Window*>(pData);
    w.nPendingWidth = nWidth;
    w.nPendingHeight = nHeight;
}
void OnToplevelClose(void* pData, xdg_toplevel*) {
    std::fprintf(stderr, "pattern window: the compositor closed it\n");
    static_cast<Window*>(pData)->bEnded = true;
}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                                 OnToplevelCapabilities};

void OnPing(void*, xdg_wm_base* pWmBase, std::uint32_t nSerial) { xdg_wm_base_pong(pWmBase, nSerial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { Report("focus 1"); }
void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { Report("focus 0"); }
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t nKey, std::uint32_t nState) {
    Report("key %u %u", nKey, nState == WL_KEYBOARD_KEY_STATE_PRESSED ? 1u : 0u);
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

void OnPointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    Report("enter %g %g", wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) { Report("leave"); }
void OnMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Report("motion %g %g", wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void OnButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t nButton, std::uint32_t nState) {
    Report("button %u %u", nButton, nState == WL_POINTER_BUTTON_STATE_PRESSED ? 1u : 0u);
}
void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnAxisSteps(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {OnPointerEnter, OnPointerLeave, OnMotion,     OnButton,
                                              OnAxis,         OnFrame,        OnAxisSource, OnAxisStop,
                                              OnAxisSteps,    OnAxisSteps};

void OnSeatCapabilities(void* pData, wl_seat* pSeat, std::uint32_t nCapabilities) {
    auto& w = *static_cast<Window*>(pData);
    if ((nCapabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && w.pKeyboard == nullptr) {
        w.pKeyboard = wl_seat_get_keyboard(pSeat);
        wl_keyboard_add_listener(w.pKeyboard, &kKeyboardListener, &w);
    }
    if ((nCapabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && w.pPointer == nullptr) {
        w.pPointer = wl_seat_get_pointer(pSeat);
        wl_pointer_add_listener(w.pPointer, &kPointerListener, &w);
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

std::uint32_t Version(std::uint32_t nOffered, std::uint32_t nWanted) {
    return nOffered < nWanted ? nOffered : nWanted;
}

void OnGlobal(void* pData, wl_registry* pRegistry, std::uint32_t nName, const char* pszInterface,
              std::uint32_t nVersion) {
    auto& w = *static_cast<Window*>(pData);
    if (std::strcmp(pszInterface, wl_compositor_interface.name) == 0) {
        w.pCompositor = static_cast<wl_compositor*>(
            wl_registry_bind(pRegistry, nName, &wl_compositor_interface, Version(nVersion, 4)));
    } else if (std::strcmp(pszInterface, wl_shm_interface.name) == 0) {
        w.pShm = static_cast<wl_shm*>(wl_registry_bind(pRegistry, nName, &wl_shm_interface, 1));
    } else if (std::strcmp(pszInterface, xdg_wm_base_interface.name) == 0) {
        w.pWmBase = static_cast<xdg_wm_base*>(wl_registry_bind(pRegistry, nName, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(w.pWmBase, &kWmBaseListener, &w);
    } else if (std::strcmp(pszInterface, wl_seat_interface.name) == 0 && w.pSeat == nullptr) {
        w.pSeat = static_cast<wl_seat*>(
            wl_registry_bind(pRegistry, nName, &wl_seat_interface, Version(nVersion, 5)));
        wl_seat_add_listener(w.pSeat, &kSeatListener, &w);
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Handles a signal that arrived: false when the window is to end.
bool OnSignal(Window& w, int fdSignals) {
    signalfd_siginfo info{};
    if (read(fdSignals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return true;
    if (info.ssi_signo != SIGUSR1) return false;
    w.nLook = 1 - w.nLook;
    if (w.bReady && !Draw(w, w.nWidth, w.nHeight)) {
        w.bEnded = true;
        return false;
    }
    w.announcement = "look " + std::to_string(w.nLook);
    return true;
}

// Says what was drawn once the compositor has it; false when the connection broke.
bool Announce(Window& w) {
    while (!w.announcement.empty()) {
        const std::string line = std::move(w.announcement);
        w.announcement.clear();
        // The roundtrip may handle a configure that has something to say in turn.
        if (wl_display_roundtrip(w.pDisplay) < 0) return false;
        Report("%s", line.c_str());
    }
    return true;
}

// Says why the connection broke; the exit code.
int Broken(Window& w) {
    const int nError = wl_display_get_error(w.pDisplay);
    std::fprintf(stderr, "pattern window: the connection to the compositor broke: %s\n",
                 nError == EPROTO ? "protocol error" : std::strerror(nError));
    return 1;
}

// Runs until a signal ends it (exit code 0), or the compositor closes it, a frame cannot be drawn or the
// connection breaks (1).
int Run(Window& w, int fdSignals) {
    const int fdDisplay = wl_display_get_fd(w.pDisplay);
    while (!w.bEnded) {
        while (wl_display_prepare_read(w.pDisplay) != 0)
            if (wl_display_dispatch_pending(w.pDisplay) < 0) return Broken(w);
        wl_display_flush(w.pDisplay);
        pollfd fds[2] = {{fdDisplay, POLLIN, 0}, {fdSignals, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(w.pDisplay);
            continue;
        }
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(w.pDisplay) < 0) return Broken(w);
        } else {
            wl_display_cancel_read(w.pDisplay);
        }
        if (wl_display_dispatch_pending(w.pDisplay) < 0) return Broken(w);
        if ((fds[1].revents & POLLIN) != 0 && !OnSignal(w, fdSignals)) return w.bEnded ? 1 : 0;
        if (!Announce(w)) return Broken(w);
    }
    return 1;
}

// Gives back every object of the connection, and the connection.
void Disconnect(Window& w, wl_registry* pRegistry) {
    if (w.pToplevel != nullptr) xdg_toplevel_destroy(w.pToplevel);
    if (w.pXdgSurface != nullptr) xdg_surface_destroy(w.pXdgSurface);
    if (w.pSurface != nullptr) wl_surface_destroy(w.pSurface);
    if (w.pShownBuffer != nullptr) wl_buffer_destroy(w.pShownBuffer);
    if (w.pKeyboard != nullptr) wl_keyboard_destroy(w.pKeyboard);
    if (w.pPointer != nullptr) wl_pointer_destroy(w.pPointer);
    if (w.pSeat != nullptr) wl_seat_destroy(w.pSeat);
    if (w.pWmBase != nullptr) xdg_wm_base_destroy(w.pWmBase);
    if (w.pShm != nullptr) wl_shm_destroy(w.pShm);
    if (w.pCompositor != nullptr) wl_compositor_destroy(w.pCompositor);
    wl_registry_destroy(pRegistry);
    wl_display_disconnect(w.pDisplay);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s APP_ID\n", argv[0]);
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (const int nSignal : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&signals, nSignal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    const int fdSignals = signalfd(-1, &signals, SFD_CLOEXEC);

    Window w;
    w.pDisplay = wl_display_connect(nullptr);
    if (w.pDisplay == nullptr || fdSignals < 0) {
        std::fprintf(stderr, "%s: cannot connect to the compositor\n", argv[0]);
        return 1;
    }
    wl_registry* pRegistry = wl_display_get_registry(w.pDisplay);
    wl_registry_add_listener(pRegistry, &kRegistryListener, &w);
    wl_display_roundtrip(w.pDisplay);
    if (w.pCompositor == nullptr || w.pShm == nullptr || w.pWmBase == nullptr) {
        std::fprintf(stderr, "%s: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n", argv[0]);
        return 1;
    }
    w.pSurface = wl_compositor_create_surface(w.pCompositor);
    w.pXdgSurface = xdg_wm_base_get_xdg_surface(w.pWmBase, w.pSurface);
    xdg_surface_add_listener(w.pXdgSurface, &kXdgSurfaceListener, &w);
    w.pToplevel = xdg_surface_get_toplevel(w.pXdgSurface);
    xdg_toplevel_add_listener(w.pToplevel, &kToplevelListener, &w);
    xdg_toplevel_set_app_id(w.pToplevel, argv[1]);
    xdg_toplevel_set_title(w.pToplevel, argv[1]);
    // The first commit carries no buffer: it asks the compositor for the first configure.
    wl_surface_commit(w.pSurface);
    const int nExit = Run(w, fdSignals);
    Disconnect(w, pRegistry);
    return nExit;
}
