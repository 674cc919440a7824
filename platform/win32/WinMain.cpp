// VokRM.exe: the companion of the USB presentation remote on Windows. It runs hidden beside the
// presentation program; the core decides everything, the services of this folder give it the system.

#include <windows.h>

#include "platform/StdThreadService.h"
#include "platform/win32/Win32Hid.h"
#include "platform/win32/Win32Platform.h"
#include "remote/HidRemote.h"
#include "shell/Program.h"

// The device link's two notice registrations, exported as data of the program as every earlier version
// exported them: the arrival registration of the HID interface class, and the removal registration of
// the open remote (null while none is open).
extern "C" {
__declspec(dllexport) HDEVNOTIFY m_hHandleNotification = nullptr;
__declspec(dllexport) HDEVNOTIFY m_hInterfaceNotification = nullptr;
}

namespace {

HDEVNOTIFY AsDevNotify(NoticeHandle h) { return reinterpret_cast<HDEVNOTIFY>(h); }

// The HID service, keeping the exported globals equal to the registrations the device link holds: the
// link keeps its handles to itself, and every registration and its end pass through here.
class CExportingHidService : public CWin32HidService {
public:
    NoticeHandle RegisterInterfaceNotices(WindowHandle hWnd) override {
        const NoticeHandle h = CWin32HidService::RegisterInterfaceNotices(hWnd);
        m_hInterfaceNotification = AsDevNotify(h);
        return h;
    }

    NoticeHandle RegisterDeviceNotices(WindowHandle hWnd, HidDeviceHandle hDevice) override {
        const NoticeHandle h = CWin32HidService::RegisterDeviceNotices(hWnd, hDevice);
        m_hHandleNotification = AsDevNotify(h);
        return h;
    }

    void UnregisterNotices(NoticeHandle hNotice) override {
        CWin32HidService::UnregisterNotices(hNotice);
        if (hNotice == nullptr) return;
        if (m_hHandleNotification == AsDevNotify(hNotice)) m_hHandleNotification = nullptr;
        if (m_hInterfaceNotification == AsDevNotify(hNotice)) m_hInterfaceNotification = nullptr;
    }
};

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    (void)hPrevInstance;
    (void)lpCmdLine;  // no command-line options

    CWin32Platform services;

    // Made before the application and so ended after it: the link then closes a remote still open and
    // ends its reader while every service it uses is still there.
    CExportingHidService hid;
    CStdThreadService threads;
    ShellState state;
    CHidRemote remote(hid, threads, services.window, {state.m_hMainWnd, state.OsKind});
    CProgram program(services.platform, remote, state);
    return program.WinMain(reinterpret_cast<ModuleHandle>(hInstance), nCmdShow);
}
