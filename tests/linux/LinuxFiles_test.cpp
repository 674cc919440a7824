// Whole-file reads and replacements, and the user's directories, in a scratch directory.

#include "platform/linux/LinuxFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/FileTestHelpers.h"
#include "tests/linux/FifoGuard.h"
#include "tests/linux/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

using namespace filetest;

// All twelve permission bits, including setuid, setgid and sticky. When stat fails it returns
// 0xFFFFFFFF, which no mode equals, so a missing file fails every comparison instead of looking
// like mode 0.
unsigned int ModeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0xFFFFFFFFu;
    return st.st_mode & 07777;
}

// umask can only be read by setting it, so the mask is set to 0 and then put back. Between the two
// calls the process briefly runs with mask 0.
mode_t ProcessUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// An effective uid of 0 passes permission checks regardless of the mode bits. Tests that need a
// denied permission skip under root, and the chown test runs only there.
bool RunsAsRoot() { return geteuid() == 0; }

// 1 << 30 is 1073741824 bytes.
constexpr std::size_t kAny = std::size_t{1} << 30;  // a bound no test file comes near

}  // namespace

// Missing means the file or one of its parent directories does not exist. A directory, a path
// through a regular file, an empty path and a null path all report Failed instead.
TEST(LinuxFilesRead, TellsMissingFromFailed) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    WriteFile(dir / "settings.ini", kBinaryBytes);
    WriteFile(dir / "empty.ini", "");
    fs::create_directory(dir / "folder");

    // The "stale" contents show that a successful read replaces the buffer instead of appending to
    // it.
    std::string bytes = "stale";
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini").c_str(), bytes, kAny), FileReadResult::Ok);
    EXPECT_EQ(bytes, kBinaryBytes);
    EXPECT_EQ(files.ReadWholeFile((dir / "empty.ini").c_str(), bytes, kAny), FileReadResult::Ok);
    EXPECT_EQ(bytes, "");

    // Reset before each call, so the check below shows that Missing empties the buffer.
    bytes = "stale";
    EXPECT_EQ(files.ReadWholeFile((dir / "absent.ini").c_str(), bytes, kAny), FileReadResult::Missing);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(files.ReadWholeFile((dir / "absent/settings.ini").c_str(), bytes, kAny),
              FileReadResult::Missing);
    EXPECT_EQ(files.ReadWholeFile((dir / "folder").c_str(), bytes, kAny), FileReadResult::Failed);
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini/x").c_str(), bytes, kAny), FileReadResult::Failed);
    EXPECT_EQ(files.ReadWholeFile("", bytes, kAny), FileReadResult::Failed);
    EXPECT_EQ(files.ReadWholeFile(nullptr, bytes, kAny), FileReadResult::Failed);
}

// A FIFO under a file's name would keep an open for reading waiting for a writer, for ever.
TEST(LinuxFilesRead, NeverWaitsOnAFifo) {
    // Both the read and the replace must return. The read reports Failed with an empty buffer, and
    // the replace returns false.
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    const std::string path = dir / "DocBmp1.bmp";
    ASSERT_TRUE(MakeFifo(path));
    FileReadResult result = FileReadResult::Ok;
    std::string bytes = "stale";
    EXPECT_TRUE(EndsWithoutWaitingOn(path, [&] { result = files.ReadWholeFile(path.c_str(), bytes, kAny); }));
    EXPECT_EQ(result, FileReadResult::Failed);
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(EndsWithoutWaitingOn(
        path, [&] { EXPECT_FALSE(files.ReplaceWholeFile(path.c_str(), "x", ReadOnlyRule::MakeWritable)); }));
}

// A file past the bound is not read at all, and neither is a device without end behind a link.
TEST(LinuxFilesRead, StopsAtTheBound) {
    // The bound is inclusive: a 1000-byte file reads under a bound of 1000 but fails under 999,
    // leaving nothing. The link is followed to /dev/zero, which would never reach an end, and even
    // the kAny bound gives Failed.
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    WriteFile(dir / "settings.ini", std::string(1000, 's'));
    fs::create_symlink("/dev/zero", dir / "zero.ini");
    std::string bytes;
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini").c_str(), bytes, 1000), FileReadResult::Ok);
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(files.ReadWholeFile((dir / "settings.ini").c_str(), bytes, 999), FileReadResult::Failed);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(files.ReadWholeFile((dir / "zero.ini").c_str(), bytes, kAny), FileReadResult::Failed);
    EXPECT_EQ(bytes, "");
}

TEST(LinuxFilesRead, ReadsMoreThanOneChunk) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    std::string big(200000, '\0');
    // The value i*7 + i/251, cut to a char, includes zero bytes and does not repeat with any
    // power-of-two period. For example, i=251 gives 1758, which is stored as 222. A chunk that is
    // dropped, repeated or put in the wrong place shows up as a mismatch.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile(dir / "slot.bmp", big);
    std::string bytes;
    ASSERT_EQ(files.ReadWholeFile((dir / "slot.bmp").c_str(), bytes, kAny), FileReadResult::Ok);
    EXPECT_EQ(bytes, big);
}

// A new file gets 0666 less the umask; under umask 022 that is 0644. The listing shows that the
// temporary file is gone.
TEST(LinuxFilesReplace, CreatesAMissingFileWithTheUsualPermissions) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    ASSERT_TRUE(
        files.ReplaceWholeFile((dir / "settings.ini").c_str(), kBinaryBytes, ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(dir / "settings.ini"), kBinaryBytes);
    EXPECT_EQ(ModeOf(dir / "settings.ini"), 0666u & ~ProcessUmask());
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"settings.ini"});
}

// The new file keeps the old one's permissions, and its owner may always read and write it: a file the
// owner cannot read would never load back. A read-only file (no write permission for its owner; root
// could write it anyway) is replaced only where the rule says so.
TEST(LinuxFilesReplace, KeepsPermissionsAndTheReadOnlyRule) {
    struct Case {
        unsigned int uOldMode;
        ReadOnlyRule rule;
        unsigned int uNewMode;  // 0: refused, the old file stays
    };
    // Owner write is present (0640, 0755, 0200): the mode is kept, and owner read is added to 0200
    // to give 0600. Owner write is absent: Refuse fails and leaves the file alone, while
    // MakeWritable adds owner read and write, so 0444 becomes 0644 and 0000 becomes 0600.
    const Case cases[] = {
        {0640, ReadOnlyRule::Refuse, 0640},       {0755, ReadOnlyRule::Refuse, 0755},
        {0200, ReadOnlyRule::Refuse, 0600},       {0444, ReadOnlyRule::Refuse, 0},
        {0400, ReadOnlyRule::Refuse, 0},          {0000, ReadOnlyRule::Refuse, 0},
        {0640, ReadOnlyRule::MakeWritable, 0640}, {0444, ReadOnlyRule::MakeWritable, 0644},
        {0400, ReadOnlyRule::MakeWritable, 0600}, {0000, ReadOnlyRule::MakeWritable, 0600},
        {0200, ReadOnlyRule::MakeWritable, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uOldMode) +
                     (c.rule == ReadOnlyRule::Refuse ? " refuse" : " make writable"));
        ScratchDir dir("vokrm-files");
        CLinuxFileService files;
        const std::string path = dir / "settings.ini";
        const std::string old = "old contents, longer than the new ones\n";
        WriteFile(path, old);
        ASSERT_EQ(chmod(path.c_str(), c.uOldMode), 0);

        // The call returns true exactly when the case expects a new mode.
        EXPECT_EQ(files.ReplaceWholeFile(path.c_str(), "new\n", c.rule), c.uNewMode != 0);
        EXPECT_EQ(ModeOf(path), c.uNewMode != 0 ? c.uNewMode : c.uOldMode);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"settings.ini"});
        // Opened up first so the test can read modes like 0000 or 0200 back.
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadFile(path), c.uNewMode != 0 ? "new\n" : old);
    }
}

// A file kept elsewhere and linked in is written where the link points; the link stays.
TEST(LinuxFilesReplace, WritesThroughALink) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    fs::create_directories(dir / "elsewhere/deeper");
    WriteFile(dir / "elsewhere/deeper/target.bmp", "old");
    ASSERT_EQ(chmod((dir / "elsewhere/deeper/target.bmp").c_str(), 0640), 0);
    // A relative link to a relative link: each is read from where it lies.
    fs::create_symlink("deeper/target.bmp", dir / "elsewhere/hop.bmp");
    fs::create_symlink("elsewhere/hop.bmp", dir / "slot.bmp");

    ASSERT_TRUE(files.ReplaceWholeFile((dir / "slot.bmp").c_str(), "new", ReadOnlyRule::MakeWritable));
    EXPECT_EQ(fs::read_symlink(dir / "slot.bmp"), "elsewhere/hop.bmp");
    EXPECT_EQ(fs::read_symlink(dir / "elsewhere/hop.bmp"), "deeper/target.bmp");
    EXPECT_EQ(ReadFile(dir / "elsewhere/deeper/target.bmp"), "new");
    // The target keeps its 0640. The listing shows that no temporary is left in the target's
    // directory, where the new file is made.
    EXPECT_EQ(ModeOf(dir / "elsewhere/deeper/target.bmp"), 0640u);
    EXPECT_EQ(NamesIn(dir / "elsewhere/deeper"), std::vector<std::string>{"target.bmp"});

    // A link to nothing yet: the file is made where it points.
    fs::create_symlink("elsewhere/new.ini", dir / "dangling.ini");
    ASSERT_TRUE(files.ReplaceWholeFile((dir / "dangling.ini").c_str(), "made", ReadOnlyRule::MakeWritable));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.ini"));
    EXPECT_EQ(ReadFile(dir / "elsewhere/new.ini"), "made");

    // A loop of links names no file.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    // Following the loop never reaches a file, so the replace returns false.
    EXPECT_FALSE(files.ReplaceWholeFile((dir / "loop-a").c_str(), "x", ReadOnlyRule::MakeWritable));
}

// What a save killed half-way left behind goes at the next save: temporaries of ours whose process is
// gone. A save still running in another process, and every file of another name, are left alone.
TEST(LinuxFilesReplace, RemovesStaleTemporariesOfOursOnly) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    // The child exits at once. Once it is reaped, its pid names no running process, which makes it
    // the tag of a dead save.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string deadTag = ".vokrm-" + std::to_string(gone) + "-";
    // The parent of the test process is alive while the test runs, so temporaries carrying its pid
    // count as in use.
    const std::string liveTag = ".vokrm-" + std::to_string(getppid()) + "-";
    // A temporary's name is any name, then ".vokrm-", the pid, '-' and exactly six characters.
    // Nothing before the tag is also allowed.
    const std::vector<std::string> stale = {"LqRemote.ini" + deadTag + "a1B2c3",
                                            "DocBmp7.bmp" + deadTag + "Zz9yX8", deadTag + "q1w2e3"};
    std::vector<std::string> kept = {
        "DocBmp7.bmp" + liveTag + "a1B2c3",  // another process is still writing it
        "LqRemote.ini.backup",               // the user's
        "LqRemote.ini.a1B2c3",               // not our name
        "LqRemote.ini" + deadTag + "a1B2",   // too short to be ours
        "LqRemote.ini" + deadTag + "a1B2c3d",
        "notes.vokrm-x-a1B2c3",
    };
    for (const std::string& name : stale) WriteFile(dir / name, "half a file");
    for (const std::string& name : kept) WriteFile(dir / name, "keep");
    fs::create_directory(dir / ("Dir" + deadTag + "a1B2c3"));
    kept.push_back("Dir" + deadTag + "a1B2c3");

    // Saving an unrelated file is enough to sweep the whole directory.
    ASSERT_TRUE(files.ReplaceWholeFile((dir / "settings.ini").c_str(), "new", ReadOnlyRule::MakeWritable));
    kept.push_back("settings.ini");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(NamesIn(dir.Path()), kept);
}

// Empty contents produce an empty file, not a failure.
TEST(LinuxFilesReplace, ReplacesWithNothing) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    WriteFile(dir / "slot1.bmp", kBinaryBytes);
    ASSERT_TRUE(files.ReplaceWholeFile((dir / "slot1.bmp").c_str(), "", ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(dir / "slot1.bmp"), "");
}

// Every failure leaves the old file as it was and no temporary file behind.
TEST(LinuxFilesReplace, AFailedWriteLeavesTheOldFileWhole) {
    ScratchDir dir("vokrm-files");
    const std::string path = dir / "settings.ini";
    WriteFile(path, kBinaryBytes);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    int nWrites = 0;
    // Half the bytes reach the temporary file, then the disk is full.
    CLinuxFileService files(ProcessEnvironment, [&nWrites](int fd, std::string_view bytes) {
        ++nWrites;
        WriteAllBytes(fd, bytes.substr(0, bytes.size() / 2));
        errno = ENOSPC;
        return false;
    });

    EXPECT_FALSE(files.ReplaceWholeFile(path.c_str(), std::string(10000, 'n'), ReadOnlyRule::MakeWritable));
    // A single call shows the replace stops at the first failed write without retrying.
    EXPECT_EQ(nWrites, 1);
    EXPECT_EQ(ReadFile(path), kBinaryBytes);
    // The old contents, the mode 0640 and a directory with no temporary all remain.
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"settings.ini"});
}

TEST(LinuxFilesReplace, RefusesWhatIsNoRegularFile) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    // A directory at the name is refused. The file inside it is untouched.
    fs::create_directory(dir / "settings.ini");
    WriteFile(dir / "settings.ini/inside", "x");

    EXPECT_FALSE(files.ReplaceWholeFile((dir / "settings.ini").c_str(), "new", ReadOnlyRule::MakeWritable));
    EXPECT_FALSE(
        files.ReplaceWholeFile((dir / "absent/settings.ini").c_str(), "new", ReadOnlyRule::MakeWritable));
    EXPECT_FALSE(files.ReplaceWholeFile("", "new", ReadOnlyRule::MakeWritable));
    EXPECT_FALSE(files.ReplaceWholeFile(nullptr, "new", ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(dir / "settings.ini/inside"), "x");
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"settings.ini"});
}

// A directory with mode 0500 allows reading and searching but not creating entries. The file
// itself stays writable, yet the replace fails, because the new contents go to a new file in the
// directory.
TEST(LinuxFilesReplace, FailsInADirectoryItCannotWrite) {
    if (RunsAsRoot()) GTEST_SKIP() << "permissions do not hold back root";
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    const std::string path = dir / "settings.ini";
    WriteFile(path, kBinaryBytes);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0500), 0);

    EXPECT_FALSE(files.ReplaceWholeFile(path.c_str(), "new", ReadOnlyRule::MakeWritable));
    EXPECT_EQ(ReadFile(path), kBinaryBytes);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"settings.ini"});
}

// A trailing slash is accepted, and the probe leaves no file behind. An absent path, a regular
// file, an empty path and a null path all give false.
TEST(LinuxFilesDirectory, CanWriteInDirectoryLeavesNothingBehind) {
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    WriteFile(dir / "file", "x");
    EXPECT_TRUE(files.CanWriteInDirectory(dir.Path().c_str()));
    EXPECT_TRUE(files.CanWriteInDirectory((dir.Path() + "/").c_str()));
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"file"});

    EXPECT_FALSE(files.CanWriteInDirectory((dir / "absent").c_str()));
    EXPECT_FALSE(files.CanWriteInDirectory((dir / "file").c_str()));
    EXPECT_FALSE(files.CanWriteInDirectory(""));
    EXPECT_FALSE(files.CanWriteInDirectory(nullptr));
}

TEST(LinuxFilesDirectory, CannotWriteInAReadOnlyDirectory) {
    if (RunsAsRoot()) GTEST_SKIP() << "permissions do not hold back root";
    ScratchDir dir("vokrm-files");
    CLinuxFileService files;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    EXPECT_FALSE(files.CanWriteInDirectory(dir.Path().c_str()));
}

// An absolute XDG_CONFIG_HOME gets "/vokrm" appended, and trailing slashes are dropped. An empty
// or relative value falls back to HOME plus "/.config/vokrm", with doubled slashes collapsed.
// Without an absolute HOME there is no directory. Missing parents are made, and the result has
// mode 0700.
TEST(LinuxFilesDirectory, UserDataDirectoryFollowsTheEnvironment) {
    ScratchDir dir("vokrm-files");
    struct Case {
        const char* pszXdg;       // XDG_CONFIG_HOME, under the scratch directory when it starts with '/'
        const char* pszHome;      // HOME, likewise
        const char* pszExpected;  // under the scratch directory; null: no directory
    };
    const Case cases[] = {
        {"/xdg", "/home", "/xdg/vokrm"},
        {"/deep/er/xdg", "/home", "/deep/er/xdg/vokrm"},  // parents made too
        {"/xdg2/", "/home", "/xdg2/vokrm"},
        {"", "/home", "/home/.config/vokrm"},
        {"relative/xdg", "/home2", "/home2/.config/vokrm"},  // a relative one does not count
        {nullptr, "/home3//", "/home3/.config/vokrm"},
        {nullptr, nullptr, nullptr},
        {"relative", "relative/home", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszXdg ? c.pszXdg : "(unset)") + " " +
                     (c.pszHome ? c.pszHome : "(unset)"));
        std::map<std::string, std::string> env;
        // Absolute values are moved under the scratch directory so the real home is never touched.
        // Relative ones pass through as they are. For "", psz[0] is the terminating zero.
        auto inScratch = [&](const char* psz) { return psz[0] == '/' ? dir.Path() + psz : std::string(psz); };
        if (c.pszXdg != nullptr) env["XDG_CONFIG_HOME"] = inScratch(c.pszXdg);
        if (c.pszHome != nullptr) env["HOME"] = inScratch(c.pszHome);
        CLinuxFileService files(FakeEnvironment(env));

        std::string result = "unchanged";
        const bool bOk = files.UserDataDirectory(result);
        // On failure the result string is left as it was.
        if (c.pszExpected == nullptr) {
            EXPECT_FALSE(bOk);
            EXPECT_EQ(result, "unchanged");
            continue;
        }
        ASSERT_TRUE(bOk);
        EXPECT_EQ(result, dir.Path() + c.pszExpected);
        EXPECT_TRUE(fs::is_directory(result));
        EXPECT_EQ(ModeOf(result), 0700u);
        // A second call finds what the first one made.
        EXPECT_TRUE(files.UserDataDirectory(result));
    }
}

// A regular file stands where the directory would be made, so the call fails.
TEST(LinuxFilesDirectory, UserDataDirectoryFailsWhereAFileStands) {
    ScratchDir dir("vokrm-files");
    WriteFile(dir / "xdg", "not a directory");
    CLinuxFileService files(FakeEnvironment({{"XDG_CONFIG_HOME", dir / "xdg"}}));
    std::string result;
    EXPECT_FALSE(files.UserDataDirectory(result));
}

// A new directory gets 0700, and an existing 0777 one is tightened to 0700. Parents are not made:
// a missing one gives ENOENT.
TEST(LinuxFilesPrivateDirectory, IsMadeOrCheckedForTheUserAlone) {
    ScratchDir dir("vokrm-files");
    int nError = 0;

    EXPECT_TRUE(EnsurePrivateDirectory(dir / "new", nError));
    EXPECT_EQ(ModeOf(dir / "new"), 0700u);

    fs::create_directory(dir / "open");
    ASSERT_EQ(chmod((dir / "open").c_str(), 0777), 0);
    EXPECT_TRUE(EnsurePrivateDirectory(dir / "open", nError));
    EXPECT_EQ(ModeOf(dir / "open"), 0700u);

    // A link, even to a good directory, is not followed; the directory behind it stays as it was.
    fs::create_directory(dir / "target");
    ASSERT_EQ(chmod((dir / "target").c_str(), 0755), 0);
    fs::create_directory_symlink(dir / "target", dir / "link");
    EXPECT_FALSE(EnsurePrivateDirectory(dir / "link", nError));
    EXPECT_EQ(nError, ENOTDIR);
    EXPECT_EQ(ModeOf(dir / "target"), 0755u);

    WriteFile(dir / "file", "x");
    EXPECT_FALSE(EnsurePrivateDirectory(dir / "file", nError));
    EXPECT_EQ(nError, ENOTDIR);

    EXPECT_FALSE(EnsurePrivateDirectory(dir / "absent/new", nError));
    EXPECT_EQ(nError, ENOENT);
}

// A directory owned by uid 4242 is refused with EPERM instead of being taken over.
TEST(LinuxFilesPrivateDirectory, RefusesADirectoryOfAnotherUser) {
    if (!RunsAsRoot()) GTEST_SKIP() << "only root can give a directory away";
    ScratchDir dir("vokrm-files");
    fs::create_directory(dir / "theirs");
    ASSERT_EQ(chown((dir / "theirs").c_str(), 4242, 4242), 0);
    int nError = 0;
    EXPECT_FALSE(EnsurePrivateDirectory(dir / "theirs", nError));
    EXPECT_EQ(nError, EPERM);
}

// XDG_RUNTIME_DIR is used when it is an absolute, existing directory, with the trailing slash
// dropped. Otherwise the result is the fourth argument plus "/vokrm-" and the effective uid, made
// private.
TEST(LinuxFilesRuntimeDirectory, PrefersXdgRuntimeDirElseAPrivateOne) {
    ScratchDir dir("vokrm-files");
    fs::create_directory(dir / "run");
    WriteFile(dir / "file", "x");
    const std::string fallback = dir.Path() + "/vokrm-" + std::to_string(geteuid());
    struct Case {
        std::string runtimeDir;  // XDG_RUNTIME_DIR
        std::string expected;
    };
    // An empty value, a relative path, an absent directory and a regular file each lead to the
    // fallback.
    const Case cases[] = {
        {dir / "run", dir / "run"}, {dir / "run/", dir / "run"}, {"", fallback},
        {"relative/run", fallback}, {dir / "absent", fallback},  {dir / "file", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtimeDir);
        std::string result;
        int nError = 0;
        ASSERT_TRUE(UserRuntimeDirectory(FakeEnvironment({{"XDG_RUNTIME_DIR", c.runtimeDir}}), result, nError,
                                         dir.Path()));
        EXPECT_EQ(result, c.expected);
    }
    EXPECT_EQ(ModeOf(fallback), 0700u);
}

TEST(LinuxFilesRuntimeDirectory, RefusesAPlantedLink) {
    ScratchDir dir("vokrm-files");
    fs::create_directory(dir / "elsewhere");
    // A directory link already stands at the fallback name.
    fs::create_directory_symlink(dir / "elsewhere", dir.Path() + "/vokrm-" + std::to_string(geteuid()));
    std::string result = "unchanged";
    int nError = 0;
    // With no XDG_RUNTIME_DIR the fallback is tried. The link there is refused, so the call fails
    // with the result unchanged and an error code set.
    EXPECT_FALSE(UserRuntimeDirectory(FakeEnvironment({}), result, nError, dir.Path()));
    EXPECT_EQ(result, "unchanged");
    EXPECT_NE(nError, 0);
}
