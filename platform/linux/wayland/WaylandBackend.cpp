/*
 * Checks before Qt starts whether the compositor offers everything the backend needs, and keeps a
 * usable connection in a function-local static. MakeWaylandBackend then builds every service over
 * that one connection and hands its ownership to the backend through pShared. Without an earlier
 * successful check, it opens a new connection and checks nothing.
 */
#include "platform/linux/wayland/WaylandBackend.h"

#include <memory>
#include <utility>

#include "platform/linux/wayland/CompositorFocus.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandInput.h"
#include "platform/linux/wayland/WaylandMonitorNotices.h"
#include "platform/linux/wayland/WaylandOverlaySurface.h"
#include "platform/linux/wayland/WaylandScreen.h"

namespace {

// The connection found usable before Qt started, until the backend takes it.
std::shared_ptr<CWaylandDisplay>& CheckedDisplay() {
    static std::shared_ptr<CWaylandDisplay> pDisplay;
    return pDisplay;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    // The separator is added only when text already holds something, so {"wl_shm", "wl_seat"}
    // becomes "wl_shm, wl_seat".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

WaylandSessionCheck CheckWaylandSession() {
    auto pDisplay = std::make_shared<CWaylandDisplay>();
    if (!pDisplay->IsConnected()) return {false, "the Wayland compositor cannot be reached"};
    const std::vector<std::string> missing = pDisplay->MissingProtocols();
    if (!missing.empty()) return {false, "the Wayland compositor lacks " + Listed(missing)};
    // Kept only when usable; a connection that failed either test is destroyed on return.
    CheckedDisplay() = std::move(pDisplay);
    return {true, "zwlr_layer_shell_v1, zwlr_screencopy_manager_v1, zwp_virtual_keyboard_manager_v1, "
                  "zwlr_virtual_pointer_manager_v1"};
}

DisplayBackend MakeWaylandBackend() {
    // Moving out empties the static, so a second call connects anew instead of sharing the first
    // connection.
    std::shared_ptr<CWaylandDisplay> pDisplay = std::move(CheckedDisplay());
    if (!pDisplay) pDisplay = std::make_shared<CWaylandDisplay>();
    pDisplay->AttachToEventLoop();
    DisplayBackend backend;
    // Made first because the screen service is built over it; it moves into the backend only after
    // that.
    auto pOverlay = std::make_unique<CWaylandOverlaySurface>(*pDisplay);
    backend.pScreen = std::make_unique<CWaylandScreenService>(*pDisplay, *pOverlay);
    backend.pInput = std::make_unique<CWaylandInput>(*pDisplay);
    backend.pFocus = std::make_unique<CCompositorFocus>();
    backend.pMonitorNotices = std::make_unique<CWaylandMonitorNotices>(*pDisplay);
    backend.pOverlay = std::move(pOverlay);
    backend.pShared = std::move(pDisplay);
    return backend;
}
