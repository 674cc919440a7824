#pragma once
// What a display server says of its monitors beyond Qt's screen signals: Qt 6.4 on X11 follows monitors
// that come and go, but not one that changes its size or place.

#include <functional>

class IMonitorNotices {
public:
    virtual ~IMonitorNotices() = default;
    // From now on onChange runs on the window thread each time the monitors are laid out anew.
    virtual void Follow(std::function<void()> onChange) = 0;
};
