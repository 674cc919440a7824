#pragma once
// The report stream of an open hidraw node. Reads wait in poll() on the node and a wake, an eventfd that,
// once signalled, stays so. Every report comes out with its id in byte 0, a 0 there when the device
// numbers no reports, so its first data byte is byte 1 as on Windows. On a node with several
// collections, reports of the others are passed over.

#include <cstddef>
#include <cstdint>

#include "platform/HidService.h"
#include "platform/linux/HidrawDevice.h"

// The wake that ends a reader's wait: an eventfd that, once signalled, answers every later wait at once.
class CHidrawWake {
public:
    // A wake not yet signalled; null when none can be made.
    static CHidrawWake* Create();
    ~CHidrawWake();
    CHidrawWake(const CHidrawWake&) = delete;
    CHidrawWake& operator=(const CHidrawWake&) = delete;

    void Signal() const;
    // Sleeps until the wake is signalled; at once when it already is.
    void Wait() const;
    int Fd() const { return m_fd; }

private:
    explicit CHidrawWake(int fd) : m_fd(fd) {}

    const int m_fd;
};

// The next report of the device's collection, cut to nSize bytes; Woken once the wake is signalled, even
// with reports waiting; Failed when the device is gone, cannot be waited on, or has no report layout
// (without it, where the data starts is unknown), and for a null buffer that is said to hold bytes.
HidReadResult ReadHidrawReport(HidrawDevice& device, const CHidrawWake& wake, std::uint8_t* pBuffer,
                               std::size_t nSize);
