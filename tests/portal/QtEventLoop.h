#pragma once
// The program's portal clients hear their answers through Qt's event loop: tests make the one
// application object a process may have (whichever suite needs it first) and serve the loop while they
// wait.

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "tests/WaitFor.h"

namespace portaltest {

inline void EnsureEventLoop() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "vokrm_portal_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Whether the condition held before the tests' deadline, the event loop served meanwhile.
inline bool WaitServing(const std::function<bool()>& condition) {
    return WaitFor([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// Whether the condition held before the deadline, the event loop served meanwhile and nudge run every
// few tens of milliseconds while it does not.
inline bool WaitServingNudging(const std::function<bool()>& condition, const std::function<void()>& nudge) {
    auto next = std::chrono::steady_clock::now();
    return WaitServing([&] {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= next) {
            nudge();
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        }
        return false;
    });
}

}  // namespace portaltest
