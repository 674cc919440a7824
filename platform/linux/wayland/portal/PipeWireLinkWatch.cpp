/*
 * Binds a proxy to every link the registry announces and listens to its info; a link whose state
 * turns to error is reported with the input node it fed. Links sit in a map keyed by global id,
 * and each entry owns its proxy and hook. An entry is released when the registry removes the
 * global, when the same id is announced again, or when the watch is destroyed. Every callback runs
 * on the loop's thread.
 */
#include "platform/linux/wayland/portal/PipeWireLinkWatch.h"

#include <pipewire/proxy.h>
#include <pipewire/type.h>

#include <cstring>
#include <utility>

const pw_registry_events CPipeWireLinkWatch::kRegistryEvents = {
    .version = PW_VERSION_REGISTRY_EVENTS,
    .global = &CPipeWireLinkWatch::OnGlobal,
    .global_remove = &CPipeWireLinkWatch::OnGlobalRemove,
};

const pw_link_events CPipeWireLinkWatch::kLinkEvents = {
    .version = PW_VERSION_LINK_EVENTS,
    .info = &CPipeWireLinkWatch::OnLinkInfo,
};

CPipeWireLinkWatch::CPipeWireLinkWatch(FailedHandler onFailed) : m_onFailed(std::move(onFailed)) {}

CPipeWireLinkWatch::~CPipeWireLinkWatch() {
    // Each link's hook and proxy are released before the registry's own.
    for (auto& [nId, pLink] : m_links) Forget(*pLink);
    if (m_pRegistry == nullptr) return;
    spa_hook_remove(&m_registryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_pRegistry));
}

void CPipeWireLinkWatch::Start(pw_core& core) {
    m_pRegistry = pw_core_get_registry(&core, PW_VERSION_REGISTRY, 0);
    if (m_pRegistry != nullptr)
        pw_registry_add_listener(m_pRegistry, &m_registryListener, &kRegistryEvents, this);
}

void CPipeWireLinkWatch::OnGlobal(void* pData, std::uint32_t nId, std::uint32_t /*nPermissions*/,
                                  const char* pType, std::uint32_t /*nVersion*/, const spa_dict* /*pProps*/) {
    auto& self = *static_cast<CPipeWireLinkWatch*>(pData);
    // Only links are bound; every other global in the registry is ignored.
    if (pType == nullptr || std::strcmp(pType, PW_TYPE_INTERFACE_Link) != 0) return;
    auto* pProxy = static_cast<pw_proxy*>(
        pw_registry_bind(self.m_pRegistry, nId, PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, 0));
    if (pProxy == nullptr) return;
    auto pLink = std::make_unique<Link>();
    pLink->pWatch = &self;
    pLink->pProxy = pProxy;
    // The Link itself is the listener's data, so it must keep one address: it lives on the heap
    // and the map holds only the pointer.
    pw_proxy_add_object_listener(pProxy, &pLink->listener, &kLinkEvents, pLink.get());
    // When a global id is announced again, the old entry's hook and proxy are released before the
    // new entry replaces it.
    if (auto it = self.m_links.find(nId); it != self.m_links.end()) Forget(*it->second);
    self.m_links[nId] = std::move(pLink);
}

void CPipeWireLinkWatch::OnGlobalRemove(void* pData, std::uint32_t nId) {
    auto& self = *static_cast<CPipeWireLinkWatch*>(pData);
    auto it = self.m_links.find(nId);
    if (it == self.m_links.end()) return;
    Forget(*it->second);
    self.m_links.erase(it);
}

void CPipeWireLinkWatch::OnLinkInfo(void* pData, const pw_link_info* pInfo) {
    const auto& link = *static_cast<Link*>(pData);
    // Only info that carries a change of state matters; other updates to the link are ignored.
    if (pInfo == nullptr || (pInfo->change_mask & PW_LINK_CHANGE_MASK_STATE) == 0) return;
    if (pInfo->state != PW_LINK_STATE_ERROR) return;
    const std::string why =
        pInfo->error != nullptr && *pInfo->error != '\0' ? pInfo->error : "the link failed";
    link.pWatch->m_onFailed(pInfo->input_node_id, "the screen cast cannot reach the program: " + why);
}

void CPipeWireLinkWatch::Forget(Link& link) {
    spa_hook_remove(&link.listener);
    pw_proxy_destroy(link.pProxy);
}
