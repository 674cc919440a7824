#include "platform/win32/Win32Files.h"

#include <windows.h>
// After <windows.h>, on which it builds.
#include <shlobj.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kReadChunk = 65536;
// Chunks of a write stay well below what a DWORD counts.
constexpr std::size_t kWriteChunk = 1u << 20;
// The prefix of the temporary files (GetTempFileNameA uses three characters of it).
constexpr const char* kTempPrefix = "vrm";
constexpr const char* kDataDirName = "VokRM";

bool IsDirectoryAttributes(DWORD dwAttributes) {
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A new, empty, uniquely named file in the directory; its path, or empty when none can be made.
std::string CreateTemporaryFile(const std::string& dir) {
    char szPath[MAX_PATH] = {};
    if (GetTempFileNameA(dir.c_str(), kTempPrefix, 0, szPath) == 0) return std::string();
    return szPath;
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

bool CWin32FileService::WriteTemporaryFile(const std::string& tempPath, std::string_view bytes) {
    HANDLE hFile = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    // The contents are on the disk before the name points at them, so a crash leaves the old file or
    // the new one, never a half-written one.
    bool bOk = m_writer(hFile, bytes) && FlushFileBuffers(hFile) != FALSE;
    if (!CloseHandle(hFile)) bOk = false;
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

    const std::string tempPath = CreateTemporaryFile(DirectoryOfPath(path));
    if (tempPath.empty()) return false;
    bool bOk = WriteTemporaryFile(tempPath, bytes);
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
    if (!IsDirectoryAttributes(GetFileAttributesA(pszDir))) return false;
    const std::string tempPath = CreateTemporaryFile(pszDir);
    if (tempPath.empty()) return false;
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
