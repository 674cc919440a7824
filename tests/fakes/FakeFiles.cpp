// Files in memory for the fake platform.

#include "tests/fakes/FakePlatform.h"

FileReadResult FakeFiles::ReadWholeFile(const char* pszPath, std::string& bytes) {
    const std::string path = pszPath != nullptr ? pszPath : "";
    calls.Add("ReadWholeFile " + path);
    const auto it = files.find(path);
    if (it == files.end()) return FileReadResult::Missing;
    if (unreadable.count(path) != 0) return FileReadResult::Failed;
    bytes = it->second;
    return FileReadResult::Ok;
}

bool FakeFiles::ReplaceWholeFile(const char* pszPath, std::string_view bytes) {
    const std::string path = pszPath != nullptr ? pszPath : "";
    calls.Add("ReplaceWholeFile " + path);
    if (bFailReplace) return false;
    files[path] = std::string(bytes);
    ++nReplaces;
    return true;
}

bool FakeFiles::CanWriteInDirectory(const char* pszDir) {
    const std::string dir = pszDir != nullptr ? pszDir : "";
    calls.Add("CanWriteInDirectory " + dir);
    return readOnlyDirs.count(dir) == 0;
}

bool FakeFiles::UserDataDirectory(std::string& dir) {
    calls.Add("UserDataDirectory");
    if (userDataDir.empty()) return false;
    dir = userDataDir;
    return true;
}
