#include "platform/linux/LinuxFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 65536;

// The process's file-creation mask, read without changing it (umask() can only be read by setting it,
// which would race with other threads creating files). The usual 022 when /proc does not say.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        char* pEnd = nullptr;
        const unsigned long uMask = std::strtoul(line.c_str() + 6, &pEnd, 8);
        if (pEnd != line.c_str() + 6 && uMask <= 0777) return static_cast<mode_t>(uMask);
    }
    return 022;
}

// The permission bits the replacement of path gets; false when path cannot be looked at or is no
// regular file (a directory or a device is never replaced).
bool ModeForReplacement(const std::string& path, mode_t& mode) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        mode = 0666 & ~CurrentUmask();
        return true;
    }
    if (!S_ISREG(st.st_mode)) return false;
    mode = (st.st_mode & 0777) | S_IWUSR;
    return true;
}

// The directory part of a path ("." for a bare name), for syncing the directory after a rename.
std::string DirectoryOf(const std::string& path) {
    const std::size_t nSlash = path.rfind('/');
    if (nSlash == std::string::npos) return ".";
    if (nSlash == 0) return "/";
    return path.substr(0, nSlash);
}

// Makes the rename itself survive a crash. Best effort: the new file is already whole either way.
void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Every missing directory along path, each made 0700; true when path is a directory afterwards.
bool MakeDirectories(const std::string& path) {
    for (std::size_t nSlash = path.find('/', 1); nSlash != std::string::npos;
         nSlash = path.find('/', nSlash + 1)) {
        const std::string part = path.substr(0, nSlash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string ProcessEnvironment(const char* pszName) {
    const char* pszValue = secure_getenv(pszName);
    return pszValue != nullptr ? pszValue : "";
}

bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool EnsurePrivateDirectory(const std::string& path, int& nError) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        nError = errno;
        return false;
    }
    // O_NOFOLLOW: a symbolic link planted in a shared directory must not lead us elsewhere.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        nError = errno == ELOOP ? ENOTDIR : errno;
        return false;
    }
    struct stat st {};
    bool bOk = fstat(fd, &st) == 0;
    if (!bOk) {
        nError = errno;
    } else if (st.st_uid != geteuid()) {
        nError = EPERM;
        bOk = false;
    } else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
        nError = errno;
        bOk = false;
    }
    close(fd);
    return bOk;
}

bool UserRuntimeDirectory(const EnvironmentReader& env, std::string& dir, int& nError,
                          const std::string& fallbackRoot) {
    const std::string runtimeDir = WithoutTrailingSlashes(env("XDG_RUNTIME_DIR"));
    struct stat st {};
    if (!runtimeDir.empty() && runtimeDir[0] == '/' && stat(runtimeDir.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
        dir = runtimeDir;
        return true;
    }
    const std::string privateDir = fallbackRoot + "/vokrm-" + std::to_string(geteuid());
    if (!EnsurePrivateDirectory(privateDir, nError)) return false;
    dir = privateDir;
    return true;
}

CLinuxFileService::CLinuxFileService(EnvironmentReader env, FileWriter writer)
    : m_env(std::move(env)), m_writer(std::move(writer)) {}

FileReadResult CLinuxFileService::ReadWholeFile(const char* pszPath, std::string& bytes) {
    bytes.clear();
    if (pszPath == nullptr || *pszPath == '\0') return FileReadResult::Failed;
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
    std::string contents;
    std::vector<char> chunk(kReadChunk);
    bool bOk = true;
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) bOk = false;
        if (n <= 0) break;
        contents.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    if (!bOk) return FileReadResult::Failed;
    bytes = std::move(contents);
    return FileReadResult::Ok;
}

bool CLinuxFileService::WriteTemporaryFile(int fd, std::string_view bytes, unsigned int uMode) {
    if (!m_writer(fd, bytes)) return false;
    if (fchmod(fd, static_cast<mode_t>(uMode)) != 0) return false;
    // The contents are on the disk before the name points at them, so a crash leaves the old file or
    // the new one, never an empty one.
    return fsync(fd) == 0;
}

bool CLinuxFileService::ReplaceWholeFile(const char* pszPath, std::string_view bytes) {
    if (pszPath == nullptr || *pszPath == '\0') return false;
    const std::string path = pszPath;
    mode_t mode = 0;
    if (!ModeForReplacement(path, mode)) return false;

    std::string tempPath = path + ".XXXXXX";
    const int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool bOk = WriteTemporaryFile(fd, bytes, mode);
    if (close(fd) != 0) bOk = false;
    if (bOk && rename(tempPath.c_str(), path.c_str()) != 0) bOk = false;
    if (!bOk) {
        unlink(tempPath.c_str());
        return false;
    }
    SyncDirectory(DirectoryOf(path));
    return true;
}

bool CLinuxFileService::CanWriteInDirectory(const char* pszDir) {
    if (pszDir == nullptr || *pszDir == '\0') return false;
    std::string tempPath = WithoutTrailingSlashes(pszDir) + "/.vokrm-XXXXXX";
    const int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    unlink(tempPath.c_str());
    return true;
}

bool CLinuxFileService::UserDataDirectory(std::string& dir) {
    std::string base = WithoutTrailingSlashes(m_env("XDG_CONFIG_HOME"));
    if (base.empty() || base[0] != '/') {
        // A relative XDG_CONFIG_HOME is to be ignored; the default under HOME takes its place.
        const std::string home = WithoutTrailingSlashes(m_env("HOME"));
        if (home.empty() || home[0] != '/') return false;
        base = (home == "/" ? "" : home) + "/.config";
    }
    const std::string dataDir = (base == "/" ? "" : base) + "/vokrm";
    if (!MakeDirectories(dataDir)) return false;
    dir = dataDir;
    return true;
}
