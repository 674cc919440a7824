// The companion of the USB presentation remote on a Linux desktop: it runs hidden beside the presentation
// program. The command `vokrm` (Launcher.cpp) becomes it in the same process (see GuiProgramPath.h);
// started directly, it answers the same command line as the command.

#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "labels/PortableProfile.h"
#include "platform/Platform.h"
#include "platform/StdThreadService.h"
#include "platform/linux/CommandLine.h"
#include "platform/linux/DisplayBackend.h"
#include "platform/linux/GuiProgramPath.h"
#include "platform/linux/HidrawService.h"
#include "platform/linux/InstanceChannel.h"
#include "platform/linux/InstanceNames.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/LinuxProfileCodec.h"
#include "platform/linux/LogindPower.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtImages.h"
#include "platform/linux/QtText.h"
#include "platform/linux/QtTranslations.h"
#include "platform/linux/QtTray.h"
#include "platform/linux/QtWindowService.h"
#include "platform/linux/ScreenChangeWatch.h"
#include "platform/linux/wayland/WaylandBackend.h"
#include "platform/linux/wayland/portal/PortalBackend.h"
#include "platform/linux/x11/X11Backend.h"
#include "platform/linux/x11/X11Open.h"
#include "remote/HidRemote.h"
#include "shell/Program.h"

namespace {

// Once the message loop runs, this process holds the single-instance lock: from then on it takes the key
// codes that `vokrm --send` hands over.
void ListenForSentKeys(CInstanceChannel& channel, const ShellState& state) {
    if (state.m_hMutex == nullptr) return;
    std::string dir;
    std::string error;
    int nError = 0;
    if (!UserRuntimeDirectory(ProcessEnvironment, dir, nError) ||
        !channel.Listen(InstanceSocketPath(dir, kInstanceMutexName), error)) {
        std::fprintf(stderr, "vokrm: keys sent with --send will not arrive: %s\n",
                     error.empty() ? "no runtime directory" : error.c_str());
    }
}

// The single-instance lock is taken here, ahead of the core, which would go on without one: a lock that
// cannot be taken at all (a directory where the lock file goes) must stop the start, or a second
// instance could run beside the first. The user is told what is wrong, where, and what to do.
bool TakeInstanceLockOrSayWhy(CLinuxProcessService& process) {
    constexpr std::uint32_t kIconError = 0x10;  // MB_ICONERROR
    std::string problem;
    if (process.TakeInstanceLock(kInstanceMutexName, problem) != InstanceLockResult::Failed) return true;
    std::fprintf(stderr, "vokrm: %s\n", problem.c_str());
    process.ShowMessageBox(nullptr, problem.c_str(), "VokRM", MB_OK | kIconError);
    return false;
}

int RunProgram(MakeDisplayBackend makeDisplay, std::string programFile) {
    CLinuxProcessService process(ProcessEnvironment, std::move(programFile));
    InstallQtTranslations(process.SystemDefaultLangId());
    if (!TakeInstanceLockOrSayWhy(process)) return 1;
    const DisplayBackend display = makeDisplay();
    CQtWindowService window(*display.pFocus, display.pOverlay.get());
    CQtTrayService tray(window);
    CQtDialogService dialogs;
    CLinuxFileService files;
    CLinuxProfileCodec codec;
    CPortableProfile profile(files, &codec);
    CQtTextService text;
    CQtImageService images;
    IScreenService& screen = *display.pScreen;
    IInputService& input = *display.pInput;
    const Platform platform{process, window, screen, input, tray, dialogs, profile, text, files, images};

    CHidrawService hid(window);
    if (display.onRemoteHeld) hid.SetOnRemoteHeld(display.onRemoteHeld);
    CStdThreadService threads;
    ShellState state;
    CHidRemote remote(hid, threads, window, {state.m_hMainWnd, state.OsKind});
    CProgram program(platform, remote, state);

    CInstanceChannel channel(window, state.m_hMainWnd);
    CLogindPower power(window, state.m_hMainWnd);
    power.Start();
    CScreenChangeWatch screenChanges(window, state.m_hMainWnd, display.pMonitorNotices.get());
    QTimer::singleShot(0, [&] { ListenForSentKeys(channel, state); });

    // The instance handle only has to be non-null: resources are compiled in.
    static int s_nInstance = 0;
    return program.WinMain(reinterpret_cast<ModuleHandle>(&s_nInstance), 0);
}

bool Named(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue != nullptr && *pszValue != '\0';
}

// Says which backend runs and why, in a Wayland session, where that is a choice.
void SayBackend(const std::string& line) { std::fprintf(stderr, "vokrm: display: %s\n", line.c_str()); }

// X11, where an X display can be opened; otherwise the user learns in one line what is missing and what
// to do instead (Qt would abort). In a Wayland session the X display is XWayland's.
MakeDisplayBackend X11OrSayWhyNot(bool bWaylandSession, const std::string& why) {
    if (!Named("DISPLAY")) {
        if (bWaylandSession) {
            std::fprintf(stderr, "vokrm: display: none: %s, and there is no X display (DISPLAY) to use instead\n",
                         why.c_str());
        } else {
            std::fputs(
                "vokrm: no display to run on (DISPLAY and WAYLAND_DISPLAY are unset): start it inside a "
                "desktop session, or set DISPLAY\n",
                stderr);
        }
        return nullptr;
    }
    if (CanOpenX11Display(nullptr)) {
        if (bWaylandSession) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            SayBackend("X11 through XWayland on " + std::string(std::getenv("DISPLAY")) + ": " + why +
                       "; only X11 programs get the remote's keys and show in its aids");
        }
        return MakeX11Backend;
    }
    std::fprintf(
        stderr,
        "vokrm: cannot open the display DISPLAY=%s (no X server there, or it refuses this user): start "
        "it inside the desktop session, or set DISPLAY and XAUTHORITY to those of a running one\n",
        std::getenv("DISPLAY"));
    return nullptr;
}

// Wayland through the desktop portals where the session's portal offers a capture; else X11 through
// XWayland, saying why. why: what the compositor lacks for the Wayland backend, or that the portals were
// asked for.
// bAsked: --portal, which takes the route of a compositor that offers nothing of its own (GNOME's): the
// overlay a full-screen window.
MakeDisplayBackend PortalOrX11(const std::string& why, bool bAsked, bool bWaylandNamed, const std::string& platform) {
    const PortalSessionCheck portal = CheckPortalSession(!bAsked);
    if (portal.bUsable) {
        if (!bWaylandNamed) qputenv("QT_QPA_PLATFORM", "wayland");
        SayBackend("Wayland on " + std::string(std::getenv("WAYLAND_DISPLAY")) + " through the desktop portals (" +
                   why + "), with " + portal.what);
        return MakePortalBackend;
    }
    const std::string whyNot = why + "; " + portal.what;
    if (bWaylandNamed) {
        std::fprintf(stderr, "vokrm: display: none: %s (QT_QPA_PLATFORM=%s; --x11 runs through XWayland)\n",
                     whyNot.c_str(), platform.c_str());
        return nullptr;
    }
    return X11OrSayWhyNot(true, whyNot);
}

// The display backend of the session, chosen before Qt starts, and Qt's platform with it:
//   - --x11 or a platform named in QT_QPA_PLATFORM other than wayland: X11 (a named platform is Qt's to
//     try);
//   - a Wayland session (WAYLAND_DISPLAY) whose compositor offers the wlr protocols: the Wayland backend;
//     one that lacks them (or --portal): the portal backend where the desktop portal offers a capture;
//     else X11 through XWayland where there is one, saying what is missing;
//   - otherwise X11.
// In a Wayland session one line on standard error says which backend runs and why.
MakeDisplayBackend ChooseDisplayBackend(bool bX11Asked, bool bPortalAsked) {
    const bool bWaylandSession = Named("WAYLAND_DISPLAY");
    const char* pszPlatform = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = pszPlatform != nullptr ? pszPlatform : "";
    const bool bWaylandNamed = platform.rfind("wayland", 0) == 0;
    if (bX11Asked) return X11OrSayWhyNot(bWaylandSession, "asked for with --x11");
    if (!platform.empty() && !bWaylandNamed) {
        if (bWaylandSession) SayBackend("X11, as QT_QPA_PLATFORM=" + platform + " asks");
        return MakeX11Backend;
    }
    if (!bWaylandSession) {
        if (bWaylandNamed || bPortalAsked) {
            std::fprintf(stderr, "vokrm: %s asks for Wayland, but WAYLAND_DISPLAY is unset\n",
                         bPortalAsked ? "--portal" : "QT_QPA_PLATFORM");
            return nullptr;
        }
        return X11OrSayWhyNot(false, "");
    }
    if (bPortalAsked) return PortalOrX11("asked for with --portal", true, bWaylandNamed, platform);
    const WaylandSessionCheck check = CheckWaylandSession();
    if (check.bUsable) {
        if (!bWaylandNamed) qputenv("QT_QPA_PLATFORM", "wayland");
        SayBackend("Wayland on " + std::string(std::getenv("WAYLAND_DISPLAY")) + ", with " + check.what);
        return MakeWaylandBackend;
    }
    return PortalOrX11(check.what, false, bWaylandNamed, platform);
}

// The file the user started: the launcher's, which names itself in kLauncherVariable, or this program's
// own (empty) when it was started directly. The variable goes, so nothing this program starts inherits it.
std::string TakeLauncherFile() {
    const char* pszFile = std::getenv(kLauncherVariable);
    std::string file = pszFile != nullptr && pszFile[0] == '/' ? pszFile : "";
    unsetenv(kLauncherVariable);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    std::string launcherFile = TakeLauncherFile();
    const CommandLineRequest request = ParseCommandLine(argc, argv);
    if (request.action != CommandLineAction::Run) return AnswerCommandLine(request, kInstanceMutexName);
    const MakeDisplayBackend makeDisplay = ChooseDisplayBackend(request.bX11, request.bPortal);
    if (makeDisplay == nullptr) return 1;
    // The overlay works in device pixels, one for one.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RunProgram(makeDisplay, std::move(launcherFile));
}
