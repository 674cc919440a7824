/*
 * Gives a headless compositor's seat a virtual keyboard and a virtual pointer as a separate
 * Wayland client, and lets tests type keys and click buttons through them. The constructor
 * connects, binds the seat and both device managers from the registry, creates the pointer, then
 * the keyboard with its xkb keymap. After that it waits for a round trip so that a refused device
 * shows up as an error. The first failure is kept in m_error, and every input method does nothing
 * while it is set. Each input method sends its requests, then waits through the same
 * deadline-bound sync as the constructor.
 */
#include "tests/wayland/SeatDevices.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <iterator>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace waylandtest {

namespace {

// An ordinary US keyboard, as the compositor compiles any keymap: from the system's xkb files.
constexpr char kKeymap[] =
    "xkb_keymap {\n"
    "  xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
    "  xkb_types { include \"complete\" };\n"
    "  xkb_compat { include \"complete\" };\n"
    "  xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
    "};\n";

// Filled by OnGlobal during the constructor's first round trip; a member still null afterwards
// means the compositor did not advertise that global.
struct Globals {
    wl_seat* pSeat = nullptr;
    zwp_virtual_keyboard_manager_v1* pKeyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* pPointers = nullptr;
};

void OnGlobal(void* pData, wl_registry* pRegistry, std::uint32_t nName, const char* pszInterface,
              std::uint32_t) {
    auto& globals = *static_cast<Globals*>(pData);
    // Only the first seat announced is bound, at version 1; the managers are bound at version 1
    // whenever announced.
    if (std::strcmp(pszInterface, wl_seat_interface.name) == 0 && globals.pSeat == nullptr) {
        globals.pSeat = static_cast<wl_seat*>(wl_registry_bind(pRegistry, nName, &wl_seat_interface, 1));
    } else if (std::strcmp(pszInterface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals.pKeyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(pRegistry, nName, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(pszInterface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals.pPointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(pRegistry, nName, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}
// Removals are ignored: the objects already bound stay in use.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// pData is the bDone flag handed to the listener in RoundtripWithin.
void OnSyncDone(void* pData, wl_callback*, std::uint32_t) { *static_cast<bool*>(pData) = true; }
const wl_callback_listener kSyncListener = {OnSyncDone};

// Waits until the compositor has handled every request sent so far, handling what it sends meanwhile;
// false when the connection broke or the compositor did not answer within the deadline.
bool RoundtripWithin(wl_display* pDisplay, std::chrono::milliseconds deadline) {
    bool bDone = false;
    wl_callback* pCallback = wl_display_sync(pDisplay);
    wl_callback_add_listener(pCallback, &kSyncListener, &bDone);
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool bBroken = false;
    while (!bDone && !bBroken) {
        while (wl_display_prepare_read(pDisplay) != 0) wl_display_dispatch_pending(pDisplay);
        // Without the flush the sync request could sit in the client's buffer and the poll would
        // only time out.
        wl_display_flush(pDisplay);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{wl_display_get_fd(pDisplay), POLLIN, 0};
        // When the deadline has passed or poll times out or fails, the prepared read must be
        // cancelled; bDone stays false, so the call returns false.
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(pDisplay);
            break;
        }
        // A read or dispatch error means the connection broke; the loop ends with bDone false.
        bBroken = wl_display_read_events(pDisplay) < 0 || wl_display_dispatch_pending(pDisplay) < 0;
    }
    // Destroyed whether or not done arrived, so no later dispatch reaches the listener's pointer
    // to this stack flag.
    wl_callback_destroy(pCallback);
    return bDone;
}

// Milliseconds of the steady clock, truncated to 32 bits and wrapping; used only as event
// timestamps.
std::uint32_t NowMs() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A virtual keyboard says itself which modifiers its keys hold down: the compositor does not work them
// out from the keys. The real modifiers have the same places in every keymap.
std::uint32_t ModifierOfKey(std::uint32_t nCode) {
    // These are the bit positions of Shift (0), Control (2) and Mod1 (3). Right Alt returns 0 and
    // so changes no modifier state.
    switch (nCode) {
        case KEY_LEFTSHIFT:
        case KEY_RIGHTSHIFT:
            return 1u << 0;
        case KEY_LEFTCTRL:
        case KEY_RIGHTCTRL:
            return 1u << 2;
        case KEY_LEFTALT:
            return 1u << 3;  // Mod1, where the US keymap puts Alt
        default:
            return 0;
    }
}

}  // namespace

SeatDevices::SeatDevices(const std::string& waylandDisplay) {
    m_pDisplay = wl_display_connect(waylandDisplay.c_str());
    if (m_pDisplay == nullptr) {
        m_error = "cannot connect to the compositor at " + waylandDisplay;
        return;
    }
    Globals globals;
    wl_registry* pRegistry = wl_display_get_registry(m_pDisplay);
    wl_registry_add_listener(pRegistry, &kRegistryListener, &globals);
    // The round trip lets OnGlobal fill globals; the registry is only needed for binding, so it
    // goes right after.
    const bool bAnswered = Roundtrip();
    wl_registry_destroy(pRegistry);
    m_pSeat = globals.pSeat;
    m_pKeyboards = globals.pKeyboards;
    m_pPointers = globals.pPointers;
    if (!bAnswered || m_pSeat == nullptr || m_pKeyboards == nullptr || m_pPointers == nullptr) {
        m_error = "the compositor offers no seat, virtual keyboards or virtual pointers";
        return;
    }
    m_pPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_pPointers, m_pSeat);
    // A request the compositor rejects breaks the connection, so the second round trip is what
    // reveals a refused device.
    if (!AddKeyboard() || !Roundtrip()) m_error = "the compositor refused the seat's virtual devices";
}

SeatDevices::~SeatDevices() {
    // A failed connect created nothing; the devices are destroyed before their managers and the
    // seat.
    if (m_pDisplay == nullptr) return;
    if (m_pKeyboard != nullptr) zwp_virtual_keyboard_v1_destroy(m_pKeyboard);
    if (m_pPointer != nullptr) zwlr_virtual_pointer_v1_destroy(m_pPointer);
    if (m_pKeyboards != nullptr) zwp_virtual_keyboard_manager_v1_destroy(m_pKeyboards);
    if (m_pPointers != nullptr) zwlr_virtual_pointer_manager_v1_destroy(m_pPointers);
    if (m_pSeat != nullptr) wl_seat_destroy(m_pSeat);
    wl_display_disconnect(m_pDisplay);
}

bool SeatDevices::AddKeyboard() {
    // The compositor reads the keymap as a C string: its size counts the terminating zero.
    const int fd = memfd_create("vokrm-test-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    // A short write fails the call and leaves m_pKeyboard null, so the constructor reports the
    // devices as refused.
    const bool bWritten = write(fd, kKeymap, sizeof kKeymap) == static_cast<ssize_t>(sizeof kKeymap);
    if (bWritten) {
        m_pKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_pKeyboards, m_pSeat);
        zwp_virtual_keyboard_v1_keymap(m_pKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
    }
    // The keymap request carries the descriptor to the compositor, so this copy is no longer
    // needed.
    close(fd);
    return bWritten;
}

bool SeatDevices::TypeKey(std::uint32_t nCode) { return TypeChord({nCode}); }

bool SeatDevices::TypeChord(std::initializer_list<std::uint32_t> codes) {
    if (!IsUp()) return false;
    std::uint32_t nMods = 0;
    // Modifier state is tracked across the chord. For {KEY_LEFTALT, KEY_LEFTSHIFT, KEY_SLASH}, the
    // presses give mods 8, then 9, then 9 again. The releases of slash, Shift and Alt then give 9,
    // 8 and 0.
    const auto Send = [&](std::uint32_t nCode, std::uint32_t nState) {
        zwp_virtual_keyboard_v1_key(m_pKeyboard, NowMs(), nCode, nState);
        const std::uint32_t nMod = ModifierOfKey(nCode);
        if (nMod == 0) return;
        nMods = nState == WL_KEYBOARD_KEY_STATE_PRESSED ? nMods | nMod : nMods & ~nMod;
        zwp_virtual_keyboard_v1_modifiers(m_pKeyboard, nMods, 0, 0, 0);
    };
    for (const std::uint32_t nCode : codes) Send(nCode, WL_KEYBOARD_KEY_STATE_PRESSED);
    // Released in reverse, so the modifiers are still held when the last key goes up.
    for (auto it = std::rbegin(codes); it != std::rend(codes); ++it)
        Send(*it, WL_KEYBOARD_KEY_STATE_RELEASED);
    return Roundtrip();
}

bool SeatDevices::Click(std::uint32_t nButton) {
    if (!IsUp()) return false;
    zwlr_virtual_pointer_v1_button(m_pPointer, NowMs(), nButton, WL_POINTER_BUTTON_STATE_PRESSED);
    // Each button event is closed by its own frame, so the compositor delivers the press and the
    // release as separate pointer frames.
    zwlr_virtual_pointer_v1_frame(m_pPointer);
    zwlr_virtual_pointer_v1_button(m_pPointer, NowMs(), nButton, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(m_pPointer);
    return Roundtrip();
}

// Ten seconds for every round trip of this connection.
bool SeatDevices::Roundtrip() { return RoundtripWithin(m_pDisplay, std::chrono::seconds(10)); }

}  // namespace waylandtest
