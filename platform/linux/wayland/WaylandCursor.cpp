#include "platform/linux/wayland/WaylandCursor.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "platform/linux/wayland/WaylandDisplay.h"

namespace {

// The size most themes are drawn for; the compositor scales it on outputs of a larger scale.
constexpr int kCursorSize = 24;
constexpr const char* kArrowName = "left_ptr";

}  // namespace

CWaylandCursor::CWaylandCursor(CWaylandDisplay& display) : m_display(display) {}

CWaylandCursor::~CWaylandCursor() {
    if (m_pArrow != nullptr) wl_surface_destroy(m_pArrow);
    // The theme owns the arrow's buffer: it goes after the surface that shows it.
    if (m_pTheme != nullptr) wl_cursor_theme_destroy(m_pTheme);
}

void CWaylandCursor::Apply(wl_pointer* pPointer, std::uint32_t nSerial, bool bBlank) {
    if (pPointer == nullptr) return;
    if (bBlank) {
        wl_pointer_set_cursor(pPointer, nSerial, nullptr, 0, 0);
    } else {
        if (!LoadArrow()) return;
        wl_pointer_set_cursor(pPointer, nSerial, m_pArrow, m_nHotspotX, m_nHotspotY);
    }
    m_display.Flush();
}

bool CWaylandCursor::LoadArrow() {
    if (!m_bTried) {
        m_bTried = true;
        if (m_display.Shm() == nullptr || m_display.Compositor() == nullptr) return false;
        // The theme named "default", else the arrow libwayland-cursor carries itself.
        m_pTheme = wl_cursor_theme_load(nullptr, kCursorSize, m_display.Shm());
        wl_cursor* pCursor = m_pTheme != nullptr ? wl_cursor_theme_get_cursor(m_pTheme, kArrowName) : nullptr;
        wl_buffer* pBuffer = pCursor != nullptr && pCursor->image_count > 0
                                 ? wl_cursor_image_get_buffer(pCursor->images[0])
                                 : nullptr;
        if (pBuffer != nullptr) {
            m_pArrow = wl_compositor_create_surface(m_display.Compositor());
            wl_surface_attach(m_pArrow, pBuffer, 0, 0);
            wl_surface_damage(m_pArrow, 0, 0, static_cast<std::int32_t>(pCursor->images[0]->width),
                              static_cast<std::int32_t>(pCursor->images[0]->height));
            wl_surface_commit(m_pArrow);
            m_nHotspotX = static_cast<std::int32_t>(pCursor->images[0]->hotspot_x);
            m_nHotspotY = static_cast<std::int32_t>(pCursor->images[0]->hotspot_y);
        }
    }
    return m_pArrow != nullptr;
}
