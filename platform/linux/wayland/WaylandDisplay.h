#pragma once
// The program's own connection to a Wayland compositor (Qt's connection is Qt's): the globals the Wayland
// backend uses, the outputs as the compositor describes them, the seat's pointer and keyboard, and the
// handling of events, either by Qt's event loop or, while a request is waited for, here with a deadline.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
class CWaylandDisplay;
class QSocketNotifier;

// One output (monitor) as the compositor describes it. The place in the layout is in the compositor's
// logical coordinates; the mode is device pixels, as the output shows them before any rotation.
struct WaylandOutput {
    CWaylandDisplay* pDisplay = nullptr;  // the connection it was announced on
    wl_output* pOutput = nullptr;
    zxdg_output_v1* pXdgOutput = nullptr;
    std::uint32_t nGlobal = 0;  // its name in the registry
    std::string name;           // the connector, HEADLESS-1 for example; empty where not told
    int x = 0;                  // logical place and size in the layout
    int y = 0;
    int nLogicalWidth = 0;
    int nLogicalHeight = 0;
    int nModeWidth = 0;  // the current mode
    int nModeHeight = 0;
    int nScale = 1;      // the integer scale clients draw for
    int nTransform = 0;  // wl_output.transform
};

class CWaylandDisplay {
public:
    // Connects to the compositor pszName names (null: $WAYLAND_DISPLAY) and learns its globals and
    // outputs. Not connected when the compositor cannot be reached.
    explicit CWaylandDisplay(const char* pszName = nullptr);
    ~CWaylandDisplay();
    CWaylandDisplay(const CWaylandDisplay&) = delete;
    CWaylandDisplay& operator=(const CWaylandDisplay&) = delete;

    bool IsConnected() const { return m_pDisplay != nullptr; }
    wl_display* Display() const { return m_pDisplay; }

    // The globals; null where the compositor offers none.
    wl_compositor* Compositor() const { return m_pCompositor; }
    wl_shm* Shm() const { return m_pShm; }
    wl_seat* Seat() const { return m_pSeat; }
    wp_viewporter* Viewporter() const { return m_pViewporter; }
    zwlr_layer_shell_v1* LayerShell() const { return m_pLayerShell; }
    zwlr_screencopy_manager_v1* Screencopy() const { return m_pScreencopy; }
    zwp_virtual_keyboard_manager_v1* VirtualKeyboards() const { return m_pVirtualKeyboards; }
    zwlr_virtual_pointer_manager_v1* VirtualPointers() const { return m_pVirtualPointers; }

    // The protocols the backend needs that the compositor does not offer, by their interface names;
    // empty when it offers them all.
    std::vector<std::string> MissingProtocols() const;
    // Whether the compositor offers what the overlay's layer surface needs (a compositor that keeps its
    // capture and input to itself may still offer that much).
    bool OffersLayerOverlay() const;

    // The outputs as they are now, in the order the compositor announced them.
    const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const { return m_outputs; }
    const WaylandOutput* FindOutput(const wl_output* pOutput) const;
    // From now on onChange runs each time an output comes, goes or is described anew. (Empty: an output's
    // description is complete; the followers run.)
    void FollowOutputs(std::function<void()> onChange);

    // The seat's pointer and keyboard while it has them (null otherwise); onChange runs when one comes
    // or goes. Whoever uses them adds its listener to each new one.
    wl_pointer* Pointer() const { return m_pPointer; }
    wl_keyboard* Keyboard() const { return m_pKeyboard; }
    void FollowSeat(std::function<void()> onChange);

    // Handles events until done() holds or nTimeoutMs pass, sending what is queued first; false on the
    // deadline or a lost connection. done() is checked before anything is read.
    bool WaitUntil(const std::function<bool()>& done, int nTimeoutMs);
    // Waits until the compositor has handled every request sent so far; false on the deadline.
    bool Roundtrip(int nTimeoutMs);
    // Sends what is queued without waiting.
    void Flush();
    // Events are handled by Qt's event loop from now on, as they arrive; requests are sent before the
    // loop waits.
    void AttachToEventLoop();
    // Whether the connection broke (the compositor ended, or a protocol error).
    bool HasFailed() const;

private:
    static void OnGlobal(void* pData, wl_registry* pRegistry, std::uint32_t nName, const char* pszInterface,
                         std::uint32_t nVersion);
    static void OnGlobalRemove(void* pData, wl_registry* pRegistry, std::uint32_t nName);
    static void OnSeatCapabilities(void* pData, wl_seat* pSeat, std::uint32_t nCapabilities);
    void AddOutput(std::uint32_t nName, std::uint32_t nVersion);
    void DescribeOutput(WaylandOutput& output);
    void OutputsChanged();
    void ReadAvailable();

    wl_display* m_pDisplay = nullptr;
    wl_registry* m_pRegistry = nullptr;
    wl_compositor* m_pCompositor = nullptr;
    wl_shm* m_pShm = nullptr;
    wl_seat* m_pSeat = nullptr;
    wl_pointer* m_pPointer = nullptr;
    wl_keyboard* m_pKeyboard = nullptr;
    wp_viewporter* m_pViewporter = nullptr;
    zxdg_output_manager_v1* m_pXdgOutputs = nullptr;
    zwlr_layer_shell_v1* m_pLayerShell = nullptr;
    zwlr_screencopy_manager_v1* m_pScreencopy = nullptr;
    zwp_virtual_keyboard_manager_v1* m_pVirtualKeyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* m_pVirtualPointers = nullptr;
    std::vector<std::unique_ptr<WaylandOutput>> m_outputs;
    std::vector<std::function<void()>> m_outputFollowers;
    std::vector<std::function<void()>> m_seatFollowers;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_bStarted = false;  // the first description of every global has arrived
    bool m_bBroken = false;   // a read or a dispatch failed: the connection is of no further use
};
