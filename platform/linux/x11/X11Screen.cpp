/*
 * Implements the X11 screen service. The constructor opens its own Xlib connection and decides
 * once whether MIT-SHM is used. CreateSurface hands out shared surfaces (a spare first, then a
 * fresh segment) and heap memory otherwise. DeleteSurface shows each freed surface to the spares
 * before deleting it. Captures read the covered monitor, which CoveredArea takes from
 * ChooseMonitor's last choice or from the current primary. Shared surfaces that lie wholly on that
 * monitor use XShmGetImage, and all others use XGetImage and a converting copy. Cursor positions
 * come from the same connection, shifted by the covered monitor's origin.
 */
#include "platform/linux/x11/X11Screen.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "gfx/Raster.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/MainWidgetPresent.h"
#include "platform/linux/MemoryContextToken.h"
#include "platform/linux/PrivateFrame.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11Monitors.h"
#include "platform/linux/x11/X11Open.h"
#include "platform/linux/x11/X11PixelConversion.h"
#include "platform/linux/x11/X11SharedImage.h"
#include "platform/linux/x11/X11SurfaceSpares.h"
#include "platform/linux/x11/XErrorTrap.h"

// Xlib last: its macros (None, Bool, Status, CursorShape, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

// Surfaces larger than this are not shared: the protocol counts image sizes in 16 bits, and the heap
// surface refuses the same sizes the core does.
constexpr int kMaxSharedSide = 32767;
// 1 << 28 is 268,435,456 pixels, which is 1 GiB at four bytes a pixel.
constexpr std::int64_t kMaxSharedPixels = std::int64_t{1} << 28;

// A missing connection hands Query a null display, giving an empty list.
CX11Monitors MonitorsOf(const X11Connection* pConnection) {
    return CX11Monitors::Query(pConnection != nullptr ? pConnection->pDisplay : nullptr);
}

}  // namespace

CX11ScreenService::CX11ScreenService(X11CaptureMemory memory, const char* pszDisplay)
    : m_pSpares(std::make_unique<CX11SurfaceSpares>()) {
    Display* pDisplay = OpenX11Display(pszDisplay);
    if (pDisplay == nullptr) return;
    m_pConnection = std::make_shared<X11Connection>();
    m_pConnection->pDisplay = pDisplay;
    // This is decided once here. CreateSurface clears it later if a segment cannot be made.
    m_pConnection->bSharedMemory =
        memory == X11CaptureMemory::SharedWhereAvailable && XShmQueryExtension(pDisplay);
}

CX11ScreenService::~CX11ScreenService() = default;

bool CX11ScreenService::IsConnected() const { return m_pConnection != nullptr; }

bool CX11ScreenService::SharesMemory() const {
    return m_pConnection != nullptr && m_pConnection->bSharedMemory;
}

// A surface counts as shared when SharedImageOf finds a shared image in its release.
bool CX11ScreenService::IsSharedSurface(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    return p != nullptr && SharedImageOf(*p) != nullptr;
}

MonitorArea CX11ScreenService::ChooseMonitor() {
    const CX11Monitors monitors = MonitorsOf(m_pConnection.get());
    ScreenPoint pt;
    // With no connection, or with the pointer on another X screen, the primary is covered.
    m_covered = PointerOnRoot(pt) ? monitors.Holding(pt) : monitors.Primary();
    m_bChosen = true;
    return m_covered;
}

MonitorArea CX11ScreenService::CoveredArea() const {
    // Before any choice, each call asks the server again, so the primary follows layout changes.
    if (m_bChosen) return m_covered;
    return MonitorsOf(m_pConnection.get()).Primary();
}

ScreenSize CX11ScreenService::ScreenSizePixels() { return CoveredArea().size; }

DrawContextHandle CX11ScreenService::CreateMemoryContext(WindowHandle hWnd) {
    return memory_context_token::New(hWnd);
}

void CX11ScreenService::DeleteMemoryContext(DrawContextHandle hDC) { memory_context_token::Delete(hDC); }

SurfaceHandle CX11ScreenService::CreateSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    // Examples: 1920x1080 is shared. 40000x10 exceeds the side limit. 20000x20000 is 400 million
    // pixels, above the pixel limit. Both of the last two get heap memory.
    const bool bShareable = SharesMemory() && nWidth > 0 && nHeight > 0 && nWidth <= kMaxSharedSide &&
                            nHeight <= kMaxSharedSide && std::int64_t{nWidth} * nHeight <= kMaxSharedPixels;
    if (bShareable) {
        // A spare frame of this size is reused before a new segment is made.
        if (auto pSpare = m_pSpares->TakeShared(nWidth, nHeight))
            return ToSurfaceHandle(NewSharedSurface(std::move(pSpare)));
        if (auto pShared = CX11SharedImage::New(m_pConnection, nWidth, nHeight))
            return ToSurfaceHandle(NewSharedSurface(std::move(pShared)));
        // The server cannot share memory with us (a remote display, another pixel layout): this and
        // every later surface copy instead, without asking again.
        m_pConnection->bSharedMemory = false;
    }
    // The heap is also used with no connection, for non-positive sizes, and after sharing has been
    // turned off.
    return ToSurfaceHandle(NewHeapSurface(nWidth, nHeight));
}

SurfaceHandle CX11ScreenService::CreateKeptSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    auto pFrame = m_pSpares->TakePrivate(nWidth, nHeight);
    // A held private frame of this size is reused, otherwise a new one is made.
    if (pFrame == nullptr) pFrame = CPrivateFrame::New(nWidth, nHeight);
    return ToSurfaceHandle(NewPrivateFrameSurface(std::move(pFrame)));
}

void CX11ScreenService::SetSpareKeepMs(int nMs) { m_pSpares->SetKeepMs(nMs); }

bool CX11ScreenService::HoldsSparePrivateFrame() const { return m_pSpares->HoldsPrivate(); }

// Making and freeing the two surfaces maps their pages through one capture and copy. Deleting them
// then hands both surfaces to the spares. The covered size is used, so these are the frames of a
// screen-sized overlay.
void CX11ScreenService::PrepareFrames() {
    const ScreenSize size = ScreenSizePixels();
    const SurfaceHandle hShown = CreateSurface(nullptr, size.cx, size.cy);
    const SurfaceHandle hKept = CreateKeptSurface(nullptr, size.cx, size.cy);
    // The capture is skipped when either surface could not be made, but both handles are still
    // deleted.
    if (hShown != nullptr && hKept != nullptr) CaptureScreenAndCopy(hShown, hKept);
    DeleteSurface(hKept);
    DeleteSurface(hShown);
}

void CX11ScreenService::PrepareFramesSoon() {
    // Without a Qt application there is no event loop to run the timer.
    if (QCoreApplication::instance() == nullptr) return;
    // Replacing the timer destroys any earlier one, which stops it. Because the service owns the
    // timer, the captured this cannot outlive it.
    m_pPrepareTimer = std::make_unique<QTimer>();
    m_pPrepareTimer->setSingleShot(true);
    QObject::connect(m_pPrepareTimer.get(), &QTimer::timeout, [this] { PrepareFrames(); });
    m_pPrepareTimer->start(0);
}

void CX11ScreenService::DeleteSurface(SurfaceHandle hSurface) {
    LinuxSurface* p = FromSurfaceHandle(hSurface);
    // The spares see the surface before delete releases whatever frame it still holds.
    if (p != nullptr) m_pSpares->Keep(*p);
    delete p;
}

gfx::Surface CX11ScreenService::SurfacePixels(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    return p != nullptr ? p->View() : gfx::Surface{};
}

bool CX11ScreenService::CaptureScreen(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    if (p == nullptr || m_pConnection == nullptr) return false;
    const MonitorArea covered = CoveredArea();
    // Only the overlap is captured. A 2560x1440 surface on a 1920x1080 monitor gets 1920x1080 by
    // copy, and the rest stays as it was.
    const int nWidth = std::min(p->nWidth, covered.size.cx);
    const int nHeight = std::min(p->nHeight, covered.size.cy);
    if (nWidth <= 0 || nHeight <= 0) return false;
    // The server fills a shared image whole, so it serves a surface that lies wholly on the monitor.
    const CX11SharedImage* pShared = SharedImageOf(*p);
    // The overlap equals the whole surface only when the surface is no larger than the monitor,
    // which the shared path needs.
    if (pShared != nullptr && nWidth == p->nWidth && nHeight == p->nHeight)
        return pShared->Capture(covered.origin.x, covered.origin.y);
    return CaptureByCopy(hSurface, covered.origin.x, covered.origin.y, nWidth, nHeight);
}

bool CX11ScreenService::CaptureScreenAndCopy(SurfaceHandle hSurface, SurfaceHandle hCopy) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    const LinuxSurface* pCopy = FromSurfaceHandle(hCopy);
    const CX11SharedImage* pShared = p != nullptr ? SharedImageOf(*p) : nullptr;
    // The band-wise copy needs a shared source and a copy of the same size. Anything else falls
    // back to the base class.
    if (pShared != nullptr && pCopy != nullptr && m_pConnection != nullptr && pCopy->nWidth == p->nWidth &&
        pCopy->nHeight == p->nHeight) {
        const MonitorArea covered = CoveredArea();
        // The shared image is filled whole, so it must fit inside the monitor.
        if (p->nWidth <= covered.size.cx && p->nHeight <= covered.size.cy)
            return pShared->CaptureAndCopy(covered.origin.x, covered.origin.y, pCopy->View());
    }
    return IScreenService::CaptureScreenAndCopy(hSurface, hCopy);
}

bool CX11ScreenService::CaptureByCopy(SurfaceHandle hSurface, std::int32_t x, std::int32_t y,
                                      std::int32_t nWidth, std::int32_t nHeight) {
    Display* pDisplay = m_pConnection->pDisplay;
    // A protocol error makes Sync fail. Any image that was returned is destroyed either way.
    CXErrorTrap trap(pDisplay);
    XImage* pImage = XGetImage(pDisplay, m_pConnection->Root(), x, y, static_cast<unsigned>(nWidth),
                               static_cast<unsigned>(nHeight), AllPlanes, ZPixmap);
    const bool bGot = trap.Sync() && pImage != nullptr;
    const bool bCopied = bGot && CopyImageToSurface(*pImage, SurfacePixels(hSurface));
    // XDestroyImage frees the image's pixel data with it.
    if (pImage != nullptr) XDestroyImage(pImage);
    return bCopied;
}

void CX11ScreenService::PresentRect(WindowHandle hWnd, DrawContextHandle /*hDC*/, SurfaceHandle hSurface,
                                    const EffectRect& rect) {
    PresentOnMainWidget(hWnd, hSurface, rect);
}

bool CX11ScreenService::PointerOnRoot(ScreenPoint& pt) const {
    if (m_pConnection == nullptr) return false;
    Display* pDisplay = m_pConnection->pDisplay;
    Window root = 0, child = 0;
    int nRootX = 0, nRootY = 0, nWinX = 0, nWinY = 0;
    unsigned nMask = 0;
    if (XQueryPointer(pDisplay, m_pConnection->Root(), &root, &child, &nRootX, &nRootY, &nWinX, &nWinY,
                      &nMask) == 0)
        return false;
    // These are root-window coordinates. CursorPos makes them relative to the covered monitor.
    pt = ScreenPoint{nRootX, nRootY};
    return true;
}

ScreenPoint CX11ScreenService::CursorPos() {
    const ScreenPoint pt = DesktopCursorPos();
    const MonitorArea covered = CoveredArea();
    // Example: with the covered origin at 1920,0, a pointer at 2000,50 gives 80,50. A pointer on a
    // monitor to the left gives a negative x.
    return ScreenPoint{pt.x - covered.origin.x, pt.y - covered.origin.y};
}

ScreenPoint CX11ScreenService::DesktopCursorPos() {
    ScreenPoint pt;
    // When the server cannot say, pt keeps its default value.
    PointerOnRoot(pt);
    return pt;
}

int CX11ScreenService::ShowCursor(bool bShow) { return StepMainWidgetCursor(m_nCursorCount, bShow); }
