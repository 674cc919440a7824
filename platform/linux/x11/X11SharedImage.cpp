#include "platform/linux/x11/X11SharedImage.h"

#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11PixelConversion.h"
#include "platform/linux/x11/XErrorTrap.h"

// Xlib last: its macros (None, Bool, Status, CursorShape, ...) would clash with Qt's names.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>

// The XImage keeps a pointer to the segment's description, so both live here, at one address, for as
// long as the image.
struct CX11SharedImage::Segment {
    XImage* pImage = nullptr;
    XShmSegmentInfo info{};
    bool bServerAttached = false;

    Segment() {
        info.shmid = -1;
        info.shmaddr = reinterpret_cast<char*>(-1);
    }
};

namespace {

// What a shared surface does when it is freed: lets go of its image, which detaches the segment.
struct SharedRelease {
    std::shared_ptr<CX11SharedImage> pShared;
    void operator()() { pShared.reset(); }
};

}  // namespace

CX11SharedImage::CX11SharedImage(std::shared_ptr<X11Connection> pConnection)
    : m_pConnection(std::move(pConnection)), m_pSegment(std::make_unique<Segment>()) {}

CX11SharedImage::~CX11SharedImage() {
    Display* pDisplay = m_pConnection->pDisplay;
    Segment& s = *m_pSegment;
    if (s.bServerAttached) {
        CXErrorTrap trap(pDisplay);
        XShmDetach(pDisplay, &s.info);
        trap.Sync();
    }
    if (s.pImage != nullptr) {
        s.pImage->data = nullptr;
        XDestroyImage(s.pImage);
    }
    if (s.info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s.info.shmaddr);
}

std::shared_ptr<CX11SharedImage> CX11SharedImage::New(const std::shared_ptr<X11Connection>& pConnection,
                                                      int nWidth, int nHeight) {
    Display* pDisplay = pConnection->pDisplay;
    const int nScreen = DefaultScreen(pDisplay);
    auto pShared = std::make_shared<CX11SharedImage>(pConnection);
    Segment& s = *pShared->m_pSegment;
    s.pImage = XShmCreateImage(pDisplay, DefaultVisual(pDisplay, nScreen),
                               static_cast<unsigned>(DefaultDepth(pDisplay, nScreen)), ZPixmap, nullptr,
                               &s.info, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
    XImage* pImage = s.pImage;
    if (pImage == nullptr || !IsSurfaceLayout(*pImage) || pImage->bytes_per_line < nWidth * 4 ||
        pImage->bytes_per_line % 4 != 0)
        return nullptr;

    const auto nBytes = static_cast<std::size_t>(pImage->bytes_per_line) * static_cast<std::size_t>(nHeight);
    s.info.shmid = shmget(IPC_PRIVATE, nBytes, IPC_CREAT | 0600);
    if (s.info.shmid < 0) return nullptr;
    void* pAddress = shmat(s.info.shmid, nullptr, 0);
    if (pAddress != reinterpret_cast<void*>(-1)) {
        s.info.shmaddr = static_cast<char*>(pAddress);
        // A surface is written whole right after it is made (a capture, a copy of the screen). Taking its
        // pages in one call costs a fraction of faulting them in one by one as that first write goes.
        // Kernels without the call just fault them in.
        madvise(pAddress, nBytes, MADV_POPULATE_WRITE);
        s.info.readOnly = False;
        pImage->data = s.info.shmaddr;
        CXErrorTrap trap(pDisplay);
        XShmAttach(pDisplay, &s.info);
        s.bServerAttached = trap.Sync();
    }
    // From here the segment lives only as long as someone has it attached, crash or not.
    shmctl(s.info.shmid, IPC_RMID, nullptr);
    if (!s.bServerAttached) return nullptr;
    return pShared;
}

int CX11SharedImage::Width() const { return m_pSegment->pImage->width; }

int CX11SharedImage::Height() const { return m_pSegment->pImage->height; }

std::uint8_t* CX11SharedImage::Bits() const {
    return reinterpret_cast<std::uint8_t*>(m_pSegment->pImage->data);
}

std::ptrdiff_t CX11SharedImage::Stride() const { return m_pSegment->pImage->bytes_per_line; }

bool CX11SharedImage::Capture(int x, int y) const {
    Display* pDisplay = m_pConnection->pDisplay;
    CXErrorTrap trap(pDisplay);
    const Status ok = XShmGetImage(pDisplay, m_pConnection->Root(), m_pSegment->pImage, x, y, AllPlanes);
    return trap.Sync() && ok != 0;
}

namespace {

// Rows per band of a capture with copy: small enough that the copy of the last band, which nothing
// overlaps, is short; large enough that the requests cost nothing beside the pixels.
constexpr int kBandRows = 64;

}  // namespace

bool CX11SharedImage::CaptureAndCopy(int x, int y, const gfx::Surface& copy) const {
    Display* pDisplay = m_pConnection->pDisplay;
    const Segment& s = *m_pSegment;
    const XImage& image = *s.pImage;
    if (copy.nWidth != image.width || copy.nHeight != image.height) return false;
    // Xlib's buffered requests go first; from here on the requests go through the same connection's
    // xcb side, which lets all of them be sent before the first reply is read.
    XFlush(pDisplay);
    xcb_connection_t* pConnection = XGetXCBConnection(pDisplay);
    const auto root = static_cast<xcb_drawable_t>(m_pConnection->Root());
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    for (int nTop = 0; nTop < image.height; nTop += kBandRows) {
        const int nRows = std::min(kBandRows, image.height - nTop);
        cookies.push_back(xcb_shm_get_image(
            pConnection, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + nTop),
            static_cast<std::uint16_t>(image.width), static_cast<std::uint16_t>(nRows), ~0u,
            XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_shm_seg_t>(s.info.shmseg),
            static_cast<std::uint32_t>(nTop) * static_cast<std::uint32_t>(image.bytes_per_line)));
    }
    xcb_flush(pConnection);
    bool bAll = true;
    const auto nRowBytes = static_cast<std::size_t>(image.width) * 4;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        // Every reply is read, so none is left waiting on the connection after a refusal.
        xcb_generic_error_t* pError = nullptr;
        xcb_shm_get_image_reply_t* pReply = xcb_shm_get_image_reply(pConnection, cookies[i], &pError);
        bAll = bAll && pReply != nullptr && pError == nullptr;
        std::free(pReply);
        std::free(pError);
        if (!bAll) continue;
        const int nTop = static_cast<int>(i) * kBandRows;
        const int nRows = std::min(kBandRows, image.height - nTop);
        for (int row = nTop; row < nTop + nRows; ++row)
            std::memcpy(copy.Row(row), image.data + static_cast<std::ptrdiff_t>(row) * image.bytes_per_line,
                        nRowBytes);
    }
    return bAll;
}

void CX11SharedImage::PutOnWindow(unsigned long window, const QRect& rect) const {
    Display* pDisplay = m_pConnection->pDisplay;
    CXErrorTrap trap(pDisplay);
    XShmPutImage(pDisplay, window, m_pConnection->CopyGC(), m_pSegment->pImage, rect.x(), rect.y(), rect.x(),
                 rect.y(), static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()), False);
    trap.Sync();
}

LinuxSurface* NewSharedSurface(std::shared_ptr<CX11SharedImage> pShared) {
    const CX11SharedImage* pImage = pShared.get();
    LinuxSurface* p = NewSurfaceOver(pImage->Bits(), pImage->Width(), pImage->Height(), pImage->Stride(),
                                     SharedRelease{std::move(pShared)});
    if (p != nullptr)
        p->putOnWindow = [pImage](unsigned long window, const QRect& rect) {
            pImage->PutOnWindow(window, rect);
        };
    return p;
}

const CX11SharedImage* SharedImageOf(const LinuxSurface& surface) {
    const auto* pRelease = surface.release.target<SharedRelease>();
    return pRelease != nullptr ? pRelease->pShared.get() : nullptr;
}

std::shared_ptr<CX11SharedImage> TakeSharedImage(LinuxSurface& surface) {
    auto* pRelease = surface.release.target<SharedRelease>();
    return pRelease != nullptr ? std::move(pRelease->pShared) : nullptr;
}
