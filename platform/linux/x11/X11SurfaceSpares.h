#pragma once
// Shared images of surfaces freed a moment ago, kept for the next surfaces of the same size. An overlay
// takes two screen-sized surfaces at every start and frees them at its end; fresh segments cost a page
// fault per page on both sides of the connection, which makes up nearly all the time of a start, while
// the pixel work itself is a capture and one copy. The spares go some seconds after the last surface
// was freed, so an idle program holds no frames; the one timer fires once and never repeats.

#include <cstddef>
#include <memory>
#include <vector>

class CX11SharedImage;
class QTimer;
struct LinuxSurface;

class CX11SurfaceSpares {
public:
    CX11SurfaceSpares();
    ~CX11SurfaceSpares();
    CX11SurfaceSpares(const CX11SurfaceSpares&) = delete;
    CX11SurfaceSpares& operator=(const CX11SurfaceSpares&) = delete;

    // A spare of exactly this size, which leaves the cache; null when there is none.
    std::shared_ptr<CX11SharedImage> Take(int nWidth, int nHeight);
    // Keeps the image of a shared surface about to be freed when there is room and a Qt event loop to
    // end its stay; false otherwise, and the surface keeps its image.
    bool Keep(LinuxSurface& surface);
    // How long spares wait for new surfaces; 0 or less frees every spare now and keeps none from then on.
    void SetKeepMs(int nMs);

private:
    static constexpr std::size_t kMaxSpares = 2;

    int m_nKeepMs = 15000;
    std::vector<std::shared_ptr<CX11SharedImage>> m_images;
    std::unique_ptr<QTimer> m_pTimer;
};
