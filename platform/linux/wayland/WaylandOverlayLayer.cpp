#include "platform/linux/wayland/WaylandOverlayLayer.h"

#include <wayland-client.h>

#include <QRect>
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/wayland/LayerShellProtocol.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/wayland/WaylandShmSurface.h"
#include "viewporter-client-protocol.h"

namespace {

// Past this many separate rectangles in one commit, their bounding box is told instead: the compositor
// redraws about as much either way, and the request stays small.
constexpr int kMostDamageRects = 32;

// The layer surface's namespace, by which compositors' rules may name it.
constexpr const char* kNamespace = "vokrm";

void DamageBuffer(wl_surface* pSurface, const QRect& rc) {
    if (wl_surface_get_version(pSurface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage_buffer(pSurface, rc.x(), rc.y(), rc.width(), rc.height());
    } else {
        // Older compositors take damage in surface units only: all of it is safe whatever the scale.
        wl_surface_damage(pSurface, 0, 0, std::numeric_limits<std::int32_t>::max(),
                          std::numeric_limits<std::int32_t>::max());
    }
}

}  // namespace

CWaylandOverlayLayer::CWaylandOverlayLayer(CWaylandDisplay& display, const WaylandOutput& output,
                                           ClosedHandler onClosed)
    : m_display(display),
      m_onClosed(std::move(onClosed)),
      m_nOutputGlobal(output.nGlobal),
      m_nScale(std::max(1, output.nScale)) {
    // On a broken connection libwayland still hands out objects, which nothing could free again.
    if (display.Compositor() == nullptr || display.LayerShell() == nullptr || display.HasFailed()) return;
    m_pSurface = wl_compositor_create_surface(display.Compositor());
    m_pLayer = zwlr_layer_shell_v1_get_layer_surface(display.LayerShell(), m_pSurface, output.pOutput,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
    static const zwlr_layer_surface_v1_listener kListener = {OnConfigure, OnClosed};
    zwlr_layer_surface_v1_add_listener(m_pLayer, &kListener, this);
    zwlr_layer_surface_v1_set_anchor(
        m_pLayer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(m_pLayer, 0, 0);
    // Over everything, moving nothing out of its way and moved out of no one's.
    zwlr_layer_surface_v1_set_exclusive_zone(m_pLayer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_pLayer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    if (display.Viewporter() != nullptr)
        m_pViewport = wp_viewporter_get_viewport(display.Viewporter(), m_pSurface);
    // Without a buffer: the compositor answers with the size to take.
    wl_surface_commit(m_pSurface);
    m_display.Flush();
}

CWaylandOverlayLayer::~CWaylandOverlayLayer() {
    if (m_pFrame != nullptr) wl_callback_destroy(m_pFrame);
    if (m_pViewport != nullptr) wp_viewport_destroy(m_pViewport);
    if (m_pLayer != nullptr) zwlr_layer_surface_v1_destroy(m_pLayer);
    if (m_pSurface != nullptr) wl_surface_destroy(m_pSurface);
    m_pTransparent.reset();
    m_display.Flush();
}

void CWaylandOverlayLayer::Show(const LinuxSurface* pSurface, int nScale) {
    m_bShowing = true;
    m_bKeyboardPending = true;
    m_nScale = std::max(1, nScale);
    m_pContent = pSurface;
    m_pAttached = nullptr;  // attached again, whole
    CommitPending(true);
}

void CWaylandOverlayLayer::Present(const LinuxSurface* pSurface, const QRect& rect) {
    m_pContent = pSurface;
    if (pSurface == nullptr) return;
    m_damage += rect & QRect(0, 0, pSurface->nWidth, pSurface->nHeight);
    if (m_bShowing) CommitPending(false);
}

void CWaylandOverlayLayer::Forget(const LinuxSurface* pSurface) {
    if (pSurface == nullptr) return;
    if (m_pContent == pSurface) m_pContent = nullptr;
    // A buffer made later may come at the same address: it is attached anew.
    if (m_pAttached == pSurface->pWlBuffer) m_pAttached = nullptr;
}

void CWaylandOverlayLayer::OnConfigure(void* pData, zwlr_layer_surface_v1* pLayer, std::uint32_t nSerial,
                                       std::uint32_t nWidth, std::uint32_t nHeight) {
    auto* self = static_cast<CWaylandOverlayLayer*>(pData);
    zwlr_layer_surface_v1_ack_configure(pLayer, nSerial);
    self->m_size = QSize(static_cast<int>(std::min<std::uint32_t>(nWidth, std::numeric_limits<int>::max())),
                         static_cast<int>(std::min<std::uint32_t>(nHeight, std::numeric_limits<int>::max())));
    self->m_bConfigured = true;
    self->SetDestination();
    const bool bPicture =
        self->m_bShowing && self->m_pContent != nullptr && self->m_pContent->pWlBuffer != nullptr;
    // Mapped at once, picture or not: only a mapped surface learns of the pointer and takes the keyboard.
    // The compositor configures again as other surfaces come and go: the buffer stays while it fits.
    if (!bPicture && self->m_pAttached == nullptr) self->PutTransparent();
    self->CommitPending(true);
}

void CWaylandOverlayLayer::OnClosed(void* pData, zwlr_layer_surface_v1*) {
    // A copy: the handler may destroy this layer, and its function with it.
    const auto* self = static_cast<CWaylandOverlayLayer*>(pData);
    const ClosedHandler onClosed = self->m_onClosed;
    if (onClosed) onClosed(*self);
}

void CWaylandOverlayLayer::OnFrameDone(void* pData, wl_callback* pCallback, std::uint32_t) {
    auto* self = static_cast<CWaylandOverlayLayer*>(pData);
    wl_callback_destroy(pCallback);
    self->m_pFrame = nullptr;
    self->CommitPending(false);
}

void CWaylandOverlayLayer::PutTransparent() {
    // One pixel stretched by the viewport; without viewports, a buffer of the surface's size. Fresh
    // shared memory is zeros: alpha 0 everywhere.
    const QSize size = m_pViewport != nullptr || m_size.isEmpty() ? QSize(1, 1) : m_size;
    if (m_pTransparent && size == QSize(m_pTransparent->Width(), m_pTransparent->Height())) return;
    auto pBuffer = CWaylandShmBuffer::New(m_display.Shm(), size.width(), size.height(), size.width() * 4,
                                          WL_SHM_FORMAT_ARGB8888);
    if (!pBuffer) return;
    m_pTransparent = std::move(pBuffer);
    m_pAttached = nullptr;
    wl_surface_attach(m_pSurface, m_pTransparent->Buffer(), 0, 0);
    if (m_pViewport == nullptr) wl_surface_set_buffer_scale(m_pSurface, 1);
    DamageBuffer(m_pSurface, QRect(QPoint(0, 0), size));
}

void CWaylandOverlayLayer::SetDestination() {
    // The picture holds device pixels; drawn at the surface's logical size they stay one for one on an
    // output of any whole scale. (At a fractional one the logical size is rounded, and the compositor
    // stretches the picture by that fraction of a pixel.)
    if (m_pViewport != nullptr && !m_size.isEmpty())
        wp_viewport_set_destination(m_pViewport, m_size.width(), m_size.height());
}

void CWaylandOverlayLayer::CommitPending(bool bForce) {
    if (m_pSurface == nullptr || !m_bConfigured) return;
    if (m_pFrame != nullptr && !bForce) return;
    bool bChange = bForce;
    if (m_bShowing) {
        wl_buffer* pBuffer = m_pContent != nullptr ? m_pContent->pWlBuffer : nullptr;
        if (pBuffer != nullptr && pBuffer != m_pAttached) {
            wl_surface_attach(m_pSurface, pBuffer, 0, 0);
            if (m_pViewport == nullptr) wl_surface_set_buffer_scale(m_pSurface, m_nScale);
            m_pAttached = pBuffer;
            m_damage = QRect(0, 0, m_pContent->nWidth, m_pContent->nHeight);
        }
        if (m_pAttached != nullptr && !m_damage.isEmpty()) {
            if (m_damage.rectCount() > kMostDamageRects) m_damage = m_damage.boundingRect();
            for (const QRect& rc : m_damage) DamageBuffer(m_pSurface, rc);
            bChange = true;
        }
    }
    m_damage = QRegion();
    if (m_bKeyboardPending) {
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            m_pLayer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        m_bKeyboardPending = false;
        bChange = true;
    }
    if (!bChange) return;
    if (m_pFrame == nullptr && m_pAttached != nullptr) {
        static const wl_callback_listener kFrameListener = {OnFrameDone};
        m_pFrame = wl_surface_frame(m_pSurface);
        wl_callback_add_listener(m_pFrame, &kFrameListener, this);
    }
    wl_surface_commit(m_pSurface);
    m_display.Flush();
}
