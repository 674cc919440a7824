#pragma once
// The pointer's image over the overlay: none while the overlay hides it, else the cursor theme's arrow.
// A client sets the image of the pointer only over its own surfaces, with the serial of the pointer's
// entering them.

#include <cstdint>

class CWaylandDisplay;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_surface;

class CWaylandCursor {
public:
    explicit CWaylandCursor(CWaylandDisplay& display);
    ~CWaylandCursor();
    CWaylandCursor(const CWaylandCursor&) = delete;
    CWaylandCursor& operator=(const CWaylandCursor&) = delete;

    // Loads the theme now: it takes tens of milliseconds, which the first entering of the pointer
    // should not wait for.
    void Prepare() { LoadArrow(); }
    // Sets pPointer's image over the surface it entered with nSerial: none when bBlank, else the arrow
    // (left as it is when no theme offers one).
    void Apply(wl_pointer* pPointer, std::uint32_t nSerial, bool bBlank);

private:
    // Puts the arrow on a surface of its own the first time; false when there is none.
    bool LoadArrow();

    CWaylandDisplay& m_display;
    wl_cursor_theme* m_pTheme = nullptr;
    wl_surface* m_pArrow = nullptr;
    std::int32_t m_nHotspotX = 0;
    std::int32_t m_nHotspotY = 0;
    bool m_bTried = false;  // the theme was looked for: once is enough
};
