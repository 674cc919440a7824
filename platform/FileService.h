#pragma once
// Whole files: read at once, and replaced at once so that a failed write never leaves half a file.

#include <cstddef>
#include <string>
#include <string_view>

enum class FileReadResult {
    Ok,
    Missing,  // no such file: a normal case (a first start, an empty slot)
    Failed,   // the file exists but could not be read, is no plain file, or is larger than asked for
};

// What a replacement does with a read-only file: one its owner may not write (on Windows, one with the
// read-only attribute).
enum class ReadOnlyRule {
    Refuse,        // the replacement fails and the file stays as it is
    MakeWritable,  // the file is replaced all the same, by one its owner may read and write
};

class IFileService {
public:
    virtual ~IFileService() = default;

    // The file's whole contents into bytes. Only a plain file is read, and its opening never waits (a
    // FIFO or a device under the file's name is Failed); so is a file of more than nMaxBytes.
    virtual FileReadResult ReadWholeFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes) = 0;

    // Replaces the file's contents with bytes, creating it if needed: the bytes go to a temporary file
    // in the same directory, which is then renamed over the file. False when any step fails; the old
    // file is then whole and the temporary file gone.
    virtual bool ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) = 0;

    // Whether files can be created and replaced in the directory (an installed program's is read-only).
    virtual bool CanWriteInDirectory(const char* pszDir) = 0;

    // The user's own directory for the program's files ($XDG_CONFIG_HOME/vokrm on Linux, %APPDATA%\VokRM
    // on Windows), created when missing; false when there is none.
    virtual bool UserDataDirectory(std::string& dir) = 0;
};
