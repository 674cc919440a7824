// Files in memory for the fake platform.

#include "tests/fakes/FakePlatform.h"

// A null path is treated as the empty path, and bytes is cleared before any check, so it is empty
// after Missing or Failed. Missing means no entry at all. A path in unreadable, or content longer
// than nMaxBytes, gives Failed: a 10-byte file reads with nMaxBytes 10 but fails with 9.
FileReadResult FakeFiles::ReadWholeFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes) {
    const std::string path = pszPath != nullptr ? pszPath : "";
    calls.Add("ReadWholeFile " + path);
    bytes.clear();
    const auto it = files.find(path);
    if (it == files.end()) return FileReadResult::Missing;
    if (unreadable.count(path) != 0 || it->second.size() > nMaxBytes) return FileReadResult::Failed;
    bytes = it->second;
    return FileReadResult::Ok;
}

// bFailReplace fails before anything changes. A read-only path is refused under Refuse; under the
// other rule its read-only mark is dropped and it is written. nReplaces counts only successful
// writes.
bool FakeFiles::ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) {
    const std::string path = pszPath != nullptr ? pszPath : "";
    calls.Add(
        std::string(rule == ReadOnlyRule::Refuse ? "ReplaceWholeFile " : "ReplaceWholeFile(writable) ") +
        path);
    if (bFailReplace) return false;
    if (readOnly.count(path) != 0) {
        if (rule == ReadOnlyRule::Refuse) return false;
        readOnly.erase(path);
    }
    files[path] = std::string(bytes);
    ++nReplaces;
    return true;
}

// Only an exact string match in readOnlyDirs makes a directory unwritable; paths are not
// normalised.
bool FakeFiles::CanWriteInDirectory(const char* pszDir) {
    const std::string dir = pszDir != nullptr ? pszDir : "";
    calls.Add("CanWriteInDirectory " + dir);
    return readOnlyDirs.count(dir) == 0;
}

bool FakeFiles::UserDataDirectory(std::string& dir) {
    calls.Add("UserDataDirectory");
    // dir is left untouched when the test set no user data directory.
    if (userDataDir.empty()) return false;
    dir = userDataDir;
    return true;
}
