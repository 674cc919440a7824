#pragma once
// Files on Win32: whole files read at once and replaced by moving a finished temporary file over them,
// the writability of a directory, and the user's data directory %APPDATA%\VokRM.

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileService.h"

// Writes all of bytes to an open file (a HANDLE); false when any write fails. Tests give their own to
// make a write fail half-way.
using Win32FileWriter = std::function<bool(void* hFile, std::string_view bytes)>;

bool WriteAllBytesToFile(void* hFile, std::string_view bytes);

// The directory part of a path (up to its last '\' or '/', without it; "." for a bare name).
std::string DirectoryOfPath(const std::string& path);

class CWin32FileService : public IFileService {
public:
    explicit CWin32FileService(Win32FileWriter writer = WriteAllBytesToFile);

    // A file on a disk only (GetFileType), of at most nMaxBytes (GetFileSizeEx).
    FileReadResult ReadWholeFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes) override;
    // The bytes go to a temporary file beside the old one, which MoveFileExA then puts in its place. The
    // old file's attributes are kept, read-only excepted (GetFileAttributesA, SetFileAttributesA). The
    // temporaries are "<file>.vokrm-<pid>-<n>.tmp" (the system's "vrmXXXX.tmp" where that name would not
    // fit a path); those of ours that a process killed half-way left in the directory are removed on the
    // way.
    bool ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) override;
    // Whether a file can be created there (one is created and deleted again). A bare drive ("C:") stands
    // for its root.
    bool CanWriteInDirectory(const char* pszDir) override;
    // %APPDATA%\VokRM, as SHGetFolderPathA names the user's application data folder.
    bool UserDataDirectory(std::string& dir) override;

private:
    // Writes bytes to the open temporary file (a HANDLE) and closes it; false when any step fails.
    bool WriteTemporaryFile(void* hFile, std::string_view bytes);

    Win32FileWriter m_writer;
};
