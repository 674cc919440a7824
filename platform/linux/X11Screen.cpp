#include "platform/linux/X11Screen.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "gfx/Raster.h"
#include "platform/linux/LinuxSurface.h"
#include "platform/linux/MainWidget.h"
#include "platform/linux/X11Open.h"

// Xlib last: its macros (None, Bool, Status, CursorShape, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

struct X11Connection {
    Display* pDisplay = nullptr;
    bool bSharedMemory = false;  // the server has MIT-SHM and we mean to use it
    GC gc = nullptr;             // for putting surfaces into windows; made at first use

    X11Connection() = default;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection() {
        if (pDisplay == nullptr) return;
        if (gc != nullptr) XFreeGC(pDisplay, gc);
        XCloseDisplay(pDisplay);
    }

    Window Root() const { return DefaultRootWindow(pDisplay); }
    GC CopyGC() {
        if (gc == nullptr) gc = XCreateGC(pDisplay, Root(), 0, nullptr);
        return gc;
    }
};

namespace {

// Surfaces larger than this are not shared: the protocol counts image sizes in 16 bits, and the heap
// surface refuses the same sizes the core does.
constexpr int kMaxSharedSide = 32767;
constexpr std::int64_t kMaxSharedPixels = std::int64_t{1} << 28;

// --- X errors ---

// Collects the errors of one display while alive, instead of letting Xlib's default handler end the
// program; errors of any other display go on to the handler that was there before. Xlib's handler is
// one for the whole process, so traps are used on the window thread only.
class CXErrorTrap {
   public:
    explicit CXErrorTrap(Display* pDisplay)
        : m_pOuterDisplay(s_pDisplay),
          m_nOuterErrors(s_nErrors),
          m_pOuterHandler(XSetErrorHandler(&CXErrorTrap::Handler)) {
        // Within another trap the handler is already ours: what it passes errors on to stays the same.
        if (m_pOuterHandler != &CXErrorTrap::Handler) s_pPassOn = m_pOuterHandler;
        s_pDisplay = pDisplay;
        s_nErrors = 0;
    }
    ~CXErrorTrap() {
        XSetErrorHandler(m_pOuterHandler);
        s_pDisplay = m_pOuterDisplay;
        s_nErrors = m_nOuterErrors;
    }
    CXErrorTrap(const CXErrorTrap&) = delete;
    CXErrorTrap& operator=(const CXErrorTrap&) = delete;

    // Waits until the server has answered every request so far; true when none of them failed.
    bool Sync() {
        XSync(s_pDisplay, False);
        return s_nErrors == 0;
    }

   private:
    static int Handler(Display* pDisplay, XErrorEvent* pError) {
        if (pDisplay == s_pDisplay) {
            ++s_nErrors;
            return 0;
        }
        return s_pPassOn != nullptr ? s_pPassOn(pDisplay, pError) : 0;
    }

    static inline Display* s_pDisplay = nullptr;
    static inline int s_nErrors = 0;
    static inline XErrorHandler s_pPassOn = nullptr;

    Display* const m_pOuterDisplay;
    const int m_nOuterErrors;
    const XErrorHandler m_pOuterHandler;
};

// --- Shared-memory images ---

// The layout of a surface: 32 bits a pixel, blue first in memory, no colour anywhere else.
bool IsSurfaceLayout(const XImage& image) {
    return image.format == ZPixmap && image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
           image.red_mask == 0xFF0000u && image.green_mask == 0x00FF00u && image.blue_mask == 0x0000FFu;
}

// A segment attached to both the server and us, with the XImage that describes it to XShmGetImage.
struct SharedImage {
    std::shared_ptr<X11Connection> pConnection;
    XImage* pImage = nullptr;
    XShmSegmentInfo segment{};
    bool bServerAttached = false;

    SharedImage() {
        segment.shmid = -1;
        segment.shmaddr = reinterpret_cast<char*>(-1);
    }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage() {
        Display* pDisplay = pConnection->pDisplay;
        if (bServerAttached) {
            // The server lets go before we do, so the segment is gone once our shmdt returns.
            CXErrorTrap trap(pDisplay);
            XShmDetach(pDisplay, &segment);
            trap.Sync();
        }
        if (pImage != nullptr) {
            pImage->data = nullptr;
            XDestroyImage(pImage);
        }
        if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
    }

    bool Capture(int x, int y) const {
        CXErrorTrap trap(pConnection->pDisplay);
        const Status ok = XShmGetImage(pConnection->pDisplay, pConnection->Root(), pImage, x, y, AllPlanes);
        return trap.Sync() && ok != 0;
    }

    // Copies rect of the segment to the same place of a window. The server reads the segment while it
    // works, so this waits for it: the caller may draw into the surface again right after.
    void PutOnWindow(unsigned long window, const QRect& rect) const {
        Display* pDisplay = pConnection->pDisplay;
        CXErrorTrap trap(pDisplay);
        XShmPutImage(pDisplay, window, pConnection->CopyGC(), pImage, rect.x(), rect.y(), rect.x(), rect.y(),
                     static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()), False);
        trap.Sync();
    }
};

// Takes a segment the server can write nWidth x nHeight screen pixels into; null when the screen's
// pixels are not laid out as a surface's or the server cannot attach it (a remote display).
std::shared_ptr<SharedImage> NewSharedImage(const std::shared_ptr<X11Connection>& pConnection, int nWidth,
                                            int nHeight) {
    Display* pDisplay = pConnection->pDisplay;
    const int nScreen = DefaultScreen(pDisplay);
    auto pShared = std::make_shared<SharedImage>();
    pShared->pConnection = pConnection;
    pShared->pImage = XShmCreateImage(
        pDisplay, DefaultVisual(pDisplay, nScreen), static_cast<unsigned>(DefaultDepth(pDisplay, nScreen)),
        ZPixmap, nullptr, &pShared->segment, static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
    XImage* pImage = pShared->pImage;
    if (pImage == nullptr || !IsSurfaceLayout(*pImage) || pImage->bytes_per_line < nWidth * 4 ||
        pImage->bytes_per_line % 4 != 0)
        return nullptr;

    const auto nBytes = static_cast<std::size_t>(pImage->bytes_per_line) * static_cast<std::size_t>(nHeight);
    pShared->segment.shmid = shmget(IPC_PRIVATE, nBytes, IPC_CREAT | 0600);
    if (pShared->segment.shmid < 0) return nullptr;
    void* pAddress = shmat(pShared->segment.shmid, nullptr, 0);
    if (pAddress != reinterpret_cast<void*>(-1)) {
        pShared->segment.shmaddr = static_cast<char*>(pAddress);
        // A surface is written whole right after it is made (a capture, a copy of the screen). Taking its
        // pages in one call costs a fraction of faulting them in one by one as that first write goes.
        // Kernels without the call just fault them in.
        madvise(pAddress, nBytes, MADV_POPULATE_WRITE);
        pShared->segment.readOnly = False;
        pImage->data = pShared->segment.shmaddr;
        CXErrorTrap trap(pDisplay);
        XShmAttach(pDisplay, &pShared->segment);
        pShared->bServerAttached = trap.Sync();
    }
    // From here the segment lives only as long as someone has it attached, crash or not.
    shmctl(pShared->segment.shmid, IPC_RMID, nullptr);
    if (!pShared->bServerAttached) return nullptr;
    return pShared;
}

// What a shared surface does when it is freed: lets go of its image, which detaches the segment.
struct SharedRelease {
    std::shared_ptr<SharedImage> pShared;
    void operator()() { pShared.reset(); }
};

const SharedImage* SharedImageOf(const LinuxSurface& surface) {
    const auto* pRelease = surface.release.target<SharedRelease>();
    return pRelease != nullptr ? pRelease->pShared.get() : nullptr;
}

LinuxSurface* NewSharedSurface(std::shared_ptr<SharedImage> pShared) {
    auto* p = new (std::nothrow) LinuxSurface;
    if (p == nullptr) return nullptr;
    const XImage& image = *pShared->pImage;
    p->pBits = reinterpret_cast<std::uint8_t*>(image.data);
    p->nWidth = image.width;
    p->nHeight = image.height;
    p->nStride = image.bytes_per_line;
    const SharedImage* pImage = pShared.get();
    p->putOnWindow = [pImage](unsigned long window, const QRect& rect) { pImage->PutOnWindow(window, rect); };
    p->release = SharedRelease{std::move(pShared)};
    WrapSurfaceImage(*p);
    return p;
}

// --- Pixel conversion ---

// One colour channel of a pixel value as 8 bits, from the channel's mask in the image.
class CChannel {
   public:
    explicit CChannel(unsigned long mask) {
        if (mask == 0) return;
        while ((mask & 1u) == 0) {
            mask >>= 1;
            ++m_nShift;
        }
        m_max = mask;
    }
    bool IsValid() const { return m_max != 0; }
    std::uint32_t Value(unsigned long pixel) const {
        const unsigned long v = (pixel >> m_nShift) & m_max;
        if (m_max == 0xFF) return static_cast<std::uint32_t>(v);
        return static_cast<std::uint32_t>((v * 255 + m_max / 2) / m_max);
    }

   private:
    int m_nShift = 0;
    unsigned long m_max = 0;
};

void ConvertPixels(const XImage& image, const gfx::Surface& dest, int nWidth, int nHeight) {
    const CChannel red(image.red_mask), green(image.green_mask), blue(image.blue_mask);
    auto& source = const_cast<XImage&>(image);  // XGetPixel takes a non-const image but only reads it
    for (int y = 0; y < nHeight; ++y) {
        gfx::Pixel* pRow = dest.Row(y);
        for (int x = 0; x < nWidth; ++x) {
            const unsigned long pixel = XGetPixel(&source, x, y);
            pRow[x] = (red.Value(pixel) << 16) | (green.Value(pixel) << 8) | blue.Value(pixel);
        }
    }
}

// --- The primary screen ---

QScreen* PrimaryQtScreen() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

// The primary screen in device pixels. Qt keeps a screen's origin where the device puts it and scales
// only its size, so the origin is taken as it is. Without Qt, the whole X screen.
QRect PrimaryScreenRect(const X11Connection* pConnection) {
    if (const QScreen* pScreen = PrimaryQtScreen()) {
        const QRect rc = pScreen->geometry();
        const qreal ratio = pScreen->devicePixelRatio();
        return QRect(rc.topLeft(), QSize(qRound(rc.width() * ratio), qRound(rc.height() * ratio)));
    }
    if (pConnection == nullptr) return QRect();
    const int nScreen = DefaultScreen(pConnection->pDisplay);
    return QRect(0, 0, DisplayWidth(pConnection->pDisplay, nScreen),
                 DisplayHeight(pConnection->pDisplay, nScreen));
}

// The memory context: a token the core hands back with its surfaces.
struct MemoryContext {
    WindowHandle hWnd = nullptr;
};

}  // namespace

// Shared surfaces freed a moment ago, kept for the next ones of the same size. An overlay takes two
// screen-sized surfaces at every start and frees them at its end; fresh segments cost a page fault per
// page on both sides of the connection, which makes up nearly all the time of a start, while the pixel
// work itself is a capture and one copy. The spares go some seconds after the last surface was freed,
// so an idle program holds no frames; the one timer fires once and never repeats.
struct X11SurfaceSpares {
    static constexpr std::size_t kMaxSpares = 2;

    int nKeepMs = 15000;

    std::vector<std::shared_ptr<SharedImage>> images;
    std::unique_ptr<QTimer> pTimer;

    std::shared_ptr<SharedImage> Take(int nWidth, int nHeight) {
        for (auto it = images.begin(); it != images.end(); ++it) {
            if ((*it)->pImage->width == nWidth && (*it)->pImage->height == nHeight) {
                auto pShared = std::move(*it);
                images.erase(it);
                return pShared;
            }
        }
        return nullptr;
    }

    // Keeps the surface's segment when there is room and a loop to end its stay; false otherwise.
    bool Keep(LinuxSurface& surface) {
        auto* pRelease = surface.release.target<SharedRelease>();
        if (pRelease == nullptr || nKeepMs <= 0 || images.size() >= kMaxSpares ||
            QCoreApplication::instance() == nullptr)
            return false;
        if (pTimer == nullptr) {
            pTimer = std::make_unique<QTimer>();
            pTimer->setSingleShot(true);
            QObject::connect(pTimer.get(), &QTimer::timeout, [this] { images.clear(); });
        }
        images.push_back(std::move(pRelease->pShared));
        pTimer->start(nKeepMs);
        return true;
    }
};

bool CopyImageToSurface(const XImage& image, const gfx::Surface& dest) {
    if (dest.IsEmpty() || image.data == nullptr || image.format != ZPixmap) return false;
    const int nWidth = std::min(image.width, dest.nWidth);
    const int nHeight = std::min(image.height, dest.nHeight);
    if (IsSurfaceLayout(image)) {
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(dest.Row(y), image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line,
                        static_cast<std::size_t>(nWidth) * 4);
        return true;
    }
    if (!CChannel(image.red_mask).IsValid() || !CChannel(image.green_mask).IsValid() ||
        !CChannel(image.blue_mask).IsValid())
        return false;
    ConvertPixels(image, dest, nWidth, nHeight);
    return true;
}

CX11ScreenService::CX11ScreenService(X11CaptureMemory memory, const char* pszDisplay)
    : m_pSpares(std::make_unique<X11SurfaceSpares>()) {
    Display* pDisplay = OpenX11Display(pszDisplay);
    if (pDisplay == nullptr) return;
    m_pConnection = std::make_shared<X11Connection>();
    m_pConnection->pDisplay = pDisplay;
    m_pConnection->bSharedMemory =
        memory == X11CaptureMemory::SharedWhereAvailable && XShmQueryExtension(pDisplay);
}

CX11ScreenService::~CX11ScreenService() = default;

bool CX11ScreenService::IsConnected() const { return m_pConnection != nullptr; }

bool CX11ScreenService::SharesMemory() const {
    return m_pConnection != nullptr && m_pConnection->bSharedMemory;
}

bool CX11ScreenService::IsSharedSurface(SurfaceHandle hSurface) {
    const LinuxSurface* p = FromSurfaceHandle(hSurface);
    return p != nullptr && SharedImageOf(*p) != nullptr;
}

ScreenSize CX11ScreenService::ScreenSizePixels() {
    const QRect rc = PrimaryScreenRect(m_pConnection.get());
    return ScreenSize{rc.width(), rc.height()};
}

DrawContextHandle CX11ScreenService::CreateMemoryContext(WindowHandle hWnd) {
    auto* p = new (std::nothrow) MemoryContext;
    if (p == nullptr) return nullptr;
    p->hWnd = hWnd;
    return reinterpret_cast<DrawContextHandle>(p);
}

void CX11ScreenService::DeleteMemoryContext(DrawContextHandle hDC) {
    delete reinterpret_cast<MemoryContext*>(hDC);
}

SurfaceHandle CX11ScreenService::CreateSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    const bool bShareable = SharesMemory() && nWidth > 0 && nHeight > 0 && nWidth <= kMaxSharedSide &&
                            nHeight <= kMaxSharedSide && std::int64_t{nWidth} * nHeight <= kMaxSharedPixels;
    if (bShareable) {
        if (auto pSpare = m_pSpares->Take(nWidth, nHeight))
            return ToSurfaceHandle(NewSharedSurface(std::move(pSpare)));
        if (auto pShared = NewSharedImage(m_pConnection, nWidth, nHeight))
            return ToSurfaceHandle(NewSharedSurface(std::move(pShared)));
        // The server cannot share memory with us (a remote display, another pixel layout): this and
        // every later surface copy instead, without asking again.
        m_pConnection->bSharedMemory = false;
    }
    return ToSurfaceHandle(NewHeapSurface(nWidth, nHeight));
}

void CX11ScreenService::SetSpareKeepMs(int nMs) {
    m_pSpares->nKeepMs = nMs;
    if (nMs <= 0) m_pSpares->images.clear();
}

void CX11ScreenService::DeleteSurface(SurfaceHandle hSurface) {
    LinuxSurface* p = FromSurfaceHandle(hSurface);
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
    const QRect screen = PrimaryScreenRect(m_pConnection.get());
    const int nWidth = std::min(p->nWidth, screen.width());
    const int nHeight = std::min(p->nHeight, screen.height());
    if (nWidth <= 0 || nHeight <= 0) return false;
    // The server fills a shared image whole, so it serves a surface that lies wholly on the screen.
    const SharedImage* pShared = SharedImageOf(*p);
    if (pShared != nullptr && nWidth == p->nWidth && nHeight == p->nHeight)
        return pShared->Capture(screen.x(), screen.y());
    return CaptureByCopy(hSurface, screen.x(), screen.y(), nWidth, nHeight);
}

bool CX11ScreenService::CaptureByCopy(SurfaceHandle hSurface, std::int32_t x, std::int32_t y,
                                      std::int32_t nWidth, std::int32_t nHeight) {
    Display* pDisplay = m_pConnection->pDisplay;
    CXErrorTrap trap(pDisplay);
    XImage* pImage = XGetImage(pDisplay, m_pConnection->Root(), x, y, static_cast<unsigned>(nWidth),
                               static_cast<unsigned>(nHeight), AllPlanes, ZPixmap);
    const bool bGot = trap.Sync() && pImage != nullptr;
    const bool bCopied = bGot && CopyImageToSurface(*pImage, SurfacePixels(hSurface));
    if (pImage != nullptr) XDestroyImage(pImage);
    return bCopied;
}

void CX11ScreenService::PresentRect(WindowHandle hWnd, DrawContextHandle /*hDC*/, SurfaceHandle hSurface,
                                    const EffectRect& rect) {
    LinuxSurface* p = FromSurfaceHandle(hSurface);
    CMainWidget* pWidget = CMainWidget::FromHandle(hWnd);
    if (p == nullptr || pWidget == nullptr) return;
    const EffectRect rc = gfx::ClipRect(rect, p->nWidth, p->nHeight);
    if (rc.IsEmpty()) return;
    pWidget->Present(p, QRect(rc.left, rc.top, rc.width, rc.height));
}

ScreenPoint CX11ScreenService::CursorPos() {
    // Qt gives the cursor in its own units, scaled about the screen's origin.
    const QScreen* pScreen = PrimaryQtScreen();
    if (pScreen == nullptr) return ScreenPoint{};
    const QPoint offset = QCursor::pos() - pScreen->geometry().topLeft();
    const qreal ratio = pScreen->devicePixelRatio();
    return ScreenPoint{qRound(offset.x() * ratio), qRound(offset.y() * ratio)};
}

int CX11ScreenService::ShowCursor(bool bShow) {
    const bool bWasShown = m_nCursorCount >= 0;
    m_nCursorCount += bShow ? 1 : -1;
    const bool bShown = m_nCursorCount >= 0;
    if (bShown != bWasShown && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (auto* pMain = qobject_cast<CMainWidget*>(pWidget)) pMain->SetCursorBlank(!bShown);
        }
    }
    return m_nCursorCount;
}
