#pragma once
// For tests of what must never wait on a FIFO: runs a call on a thread of its own and tells whether it
// ended in time. A call that hangs in open() or read() on the FIFO is then released by opening the
// FIFO's other end, so the test reports the hang and ends instead of hanging itself.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

inline bool EndsWithoutWaitingOn(const std::string& fifoPath, const std::function<void()>& call) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Both ends at once: the open wakes a reader waiting for a writer (and the other way round), and
    // closed at once it leaves that reader at the end of the data rather than waiting for more. A call
    // that opens the FIFO again and again is released each time.
    do {
        const int fd = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    return false;
}
