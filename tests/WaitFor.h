#pragma once
// Waiting in tests: a condition is polled until it holds or a deadline passes, never a bare sleep.

#include <chrono>
#include <functional>
#include <thread>

inline constexpr auto kWaitDeadline = std::chrono::seconds(20);

// Whether the condition held before the deadline; polled every few milliseconds.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::steady_clock::duration deadline = kWaitDeadline,
                    std::chrono::milliseconds step = std::chrono::milliseconds(2)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}
