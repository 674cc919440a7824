#include "platform/win32/Win32Files.h"

#include <windows.h>
// After <windows.h>, on which it builds.
#include <shlobj.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kReadChunk = 65536;
// Chunks of a write stay well below what a DWORD counts.
constexpr std::size_t kWriteChunk = 1u << 20;
// Our temporaries are "<file>.vokrm-<pid>-<n>.tmp": the creating process, then a number that makes the
// name new. The process tells the temporary of a save killed half-way from one still being written.
constexpr std::string_view kTempTag = ".vokrm-";
constexpr std::string_view kTempExtension = ".tmp";
constexpr int kTempNumbers = 100;
// Where our name would not fit a path, the system's shorter one serves (GetTempFileNameA uses three
// characters of the prefix).
constexpr const char* kSystemTempPrefix = "vrm";
constexpr const char* kDataDirName = "VokRM";

bool IsDirectoryAttributes(DWORD dwAttributes) {
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string JoinPath(const std::string& dir, std::string_view name) {
    const bool bSeparated = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
    return dir + (bSeparated ? "" : "\\") + std::string(name);
}

// A new file at tempPath, opened for writing and shared with no one: while it is written, no other
// process opens or deletes it.
HANDLE CreateNewFile(const std::string& tempPath, DWORD dwDisposition) {
    return CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, dwDisposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A new temporary file named after path (path itself ending in a separator names one in that directory),
// open as CreateNewFile leaves it; its name into tempPath. INVALID_HANDLE_VALUE when none can be made.
HANDLE CreateTemporaryFile(const std::string& path, std::string& tempPath) {
    const std::string stem = path + std::string(kTempTag) + std::to_string(GetCurrentProcessId()) + "-";
    for (int n = 0; n < kTempNumbers; ++n) {
        tempPath = stem + std::to_string(n) + std::string(kTempExtension);
        if (tempPath.size() >= MAX_PATH) break;
        HANDLE hFile = CreateNewFile(tempPath, CREATE_NEW);
        if (hFile != INVALID_HANDLE_VALUE) return hFile;
        // Taken, or still going away (a deleted file some process holds open keeps its name till then).
        const DWORD dwError = GetLastError();
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ACCESS_DENIED) return INVALID_HANDLE_VALUE;
    }
    char szPath[MAX_PATH] = {};
    tempPath.clear();
    if (GetTempFileNameA(DirectoryOfPath(path).c_str(), kSystemTempPrefix, 0, szPath) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    tempPath = szPath;
    HANDLE hFile = CreateNewFile(tempPath, TRUNCATE_EXISTING);
    if (hFile == INVALID_HANDLE_VALUE) DeleteFileA(szPath);
    return hFile;
}

// The value of a decimal number of 1 to nMaxDigits digits; false for anything else.
bool ReadDecimal(std::string_view digits, std::size_t nMaxDigits, unsigned long long& ullValue) {
    if (digits.empty() || digits.size() > nMaxDigits) return false;
    ullValue = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        ullValue = ullValue * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

// Whether name is one of our temporaries, and the process that made it.
bool IsOurTemporary(std::string_view name, DWORD& dwProcessId) {
    if (!name.ends_with(kTempExtension)) return false;
    name.remove_suffix(kTempExtension.size());
    const std::size_t nTag = name.rfind(kTempTag);
    if (nTag == std::string_view::npos) return false;
    const std::string_view rest = name.substr(nTag + kTempTag.size());
    const std::size_t nDash = rest.find('-');
    if (nDash == std::string_view::npos) return false;
    unsigned long long ullPid = 0, ullNumber = 0;
    if (!ReadDecimal(rest.substr(0, nDash), 10, ullPid) ||
        !ReadDecimal(rest.substr(nDash + 1), 9, ullNumber) || ullPid > 0xFFFFFFFFull) {
        return false;
    }
    dwProcessId = static_cast<DWORD>(ullPid);
    return true;
}

// A process that exists but is not ours to look at (another user's, the system's) counts as living.
bool ProcessLives(DWORD dwProcessId) {
    if (dwProcessId == GetCurrentProcessId()) return true;
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
    if (hProcess == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    // An ended process stays open to whoever still holds a handle to it; its exit code tells.
    DWORD dwExitCode = 0;
    const bool bLives = !GetExitCodeProcess(hProcess, &dwExitCode) || dwExitCode == STILL_ACTIVE;
    CloseHandle(hProcess);
    return bLives;
}

// Removes the temporaries in dir that a replacement killed half-way left behind (a killed process can
// remove nothing): plain files of our name whose process has ended, so a save still running in another
// instance keeps its file. One that some process still holds open cannot be deleted and stays.
void RemoveStaleTemporaries(const std::string& dir) {
    // Appended piece by piece: joined with +, optimising GCC 12 warns of an overlapping copy that cannot be.
    std::string name = "*";
    name += kTempTag;
    name += '*';
    name += kTempExtension;
    const std::string pattern = JoinPath(dir, name);
    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA(pattern.c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE) return;
    const DWORD dwNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    do {
        DWORD dwProcessId = 0;
        if ((found.dwFileAttributes & dwNotPlain) != 0 || !IsOurTemporary(found.cFileName, dwProcessId) ||
            ProcessLives(dwProcessId)) {
            continue;
        }
        DeleteFileA(JoinPath(dir, found.cFileName).c_str());
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
}

}  // namespace

bool WriteAllBytesToFile(void* hFile, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD nChunk = static_cast<DWORD>(std::min(bytes.size(), kWriteChunk));
        DWORD nWritten = 0;
        if (!WriteFile(static_cast<HANDLE>(hFile), bytes.data(), nChunk, &nWritten, nullptr) ||
            nWritten == 0) {
            return false;
        }
        bytes.remove_prefix(nWritten);
    }
    return true;
}

std::string DirectoryOfPath(const std::string& path) {
    const std::size_t nSlash = path.find_last_of("\\/");
    if (nSlash == std::string::npos) return ".";
    // "C:\x.ini" lives in "C:\", not in "C:" (which names the drive's current directory).
    if (nSlash == 2 && path[1] == ':') return path.substr(0, 3);
    if (nSlash == 0) return path.substr(0, 1);
    return path.substr(0, nSlash);
}

CWin32FileService::CWin32FileService(Win32FileWriter writer) : m_writer(std::move(writer)) {}

FileReadResult CWin32FileService::ReadWholeFile(const char* pszPath, std::string& bytes,
                                                std::size_t nMaxBytes) {
    bytes.clear();
    if (pszPath == nullptr || *pszPath == '\0') return FileReadResult::Failed;
    HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD dwError = GetLastError();
        const bool bMissing = dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
        return bMissing ? FileReadResult::Missing : FileReadResult::Failed;
    }
    // Only a file on a disk, and no larger than asked for (a pipe or a device has no end to read to).
    LARGE_INTEGER size{};
    bool bOk = GetFileType(hFile) == FILE_TYPE_DISK && GetFileSizeEx(hFile, &size) && size.QuadPart >= 0 &&
               static_cast<unsigned long long>(size.QuadPart) <= nMaxBytes;
    std::string contents;
    std::vector<char> chunk(kReadChunk);
    while (bOk) {
        DWORD nRead = 0;
        if (!ReadFile(hFile, chunk.data(), kReadChunk, &nRead, nullptr) ||
            nRead > nMaxBytes - contents.size()) {
            bOk = false;
            break;
        }
        if (nRead == 0) break;
        contents.append(chunk.data(), nRead);
    }
    CloseHandle(hFile);
    if (!bOk) return FileReadResult::Failed;
    bytes = std::move(contents);
    return FileReadResult::Ok;
}

bool CWin32FileService::WriteTemporaryFile(void* hFile, std::string_view bytes) {
    // The contents are on the disk before the name points at them, so a crash leaves the old file or
    // the new one, never a half-written one.
    bool bOk = m_writer(hFile, bytes) && FlushFileBuffers(static_cast<HANDLE>(hFile)) != FALSE;
    if (!CloseHandle(static_cast<HANDLE>(hFile))) bOk = false;
    return bOk;
}

bool CWin32FileService::ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) {
    if (pszPath == nullptr || *pszPath == '\0') return false;
    const std::string path = pszPath;
    const DWORD dwOldAttributes = GetFileAttributesA(pszPath);
    // A directory is never replaced.
    if (IsDirectoryAttributes(dwOldAttributes)) return false;
    if (dwOldAttributes != INVALID_FILE_ATTRIBUTES && (dwOldAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        rule == ReadOnlyRule::Refuse) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    RemoveStaleTemporaries(DirectoryOfPath(path));
    std::string tempPath;
    HANDLE hTemp = CreateTemporaryFile(path, tempPath);
    if (hTemp == INVALID_HANDLE_VALUE) return false;
    bool bOk = WriteTemporaryFile(hTemp, bytes);
    if (bOk && dwOldAttributes != INVALID_FILE_ATTRIBUTES) {
        // A read-only file cannot be replaced; where the rule allows it, it is made writable only now,
        // when the new contents are whole, so a failure before leaves the old file exactly as it was.
        const DWORD dwKept = dwOldAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        const DWORD dwNew = dwKept != 0 ? dwKept : FILE_ATTRIBUTE_NORMAL;
        if ((dwOldAttributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesA(pszPath, dwNew);
        SetFileAttributesA(tempPath.c_str(), dwNew);
    }
    if (bOk && !MoveFileExA(tempPath.c_str(), pszPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        bOk = false;
        if (dwOldAttributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(pszPath, dwOldAttributes);
    }
    if (!bOk) DeleteFileA(tempPath.c_str());
    return bOk;
}

bool CWin32FileService::CanWriteInDirectory(const char* pszDir) {
    if (pszDir == nullptr || *pszDir == '\0') return false;
    // A program on a drive's root has the bare drive ("C:") for its folder, and its files are "C:\name":
    // the root is meant, not the drive's current directory, which is what the system takes "C:" for.
    std::string dir = pszDir;
    if (dir.size() == 2 && dir[1] == ':') dir += '\\';
    if (!IsDirectoryAttributes(GetFileAttributesA(dir.c_str()))) return false;
    std::string tempPath;
    HANDLE hTemp = CreateTemporaryFile(JoinPath(dir, ""), tempPath);
    if (hTemp == INVALID_HANDLE_VALUE) return false;
    CloseHandle(hTemp);
    DeleteFileA(tempPath.c_str());
    return true;
}

bool CWin32FileService::UserDataDirectory(std::string& dir) {
    char szAppData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                szAppData))) {
        return false;
    }
    std::string dataDir = szAppData;
    if (dataDir.empty()) return false;
    if (dataDir.back() != '\\') dataDir += '\\';
    dataDir += kDataDirName;
    if (!CreateDirectoryA(dataDir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (!IsDirectoryAttributes(GetFileAttributesA(dataDir.c_str()))) return false;
    dir = std::move(dataDir);
    return true;
}
