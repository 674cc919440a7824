#pragma once
// Everything the core may ask of the operating system, handed to the application when it starts.

#include "platform/DialogService.h"
#include "platform/FileService.h"
#include "platform/ImageService.h"
#include "platform/InputService.h"
#include "platform/ProcessService.h"
#include "platform/ProfileService.h"
#include "platform/ScreenService.h"
#include "platform/TextService.h"
#include "platform/TrayService.h"
#include "platform/WindowService.h"

struct Platform {
    IProcessService& process;
    IWindowService& window;
    IScreenService& screen;
    IInputService& input;
    ITrayService& tray;
    IDialogService& dialogs;
    IProfileService& profile;
    ITextService& text;
    IFileService& files;
    IImageService& images;
};
