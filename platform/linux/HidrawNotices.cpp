/*
 * Turns udev "add" and "remove" events for hidraw nodes into WM_DEVICECHANGE posts to every
 * registered window. Register and Unregister change a list of heap Registration records. Both hold
 * m_monitorMutex first and m_registrationsMutex second, and the udev monitor is started on each
 * registration and stopped when the list empties. The monitor thread calls DeliverUevent, which
 * takes only m_registrationsMutex, so it never waits on a start or stop in progress.
 */
#include "platform/linux/HidrawNotices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/Messages.h"
#include "platform/linux/HidrawNames.h"

CHidrawNotices::CHidrawNotices(IWindowService& window)
    : m_window(window), m_monitor([this](const char* pszAction, const char* pszDevNode) {
          DeliverUevent(pszAction, pszDevNode);
      }) {}

CHidrawNotices::~CHidrawNotices() {
    // Holding the monitor lock here keeps a concurrent Register or Unregister from starting or
    // stopping the monitor while it is being stopped.
    const std::lock_guard<std::mutex> lock(m_monitorMutex);
    m_monitor.Stop();
}

NoticeHandle CHidrawNotices::Register(WindowHandle hWnd) {
    if (hWnd == nullptr) return nullptr;
    const std::lock_guard<std::mutex> monitorLock(m_monitorMutex);
    if (!m_monitor.Start()) return nullptr;
    // The handle is this record's address, so two registrations of the same window get two
    // distinct handles.
    std::unique_ptr<Registration> pRegistration(new (std::nothrow) Registration{hWnd});
    std::unique_lock<std::mutex> lock(m_registrationsMutex);
    if (pRegistration == nullptr) {
        // If the allocation fails on the first registration, the monitor just started is stopped
        // again, so it never runs with an empty list.
        const bool bNoneLeft = m_registrations.empty();
        lock.unlock();
        if (bNoneLeft) m_monitor.Stop();
        return nullptr;
    }
    const auto hNotice = reinterpret_cast<NoticeHandle>(pRegistration.get());
    m_registrations.push_back(std::move(pRegistration));
    return hNotice;
}

void CHidrawNotices::Unregister(NoticeHandle hNotice) {
    if (hNotice == nullptr) return;
    const std::lock_guard<std::mutex> monitorLock(m_monitorMutex);
    bool bNoneLeft = false;
    {
        const std::lock_guard<std::mutex> lock(m_registrationsMutex);
        const auto it = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const auto& p) {
            return reinterpret_cast<NoticeHandle>(p.get()) == hNotice;
        });
        if (it == m_registrations.end()) return;
        m_registrations.erase(it);
        bNoneLeft = m_registrations.empty();
    }
    // The monitor thread may be waiting for the list right now: stop it only with the list let go.
    if (bNoneLeft) m_monitor.Stop();
}

void CHidrawNotices::DeliverUevent(const char* pszAction, const char* pszDevNode) {
    if (pszAction == nullptr || pszDevNode == nullptr) return;
    WParam event = 0;
    // Only "add" and "remove" are posted; any other action, such as "change", is dropped before
    // the node name is parsed.
    if (std::strcmp(pszAction, "add") == 0) {
        event = DBT_DEVICEARRIVAL;
    } else if (std::strcmp(pszAction, "remove") == 0) {
        event = DBT_DEVICEREMOVECOMPLETE;
    } else {
        return;
    }
    std::uint32_t nNode = 0;
    if (!ParseDevNodeNumber(pszDevNode, nNode)) return;
    // Posting with the list held: once Unregister returns, nothing more reaches that window.
    const std::lock_guard<std::mutex> lock(m_registrationsMutex);
    std::vector<WindowHandle> told;
    for (const auto& pRegistration : m_registrations) {
        // A window registered several times is told once per event; for example, two handles for
        // one window produce a single post.
        if (std::find(told.begin(), told.end(), pRegistration->hWnd) != told.end()) continue;
        told.push_back(pRegistration->hWnd);
        m_window.PostWindowMessage(pRegistration->hWnd, WM_DEVICECHANGE, event, static_cast<LParam>(nNode));
    }
}
