#pragma once
// One surface in the overlay layer of one output, anchored to its four edges, covering it whole. It
// begins fully transparent and without the keyboard, there only to learn whether the pointer is over its
// output; Show gives it the keyboard and the overlay's picture. The compositor is told only the
// rectangles that changed, at most once per frame it draws: rectangles presented while a frame is
// pending are gathered and committed together when the frame is done.

#include <QRegion>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>

class CWaylandDisplay;
class CWaylandShmBuffer;
struct LinuxSurface;
struct WaylandOutput;
struct wl_buffer;
struct wl_callback;
struct wl_surface;
struct wp_viewport;
struct zwlr_layer_surface_v1;

class CWaylandOverlayLayer {
public:
    // Runs when the compositor takes the surface away (its output went); it may destroy the layer.
    using ClosedHandler = std::function<void(const CWaylandOverlayLayer& layer)>;

    CWaylandOverlayLayer(CWaylandDisplay& display, const WaylandOutput& output, ClosedHandler onClosed);
    ~CWaylandOverlayLayer();
    CWaylandOverlayLayer(const CWaylandOverlayLayer&) = delete;
    CWaylandOverlayLayer& operator=(const CWaylandOverlayLayer&) = delete;

    // Whether the compositor could be asked for it at all (it offers the layer shell).
    bool IsValid() const { return m_pLayer != nullptr; }
    std::uint32_t OutputGlobal() const { return m_nOutputGlobal; }
    wl_surface* Surface() const { return m_pSurface; }
    // The size the compositor gave it, logical units; empty until it did.
    QSize LogicalSize() const { return m_size; }

    // Takes the keyboard and shows pSurface whole from now on (as soon as the compositor has said the
    // size, if it has not yet). nScale: the output's scale, for compositors without viewports.
    void Show(const LinuxSurface* pSurface, int nScale);
    // rect of pSurface changed; pSurface is shown from now on.
    void Present(const LinuxSurface* pSurface, const QRect& rect);
    // pSurface is going away: it is not attached again.
    void Forget(const LinuxSurface* pSurface);
    const LinuxSurface* Content() const { return m_pContent; }

private:
    static void OnConfigure(void* pData, zwlr_layer_surface_v1* pLayer, std::uint32_t nSerial,
                            std::uint32_t nWidth, std::uint32_t nHeight);
    static void OnClosed(void* pData, zwlr_layer_surface_v1* pLayer);
    static void OnFrameDone(void* pData, wl_callback* pCallback, std::uint32_t nTime);
    void PutTransparent();
    void SetDestination();
    // Sends what is pending unless a frame is; bForce sends it even then (a configure wants its commit).
    void CommitPending(bool bForce);

    CWaylandDisplay& m_display;
    ClosedHandler m_onClosed;
    std::uint32_t m_nOutputGlobal = 0;
    wl_surface* m_pSurface = nullptr;
    zwlr_layer_surface_v1* m_pLayer = nullptr;
    wp_viewport* m_pViewport = nullptr;
    std::shared_ptr<CWaylandShmBuffer> m_pTransparent;
    wl_callback* m_pFrame = nullptr;
    QSize m_size;
    bool m_bConfigured = false;
    bool m_bShowing = false;
    bool m_bKeyboardPending = false;
    int m_nScale = 1;
    const LinuxSurface* m_pContent = nullptr;
    wl_buffer* m_pAttached = nullptr;  // the picture's buffer the compositor has now
    QRegion m_damage;                  // device pixels changed since the last commit
};
