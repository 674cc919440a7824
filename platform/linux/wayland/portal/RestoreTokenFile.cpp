/*
 * Keeps one portal restore token in a file at a fixed path. Read and Save both pass the token
 * through IsPlausible. Save writes a private temporary file and renames it over the target. Forget
 * removes the file, and every method treats an empty path as nothing to keep.
 */
#include "platform/linux/wayland/portal/RestoreTokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/LinuxFiles.h"

namespace {

constexpr std::size_t kMaxTokenBytes = 4096;

}  // namespace

CRestoreTokenFile::CRestoreTokenFile(std::string path) : m_path(std::move(path)) {}

bool CRestoreTokenFile::IsPlausible(const std::string& token) {
    if (token.empty() || token.size() > kMaxTokenBytes) return false;
    for (const char c : token) {
        // Rejects control characters, space and every byte above 0x7e, whether char is signed or
        // not; a token file with a trailing newline therefore reads as no token.
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

std::string CRestoreTokenFile::Read() const {
    std::string bytes;
    if (m_path.empty() || ReadRegularFile(m_path.c_str(), bytes, kMaxTokenBytes) != FileReadResult::Ok)
        return {};
    return IsPlausible(bytes) ? bytes : std::string();
}

bool CRestoreTokenFile::Save(const std::string& token) const {
    if (m_path.empty() || !IsPlausible(token)) return false;
    std::string tempPath = m_path + ".XXXXXX";
    // mkostemp makes the file 0600 whatever the umask: the token is never readable by others, not even
    // while it is written.
    const int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool bOk = WriteAllBytes(fd, token) && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    if (close(fd) != 0) bOk = false;
    // Renamed only after the data is synced and closed, so the path holds either the old token or
    // the whole new one.
    if (bOk && rename(tempPath.c_str(), m_path.c_str()) != 0) bOk = false;
    if (!bOk) unlink(tempPath.c_str());
    return bOk;
}

bool CRestoreTokenFile::Forget() const {
    // A file already absent counts as forgotten.
    return m_path.empty() || unlink(m_path.c_str()) == 0 || errno == ENOENT;
}
