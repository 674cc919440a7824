#pragma once
// A connection of the test's own to a bus named by its address (sd-bus), closed with the object. Its
// calls wait at most a few seconds for their answers; signals it subscribed to are dispatched while it
// waits for a condition.

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace portaltest {

class BusConnection {
public:
    explicit BusConnection(const std::string& address) {
        int nResult = sd_bus_new(&m_pBus);
        if (nResult >= 0) nResult = sd_bus_set_address(m_pBus, address.c_str());
        if (nResult >= 0) nResult = sd_bus_set_bus_client(m_pBus, 1);
        if (nResult >= 0) nResult = sd_bus_set_method_call_timeout(m_pBus, kCallTimeoutUsec);
        if (nResult >= 0) nResult = sd_bus_start(m_pBus);
        if (nResult < 0) m_error = "cannot connect to " + address + ": " + std::strerror(-nResult);
    }
    ~BusConnection() { sd_bus_flush_close_unref(m_pBus); }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    bool IsOpen() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    sd_bus* Get() const { return m_pBus; }

    // Whether someone owns the name now.
    bool HasOwner(const char* pszName) {
        sd_bus_message* pReply = nullptr;
        int bHas = 0;
        const int nResult =
            sd_bus_call_method(m_pBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", nullptr, &pReply, "s", pszName);
        const bool bRead = nResult >= 0 && sd_bus_message_read(pReply, "b", &bHas) >= 0;
        sd_bus_message_unref(pReply);
        return bRead && bHas != 0;
    }

    // Dispatches what arrives until the condition holds or the deadline passes; whether it held.
    bool WaitServing(const std::function<bool()>& condition, std::chrono::steady_clock::duration deadline) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition()) {
            const int nResult = sd_bus_process(m_pBus, nullptr);
            if (nResult < 0) return false;
            if (nResult > 0) continue;
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return condition();
            if (sd_bus_wait(m_pBus, static_cast<uint64_t>(left.count())) < 0) return false;
        }
        return true;
    }

private:
    static constexpr uint64_t kCallTimeoutUsec = 5'000'000;

    sd_bus* m_pBus = nullptr;
    std::string m_error;
};

}  // namespace portaltest
