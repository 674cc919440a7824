#pragma once
// The link to the remote as the shell sees it: finding and opening the remote, closing it, switching
// the posting of its keys, telling whether a removal notice concerns it, and telling whether it went away
// without one.

#include "platform/Messages.h"
#include "platform/Types.h"

// Posted by the reader to the main window when a read of the open remote fails (wParam 0, lParam 0): the
// remote has likely gone away, whether or not the system's removal notice ever comes. IsRemoteGone
// tells for sure.
inline constexpr MsgId WM_REMOTE_LOST = WM_USER + 103;

class IDeviceLink {
public:
    virtual ~IDeviceLink() = default;

    // Asks for HID interface arrival notices to the window; 1 registered, 0 failed.
    virtual int RegisterArrival(WindowHandle hWnd) = 0;
    // 2 when the remote was found, opened and its reader started; 0 otherwise.
    virtual int Open() = 0;
    // Ends the reader and releases the device; 1.
    virtual int Close() = 0;
    // From now on each input report becomes one uMsg (wParam: key code) posted to hWnd; 1.
    virtual int EnablePosting(WindowHandle hWnd, MsgId uMsg) = 0;
    virtual int DisablePosting() = 0;
    // Whether a WM_DEVICECHANGE removal notice (its lParam) names the open remote.
    virtual bool IsRemoteNotice(LParam lParam) = 0;
    // Whether the open remote is gone although it is still open here: the system no longer has it, even
    // if a remote has come back since. False while nothing is open.
    virtual bool IsRemoteGone() = 0;
};
