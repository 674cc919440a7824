// Whole-file reads and replacements on the real file system: binary bytes kept exactly, a failed
// replacement leaving the old file whole and no temporary file behind, a read-only file made writable
// and replaced, the directory checks and the user's data directory.

#include "platform/win32/Win32Files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/FileTestHelpers.h"
#include "tests/win32/Win32TestSupport.h"

using namespace win32test;

namespace {

namespace fs = std::filesystem;

using namespace filetest;

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

constexpr std::size_t kAny = std::size_t{1} << 30;  // a bound no test file comes near

// A process of this test program that never runs: its id is a live process's until it is ended.
class IdleProcess {
public:
    IdleProcess() {
        char szSelf[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, szSelf, MAX_PATH);
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        if (!CreateProcessA(szSelf, nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                            &m_pi)) {
            m_pi = {};
        }
    }
    ~IdleProcess() { End(); }
    IdleProcess(const IdleProcess&) = delete;
    IdleProcess& operator=(const IdleProcess&) = delete;

    DWORD Id() const { return m_pi.dwProcessId; }
    void End() {
        if (m_pi.hProcess == nullptr) return;
        TerminateProcess(m_pi.hProcess, 1);
        WaitForSingleObject(m_pi.hProcess, INFINITE);
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
        m_pi.hProcess = nullptr;
    }

private:
    PROCESS_INFORMATION m_pi = {};
};

// Whether name is "<file>.vokrm-<this process>-<digits>.tmp".
bool IsTemporaryOfThisProcess(const std::string& name, const std::string& file) {
    const std::string stem = file + ".vokrm-" + std::to_string(GetCurrentProcessId()) + "-";
    if (name.size() <= stem.size() + 4 || name.rfind(stem, 0) != 0 || !name.ends_with(".tmp")) return false;
    const std::string number = name.substr(stem.size(), name.size() - stem.size() - 4);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TEST(Win32FilesRead, GivesEveryByteAndTellsMissingFromFailed) {
    ScratchDir dir("vokrm-files");
    ASSERT_FALSE(dir.Path().empty());
    CWin32FileService files;
    WriteFile(dir / "settings.ini", kBinaryBytes);
    WriteFile(dir / "empty.ini", "");
    CreateDirectoryA((dir / "folder").c_str(), nullptr);

    std::string bytes = "stale";
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini").c_str(), bytes, kAny), FileReadResult::Ok);
    EXPECT_EQ(bytes, kBinaryBytes);
    EXPECT_EQ(files.ReadWholeFile((dir / "empty.ini").c_str(), bytes, kAny), FileReadResult::Ok);
    EXPECT_EQ(bytes, "");

    struct Case {
        std::string path;
        FileReadResult expected;
    };
    const Case cases[] = {
        {dir / "absent.ini", FileReadResult::Missing},
        {dir / "absent\\settings.ini", FileReadResult::Missing},
        {dir / "folder", FileReadResult::Failed},
        {"", FileReadResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bytes = "stale";
        EXPECT_EQ(files.ReadWholeFile(c.path.c_str(), bytes, kAny), c.expected);
        EXPECT_EQ(bytes, "");
    }
    EXPECT_EQ(files.ReadWholeFile(nullptr, bytes, kAny), FileReadResult::Failed);
}

// A file past the bound is not read at all.
TEST(Win32FilesRead, StopsAtTheBound) {
    ScratchDir dir("vokrm-files");
    CWin32FileService files;
    WriteFile(dir / "settings.ini", std::string(1000, 's'));
    std::string bytes;
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini").c_str(), bytes, 1000), FileReadResult::Ok);
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini").c_str(), bytes, 999), FileReadResult::Failed);
    EXPECT_EQ(bytes, "");
}

TEST(Win32FilesReplace, CreatesAndReplacesWithEveryByteAndLeavesNoTemporaryFile) {
    ScratchDir dir("vokrm-files");
    CWin32FileService files;
    const std::string path = dir / "LqRemote.ini";

    ASSERT_TRUE(files.ReplaceWholeFile(path.c_str(), kBinaryBytes, ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(path), kBinaryBytes);
    ASSERT_TRUE(files.ReplaceWholeFile(path.c_str(), "short", ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(path), "short") << "a shorter file leaves nothing of the longer one";
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"LqRemote.ini"});

    // A path in a directory that does not exist, or naming a directory, fails and creates nothing.
    EXPECT_FALSE(
        files.ReplaceWholeFile((dir / "absent\\LqRemote.ini").c_str(), "x", ReadOnlyRule::MakeWritable));
    CreateDirectoryA((dir / "folder").c_str(), nullptr);
    EXPECT_FALSE(files.ReplaceWholeFile((dir / "folder").c_str(), "x", ReadOnlyRule::MakeWritable));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_FALSE(files.ReplaceWholeFile("", "x", ReadOnlyRule::MakeWritable));
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"LqRemote.ini", "folder"}));
}

TEST(Win32FilesReplace, AFailedWriteKeepsTheOldFileWholeAndReadOnly) {
    ScratchDir dir("vokrm-files");
    const std::string path = dir / "DocBmp0.bmp";
    WriteFile(path, kBinaryBytes);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));

    // The disk fills after half of the new bytes.
    CWin32FileService files([](void* hFile, std::string_view bytes) {
        WriteAllBytesToFile(hFile, bytes.substr(0, bytes.size() / 2));
        return false;
    });
    EXPECT_FALSE(files.ReplaceWholeFile(path.c_str(), std::string(1000, 'n'), ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(path), kBinaryBytes);
    EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u) << "nothing of the old file changed";
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"DocBmp0.bmp"}) << "the temporary file is gone";
}

// A read-only file is made writable and replaced where the rule allows it (the slot files); where the
// rule keeps it (the settings file), the replacement fails and nothing of the file changes.
TEST(Win32FilesReplace, AReadOnlyFileFollowsTheRule) {
    for (const ReadOnlyRule rule : {ReadOnlyRule::MakeWritable, ReadOnlyRule::Refuse}) {
        const bool bReplaced = rule == ReadOnlyRule::MakeWritable;
        SCOPED_TRACE(bReplaced ? "make writable" : "refuse");
        ScratchDir dir("vokrm-files");
        CWin32FileService files;
        const std::string path = dir / "DocBmp9.bmp";
        WriteFile(path, "old picture, longer than the new one");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));

        EXPECT_EQ(files.ReplaceWholeFile(path.c_str(), "new", rule), bReplaced);
        EXPECT_EQ(ReadFile(path), bReplaced ? "new" : "old picture, longer than the new one");
        EXPECT_EQ((AttributesOf(path) & FILE_ATTRIBUTE_READONLY) != 0, !bReplaced);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"DocBmp9.bmp"});
        // Writable now, or made so by hand: the next replacement works under either rule.
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
        EXPECT_TRUE(files.ReplaceWholeFile(path.c_str(), "newer", ReadOnlyRule::Refuse));
        EXPECT_EQ(ReadFile(path), "newer");
    }
}

// While a replacement writes, its temporary beside the file bears our name and this process's id, by
// which a later save tells a temporary left by a killed save from one still being written.
TEST(Win32FilesReplace, TheTemporaryNamesTheFileAndTheProcess) {
    ScratchDir dir("vokrm-files");
    std::vector<std::string> namesWhileWriting;
    CWin32FileService files([&](void* hFile, std::string_view bytes) {
        namesWhileWriting = NamesIn(dir.Path());
        return WriteAllBytesToFile(hFile, bytes);
    });
    WriteFile(dir / "LqRemote.ini", "old");
    ASSERT_TRUE(files.ReplaceWholeFile((dir / "LqRemote.ini").c_str(), "new", ReadOnlyRule::Refuse));
    ASSERT_EQ(namesWhileWriting.size(), 2u);
    EXPECT_EQ(namesWhileWriting[0], "LqRemote.ini");
    EXPECT_TRUE(IsTemporaryOfThisProcess(namesWhileWriting[1], "LqRemote.ini")) << namesWhileWriting[1];
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"LqRemote.ini"});
}

// What a save killed half-way left behind goes at the next save into that directory: temporaries of
// ours whose process has ended. A save still running in another process, a temporary that a process
// still holds open, and every file of another name or kind are left alone.
TEST(Win32FilesReplace, RemovesStaleTemporariesOfOursOnly) {
    ScratchDir dir("vokrm-files");
    CWin32FileService files;
    IdleProcess live;
    IdleProcess ended;
    ASSERT_NE(live.Id(), 0u);
    ASSERT_NE(ended.Id(), 0u);
    ended.End();
    const std::string deadTag = ".vokrm-" + std::to_string(ended.Id()) + "-";
    const std::string liveTag = ".vokrm-" + std::to_string(live.Id()) + "-";
    const std::vector<std::string> stale = {"LqRemote.ini" + deadTag + "0.tmp",
                                            "DocBmp7.bmp" + deadTag + "12.tmp", deadTag + "3.tmp"};
    std::vector<std::string> kept = {
        "DocBmp7.bmp" + liveTag + "0.tmp",  // another process is still writing it
        "vrm1A2B.tmp",                      // the system's temporary name, anyone's
        "LqRemote.ini.backup",              // the user's
        "LqRemote.ini" + deadTag + ".tmp",  // not our name
        "LqRemote.ini" + deadTag + "1x.tmp",
        "LqRemote.ini" + deadTag + "1.tmp.old",
        "notes.vokrm--1.tmp",
        "notes.vokrm-x-1.tmp",
    };
    for (const std::string& name : stale) WriteFile(dir / name, "half a file");
    for (const std::string& name : kept) WriteFile(dir / name, "keep");
    ASSERT_TRUE(CreateDirectoryA((dir / ("Dir" + deadTag + "0.tmp")).c_str(), nullptr));
    kept.push_back("Dir" + deadTag + "0.tmp");
    // Held open by some process, which shares no deletion: the system will not delete it.
    const std::string held = "DocBmp3.bmp" + deadTag + "0.tmp";
    WriteFile(dir / held, "in use");
    kept.push_back(held);
    const HANDLE hHeld = CreateFileA((dir / held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);

    EXPECT_TRUE(files.ReplaceWholeFile((dir / "settings.ini").c_str(), "new", ReadOnlyRule::Refuse));
    CloseHandle(hHeld);
    kept.push_back("settings.ini");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(NamesIn(dir.Path()), kept);
    EXPECT_EQ(ReadFile(dir / held), "in use");
}

// Where our longer name for the temporary would not fit the system's path limit, a replacement still
// works, as it does for any file whose own path fits.
TEST(Win32FilesReplace, WorksInADirectoryTooDeepForTheTemporarysName) {
    ScratchDir dir("vokrm-files");
    std::string deep = dir.Path();
    while (deep.size() < MAX_PATH - 20) {
        const std::size_t n = std::min<std::size_t>(40, MAX_PATH - 20 - deep.size());
        deep += '\\';
        deep.append(n, 'd');
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    }
    const std::string path = deep + "\\LqRemote.ini";
    ASSERT_LT(path.size(), static_cast<std::size_t>(MAX_PATH));
    CWin32FileService files;
    EXPECT_TRUE(files.CanWriteInDirectory(deep.c_str()));
    ASSERT_TRUE(files.ReplaceWholeFile(path.c_str(), "new", ReadOnlyRule::Refuse));
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(NamesIn(deep), std::vector<std::string>{"LqRemote.ini"});
}

TEST(Win32FilesDirectories, WritableOnlyWhereAFileCanBeMadeAndNothingIsLeftThere) {
    ScratchDir dir("vokrm-files");
    CWin32FileService files;
    WriteFile(dir / "plain.txt", "x");

    EXPECT_TRUE(files.CanWriteInDirectory(dir.Path().c_str()));
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"plain.txt"});
    EXPECT_FALSE(files.CanWriteInDirectory((dir / "absent").c_str()));
    EXPECT_FALSE(files.CanWriteInDirectory((dir / "plain.txt").c_str()));
    EXPECT_FALSE(files.CanWriteInDirectory(""));
    EXPECT_FALSE(files.CanWriteInDirectory(nullptr));
}

namespace {

// Moves the process's current directory to dir, and puts it back at the end.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& dir) {
        char szOld[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, szOld);
        m_old = szOld;
        m_bSet = SetCurrentDirectoryA(dir.c_str()) != FALSE;
    }
    ~ScopedCurrentDirectory() { SetCurrentDirectoryA(m_old.c_str()); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    std::string m_old;
    bool m_bSet = false;
};

// A drive letter with no drive behind it, and a colon; empty when every letter is taken.
std::string MissingDrive() {
    const DWORD dwDrives = GetLogicalDrives();
    for (char c = 'Y'; c >= 'D'; --c)
        if ((dwDrives & (1u << (c - 'A'))) == 0) return std::string(1, c) + ":";
    return std::string();
}

}  // namespace

// A program on a drive's root has the bare drive ("C:") for its folder, its path cut at the last
// separator; the files beside it are then "C:\name". The question is about that root, not about the
// drive's current directory, which a bare drive names for the system: here one that no longer exists,
// on a drive that is not the current one.
TEST(Win32FilesDirectories, ABareDriveIsAskedAboutItsRoot) {
    ScratchDir dir("vokrm-files");
    const std::string drive = dir.Path().substr(0, 2);
    const std::string root = drive + "\\";
    const std::string here = ModuleDirectory();
    ASSERT_EQ(drive[1], ':') << dir.Path();
    const auto Letter = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    if (Letter(here[0]) == Letter(drive[0])) GTEST_SKIP() << "the test program lies on " << drive;
    const std::vector<std::string> before = NamesIn(root);

    // A command shell keeps each drive's current directory in a variable of this name.
    const ScopedCurrentDirectory current(here);
    const ScopedVariable driveDir("=" + drive, (dir / "gone").c_str());
    ASSERT_TRUE(current.IsSet() && driveDir.IsSet());
    ASSERT_EQ(GetFileAttributesA(drive.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the drive's own directory is gone";
    CWin32FileService files;
    EXPECT_TRUE(files.CanWriteInDirectory(drive.c_str()));
    EXPECT_EQ(NamesIn(root), before) << "nothing is left on the root";

    const std::string missing = MissingDrive();
    if (!missing.empty()) {
        EXPECT_FALSE(files.CanWriteInDirectory(missing.c_str())) << missing;
    }
}

TEST(Win32FilesDirectories, UserDataDirectoryIsVokRMInTheUsersApplicationData) {
    CWin32FileService files;
    std::string dir;
    ASSERT_TRUE(files.UserDataDirectory(dir));
    const char* pszAppData = std::getenv("APPDATA");
    ASSERT_NE(pszAppData, nullptr);
    EXPECT_EQ(fs::path(dir), fs::path(pszAppData) / "VokRM");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(files.CanWriteInDirectory(dir.c_str()));
    // Asked again, the existing directory serves.
    std::string again;
    ASSERT_TRUE(files.UserDataDirectory(again));
    EXPECT_EQ(again, dir);
}

TEST(Win32FilesPaths, DirectoryOfAPath) {
    struct Case {
        const char* pszPath;
        const char* pszDir;
    };
    const Case cases[] = {
        {"C:\\VokRM\\LqRemote.ini", "C:\\VokRM"},
        {"C:\\x.ini", "C:\\"},
        {"C:/data/x.ini", "C:/data"},
        {"\\\\server\\share\\x.ini", "\\\\server\\share"},
        {"x.ini", "."},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryOfPath(c.pszPath), c.pszDir) << c.pszPath;
}
