#pragma once
// The file behind a named single-instance lock: <runtime dir>/<name>.lock, opened (made if missing, never
// through a symbolic link) and locked with flock(). What stands at that path and cannot hold the lock, a
// directory for one, is told to the user by name, with what to do about it.

#include <string>

#include "platform/linux/LinuxFiles.h"

struct LockFileAttempt {
    int fd = -1;                  // the open lock file, locked unless bHeldElsewhere; -1 on failure
    bool bHeldElsewhere = false;  // another process holds the lock
    int nError = 0;               // why there is no fd (an errno value)
    std::string path;             // the lock file; empty when there is no runtime directory
};

// Opens and locks the lock file of a name in the user's runtime directory. The name must not be empty.
LockFileAttempt OpenInstanceLockFile(const EnvironmentReader& env, const char* pszName);

// For a failed attempt: what is wrong and where, and what the user can do, in one sentence or two.
std::string InstanceLockProblem(const LockFileAttempt& attempt);
