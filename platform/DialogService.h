#pragma once
// Host of the program's modal dialogs.

#include <cstdint>

#include "platform/Types.h"

class IDialogService {
   public:
    virtual ~IDialogService() = default;

    // Runs the label dialog built from the given template, modal, until it closes; returns the
    // dialog's end result, or -1 when it could not be shown. Window messages keep being dispatched
    // while it is open.
    virtual std::intptr_t RunModalDialog(ModuleHandle hInstance, int nTemplateId, WindowHandle hOwner) = 0;
};
