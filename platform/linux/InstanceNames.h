#pragma once
// Where the single-instance lock and the instance channel live: files in the user's runtime directory,
// named after the lock's name. Both the running instance and `vokrm --send` need these names, and the
// latter runs without an event loop or any widget, so nothing here may bring in Qt.

#include <string>

// What every character of a lock name outside [A-Za-z0-9_-] becomes in a file name.
std::string SanitizedInstanceName(const char* pszName);

// <runtimeDir>/<sanitized name>.lock and <runtimeDir>/<sanitized name>.sock.
std::string InstanceLockPath(const std::string& runtimeDir, const char* pszName);
std::string InstanceSocketPath(const std::string& runtimeDir, const char* pszName);
