#pragma once
// The links the session manager makes from a producer into the program's streams. A link that fails
// (no picture format or memory both ends can use) leaves its stream waiting in silence, as if the screen
// had not changed yet: the watch says so, so the stream can count as failed and its owner fall back.

#include <pipewire/core.h>
#include <pipewire/link.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CPipeWireLinkWatch {
public:
    // Called on the loop's thread with the node the failed link was to feed, and the daemon's reason.
    using FailedHandler = std::function<void(std::uint32_t nInputNode, std::string why)>;

    explicit CPipeWireLinkWatch(FailedHandler onFailed);
    ~CPipeWireLinkWatch();  // with the loop locked, or stopped
    CPipeWireLinkWatch(const CPipeWireLinkWatch&) = delete;
    CPipeWireLinkWatch& operator=(const CPipeWireLinkWatch&) = delete;

    // With the loop locked.
    void Start(pw_core& core);

private:
    struct Link {
        CPipeWireLinkWatch* pWatch = nullptr;
        pw_proxy* pProxy = nullptr;
        spa_hook listener{};
    };

    static void OnGlobal(void* pData, std::uint32_t nId, std::uint32_t nPermissions, const char* pType,
                         std::uint32_t nVersion, const spa_dict* pProps);
    static void OnGlobalRemove(void* pData, std::uint32_t nId);
    static void OnLinkInfo(void* pData, const pw_link_info* pInfo);
    static void Forget(Link& link);

    static const pw_registry_events kRegistryEvents;
    static const pw_link_events kLinkEvents;

    FailedHandler m_onFailed;
    pw_registry* m_pRegistry = nullptr;
    spa_hook m_registryListener{};
    std::map<std::uint32_t, std::unique_ptr<Link>> m_links;
};
