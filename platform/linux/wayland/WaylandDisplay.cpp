/*
 * Keeps a connection of its own: the constructor binds the globals through the registry listener
 * and waits for two roundtrips, so once it returns, the globals, the outputs and the seat's
 * abilities are known. Each output is a heap record whose address is the data of its wl_output and
 * xdg-output listeners, and those events fill its fields. Once starting is over, each output's
 * done event and each removal run the output followers, and seat capability changes create or
 * release the pointer and keyboard and run the seat followers. Events are read by WaitUntil with a
 * deadline, or by ReadAvailable from Qt's socket notifier after AttachToEventLoop.
 */
#include "platform/linux/wayland/WaylandDisplay.h"

#include <poll.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "viewporter-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "platform/linux/wayland/LayerShellProtocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

// How long the compositor may take to describe itself when the program starts.
constexpr int kStartTimeoutMs = 2000;

// Binds at the lower of the offered and the wanted version: a compositor offering wl_seat 8 gets
// bound at 5, so it sends no events newer than the listener tables here hold functions for.
template <typename T>
T* Bind(wl_registry* pRegistry, std::uint32_t nName, const wl_interface* pInterface, std::uint32_t nOffered,
        std::uint32_t nWanted) {
    return static_cast<T*>(wl_registry_bind(pRegistry, nName, pInterface, std::min(nOffered, nWanted)));
}

// The listener data is the record AddOutput registered, so each event lands in its own output's
// fields.
WaylandOutput* OutputOf(void* pData) { return static_cast<WaylandOutput*>(pData); }

// Only what the backend reads of an output; the rest of each event is of no use here.
void OnOutputGeometry(void* pData, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t nTransform) {
    // Only the transform is kept from the geometry event.
    OutputOf(pData)->nTransform = nTransform;
}

void OnOutputMode(void* pData, wl_output*, std::uint32_t nFlags, std::int32_t nWidth, std::int32_t nHeight,
                  std::int32_t) {
    // Outputs list other modes too; only the one flagged current is kept. For example, a monitor
    // listing 1920x1080 (current) and 1280x720 keeps 1920x1080.
    if ((nFlags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    OutputOf(pData)->nModeWidth = nWidth;
    OutputOf(pData)->nModeHeight = nHeight;
}

// A zero or negative scale is stored as 1.
void OnOutputScale(void* pData, wl_output*, std::int32_t nScale) { OutputOf(pData)->nScale = std::max(1, nScale); }

// The same field the xdg-output name event writes; whichever comes last stays.
void OnOutputName(void* pData, wl_output*, const char* pszName) { OutputOf(pData)->name = pszName; }

// Each slot of a listener table must hold a function, so events of no use get empty ones.
void OnOutputDescription(void*, wl_output*, const char*) {}

// The logical place in the layout, in the compositor's coordinates, unlike the mode's device
// pixels.
void OnXdgPosition(void* pData, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    OutputOf(pData)->x = x;
    OutputOf(pData)->y = y;
}

void OnXdgSize(void* pData, zxdg_output_v1*, std::int32_t nWidth, std::int32_t nHeight) {
    OutputOf(pData)->nLogicalWidth = nWidth;
    OutputOf(pData)->nLogicalHeight = nHeight;
}

void OnXdgName(void* pData, zxdg_output_v1*, const char* pszName) { OutputOf(pData)->name = pszName; }

void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

void OnXdgDone(void*, zxdg_output_v1*) {}

// Same order as the protocol's events: position, size, done, name, description.
const zxdg_output_v1_listener kXdgOutputListener = {OnXdgPosition, OnXdgSize, OnXdgDone, OnXdgName,
                                                    OnXdgDescription};

// Goes through the record's back-pointer because this callback has no CWaylandDisplay of its own.
void OnOutputDone(void* pData, wl_output*) {
    // A description is complete: where the compositor has xdg-output, its place and size came before.
    OutputOf(pData)->pDisplay->FollowOutputs(nullptr);
}

void OnSeatName(void*, wl_seat*, const char*) {}

// Clamped to 0 once the deadline has passed, because poll would take a negative timeout as waiting
// forever.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

CWaylandDisplay::CWaylandDisplay(const char* pszName) {
    m_pDisplay = wl_display_connect(pszName);
    if (m_pDisplay == nullptr) return;
    // Static because the listener table must outlive the registry proxy that points to it.
    static const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
    m_pRegistry = wl_display_get_registry(m_pDisplay);
    wl_registry_add_listener(m_pRegistry, &kRegistryListener, this);
    // The globals, then what binding them brought (the outputs' descriptions, the seat's abilities).
    if (!Roundtrip(kStartTimeoutMs) || !Roundtrip(kStartTimeoutMs)) {
        wl_display_disconnect(m_pDisplay);
        m_pDisplay = nullptr;
        return;
    }
    // Set only after both roundtrips, so the done events that arrive while starting do not count
    // as changes in OutputsChanged.
    m_bStarted = true;
}

// The notifier goes first so that ReadAvailable and the aboutToBlock handler cannot run on
// half-destroyed proxies. Each xdg-output goes before its wl_output, and the flush sends the
// destroy requests before the disconnect.
CWaylandDisplay::~CWaylandDisplay() {
    if (m_pDisplay == nullptr) return;
    m_pNotifier.reset();
    for (const auto& p : m_outputs) {
        if (p->pXdgOutput != nullptr) zxdg_output_v1_destroy(p->pXdgOutput);
        wl_output_destroy(p->pOutput);
    }
    if (m_pPointer != nullptr) wl_pointer_destroy(m_pPointer);
    if (m_pKeyboard != nullptr) wl_keyboard_destroy(m_pKeyboard);
    if (m_pSeat != nullptr) wl_seat_destroy(m_pSeat);
    if (m_pVirtualPointers != nullptr) zwlr_virtual_pointer_manager_v1_destroy(m_pVirtualPointers);
    if (m_pVirtualKeyboards != nullptr) zwp_virtual_keyboard_manager_v1_destroy(m_pVirtualKeyboards);
    if (m_pScreencopy != nullptr) zwlr_screencopy_manager_v1_destroy(m_pScreencopy);
    if (m_pLayerShell != nullptr) zwlr_layer_shell_v1_destroy(m_pLayerShell);
    if (m_pXdgOutputs != nullptr) zxdg_output_manager_v1_destroy(m_pXdgOutputs);
    if (m_pViewporter != nullptr) wp_viewporter_destroy(m_pViewporter);
    if (m_pShm != nullptr) wl_shm_destroy(m_pShm);
    if (m_pCompositor != nullptr) wl_compositor_destroy(m_pCompositor);
    wl_registry_destroy(m_pRegistry);
    wl_display_flush(m_pDisplay);
    wl_display_disconnect(m_pDisplay);
}

// Every global other than wl_output is bound once; a second announcement of it is ignored by the
// null checks. Every output is bound.
void CWaylandDisplay::OnGlobal(void* pData, wl_registry* pRegistry, std::uint32_t nName, const char* pszInterface,
                               std::uint32_t nVersion) {
    auto* self = static_cast<CWaylandDisplay*>(pData);
    // Matches by the interface's name string, as the registry announces it.
    const auto Is = [pszInterface](const wl_interface& i) { return std::strcmp(pszInterface, i.name) == 0; };
    if (Is(wl_compositor_interface) && self->m_pCompositor == nullptr) {
        self->m_pCompositor = Bind<wl_compositor>(pRegistry, nName, &wl_compositor_interface, nVersion, 4);
    } else if (Is(wl_shm_interface) && self->m_pShm == nullptr) {
        self->m_pShm = Bind<wl_shm>(pRegistry, nName, &wl_shm_interface, nVersion, 1);
    } else if (Is(wl_seat_interface) && self->m_pSeat == nullptr) {
        // The first seat is the user's: a session with several seats is not one a presenter runs.
        self->m_pSeat = Bind<wl_seat>(pRegistry, nName, &wl_seat_interface, nVersion, 5);
        // Static so the table outlives the seat proxy.
        static const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};
        wl_seat_add_listener(self->m_pSeat, &kSeatListener, self);
    } else if (Is(wl_output_interface)) {
        self->AddOutput(nName, nVersion);
    } else if (Is(zxdg_output_manager_v1_interface) && self->m_pXdgOutputs == nullptr) {
        self->m_pXdgOutputs = Bind<zxdg_output_manager_v1>(pRegistry, nName, &zxdg_output_manager_v1_interface,
                                                           nVersion, 3);
        // Outputs announced before the xdg-output manager get their xdg objects now; later ones
        // get them in AddOutput.
        for (const auto& p : self->m_outputs) self->DescribeOutput(*p);
    } else if (Is(wp_viewporter_interface) && self->m_pViewporter == nullptr) {
        self->m_pViewporter = Bind<wp_viewporter>(pRegistry, nName, &wp_viewporter_interface, nVersion, 1);
    } else if (Is(zwlr_layer_shell_v1_interface) && self->m_pLayerShell == nullptr) {
        self->m_pLayerShell =
            Bind<zwlr_layer_shell_v1>(pRegistry, nName, &zwlr_layer_shell_v1_interface, nVersion, 3);
    } else if (Is(zwlr_screencopy_manager_v1_interface) && self->m_pScreencopy == nullptr) {
        self->m_pScreencopy = Bind<zwlr_screencopy_manager_v1>(pRegistry, nName,
                                                               &zwlr_screencopy_manager_v1_interface, nVersion, 1);
    } else if (Is(zwp_virtual_keyboard_manager_v1_interface) && self->m_pVirtualKeyboards == nullptr) {
        self->m_pVirtualKeyboards = Bind<zwp_virtual_keyboard_manager_v1>(
            pRegistry, nName, &zwp_virtual_keyboard_manager_v1_interface, nVersion, 1);
    } else if (Is(zwlr_virtual_pointer_manager_v1_interface) && self->m_pVirtualPointers == nullptr) {
        self->m_pVirtualPointers = Bind<zwlr_virtual_pointer_manager_v1>(
            pRegistry, nName, &zwlr_virtual_pointer_manager_v1_interface, nVersion, 1);
    }
}

// Each record lives on the heap so its address stays fixed while m_outputs grows, because the
// listeners keep pointing at it.
void CWaylandDisplay::AddOutput(std::uint32_t nName, std::uint32_t nVersion) {
    auto p = std::make_unique<WaylandOutput>();
    p->nGlobal = nName;
    p->pOutput = Bind<wl_output>(m_pRegistry, nName, &wl_output_interface, nVersion, 4);
    p->pDisplay = this;
    static const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                                       OnOutputScale, OnOutputName, OnOutputDescription};
    wl_output_add_listener(p->pOutput, &kOutputListener, p.get());
    // Done before the first roundtrip ends, so the xdg place and size come in the same exchange as
    // the output's own events.
    DescribeOutput(*p);
    m_outputs.push_back(std::move(p));
}

void CWaylandDisplay::DescribeOutput(WaylandOutput& output) {
    // Does nothing without the manager or for an output already described, so calls from both
    // AddOutput and the manager's arrival make at most one xdg object per output.
    if (m_pXdgOutputs == nullptr || output.pXdgOutput != nullptr) return;
    output.pXdgOutput = zxdg_output_manager_v1_get_xdg_output(m_pXdgOutputs, output.pOutput);
    zxdg_output_v1_add_listener(output.pXdgOutput, &kXdgOutputListener, &output);
}

// Only outputs are looked up by registry name; the removal of any other global is ignored.
void CWaylandDisplay::OnGlobalRemove(void* pData, wl_registry*, std::uint32_t nName) {
    auto* self = static_cast<CWaylandDisplay*>(pData);
    auto& outputs = self->m_outputs;
    const auto it = std::find_if(outputs.begin(), outputs.end(), [nName](const auto& p) { return p->nGlobal == nName; });
    if (it == outputs.end()) return;
    if ((*it)->pXdgOutput != nullptr) zxdg_output_v1_destroy((*it)->pXdgOutput);
    // Proxies are destroyed before the record is erased, so no later event reaches freed memory.
    wl_output_destroy((*it)->pOutput);
    outputs.erase(it);
    self->OutputsChanged();
}

// Each ability is compared with whether its proxy exists. Going from pointer and keyboard to
// keyboard alone releases only the pointer. The followers run once per event, even when both
// changed, and not at all when nothing did.
void CWaylandDisplay::OnSeatCapabilities(void* pData, wl_seat* pSeat, std::uint32_t nCapabilities) {
    auto* self = static_cast<CWaylandDisplay*>(pData);
    const bool bPointer = (nCapabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool bKeyboard = (nCapabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    bool bChanged = false;
    if (bPointer != (self->m_pPointer != nullptr)) {
        if (bPointer) {
            self->m_pPointer = wl_seat_get_pointer(pSeat);
        } else {
            wl_pointer_release(self->m_pPointer);
            self->m_pPointer = nullptr;
        }
        bChanged = true;
    }
    if (bKeyboard != (self->m_pKeyboard != nullptr)) {
        if (bKeyboard) {
            self->m_pKeyboard = wl_seat_get_keyboard(pSeat);
        } else {
            wl_keyboard_release(self->m_pKeyboard);
            self->m_pKeyboard = nullptr;
        }
        bChanged = true;
    }
    if (!bChanged) return;
    for (const auto& follower : self->m_seatFollowers) follower();
}

// The viewporter is not among the needs. A compositor with no outputs is reported as lacking
// "wl_output".
std::vector<std::string> CWaylandDisplay::MissingProtocols() const {
    std::vector<std::string> missing;
    const auto Need = [&missing](const void* p, const wl_interface& i) {
        if (p == nullptr) missing.emplace_back(i.name);
    };
    Need(m_pCompositor, wl_compositor_interface);
    Need(m_pShm, wl_shm_interface);
    Need(m_pSeat, wl_seat_interface);
    Need(m_pLayerShell, zwlr_layer_shell_v1_interface);
    Need(m_pScreencopy, zwlr_screencopy_manager_v1_interface);
    Need(m_pVirtualKeyboards, zwp_virtual_keyboard_manager_v1_interface);
    Need(m_pVirtualPointers, zwlr_virtual_pointer_manager_v1_interface);
    Need(m_pXdgOutputs, zxdg_output_manager_v1_interface);
    if (m_outputs.empty()) missing.emplace_back(wl_output_interface.name);
    return missing;
}

// A subset of MissingProtocols' needs, without screencopy or virtual input.
bool CWaylandDisplay::OffersLayerOverlay() const {
    return m_pCompositor != nullptr && m_pShm != nullptr && m_pSeat != nullptr && m_pLayerShell != nullptr &&
           m_pXdgOutputs != nullptr && !m_outputs.empty();
}

// Linear search; null for an output this connection does not know, one already removed for
// example.
const WaylandOutput* CWaylandDisplay::FindOutput(const wl_output* pOutput) const {
    for (const auto& p : m_outputs)
        if (p->pOutput == pOutput) return p.get();
    return nullptr;
}

// An empty function is not stored; it stands for the done notification instead.
void CWaylandDisplay::FollowOutputs(std::function<void()> onChange) {
    // Called with nothing by an output's done event: the description changed.
    if (!onChange) {
        OutputsChanged();
        return;
    }
    m_outputFollowers.push_back(std::move(onChange));
}

void CWaylandDisplay::FollowSeat(std::function<void()> onChange) { m_seatFollowers.push_back(std::move(onChange)); }

// Until m_bStarted is set, output changes are dropped here.
void CWaylandDisplay::OutputsChanged() {
    // The descriptions that come while the program starts are not changes.
    if (!m_bStarted) return;
    for (const auto& follower : m_outputFollowers) follower();
}

// True after a failed read or dispatch, or when libwayland has recorded an error.
bool CWaylandDisplay::HasFailed() const {
    return m_pDisplay == nullptr || m_bBroken || wl_display_get_error(m_pDisplay) != 0;
}

void CWaylandDisplay::Flush() {
    if (m_pDisplay != nullptr) wl_display_flush(m_pDisplay);
}

// Dispatches what is queued first, then checks done(), then prepares a read. It flushes and polls
// until the remaining time is over, and reads or cancels so that every successful prepare_read is
// matched.
bool CWaylandDisplay::WaitUntil(const std::function<bool()>& done, int nTimeoutMs) {
    if (m_pDisplay == nullptr || m_bBroken) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        if (wl_display_dispatch_pending(m_pDisplay) < 0) {
            m_bBroken = true;
            return false;
        }
        if (done()) return true;
        // Another reader (Qt's notifier, in this thread) may hold events already read: prepare_read
        // fails until they are dispatched.
        if (wl_display_prepare_read(m_pDisplay) != 0) continue;
        // A full socket buffer must not block the wait: poll for writing too until everything is sent.
        int nFlushed = wl_display_flush(m_pDisplay);
        // Any flush error other than a full buffer ends the wait, and the prepared read must be
        // cancelled first.
        if (nFlushed < 0 && errno != EAGAIN) {
            wl_display_cancel_read(m_pDisplay);
            return false;
        }
        const int nLeft = RemainingMs(deadline);
        // POLLOUT is asked for only while the flush left data unsent, so poll also wakes when the
        // socket can take more and the loop flushes again.
        pollfd pfd{wl_display_get_fd(m_pDisplay), static_cast<short>(POLLIN | (nFlushed < 0 ? POLLOUT : 0)), 0};
        const int nReady = poll(&pfd, 1, nLeft);
        // wl_display_read_events consumes the prepared read, so no cancel follows it.
        if (nReady > 0 && (pfd.revents & POLLIN) != 0) {
            if (wl_display_read_events(m_pDisplay) < 0) {
                m_bBroken = true;
                return false;
            }
        } else if (nReady > 0 && (pfd.revents & (POLLERR | POLLHUP)) != 0) {
            wl_display_cancel_read(m_pDisplay);
            m_bBroken = true;
            return false;
        } else {
            // Reached on a timeout, EINTR, or writability alone; the read is cancelled and the
            // loop goes round again.
            wl_display_cancel_read(m_pDisplay);
            // A poll error other than EINTR ends the wait.
            if (nReady < 0 && errno != EINTR) return false;
            // The deadline has passed with nothing read: done() decides the result one last time.
            if (nReady == 0 && nLeft == 0) return done();
        }
    }
}

// The sync callback's done event comes after the compositor has handled every earlier request.
// bDone lives on this stack frame, and the listener writes through the pointer to it.
bool CWaylandDisplay::Roundtrip(int nTimeoutMs) {
    if (m_pDisplay == nullptr) return false;
    bool bDone = false;
    static const wl_callback_listener kSyncListener = {
        [](void* pData, wl_callback* pCallback, std::uint32_t) {
            *static_cast<bool*>(pData) = true;
            // The callback proxy is used once, so the handler destroys it.
            wl_callback_destroy(pCallback);
        }};
    wl_callback* pSync = wl_display_sync(m_pDisplay);
    wl_callback_add_listener(pSync, &kSyncListener, &bDone);
    if (WaitUntil([&bDone] { return bDone; }, nTimeoutMs)) return true;
    // The answer may still come: without its proxy it is dropped instead of writing into a flag that is
    // gone by then.
    if (!bDone) wl_callback_destroy(pSync);
    // bDone was set, so the handler has already destroyed the proxy and nothing is left to free.
    return false;
}

// Never blocks: it polls with a zero timeout. When prepare_read fails, events are already queued,
// so it goes straight to dispatching them.
void CWaylandDisplay::ReadAvailable() {
    if (m_pDisplay == nullptr || m_bBroken) return;
    if (wl_display_prepare_read(m_pDisplay) == 0) {
        pollfd pfd{wl_display_get_fd(m_pDisplay), POLLIN, 0};
        if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0) {
            if (wl_display_read_events(m_pDisplay) < 0) m_bBroken = true;
        } else {
            wl_display_cancel_read(m_pDisplay);
            // Hung up with nothing left to read: the compositor is gone.
            if ((pfd.revents & (POLLHUP | POLLERR)) != 0) m_bBroken = true;
        }
    }
    // Dispatching and flushing also run after a failed prepare_read, which is how events queued by
    // WaitUntil's reads get handled.
    if (wl_display_dispatch_pending(m_pDisplay) < 0) m_bBroken = true;
    wl_display_flush(m_pDisplay);
    // A broken connection would wake the loop for ever.
    if (HasFailed() && m_pNotifier) m_pNotifier->setEnabled(false);
}

// Does nothing a second time or without a connection.
void CWaylandDisplay::AttachToEventLoop() {
    if (m_pDisplay == nullptr || m_pNotifier) return;
    m_pNotifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_pDisplay), QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] { ReadAvailable(); });
    // Requests made by handlers of other events go out before the loop sleeps.
    if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance()) {
        // The notifier is the context object, so this handler is disconnected when the destructor
        // resets the notifier.
        QObject::connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, m_pNotifier.get(), [this] {
            wl_display_dispatch_pending(m_pDisplay);
            wl_display_flush(m_pDisplay);
        });
    }
}
