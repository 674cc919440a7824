// Start-up: the single-instance guard, the OS probe, the program directory, the window, the tip rules,
// the first connection and the end of the application object.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "labels/PortableProfile.h"
#include "platform/Messages.h"
#include "system/SystemInfo.h"
#include "tests/ShellTestSupport.h"

namespace {

// The settings path that the fixture's default program directory leads to, so profile values set
// under it are the ones start-up reads.
constexpr const char* kIni = "C:\\Program Files\\VokRM\\LqRemote.ini";
// A TextFont value in the settings' form: comma-separated fields that end in the face name, which
// later checks look for.
constexpr const char* kArial = "0,2,0,-16,0,0,3,18,1,0,0,700,0,Arial";

// When the instance lock already exists, Start returns 0 before the OS probe or the window. The
// lock handle is still released, and no message box or tray icon appears.
TEST(Startup, SecondInstanceLeavesAtOnceShowingNothing) {
    ShellFixture f;
    f.fp.process.bMutexExists = true;
    EXPECT_EQ(f.Start(2), 0);
    EXPECT_TRUE(f.fp.LogHas("ReleaseInstanceMutex"));
    EXPECT_FALSE(f.fp.LogHas("QueryVersion"));
    EXPECT_FALSE(f.fp.LogHas("CreateMainWindow"));
    EXPECT_FALSE(f.fp.LogHas("Open"));
    EXPECT_TRUE(f.fp.process.messageBoxes.empty());
    EXPECT_FALSE(f.fp.tray.bIconShown);
}

// A lock that cannot be created is not fatal. The system text for the failure code goes into an
// ownerless message box, start-up goes on to connect, and the run ends in kLoopRanDry rather than
// 0.
TEST(Startup, MutexFailureShowsTheErrorAndGoesOn) {
    ShellFixture f;
    f.fp.process.bFailMutex = true;
    f.fp.process.dwMutexFailError = 5;
    f.fp.process.errorTexts[5] = "Access is denied.";
    EXPECT_EQ(f.Start(2), kLoopRanDry);  // the program runs
    ASSERT_EQ(f.fp.process.messageBoxes.size(), 1u);
    EXPECT_EQ(f.fp.process.messageBoxes[0].text, "Access is denied.");
    EXPECT_EQ(f.fp.process.messageBoxes[0].caption, "Error");
    EXPECT_EQ(f.fp.process.messageBoxes[0].uStyle, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(f.fp.process.messageBoxes[0].hOwner, nullptr);
    EXPECT_EQ(f.State().m_bConnected, 1);
    // Without a lock there is nothing to release at exit.
    f.Send(WM_COMMAND, 105);
    // Command 105 ends the program with a quit code of 0, and since no lock was taken, none is
    // released.
    EXPECT_TRUE(f.fp.LogHas("PostQuit 0"));
    EXPECT_FALSE(f.fp.LogHas("ReleaseInstanceMutex"));
}

// ShowLastError asks for the error text once, in the process's language id, and shows what comes
// back.
TEST(Startup, ErrorTextIsAskedInTheSystemLanguage) {
    FakePlatform fp;
    fp.process.wLangId = 2052;
    fp.process.dwLastError = 2;
    ShowLastError(fp.platform);
    ASSERT_EQ(fp.process.errorTextLangs.size(), 1u);
    EXPECT_EQ(fp.process.errorTextLangs[0], 2052);
    EXPECT_EQ(fp.process.messageBoxes.at(0).text, "system text for error 2");
}

// DetectOsKind succeeds with 1 for every row; only the kind varies. For the Windows platform with
// major 4, minor 0 gives -1 while minor 10 gives 0, and major 5 gives 0 while 3.95 gives -1. Every
// NT version gives 1, and any other platform id gives -1.
TEST(DetectOsKind, GivesMinusOneZeroOrOneByPlatformAndVersion) {
    struct Case {
        std::uint32_t dwPlatformId, dwMajor, dwMinor;
        std::int32_t nOsKind;
    } const cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, -1},  // Windows 95
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0},  // Windows 98
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0},  // Windows Me
        {VER_PLATFORM_WIN32_WINDOWS, 5, 0, 0},  {VER_PLATFORM_WIN32_WINDOWS, 3, 95, -1},
        {VER_PLATFORM_WIN32_NT, 4, 0, 1},       {VER_PLATFORM_WIN32_NT, 10, 0, 1},
        {VER_PLATFORM_WIN32s, 3, 10, -1},       {3, 10, 0, -1},
    };
    for (const Case& c : cases) {
        FakePlatform fp;
        fp.process.version.dwPlatformId = c.dwPlatformId;
        fp.process.version.dwMajorVersion = c.dwMajor;
        fp.process.version.dwMinorVersion = c.dwMinor;
        std::int32_t nOsKind = -1;
        EXPECT_EQ(DetectOsKind(fp.platform, &nOsKind), 1);
        EXPECT_EQ(nOsKind, c.nOsKind) << c.dwPlatformId << " " << c.dwMajor << "." << c.dwMinor;
    }
}

// When the extended version query is refused, the plain one is tried and its answer is used. The
// fake's default version gives kind 1 with no message.
TEST(DetectOsKind, FallsBackToThePlainRecordAndFailsWhenBothAreRefused) {
    FakePlatform fp;
    fp.process.bFailVersionEx = true;
    std::int32_t nOsKind = -1;
    EXPECT_EQ(DetectOsKind(fp.platform, &nOsKind), 1);
    EXPECT_EQ(nOsKind, 1);
    // The logged request sizes show the extended request first and the plain one second.
    EXPECT_EQ(fp.LogMatching("QueryVersion"),
              (std::vector<std::string>{"QueryVersion 156", "QueryVersion 148"}));
    EXPECT_TRUE(fp.process.messageBoxes.empty());

    // With both queries refused, start-up shows one message and stops with 0 before any window
    // exists.
    ShellFixture f;
    f.fp.process.bFailVersionEx = true;
    f.fp.process.bFailVersionPlain = true;
    EXPECT_EQ(f.Start(2), 0);
    EXPECT_EQ(f.fp.process.messageBoxes.size(), 1u);
    EXPECT_FALSE(f.fp.LogHas("CreateMainWindow"));
}

// The directory is the path up to the last platform separator, and the return value is its length.
// For example, "C:\\x.exe" cuts at index 2 and gives "C:" with 2. A path without that separator,
// or with it only at index 0, gives 0.
TEST(GetModuleDir, CutsAtTheLastSeparator) {
    struct Case {
        const char* pszPath;
        char chSeparator;
        std::uint32_t nLength;
        const char* pszDir;
    } const cases[] = {
        {"C:\\Program Files\\VokRM\\VokRM.exe", '\\', 22, "C:\\Program Files\\VokRM"},
        {"C:\\x.exe", '\\', 2, "C:"},
        {"/usr/local/bin/vokrm", '/', 14, "/usr/local/bin"},
        {"vokrm.exe", '\\', 0, nullptr},
        {"\\x.exe", '\\', 0, nullptr},  // position 0 is never a cut
        {"C:/dir/x.exe", '\\', 0, nullptr},
    };
    for (const Case& c : cases) {
        FakePlatform fp;
        fp.process.strModulePath = c.pszPath;
        fp.process.cPathSeparator = c.chSeparator;
        char szDir[260] = {};
        EXPECT_EQ(GetModuleDir(fp.platform, nullptr, szDir, sizeof(szDir)), c.nLength) << c.pszPath;
        if (c.pszDir != nullptr) {
            EXPECT_STREQ(szDir, c.pszDir);
        }
    }
}

// Both a failed module-name query and a path longer than the 16-byte buffer give 0, not a partial
// directory.
TEST(GetModuleDir, RefusesAFailedOrCutPath) {
    FakePlatform fp;
    char szDir[16] = {};
    fp.process.bFailModuleFileName = true;
    EXPECT_EQ(GetModuleDir(fp.platform, nullptr, szDir, sizeof(szDir)), 0u);
    fp.process.bFailModuleFileName = false;
    fp.process.strModulePath = "C:\\a\\much\\longer\\path\\x.exe";
    EXPECT_EQ(GetModuleDir(fp.platform, nullptr, szDir, sizeof(szDir)), 0u);
}

// A module path with no directory ends start-up with 0 and shows nothing.
TEST(Startup, NoProgramDirectoryEndsQuietly) {
    ShellFixture f;
    f.fp.process.strModulePath = "vokrm";
    EXPECT_EQ(f.Start(2), 0);
    EXPECT_FALSE(f.fp.LogHas("CreateMainWindow"));
    EXPECT_TRUE(f.fp.process.messageBoxes.empty());
}

// A drive-root directory has no trailing separator, so the settings path becomes "C:" plus
// "\\LqRemote.ini", and the first profile read uses it.
TEST(Startup, ProgramInADriveRootReadsTheSettingsThere) {
    ShellFixture f;
    f.fp.process.strModulePath = "C:\\x.exe";
    f.Start(2);
    EXPECT_STREQ(f.State().m_szModuleDir, "C:");
    EXPECT_STREQ(f.State().m_szIniPath, "C:\\LqRemote.ini");
    ASSERT_FALSE(f.fp.profile.reads.empty());
    EXPECT_EQ(f.fp.profile.reads[0].file, "C:\\LqRemote.ini");
}

TEST(Startup, SettingsPathThatDoesNotFitEndsQuietly) {
    ShellFixture f;
    // A directory that leaves the settings file name no room in a path buffer.
    f.fp.process.strModulePath = "C:\\" + std::string(kPathChars - 12, 'd') + "\\x.exe";
    EXPECT_EQ(f.Start(2), 0);
    // Start-up stops before any setting is read and before the link is opened.
    EXPECT_FALSE(f.fp.LogHas("ReadValue"));
    EXPECT_FALSE(f.fp.LogHas("Open"));
}

// Start(0) is enough here, because the window is made whether or not the remote connects.
TEST(Startup, CreatesTheHiddenWindowOfItsClass) {
    ShellFixture f;
    f.Start(0);
    const WindowClassDesc& cls = f.fp.window.classDesc;
    EXPECT_EQ(f.fp.window.strClassName, "VOKRM");
    EXPECT_EQ(cls.uStyle, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(cls.nIconId, 107);
    EXPECT_EQ(cls.nSmallIconId, 108);
    EXPECT_EQ(cls.hInstance, kFakeInstance);
    // Messages reach the program through the class's procedure, compared here by address.
    EXPECT_EQ(cls.pProc, &f.program.WindowProcedure());

    const MainWindowDesc& win = f.fp.window.mainDesc;
    EXPECT_EQ(f.fp.window.strMainTitle, "VokRM");
    EXPECT_EQ(f.fp.window.strMainClass, "VOKRM");
    EXPECT_EQ(win.dwExStyle, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(win.dwStyle, WS_POPUP);
    EXPECT_EQ(win.x, CW_USEDEFAULT);
    EXPECT_EQ(win.y, 0);
    EXPECT_EQ(win.nWidth, CW_USEDEFAULT);
    EXPECT_EQ(win.nHeight, 0);
    EXPECT_FALSE(f.fp.window.bVisible);
    // The window is created and then explicitly hidden; its zero height and popup style leave
    // nothing on screen in any case.
    EXPECT_TRUE(f.fp.LogHas("ShowMainWindow SW_HIDE"));
    // The shell state and the application object must hold the same window handle.
    EXPECT_EQ(f.State().m_hMainWnd, f.fp.window.hCreated);
    EXPECT_EQ(f.program.App().hWnd, f.fp.window.hCreated);
    EXPECT_EQ(f.fp.window.hLoopAccel, kFakeAccelTable);
    EXPECT_TRUE(f.fp.LogHas("LoadAcceleratorTable 109"));
}

// With the window neither registered nor created, start-up returns 0 silently, before the device
// arrival registration and the message loop.
TEST(Startup, WindowThatCannotBeCreatedEndsQuietly) {
    ShellFixture f;
    f.fp.window.bFailRegisterClass = true;
    f.fp.window.bFailCreateWindow = true;
    EXPECT_EQ(f.Start(2), 0);
    EXPECT_FALSE(f.fp.LogHas("RegisterArrival"));
    EXPECT_FALSE(f.fp.LogHas("RunMessageLoop"));
    EXPECT_TRUE(f.fp.process.messageBoxes.empty());
}

// Only a tip of exactly one space stops the program: exit 0, one message box, no arrival
// registration. Two spaces, a leading space, an empty value or no key at all let it run, with the
// value as the tray tip.
TEST(Startup, TipRules) {
    struct Case {
        const char* pszTip;  // null: no key
        bool bStops;
    } const cases[] = {{" ", true}, {"  ", false},    {" a", false},
                       {"", false}, {nullptr, false}, {"Ready", false}};
    for (const Case& c : cases) {
        ShellFixture f;
        if (c.pszTip != nullptr) f.fp.profile.Set(kIni, "Info3", "Tip", c.pszTip);
        const int nExit = f.Start(2);
        const std::string strCase = c.pszTip != nullptr ? "'" + std::string(c.pszTip) + "'" : "no key";
        EXPECT_EQ(nExit, c.bStops ? 0 : kLoopRanDry) << strCase;
        EXPECT_EQ(f.fp.process.messageBoxes.size(), c.bStops ? 1u : 0u) << strCase;
        EXPECT_EQ(f.fp.LogHas("RegisterArrival"), !c.bStops) << strCase;
        if (!c.bStops) {
            // A missing key gives the tray an empty tip.
            EXPECT_EQ(f.fp.tray.strTip, c.pszTip != nullptr ? c.pszTip : "") << strCase;
        }
    }
}

// The language id picks the section: 2052 reads Info1, 1028 Info2 and 1033 Info3. Other ids, such
// as 1031 and 2057, read Info-1.
TEST(Startup, TipComesFromTheSectionOfTheLanguage) {
    struct Case {
        std::uint16_t wLangId;
        const char* pszSection;
    } const cases[] = {{2052, "Info1"}, {1028, "Info2"}, {1033, "Info3"}, {1031, "Info-1"}, {2057, "Info-1"}};
    for (const Case& c : cases) {
        ShellFixture f;
        f.fp.process.wLangId = c.wLangId;
        f.fp.profile.Set(kIni, c.pszSection, "Tip", "Presenter");
        f.Start(2);
        EXPECT_STREQ(f.State().m_szTip, "Presenter") << c.pszSection;
        EXPECT_EQ(f.fp.tray.strTip, "Presenter") << c.pszSection;
    }
}

TEST(Startup, ConnectsAtStartInOrderThenLoadsTheLabels) {
    ShellFixture f;
    f.fp.profile.Set(kIni, "Info3", "DrawText0", "Thank you");
    f.fp.profile.Set(kIni, "Info3", "TextFont", kArial);
    f.Start(2);
    EXPECT_EQ(f.State().m_bConnected, 1);
    EXPECT_EQ(f.State().OsKind, 1);
    // The device arrival notices go to the main window.
    EXPECT_EQ(f.link.hArrivalWnd, f.State().m_hMainWnd);
    // The settings are read where the tip is needed; the labels and their font are put in place when the
    // window is attached, after the first connection.
    int nLast = -1;
    // The steps run from the instance lock, the OS probe and the module path, through resources,
    // the hidden window and the settings, to arrival registration, the link, the tray icon, the
    // label font, the accelerators and the loop.
    for (const char* pszStep :
         {"CreateInstanceMutex VOK_RM_2002_01_21", "QueryVersion", "QueryModuleFileName",
          "LoadStringResource 103", "LoadStringResource 109", "RegisterWindowClass VOKRM", "CreateMainWindow",
          "ShowMainWindow SW_HIDE", "ReadValues Info3", "RegisterArrival", "Open", "EnablePosting 0x465",
          "NotifyIcon NIM_ADD", "CreateFontFromLogFont Arial", "LoadAcceleratorTable 109",
          "RunMessageLoop"}) {
        // Each step is sought beyond the previous step's place, so any step logged out of this
        // order fails.
        const int n = f.fp.IndexOfAfter(pszStep, nLast);
        EXPECT_GT(n, nLast) << pszStep;
        nLast = n;
    }
    // Only one single-value read happens, for the tip. The labels and font reach the table some
    // other way.
    const std::vector<std::string> reads = f.fp.LogMatching("ReadValue");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].find(" Tip"), std::string::npos) << reads[0];
    EXPECT_STREQ(f.program.App().LabelTable()->szText[0], "Thank you");
}

// One look at the settings file serves the whole start: the tip, the twenty labels and the font. A tip
// that stops the program puts nothing of the rest in place.
TEST(Startup, ReadsTheSettingsFileOnce) {
    struct Case {
        const char* pszTipLine;
        bool bStops;
    } const cases[] = {{"Tip=Presenter", false}, {"Tip=\" \"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTipLine);
        FakePlatform fp;
        // A profile reader over the fake files takes the place of the fake profile, so the
        // settings come from one file's text.
        CPortableProfile portable{fp.files};
        const Platform p{fp.process, fp.window, fp.screen, fp.input, fp.tray,
                         fp.dialogs, portable,  fp.text,   fp.files, fp.images};
        fp.files.files[kIni] = std::string("[Info3]\r\n") + c.pszTipLine + "\r\nDrawText0=Thank you\r\n" +
                               "DrawText19=Questions?\r\nTextFont=" + kArial + "\r\n";
        FakeDeviceLink link{fp};
        ShellState state;
        CProgram program{p, link, state, &CreateRecordingEffect};
        // An open result of 2 lets the first connection succeed.
        link.openResults.push_back(2);

        EXPECT_EQ(program.WinMain(kFakeInstance, 1), c.bStops ? 0 : kLoopRanDry);
        // The whole file is read once whether the tip lets the program run or stops it.
        EXPECT_EQ(fp.LogMatching("ReadWholeFile"),
                  std::vector<std::string>{"ReadWholeFile " + std::string(kIni)});
        const CLabelTable& table = *program.App().LabelTable();
        // When the tip stops the program, no font is made and label 0 stays empty.
        if (c.bStops) {
            EXPECT_EQ(fp.process.messageBoxes.size(), 1u);
            EXPECT_FALSE(fp.LogHas("CreateFontFromLogFont"));
            EXPECT_STREQ(table.szText[0], "");
            continue;
        }
        EXPECT_EQ(fp.tray.strTip, "Presenter");
        EXPECT_STREQ(table.szText[0], "Thank you");
        EXPECT_STREQ(table.szText[19], "Questions?");
        ASSERT_NE(table.hFont, nullptr);
        EXPECT_STREQ(fp.text.FontOf(table.hFont)->lfFaceName, "Arial");
    }
}

// With an open result of 0 the program stays unconnected: no posting enabled, no tray icon, the
// window hidden.
TEST(Startup, WithoutTheRemoteRunsInvisiblyAndConnectsOnArrival) {
    ShellFixture f;
    f.fp.profile.Set(kIni, "Info3", "DrawText0", "Thank you");
    f.Start(0);
    EXPECT_EQ(f.State().m_bConnected, 0);
    EXPECT_FALSE(f.fp.LogHas("EnablePosting"));
    EXPECT_FALSE(f.fp.LogHas("NotifyIcon"));
    EXPECT_FALSE(f.fp.window.bVisible);
    EXPECT_STREQ(f.program.App().LabelTable()->szText[0], "Thank you");  // the labels load all the same

    // A later device arrival with an open result of 2 connects and shows the tray icon.
    f.link.openResults = {2};
    f.Send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    EXPECT_EQ(f.State().m_bConnected, 1);
    EXPECT_TRUE(f.fp.tray.bIconShown);
}

// Both queued messages are handled in order: the remote key leaves two entries in the fake input's
// key list, and command 105 ends the loop with 0. The tray icon is removed and no lock stays live.
TEST(Startup, RunsUntilExitAndReturnsZero) {
    ShellFixture f;
    f.link.openResults.push_back(2);
    f.fp.window.PostWindowMessage(kFakeMainWindow, WM_REMOTE_KEY, 0x06, 0);
    f.fp.window.PostWindowMessage(kFakeMainWindow, WM_COMMAND, 105, 0);
    EXPECT_EQ(f.program.WinMain(kFakeInstance, 1), 0);
    EXPECT_EQ(f.fp.input.keys.size(), 2u);
    EXPECT_FALSE(f.fp.tray.bIconShown);
    EXPECT_EQ(f.fp.process.nLiveMutexes, 0);
}

TEST(RemoteApp, EndsTheOverlayThenReleasesTheLabelFont) {
    FakePlatform fp;
    FakeDeviceLink link{fp};
    ShellState state;
    {
        // The program lives only inside this block, so its destruction happens at the closing
        // brace.
        CProgram program{fp.platform, link, state, &CreateRecordingEffect};
        fp.profile.Set(kIni, "Info3", "TextFont", "0,2,0,-16,0,0,3,18,1,0,0,700,0,Times New Roman");
        link.openResults.push_back(2);
        program.WinMain(kFakeInstance, 1);
        ASSERT_NE(program.App().LabelTable()->hFont, nullptr);
        EXPECT_EQ(fp.text.LiveFonts(), 1);
        // Key 0xF2 starts an overlay effect, which hides the cursor to a count of -1.
        fp.window.Dispatch(WM_REMOTE_KEY, 0xF2);
        ASSERT_NE(program.App().Overlay().GetEffectType(), 0);
        EXPECT_EQ(fp.screen.nCursorCount, -1);
        // The log is cleared so the order checks below see only what destruction logged.
        fp.ClearLog();
    }
    // Destruction frees the label font, every surface and context, restores the cursor count to 0
    // and leaves the window hidden.
    EXPECT_EQ(fp.text.LiveFonts(), 0);
    EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
    EXPECT_EQ(fp.screen.LiveContexts(), 0);
    EXPECT_EQ(fp.screen.nCursorCount, 0);
    EXPECT_FALSE(fp.window.bVisible);
    // The cursor is shown again, meaning the overlay ends, before the label font is deleted.
    EXPECT_LT(fp.IndexOf("ShowCursor 1"), fp.IndexOf("DeleteFontHandle"));
    EXPECT_TRUE(fp.badHandles.empty());
}

}  // namespace

namespace {

// GetDataDir returns the program directory while it is writable. Otherwise it returns the user
// data directory, but falls back to the program directory when that is empty or does not fit the
// buffer. The return value is the length of what was written.
TEST(GetDataDir, IsTheProgramDirectoryWhileItIsWritableElseTheUsers) {
    const std::string strProgramDir = "C:\\Program Files\\VokRM";
    const std::string strUserDir = "C:\\Users\\ann\\AppData\\Roaming\\VokRM";
    struct Case {
        const char* pszName;
        bool bProgramDirReadOnly;
        std::string strUserDir;  // empty: there is none
        std::string strExpected;
    } const cases[] = {
        {"writable program directory", false, strUserDir, strProgramDir},
        {"installed program", true, strUserDir, strUserDir},
        {"installed, no user directory", true, "", strProgramDir},
        {"installed, user directory too long", true, "C:\\" + std::string(300, 'u'), strProgramDir},
    };
    for (const Case& c : cases) {
        FakePlatform fp;
        if (c.bProgramDirReadOnly) fp.files.readOnlyDirs.insert(strProgramDir);
        fp.files.userDataDir = c.strUserDir;
        char szDir[260] = {};
        EXPECT_EQ(GetDataDir(fp.platform, nullptr, szDir, sizeof(szDir)), c.strExpected.size()) << c.pszName;
        EXPECT_EQ(std::string(szDir), c.strExpected) << c.pszName;
    }
}

// With the program directory read-only, the module directory stays put, while the settings path,
// tip and labels all come from the user data directory.
TEST(Startup, AnInstalledProgramKeepsItsSettingsInTheUsersDirectory) {
    ShellFixture f;
    f.fp.files.readOnlyDirs.insert("C:\\Program Files\\VokRM");
    const std::string strIni = "C:\\Users\\ann\\AppData\\Roaming\\VokRM\\LqRemote.ini";
    f.fp.profile.Set(strIni, "Info3", "Tip", "From the user's settings");
    f.fp.profile.Set(strIni, "Info3", "DrawText0", "Mine");
    f.Start(2);
    EXPECT_STREQ(f.State().m_szModuleDir, "C:\\Program Files\\VokRM");
    EXPECT_STREQ(f.State().m_szDataDir, "C:\\Users\\ann\\AppData\\Roaming\\VokRM");
    EXPECT_EQ(std::string(f.State().m_szIniPath), strIni);
    EXPECT_EQ(f.fp.tray.strTip, "From the user's settings");
    EXPECT_STREQ(f.program.App().LabelTable()->szText[0], "Mine");
}

}  // namespace
