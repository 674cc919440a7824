// The process service: the single-instance lock, version, program file, language, error texts, message
// box and debug line; and the power notices that logind's sleep signal turns into.

#include "platform/linux/LinuxProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/Messages.h"
#include "platform/linux/InstanceLockFile.h"
#include "platform/linux/InstanceNames.h"
#include "platform/linux/LogindPower.h"
#include "shell/ShellState.h"
#include "system/LangIndex.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/QtDialogDriving.h"
#include "tests/linux/QtTestApp.h"
#include "tests/linux/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "VOK_RM_2002_01_21";

EnvironmentReader RuntimeDirEnvironment(const ScratchDir& dir) {
    return FakeEnvironment({{"XDG_RUNTIME_DIR", dir.Path()}});
}

// Whether a process of its own could take the lock file now (flock locks of this process would not
// stand in its way otherwise).
bool OtherProcessCouldLock(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

}  // namespace

// --- The single-instance lock ---

TEST(LinuxProcessLock, FirstHolderOwnsItAndASecondHearsItExists) {
    ScratchDir dir("vokrm-process");
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    const std::string lockPath = InstanceLockPath(dir.Path(), kLockName);

    const MutexHandle hFirst = process.CreateInstanceMutex(true, kLockName);
    ASSERT_NE(hFirst, nullptr);
    EXPECT_EQ(process.LastError(), 0u);
    EXPECT_TRUE(fs::exists(lockPath));
    EXPECT_FALSE(OtherProcessCouldLock(lockPath));

    // As with a named mutex: a handle all the same, and the error that says who was first.
    const MutexHandle hSecond = process.CreateInstanceMutex(true, kLockName);
    ASSERT_NE(hSecond, nullptr);
    EXPECT_NE(hSecond, hFirst);
    EXPECT_EQ(process.LastError(), ERROR_ALREADY_EXISTS);

    // Letting go of the second handle leaves the first one's lock standing.
    EXPECT_TRUE(process.ReleaseInstanceMutex(hSecond));
    EXPECT_FALSE(OtherProcessCouldLock(lockPath));

    EXPECT_TRUE(process.ReleaseInstanceMutex(hFirst));
    EXPECT_TRUE(OtherProcessCouldLock(lockPath));
    const MutexHandle hAgain = process.CreateInstanceMutex(true, kLockName);
    ASSERT_NE(hAgain, nullptr);
    EXPECT_EQ(process.LastError(), 0u);
    EXPECT_TRUE(process.ReleaseInstanceMutex(hAgain));
}

TEST(LinuxProcessLock, AnotherProcessHoldingItMakesItExist) {
    ScratchDir dir("vokrm-process");
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    const std::string lockPath = InstanceLockPath(dir.Path(), kLockName);

    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(toChild[1]);
        close(fromChild[0]);
        CLinuxProcessService child(RuntimeDirEnvironment(dir));
        const bool bOwned = child.CreateInstanceMutex(true, kLockName) != nullptr && child.LastError() == 0;
        const char chAnswer = bOwned ? 'y' : 'n';
        if (write(fromChild[1], &chAnswer, 1) != 1) _exit(2);
        char chGo = 0;
        (void)!read(toChild[0], &chGo, 1);  // holds the lock until told to end
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char chAnswer = 0;
    ASSERT_EQ(read(fromChild[0], &chAnswer, 1), 1);
    ASSERT_EQ(chAnswer, 'y');

    const MutexHandle hMutex = process.CreateInstanceMutex(true, kLockName);
    EXPECT_NE(hMutex, nullptr);
    EXPECT_EQ(process.LastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(process.ReleaseInstanceMutex(hMutex));

    // The lock ends with the process that held it, without any release.
    close(toChild[1]);
    waitpid(pid, nullptr, 0);
    const MutexHandle hAfter = process.CreateInstanceMutex(true, kLockName);
    EXPECT_NE(hAfter, nullptr);
    EXPECT_EQ(process.LastError(), 0u);
    process.ReleaseInstanceMutex(hAfter);
    close(fromChild[0]);
}

TEST(LinuxProcessLock, StaysInsideTheRuntimeDirectory) {
    ScratchDir dir("vokrm-process");
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    const MutexHandle hMutex = process.CreateInstanceMutex(true, "../escape/attempt");
    ASSERT_NE(hMutex, nullptr);
    EXPECT_TRUE(fs::exists(dir.Path() + "/___escape_attempt.lock"));
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / "escape"));
    EXPECT_TRUE(process.ReleaseInstanceMutex(hMutex));
}

TEST(LinuxProcessLock, FailuresGiveNullAndTheirError) {
    ScratchDir dir("vokrm-process");
    // A link planted where the lock file goes is not followed.
    const std::string victim = dir.Path() + "/victim";
    ASSERT_EQ(symlink(victim.c_str(), InstanceLockPath(dir.Path(), kLockName).c_str()), 0);
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    EXPECT_EQ(process.CreateInstanceMutex(true, kLockName), nullptr);
    EXPECT_EQ(process.LastError(), static_cast<std::uint32_t>(ELOOP));
    EXPECT_FALSE(fs::exists(victim));

    // A failure after an earlier success does not leave the success standing.
    const MutexHandle hOther = process.CreateInstanceMutex(true, "other");
    ASSERT_NE(hOther, nullptr);
    EXPECT_EQ(process.LastError(), 0u);
    EXPECT_EQ(process.CreateInstanceMutex(true, kLockName), nullptr);
    EXPECT_EQ(process.LastError(), static_cast<std::uint32_t>(ELOOP));
    EXPECT_TRUE(process.ReleaseInstanceMutex(hOther));
}

TEST(LinuxProcessLock, WhatCannotHoldTheLockIsNamedWithWhatToDo) {
    const struct {
        const char* pszWhat;
        std::function<void(const std::string&)> plant;  // puts it at the lock path
        const char* pszSays;
    } cases[] = {
        {"directory", [](const std::string& p) { fs::create_directory(p); }, " is a directory"},
        {"link", [](const std::string& p) { fs::create_symlink("/nonexistent/target", p); },
         " is a symbolic link"},
        {"pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, " is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ScratchDir dir("vokrm-process");
        const std::string lockPath = InstanceLockPath(dir.Path(), kLockName);
        c.plant(lockPath);
        CLinuxProcessService process(RuntimeDirEnvironment(dir));
        std::string problem;
        EXPECT_EQ(process.TakeInstanceLock(kLockName, problem), InstanceLockResult::Failed);
        EXPECT_NE(problem.find(lockPath + c.pszSays), std::string::npos) << problem;
        EXPECT_NE(problem.find("Remove or rename it"), std::string::npos) << problem;
        // Nothing was taken for the core to get, and what stands there is left alone.
        EXPECT_EQ(process.CreateInstanceMutex(true, kLockName), nullptr);
        EXPECT_TRUE(fs::exists(fs::symlink_status(lockPath)));
    }
}

TEST(LinuxProcessLock, OtherFailuresSayWhereAndWhy) {
    // What the kernel answered, for a path where nothing of the wrong kind stands.
    const struct {
        int nError;
        const char* pszPath;
        std::vector<std::string> says;
    } cases[] = {
        {EACCES,
         "/run/user/1000/absent/VOK.lock",
         {"/run/user/1000/absent/VOK.lock: " + std::string(std::strerror(EACCES)),
          "Make sure /run/user/1000/absent is your own"}},
        {EROFS, "/x.lock", {"/x.lock: " + std::string(std::strerror(EROFS)), "Make sure / is"}},
        {ENOTDIR, "", {"no runtime directory", "XDG_RUNTIME_DIR", std::strerror(ENOTDIR)}},
    };
    for (const auto& c : cases) {
        // Made here rather than in the table: optimising GCC 12 warns that a string of the table's
        // attempts may be used uninitialised, which cannot happen.
        LockFileAttempt attempt;
        attempt.nError = c.nError;
        attempt.path = c.pszPath;
        const std::string problem = InstanceLockProblem(attempt);
        for (const std::string& part : c.says) EXPECT_NE(problem.find(part), std::string::npos) << problem;
        EXPECT_NE(problem.find("then start vokrm again"), std::string::npos) << problem;
    }
}

TEST(LinuxProcessLock, ALockTakenAheadIsTheOneTheProgramGets) {
    ScratchDir dir("vokrm-process");
    const std::string lockPath = InstanceLockPath(dir.Path(), kLockName);
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    std::string problem = "stale";
    ASSERT_EQ(process.TakeInstanceLock(kLockName, problem), InstanceLockResult::Taken);
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(OtherProcessCouldLock(lockPath));

    const MutexHandle hMutex = process.CreateInstanceMutex(true, kLockName);
    ASSERT_NE(hMutex, nullptr);
    EXPECT_EQ(process.LastError(), 0u);
    // Handed out once: a second ask opens the file anew and finds it held.
    const MutexHandle hSecond = process.CreateInstanceMutex(true, kLockName);
    EXPECT_EQ(process.LastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(process.ReleaseInstanceMutex(hSecond));
    EXPECT_TRUE(process.ReleaseInstanceMutex(hMutex));
    EXPECT_TRUE(OtherProcessCouldLock(lockPath));
}

TEST(LinuxProcessLock, ALockHeldByAnotherProcessIsHeldElsewhereAndTheProgramHearsItExists) {
    ScratchDir dir("vokrm-process");
    const std::string lockPath = InstanceLockPath(dir.Path(), kLockName);
    const int fdOther = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fdOther, 0);
    // A lock of another open file stands in the way as another process's would.
    ASSERT_EQ(flock(fdOther, LOCK_EX | LOCK_NB), 0);
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    std::string problem;
    EXPECT_EQ(process.TakeInstanceLock(kLockName, problem), InstanceLockResult::HeldElsewhere);
    EXPECT_EQ(problem, "");
    const MutexHandle hMutex = process.CreateInstanceMutex(true, kLockName);
    EXPECT_NE(hMutex, nullptr);
    EXPECT_EQ(process.LastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(process.ReleaseInstanceMutex(hMutex));
    close(fdOther);
}

TEST(LinuxProcessLock, ReleaseTakesOnlyLiveHandles) {
    ScratchDir dir("vokrm-process");
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    const MutexHandle hMutex = process.CreateInstanceMutex(true, kLockName);
    ASSERT_NE(hMutex, nullptr);
    EXPECT_TRUE(process.ReleaseInstanceMutex(hMutex));
    EXPECT_FALSE(process.ReleaseInstanceMutex(hMutex));
    EXPECT_FALSE(process.ReleaseInstanceMutex(nullptr));
    int nNotAHandle = 0;
    EXPECT_FALSE(process.ReleaseInstanceMutex(reinterpret_cast<MutexHandle>(&nNotAHandle)));
}

TEST(LinuxProcessLock, AnUnnamedLockIsNobodyElses) {
    ScratchDir dir("vokrm-process");
    CLinuxProcessService process(RuntimeDirEnvironment(dir));
    const MutexHandle hFirst = process.CreateInstanceMutex(true, nullptr);
    const MutexHandle hSecond = process.CreateInstanceMutex(true, "");
    ASSERT_NE(hFirst, nullptr);
    ASSERT_NE(hSecond, nullptr);
    EXPECT_EQ(process.LastError(), 0u);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_TRUE(process.ReleaseInstanceMutex(hFirst));
    EXPECT_TRUE(process.ReleaseInstanceMutex(hSecond));
}

// --- Version, program file, separator ---

TEST(LinuxProcessVersion, AnswersTheNtFamilyInBothForms) {
    CLinuxProcessService process;
    OsVersionInfo info{};
    info.dwOSVersionInfoSize = kOsVersionInfoExSize;
    info.wServicePackMajor = 77;
    ASSERT_TRUE(process.QueryVersion(info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.wServicePackMajor, 0u);

    // The plain form ends before the service pack numbers: those are left alone.
    OsVersionInfo plain{};
    plain.dwOSVersionInfoSize = kOsVersionInfoSize;
    plain.wServicePackMajor = 77;
    ASSERT_TRUE(process.QueryVersion(plain));
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(plain.dwMajorVersion, 5u);
    EXPECT_EQ(plain.wServicePackMajor, 77u);

    for (const std::uint32_t nSize : {0u, 147u, 155u, 157u, 1000u}) {
        SCOPED_TRACE(nSize);
        OsVersionInfo other{};
        other.dwOSVersionInfoSize = nSize;
        EXPECT_FALSE(process.QueryVersion(other));
        EXPECT_EQ(other.dwPlatformId, 0u);
        EXPECT_EQ(process.LastError(), static_cast<std::uint32_t>(EINVAL));
    }
}

TEST(LinuxProcessModule, CopiesThePathAsTheSystemCallDoes) {
    CLinuxProcessService process;
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    ASSERT_GT(exe.size(), 4u);
    const auto nExe = static_cast<std::uint32_t>(exe.size());

    const struct {
        std::uint32_t nSize;
        std::uint32_t nAnswer;
        std::string text;  // what the buffer holds, up to its terminator
    } cases[] = {
        {nExe + 10, nExe, exe},
        {nExe + 1, nExe, exe},                  // just fits
        {nExe, nExe, exe.substr(0, nExe - 1)},  // one short: cut, and the answer says so
        {4, 4, exe.substr(0, 3)},
        {1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nSize);
        std::string buffer(c.nSize + 8, '#');
        EXPECT_EQ(process.QueryModuleFileName(nullptr, buffer.data(), c.nSize), c.nAnswer);
        EXPECT_EQ(std::string(buffer.c_str()), c.text);
        // Nothing beyond the buffer it was given.
        EXPECT_EQ(buffer.substr(c.nSize), std::string(8, '#'));
    }
    char chBuffer = '#';
    EXPECT_EQ(process.QueryModuleFileName(nullptr, &chBuffer, 0), 0u);
    EXPECT_EQ(chBuffer, '#');
    EXPECT_EQ(process.QueryModuleFileName(nullptr, nullptr, 100), 0u);
    EXPECT_EQ(process.PathSeparator(), '/');
}

TEST(LinuxProcessModule, NamesTheProgramFileItIsGivenInsteadOfItsOwn) {
    // The launcher's file, for a program that a launcher started in its own place.
    CLinuxProcessService process(ProcessEnvironment, "/opt/vokrm/bin/vokrm");
    char szPath[64] = {};
    EXPECT_EQ(process.QueryModuleFileName(nullptr, szPath, sizeof szPath), 20u);
    EXPECT_STREQ(szPath, "/opt/vokrm/bin/vokrm");
    char szCut[5] = {};
    EXPECT_EQ(process.QueryModuleFileName(nullptr, szCut, sizeof szCut), 5u);
    EXPECT_STREQ(szCut, "/opt");
    EXPECT_EQ(process.LastError(), static_cast<std::uint32_t>(ENAMETOOLONG));
}

// --- Language ---

namespace {

// The ids the core tells apart, and the one id every other language gets.
constexpr std::uint16_t kZhCn = 2052;
constexpr std::uint16_t kZhTw = 1028;
constexpr std::uint16_t kEnUs = 1033;
constexpr std::uint16_t kOther = 0x0C00;

// The core's language index for what the service reads from LANG alone.
std::int32_t LangIndexForLang(const std::string& locale) {
    FakePlatform fakes;
    CLinuxProcessService process(FakeEnvironment({{"LANG", locale}}));
    const Platform platform{process,       fakes.window,  fakes.screen, fakes.input, fakes.tray,
                            fakes.dialogs, fakes.profile, fakes.text,   fakes.files, fakes.images};
    return GetLangIndex(platform);
}

std::int32_t LangIndexOf(std::uint16_t wLangId) {
    switch (wLangId) {
        case kZhCn:
            return LANG_INDEX_ZH_CN;
        case kZhTw:
            return LANG_INDEX_ZH_TW;
        case kEnUs:
            return LANG_INDEX_EN;
        default:
            return LANG_INDEX_OTHER;
    }
}

}  // namespace

// Only the three languages the core tells apart get their own ids; every other locale, Chinese and
// English of other countries included, gets one id that the core counts as another language.
TEST(LinuxProcessLanguage, LocalesGiveTheCoresLanguages) {
    const struct {
        const char* pszLocale;
        std::uint16_t wLangId;
    } cases[] = {
        // Encoding and modifier do not count.
        {"zh_CN.UTF-8", kZhCn},
        {"zh_CN.GB18030", kZhCn},
        {"zh_CN.GBK@pinyin", kZhCn},
        {"zh_CN", kZhCn},
        {"zh_TW.Big5", kZhTw},
        {"zh_TW.UTF-8", kZhTw},
        {"zh_TW@stroke", kZhTw},
        {"en_US.UTF-8", kEnUs},
        {"en_US@euro", kEnUs},
        {"en_US.ISO-8859-1", kEnUs},
        // A language alone stands for its main country.
        {"zh", kZhCn},
        {"zh.UTF-8", kZhCn},
        {"en", kEnUs},
        {"en@euro", kEnUs},
        // The C library's own locale is US English, as it spells it.
        {"C", kEnUs},
        {"POSIX", kEnUs},
        {"C.UTF-8", kEnUs},
        {"POSIX@x", kEnUs},
        {"c", kOther},
        {"posix", kOther},
        // Spelling as some tools write it.
        {"en-US", kEnUs},
        {"EN_us", kEnUs},
        {"ZH-tw", kZhTw},
        {"zh_cn.utf8", kZhCn},
        // The same language in another country is another language.
        {"zh_HK", kOther},
        {"zh_HK.UTF-8", kOther},
        {"zh_HK.Big5-HKSCS", kOther},
        {"zh_SG.GB2312", kOther},
        {"zh_MO", kOther},
        {"en_GB.UTF-8", kOther},
        {"en_AU", kOther},
        {"en_IN", kOther},
        // Every other language, known to the C library or not.
        {"de_DE.UTF-8", kOther},
        {"de_DE@euro", kOther},
        {"de_DE.ISO-8859-15@euro", kOther},
        {"ru_RU.KOI8-R", kOther},
        {"de", kOther},
        {"fr.UTF-8", kOther},
        {"ja_JP.eucJP", kOther},
        {"tlh_QO", kOther},
        {"xx", kOther},
        // A country that is not one, or not a whole one, is no guessed country.
        {"en_XX", kOther},
        {"zh_XX", kOther},
        {"en_", kOther},
        {"zh-", kOther},
        {"en_US_POSIX", kOther},
        {"zh_CNX", kOther},
        {"_US", kOther},
        {"", kOther},
        {".UTF-8", kOther},
        {"@euro", kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLocale);
        EXPECT_EQ(LangIdFromLocale(c.pszLocale), c.wLangId);
        // No id at all would have the core open the error box, which nobody here closes.
        ASSERT_NE(LangIdFromLocale(c.pszLocale), 0u);
        // The variable is skipped when empty, so "" never reaches the core this way.
        if (*c.pszLocale != '\0') {
            EXPECT_EQ(LangIndexForLang(c.pszLocale), LangIndexOf(c.wLangId));
        }
    }
}

// Each variable holds a locale of another language, so the answer tells which one was read.
TEST(LinuxProcessLanguage, ReadsTheFirstLocaleVariableSet) {
    const struct {
        std::map<std::string, std::string> env;
        std::uint16_t wLangId;
    } cases[] = {
        {{{"LC_ALL", "zh_CN.UTF-8"}, {"LC_MESSAGES", "zh_TW"}, {"LANG", "en_US"}}, kZhCn},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "zh_TW"}, {"LANG", "zh_CN"}}, kZhTw},
        {{{"LC_MESSAGES", "en_US"}, {"LANG", "zh_TW"}}, kEnUs},
        {{{"LANG", "zh_TW.Big5"}}, kZhTw},
        // Another language in the first one set wins over a known one after it.
        {{{"LC_ALL", "de_DE"}, {"LANG", "en_US"}}, kOther},
        {{{"LC_CTYPE", "zh_CN"}, {"LANG", "en_GB"}}, kOther},  // other categories do not count
        {{{"LANG", "C"}}, kEnUs},
    };
    for (const auto& c : cases) {
        CLinuxProcessService process(FakeEnvironment(c.env));
        EXPECT_EQ(process.SystemDefaultLangId(), c.wLangId);
    }
}

TEST(LinuxProcessLanguage, NoLocaleVariableIsTheCLocaleAndSoUsEnglish) {
    CLinuxProcessService process(FakeEnvironment({{"LC_ALL", ""}, {"LC_CTYPE", "zh_CN"}}));
    EXPECT_EQ(process.SystemDefaultLangId(), kEnUs);
}

// --- Texts and output ---

TEST(LinuxProcessText, ErrorTextsAreTheCLibrarys) {
    CLinuxProcessService process;
    EXPECT_EQ(process.SystemErrorText(ENOENT, 1033), std::strerror(ENOENT));
    EXPECT_EQ(process.SystemErrorText(EACCES, 2052), std::strerror(EACCES));
    EXPECT_EQ(process.SystemErrorText(ERROR_ALREADY_EXISTS, 1033), std::strerror(EEXIST));
    EXPECT_FALSE(process.SystemErrorText(0xFFFFFFFFu, 1033).empty());
}

TEST(LinuxProcessText, DebugLinesGoToStandardErrorOneLineEach) {
    CLinuxProcessService process;
    testing::internal::CaptureStderr();
    process.WriteDebugLine("first \xe4\xb8\xad");
    process.WriteDebugLine("");
    process.WriteDebugLine(nullptr);
    process.WriteDebugLine("last");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first \xe4\xb8\xad\n\n\nlast\n");
}

TEST(LinuxProcessText, ALineThatBringsItsOwnLineEndGetsNoSecond) {
    const struct {
        const char* pszText;
        const char* pszWritten;
    } cases[] = {
        // The resume line, which ends in CR LF.
        {"\xE5\x94\xA4\xE9\x86\x92\r\n", "\xE5\x94\xA4\xE9\x86\x92\r\n"},
        {"done\n", "done\n"},
        {"\n", "\n"},
        // A carriage return alone ends no line here.
        {"half\r", "half\r\n"},
        {"two\n\n", "two\n\n"},
    };
    CLinuxProcessService process;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        testing::internal::CaptureStderr();
        process.WriteDebugLine(c.pszText);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.pszWritten);
    }
}

TEST(LinuxProcessMessageBox, IconsFollowTheStyle) {
    const struct {
        std::uint32_t uStyle;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_OK, QMessageBox::NoIcon},
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Information},
        {0x10, QMessageBox::Critical},
        {0x20, QMessageBox::Question},
        {0x30, QMessageBox::Warning},
        {0x41, QMessageBox::Information},  // the button bits do not change the icon
        {0x1030, QMessageBox::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uStyle);
        EXPECT_EQ(MessageBoxIconFor(c.uStyle), c.icon);
    }
}

TEST(LinuxProcessMessageBox, ShowsCaptionTextAndIconUntilClosed) {
    QtTestApp();
    CLinuxProcessService process;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool bWasModal = false;
    // Looks for the open box from inside its own loop, notes what it shows and presses OK.
    QTimer poller;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QObject::connect(&poller, &QTimer::timeout, [&] {
        auto* pBox = qtdlg::OpenWindow<QMessageBox>();
        if (pBox == nullptr) {
            if (std::chrono::steady_clock::now() > deadline) QApplication::closeAllWindows();
            return;
        }
        poller.stop();
        title = pBox->windowTitle();
        text = pBox->text();
        icon = pBox->icon();
        bWasModal = pBox->isModal();
        pBox->button(QMessageBox::Ok)->click();
    });
    poller.start(5);

    EXPECT_EQ(process.ShowMessageBox(nullptr, "Keine Verbindung \xe2\x80\x93 \xe4\xb8\xad", "Error",
                                     MB_OK | MB_ICONINFORMATION),
              1);
    EXPECT_EQ(title, QStringLiteral("Error"));
    EXPECT_EQ(text, QString::fromUtf8("Keine Verbindung \xe2\x80\x93 \xe4\xb8\xad"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_FALSE(bWasModal);  // it blocks no other window
}

// --- Power notices ---

TEST(LogindPowerNotice, SleepAndWakeBecomePowerBroadcasts) {
    EXPECT_EQ(PowerNoticeForSleep(true), PBT_APMSUSPEND);
    EXPECT_EQ(PowerNoticeForSleep(false), PBT_APMRESUMESUSPEND);

    FakeCallLog log;
    FakeWindow window(log);
    ShellState state;
    EXPECT_FALSE(PostSleepNotice(window, state.m_hMainWnd, true));  // no window yet: nothing to tell
    EXPECT_TRUE(window.Posted().empty());

    state.m_hMainWnd = kFakeMainWindow;
    EXPECT_TRUE(PostSleepNotice(window, state.m_hMainWnd, true));
    EXPECT_TRUE(PostSleepNotice(window, state.m_hMainWnd, false));
    const std::vector<MessageRecord> posted = window.Posted();
    ASSERT_EQ(posted.size(), 2u);
    for (const MessageRecord& rec : posted) {
        EXPECT_EQ(rec.hWnd, kFakeMainWindow);
        EXPECT_EQ(rec.msg, WM_POWERBROADCAST);
        EXPECT_EQ(rec.lParam, 0);
    }
    EXPECT_EQ(posted[0].wParam, PBT_APMSUSPEND);
    EXPECT_EQ(posted[1].wParam, PBT_APMRESUMESUSPEND);

    window.bFailPost = true;
    EXPECT_FALSE(PostSleepNotice(window, state.m_hMainWnd, true));
}
