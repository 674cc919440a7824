#pragma once
// The program's services that are the same whatever the display system, for the rigs that run the
// overlay: put together around the window service a rig makes for its display, as the program does.

#include "labels/PortableProfile.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtImages.h"
#include "platform/linux/QtText.h"
#include "platform/linux/QtTray.h"
#include "platform/linux/QtWindowService.h"

namespace bench {

struct CDesktopServices {
    explicit CDesktopServices(CQtWindowService& mainWindow) : window(mainWindow), tray(mainWindow) {}
    CDesktopServices(const CDesktopServices&) = delete;
    CDesktopServices& operator=(const CDesktopServices&) = delete;

    // The whole platform, with the display's own screen and input.
    Platform With(IScreenService& screen, IInputService& input) {
        return Platform{process, window, screen, input, tray, dialogs, profile, text, files, images};
    }

    CQtWindowService& window;
    CLinuxProcessService process;
    CQtTrayService tray;
    CQtDialogService dialogs;
    CLinuxFileService files;
    CPortableProfile profile{files};
    CQtTextService text;
    CQtImageService images;
};

}  // namespace bench
