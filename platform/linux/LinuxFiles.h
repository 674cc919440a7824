#pragma once
// Files on Linux: whole files read at once and replaced by renaming a finished temporary file over them,
// and the user's own directories (settings, and the runtime directory of the single-instance lock).

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileService.h"

// Reads one environment variable; an unset variable reads as empty. Tests give their own.
using EnvironmentReader = std::function<std::string(const char* pszName)>;

// The process's own environment.
std::string ProcessEnvironment(const char* pszName);

// Writes all of bytes to fd; false with errno set when any write fails. Tests give their own to make a
// write fail.
using FileWriter = std::function<bool(int fd, std::string_view bytes)>;

bool WriteAllBytes(int fd, std::string_view bytes);

// A directory only the user can enter: made 0700 when missing; an existing one must be a directory
// itself (not a symbolic link) and owned by the user, and loses any access of group and others. False
// with an errno value in nError otherwise.
bool EnsurePrivateDirectory(const std::string& path, int& nError);

// The user's runtime directory: $XDG_RUNTIME_DIR when it names an absolute directory of the user's,
// else the private directory <fallbackRoot>/vokrm-<uid>. False with an errno value in nError.
bool UserRuntimeDirectory(const EnvironmentReader& env, std::string& dir, int& nError,
                          const std::string& fallbackRoot = "/tmp");

// A plain file's whole contents, opened without waiting (O_NONBLOCK, then a look at what was opened): a
// FIFO, a device or a file of more than nMaxBytes is Failed. The file service's reads, and the pictures'.
FileReadResult ReadRegularFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes);

class CLinuxFileService : public IFileService {
public:
    explicit CLinuxFileService(EnvironmentReader env = ProcessEnvironment, FileWriter writer = WriteAllBytes);

    FileReadResult ReadWholeFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes) override;
    // Read-only means no write permission for the owner. The new file keeps the old one's permission
    // bits, read and write for the owner added; a new file gets the usual 0666 less the umask. A link is
    // followed: the file it names is replaced, beside which the temporary goes, and the link stays. The
    // temporaries are "<file>.vokrm-<pid>-XXXXXX"; those that a process killed half-way left in the
    // directory are removed on the way.
    bool ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) override;
    bool CanWriteInDirectory(const char* pszDir) override;
    // $XDG_CONFIG_HOME/vokrm when XDG_CONFIG_HOME is absolute, else $HOME/.config/vokrm (HOME absolute);
    // missing directories on the way are made 0700.
    bool UserDataDirectory(std::string& dir) override;

private:
    bool WriteTemporaryFile(int fd, std::string_view bytes, unsigned int uMode);

    EnvironmentReader m_env;
    FileWriter m_writer;
};
