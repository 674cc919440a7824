#pragma once
// Whole files: read at once, and replaced at once so that a failed write never leaves half a file.

#include <string>
#include <string_view>

enum class FileReadResult {
    Ok,
    Missing,  // no such file: a normal case (a first start, an empty slot)
    Failed,   // the file exists but could not be read
};

class IFileService {
   public:
    virtual ~IFileService() = default;

    // The file's whole contents into bytes.
    virtual FileReadResult ReadWholeFile(const char* pszPath, std::string& bytes) = 0;

    // Replaces the file's contents with bytes, creating it if needed: the bytes go to a temporary file
    // in the same directory, which is then renamed over the file (a read-only file is made writable
    // first). False when any step fails; the old file is then whole and the temporary file gone.
    virtual bool ReplaceWholeFile(const char* pszPath, std::string_view bytes) = 0;

    // Whether files can be created and replaced in the directory (an installed program's is read-only).
    virtual bool CanWriteInDirectory(const char* pszDir) = 0;

    // The user's own directory for the program's files ($XDG_CONFIG_HOME/vokrm on Linux, %APPDATA%\VokRM
    // on Windows), created when missing; false when there is none.
    virtual bool UserDataDirectory(std::string& dir) = 0;
};
