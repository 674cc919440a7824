#pragma once
// The frames of freed surfaces, kept for the next surfaces of their size. An overlay takes two
// screen-sized surfaces at every start and frees them at its end: one the server captures into and puts
// on the window (a shared segment), one only the program reads and writes (private memory). Fresh memory
// costs a page fault per page on first touch, on our side and, for a shared segment, on the server's:
// more than a hundred milliseconds a frame at 3840x2160 on a virtual machine, against a few for the
// pixel work itself. So:
//   - the last shared frame stays for the program's life, its pages already mapped on both sides: the
//     one frame an idle program holds;
//   - the last private frame stays a few seconds after its surface was freed, then is given back to the
//     kernel, which takes its pages when it needs memory; until then the next overlay reuses them.

#include <memory>

class CPrivateFrame;
class CX11SharedImage;
class QTimer;
struct LinuxSurface;

class CX11SurfaceSpares {
public:
    CX11SurfaceSpares();
    ~CX11SurfaceSpares();
    CX11SurfaceSpares(const CX11SurfaceSpares&) = delete;
    CX11SurfaceSpares& operator=(const CX11SurfaceSpares&) = delete;

    // The spare of exactly this size, which leaves the cache; null when there is none.
    std::shared_ptr<CX11SharedImage> TakeShared(int nWidth, int nHeight);
    std::shared_ptr<CPrivateFrame> TakePrivate(int nWidth, int nHeight);
    // Keeps the frame of a surface about to be freed, in place of the spare of its kind; false when the
    // surface has no frame to keep or nothing is kept (SetKeepMs(0)), and the surface keeps its frame.
    bool Keep(LinuxSurface& surface);
    // How long a private spare is held before it is given back; 0 or less frees every spare now and
    // keeps none from then on.
    void SetKeepMs(int nMs);

    // Whether a spare private frame is held, not yet given back (for tests).
    bool HoldsPrivate() const;

private:
    void StartGiveBack();

    int m_nKeepMs = 15000;
    std::shared_ptr<CX11SharedImage> m_pShared;
    std::shared_ptr<CPrivateFrame> m_pPrivate;
    bool m_bPrivateHeld = false;
    std::unique_ptr<QTimer> m_pTimer;
};
