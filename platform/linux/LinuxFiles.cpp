#include "platform/linux/LinuxFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 65536;
// As many links as the kernel itself follows in one path before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;
// Our temporaries are "<name>.vokrm-<pid>-XXXXXX": the creating process, then mkostemp's six letters and
// digits. The process tells a temporary of a save that was killed half-way from one still being written.
constexpr std::string_view kTempTag = ".vokrm-";
constexpr std::size_t kTempRandomChars = 6;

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

// The permission bits the replacement of path gets; false when path cannot be looked at, is no regular
// file (a directory or a device is never replaced), or is read-only and the rule keeps it so. A
// replacement is always readable and writable by its owner: a file it could not read back would be lost.
bool ModeForReplacement(const std::string& path, ReadOnlyRule rule, mode_t& mode) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        mode = 0666 & ~CurrentUmask();
        return true;
    }
    if (!S_ISREG(st.st_mode)) return false;
    // Read-only is what the mode says, not what the kernel allows: root may write any file.
    if ((st.st_mode & S_IWUSR) == 0 && rule == ReadOnlyRule::Refuse) {
        errno = EACCES;
        return false;
    }
    mode = (st.st_mode & 0777) | S_IRUSR | S_IWUSR;
    return true;
}

// The directory part of a path ("." for a bare name), for syncing the directory after a rename.
std::string DirectoryOf(const std::string& path) {
    const std::size_t nSlash = path.rfind('/');
    if (nSlash == std::string::npos) return ".";
    if (nSlash == 0) return "/";
    return path.substr(0, nSlash);
}

// The file a chain of links ends at (path itself when it is no link, also when nothing is there yet);
// false for a chain that does not end.
bool FollowLinks(std::string path, std::string& target) {
    for (int nHop = 0; nHop <= kMaxLinkHops; ++nHop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = std::move(path);
            return true;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return false;
        link.resize(static_cast<std::size_t>(n));
        // A relative link is read from the directory it lies in.
        path = link[0] == '/' ? link : DirectoryOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

std::string TemporaryTemplate(const std::string& path) {
    return path + std::string(kTempTag) + std::to_string(getpid()) + "-" + std::string(kTempRandomChars, 'X');
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether name is one of our temporaries, and the process that made it.
bool IsOurTemporary(std::string_view name, pid_t& pid) {
    const std::size_t nTag = name.rfind(kTempTag);
    if (nTag == std::string_view::npos) return false;
    std::string_view rest = name.substr(nTag + kTempTag.size());
    const std::size_t nDash = rest.find('-');
    if (nDash == 0 || nDash == std::string_view::npos || nDash > 9) return false;
    long nPid = 0;
    for (std::size_t i = 0; i < nDash; ++i) {
        if (!IsAsciiDigit(rest[i])) return false;
        nPid = nPid * 10 + (rest[i] - '0');
    }
    rest.remove_prefix(nDash + 1);
    if (rest.size() != kTempRandomChars) return false;
    for (const char c : rest) {
        if (!IsAsciiAlnum(c)) return false;
    }
    pid = static_cast<pid_t>(nPid);
    return nPid > 0;
}

bool ProcessLives(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporaries in dir that a replacement killed half-way left behind (a killed process can
// remove nothing): ours by their name, and only those whose process is gone, so a save still running
// in another instance (another user's, say) keeps its file.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* pDir = opendir(dir.c_str());
    if (pDir == nullptr) return;
    const int dirFd = dirfd(pDir);
    while (const dirent* pEntry = readdir(pDir)) {
        pid_t pid = 0;
        if (!IsOurTemporary(pEntry->d_name, pid) || ProcessLives(pid)) continue;
        struct stat st {};
        if (fstatat(dirFd, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        unlinkat(dirFd, pEntry->d_name, 0);
    }
    closedir(pDir);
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

FileReadResult ReadRegularFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes) {
    bytes.clear();
    if (pszPath == nullptr || *pszPath == '\0') return FileReadResult::Failed;
    // O_NONBLOCK: opening a FIFO or a device under the file's name must not wait for a writer.
    const int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > nMaxBytes) {
        close(fd);
        return FileReadResult::Failed;
    }
    std::string contents;
    contents.reserve(static_cast<std::size_t>(st.st_size));
    std::vector<char> chunk(kReadChunk);
    bool bOk = true;
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) bOk = false;
        if (n <= 0) break;
        // A file that grows while it is read is held to the same bound.
        if (static_cast<std::size_t>(n) > nMaxBytes - contents.size()) {
            bOk = false;
            break;
        }
        contents.append(chunk.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    if (!bOk) return FileReadResult::Failed;
    bytes = std::move(contents);
    return FileReadResult::Ok;
}

FileReadResult CLinuxFileService::ReadWholeFile(const char* pszPath, std::string& bytes,
                                                std::size_t nMaxBytes) {
    return ReadRegularFile(pszPath, bytes, nMaxBytes);
}

bool CLinuxFileService::WriteTemporaryFile(int fd, std::string_view bytes, unsigned int uMode) {
    if (!m_writer(fd, bytes)) return false;
    if (fchmod(fd, static_cast<mode_t>(uMode)) != 0) return false;
    // The contents are on the disk before the name points at them, so a crash leaves the old file or
    // the new one, never an empty one.
    return fsync(fd) == 0;
}

bool CLinuxFileService::ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) {
    if (pszPath == nullptr || *pszPath == '\0') return false;
    // Through a link, the file it names is replaced: the temporary goes beside that file, and the link
    // is left as it is instead of being replaced by a plain file.
    std::string path;
    if (!FollowLinks(pszPath, path)) return false;
    mode_t mode = 0;
    if (!ModeForReplacement(path, rule, mode)) return false;
    RemoveStaleTemporaries(DirectoryOf(path));

    std::string tempPath = TemporaryTemplate(path);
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
    std::string tempPath = TemporaryTemplate(WithoutTrailingSlashes(pszDir) + "/");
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
