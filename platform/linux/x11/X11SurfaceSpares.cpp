#include "platform/linux/x11/X11SurfaceSpares.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <utility>

#include "platform/linux/LinuxSurface.h"
#include "platform/linux/x11/X11SharedImage.h"

CX11SurfaceSpares::CX11SurfaceSpares() = default;

CX11SurfaceSpares::~CX11SurfaceSpares() = default;

std::shared_ptr<CX11SharedImage> CX11SurfaceSpares::Take(int nWidth, int nHeight) {
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        if ((*it)->Width() == nWidth && (*it)->Height() == nHeight) {
            auto pShared = std::move(*it);
            m_images.erase(it);
            return pShared;
        }
    }
    return nullptr;
}

bool CX11SurfaceSpares::Keep(LinuxSurface& surface) {
    if (SharedImageOf(surface) == nullptr || m_nKeepMs <= 0 || m_images.size() >= kMaxSpares ||
        QCoreApplication::instance() == nullptr)
        return false;
    if (m_pTimer == nullptr) {
        m_pTimer = std::make_unique<QTimer>();
        m_pTimer->setSingleShot(true);
        QObject::connect(m_pTimer.get(), &QTimer::timeout, [this] { m_images.clear(); });
    }
    m_images.push_back(TakeSharedImage(surface));
    m_pTimer->start(m_nKeepMs);
    return true;
}

void CX11SurfaceSpares::SetKeepMs(int nMs) {
    m_nKeepMs = nMs;
    if (nMs <= 0) m_images.clear();
}
