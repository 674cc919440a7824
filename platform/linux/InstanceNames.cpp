/*
 * Builds the lock and socket paths from the runtime directory and a file-safe form of the lock
 * name.
 */
#include "platform/linux/InstanceNames.h"

std::string SanitizedInstanceName(const char* pszName) {
    std::string name = pszName != nullptr ? pszName : "";
    for (char& c : name) {
        const bool bKeep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        // Each other byte becomes '_' on its own: "my.app/x" becomes "my_app_x".
        if (!bKeep) c = '_';
    }
    return name;
}

std::string InstanceLockPath(const std::string& runtimeDir, const char* pszName) {
    return runtimeDir + "/" + SanitizedInstanceName(pszName) + ".lock";
}

std::string InstanceSocketPath(const std::string& runtimeDir, const char* pszName) {
    return runtimeDir + "/" + SanitizedInstanceName(pszName) + ".sock";
}
