#pragma once
// Helpers of the Linux layer's tests: a scratch directory and a made-up environment.

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "platform/linux/LinuxFiles.h"

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
public:
    explicit ScratchDir(const char* pszPrefix = "vokrm-test") {
        std::string templ =
            (std::filesystem::temp_directory_path() / (std::string(pszPrefix) + "-XXXXXX")).string();
        if (mkdtemp(templ.data()) != nullptr) m_path = templ;
    }
    ~ScratchDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Give back write access first, so that what a test locked can go.
        for (const auto& entry : fs::recursive_directory_iterator(m_path, ec)) {
            if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, ec);
        }
        fs::permissions(m_path, fs::perms::owner_all, ec);
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// An environment holding only the given variables.
inline EnvironmentReader FakeEnvironment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* pszName) {
        const auto it = values.find(pszName);
        return it != values.end() ? it->second : std::string();
    };
}
