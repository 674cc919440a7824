#pragma once
// Arrival and removal notices of hidraw nodes for the windows registered to hear them. They come from one
// udev monitor thread that runs while any window is registered. Each event reaches each registered window
// once, as WM_DEVICECHANGE with DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE and lParam the node number N.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Types.h"
#include "platform/WindowService.h"
#include "platform/linux/UdevMonitor.h"

class CHidrawNotices {
public:
    // Notices are posted through window.
    explicit CHidrawNotices(IWindowService& window);
    // Ends the monitor thread; registrations still open go with it.
    ~CHidrawNotices();
    CHidrawNotices(const CHidrawNotices&) = delete;
    CHidrawNotices& operator=(const CHidrawNotices&) = delete;

    // A registration of its own for each call, the monitor started with the first; null without a window
    // or when the monitor cannot start.
    NoticeHandle Register(WindowHandle hWnd);
    // A handle that is not (or no longer) registered is ignored. The monitor ends with the last one.
    void Unregister(NoticeHandle hNotice);

    // One event of the udev monitor: "add" or "remove" of the node pszDevNode (".../hidrawN") is posted
    // to every registered window; anything else is ignored. The monitor thread calls it.
    void DeliverUevent(const char* pszAction, const char* pszDevNode);

private:
    struct Registration {
        WindowHandle hWnd = nullptr;
    };

    IWindowService& m_window;
    // Register and Unregister hold m_monitorMutex throughout, so starting and stopping the monitor never
    // race; m_registrationsMutex guards the list alone and is all the monitor thread ever takes.
    std::mutex m_monitorMutex;
    std::mutex m_registrationsMutex;
    std::vector<std::unique_ptr<Registration>> m_registrations;
    CUdevMonitor m_monitor;
};
