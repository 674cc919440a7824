#include "platform/linux/x11/X11SurfaceSpares.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <utility>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/PrivateFrame.h"
#include "platform/linux/x11/X11SharedImage.h"

namespace {

template <class Frame>
std::shared_ptr<Frame> TakeIfSized(std::shared_ptr<Frame>& pSpare, int nWidth, int nHeight) {
    if (pSpare == nullptr || pSpare->Width() != nWidth || pSpare->Height() != nHeight) return nullptr;
    return std::move(pSpare);
}

}  // namespace

CX11SurfaceSpares::CX11SurfaceSpares() = default;

CX11SurfaceSpares::~CX11SurfaceSpares() = default;

std::shared_ptr<CX11SharedImage> CX11SurfaceSpares::TakeShared(int nWidth, int nHeight) {
    return TakeIfSized(m_pShared, nWidth, nHeight);
}

std::shared_ptr<CPrivateFrame> CX11SurfaceSpares::TakePrivate(int nWidth, int nHeight) {
    auto pFrame = TakeIfSized(m_pPrivate, nWidth, nHeight);
    if (pFrame != nullptr) m_bPrivateHeld = false;
    return pFrame;
}

bool CX11SurfaceSpares::Keep(LinuxSurface& surface) {
    if (m_nKeepMs <= 0) return false;
    if (SharedImageOf(surface) != nullptr) {
        m_pShared = TakeSharedImage(surface);
        return true;
    }
    auto pFrame = TakePrivateFrame(surface);
    if (pFrame == nullptr) return false;
    m_pPrivate = std::move(pFrame);
    m_bPrivateHeld = true;
    StartGiveBack();
    return true;
}

void CX11SurfaceSpares::StartGiveBack() {
    // Without an event loop nothing would end the stay: the frame goes back at once.
    if (QCoreApplication::instance() == nullptr) {
        m_pPrivate->GiveBack();
        m_bPrivateHeld = false;
        return;
    }
    if (m_pTimer == nullptr) {
        m_pTimer = std::make_unique<QTimer>();
        m_pTimer->setSingleShot(true);
        QObject::connect(m_pTimer.get(), &QTimer::timeout, [this] {
            if (m_pPrivate != nullptr) m_pPrivate->GiveBack();
            m_bPrivateHeld = false;
        });
    }
    m_pTimer->start(m_nKeepMs);
}

void CX11SurfaceSpares::SetKeepMs(int nMs) {
    m_nKeepMs = nMs;
    if (nMs > 0) return;
    m_pShared.reset();
    m_pPrivate.reset();
    m_bPrivateHeld = false;
}

bool CX11SurfaceSpares::HoldsPrivate() const { return m_bPrivateHeld; }
