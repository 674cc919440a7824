/*
 * Opens the single-instance lock file in the runtime directory and tries an exclusive flock that
 * does not wait. Any failure closes what was opened and records an errno value in the
 * LockFileAttempt. InstanceLockProblem turns that attempt into a message, and an empty path tells
 * it that the runtime directory itself was missing.
 */
#include "platform/linux/InstanceLockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/InstanceNames.h"

namespace {

// The path is kept, so the message can still name it.
LockFileAttempt Failed(LockFileAttempt attempt, int nError) {
    if (attempt.fd >= 0) close(attempt.fd);
    attempt.fd = -1;
    attempt.nError = nError;
    return attempt;
}

// What occupies the path, when it is something that can never hold a lock; empty otherwise.
std::string WrongKindAt(const std::string& path) {
    struct stat st {};
    // lstat, so a link at the path is named as a link. A regular file, or nothing at all, gives
    // empty, and the errno text is used instead.
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    return "not a plain file";
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t nSlash = path.rfind('/');
    // "/run/user/1000/x.lock" gives "/run/user/1000"; a file directly under the root gives "/".
    return nSlash == std::string::npos || nSlash == 0 ? "/" : path.substr(0, nSlash);
}

}  // namespace

LockFileAttempt OpenInstanceLockFile(const EnvironmentReader& env, const char* pszName) {
    LockFileAttempt attempt;
    std::string runtimeDir;
    int nError = 0;
    if (!UserRuntimeDirectory(env, runtimeDir, nError)) return Failed(attempt, nError);
    attempt.path = InstanceLockPath(runtimeDir, pszName);
    // Non-blocking, so that a pipe put there cannot hold up the start.
    attempt.fd = open(attempt.path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // Because of O_NOFOLLOW, a symbolic link at the path makes open fail instead of being
    // followed.
    if (attempt.fd < 0) return Failed(attempt, errno);
    struct stat st {};
    if (fstat(attempt.fd, &st) != 0) return Failed(attempt, errno);
    // A pipe or device opened under the name is refused as EINVAL.
    if (!S_ISREG(st.st_mode)) return Failed(attempt, EINVAL);
    if (flock(attempt.fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another process holds the lock: the fd stays open and the attempt is
        // not a failure.
        if (errno != EWOULDBLOCK) return Failed(attempt, errno);
        attempt.bHeldElsewhere = true;
    }
    return attempt;
}

std::string InstanceLockProblem(const LockFileAttempt& attempt) {
    const std::string intro = "The single-instance lock cannot be taken: ";
    // Only a missing runtime directory leaves the path empty.
    if (attempt.path.empty()) {
        return intro +
               "there is no runtime directory of your own (XDG_RUNTIME_DIR, or else /tmp/vokrm-<uid>): " +
               std::strerror(attempt.nError) +
               ". Set XDG_RUNTIME_DIR to a directory that only you can use, " + "then start vokrm again.";
    }
    const std::string kind = WrongKindAt(attempt.path);
    if (!kind.empty()) {
        return intro + attempt.path + " is " + kind +
               ", where vokrm keeps a lock file of its own. Remove or rename it, then start vokrm again.";
    }
    return intro + attempt.path + ": " + std::strerror(attempt.nError) + ". Make sure " +
           DirectoryOf(attempt.path) + " is your own and can be written to, then start vokrm again.";
}
