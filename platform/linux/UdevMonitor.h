#pragma once
// A thread that listens to udev for hidraw nodes coming and going and hands each event, as its action
// and device node, to a handler. It listens to the events udev sends after its rules have run, so a
// new node already has its permissions when the handler hears of it.

#include <functional>
#include <thread>
#include <utility>

struct udev;
struct udev_monitor;

class CUdevMonitor {
public:
    // Called on the monitor thread, once per event: action ("add", "remove", ...) and device node (null
    // when the event names none).
    using Handler = std::function<void(const char* pszAction, const char* pszDevNode)>;

    explicit CUdevMonitor(Handler onEvent) : m_onEvent(std::move(onEvent)) {}
    ~CUdevMonitor() { Stop(); }
    CUdevMonitor(const CUdevMonitor&) = delete;
    CUdevMonitor& operator=(const CUdevMonitor&) = delete;

    // Starts listening; true when it runs (already or now). Events from the moment it returns are heard.
    bool Start();
    // Ends the thread and waits for it; nothing is handled once this returns.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    bool OpenMonitor();
    void CloseMonitor();
    void Run();
    void ReceiveOne();

    Handler m_onEvent;
    udev* m_pUdev = nullptr;
    udev_monitor* m_pMonitor = nullptr;
    int m_nStopFd = -1;  // an eventfd: readable once the thread is asked to end
    std::thread m_thread;
};
