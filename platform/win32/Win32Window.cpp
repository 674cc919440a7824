#include "platform/win32/Win32Window.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "platform/Messages.h"
#include "platform/win32/Win32Scaling.h"

namespace {

// The procedure of each class registered through a window service, by class atom. A window finds its
// procedure through its class, so even the messages sent before CreateWindowExA returns reach the core.
std::mutex s_proceduresMutex;
std::map<ATOM, IWindowProcedure*> s_procedures;

IWindowProcedure* ProcedureOf(HWND hWnd) {
    const ATOM atom = static_cast<ATOM>(GetClassWord(hWnd, GCW_ATOM));
    std::lock_guard<std::mutex> lock(s_proceduresMutex);
    const auto it = s_procedures.find(atom);
    return it != s_procedures.end() ? it->second : nullptr;
}

HWND AsHwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }
WindowHandle ToHandle(HWND h) { return reinterpret_cast<WindowHandle>(h); }
HINSTANCE AsInstance(ModuleHandle h) { return reinterpret_cast<HINSTANCE>(h); }

LPCSTR ResourceName(int nId) { return MAKEINTRESOURCEA(static_cast<WORD>(nId)); }

// The small icon at the size the system shows small icons; shared, so nobody has to destroy it.
HICON LoadSmallIcon(HINSTANCE hInstance, int nId) {
    return static_cast<HICON>(LoadImageA(hInstance, ResourceName(nId), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                         LR_SHARED));
}

// The shell broadcasts this message, numbered at run time, to every top-level window when the taskbar
// starts again; 0 when it cannot be registered.
UINT TaskbarCreatedMessage() {
    static const UINT s_uMsg = RegisterWindowMessageA("TaskbarCreated");
    return s_uMsg;
}

// What the core hears of a message of the system: the taskbar's new start under the core's own number,
// everything else as it is.
MsgId CoreMessage(UINT uMsg) {
    const UINT uTaskbarCreated = TaskbarCreatedMessage();
    if (uTaskbarCreated != 0 && uMsg == uTaskbarCreated) return WM_TASKBAR_CREATED;
    return uMsg;
}

// A scaling notice. The window keeps its place whatever the system suggests, so that the overlay stays
// exactly over its monitor; a real change of scaling reaches the core as a change of the display, which
// ends the overlay.
LRESULT OnDpiChanged(IWindowProcedure& proc, HWND hWnd, WPARAM wParam) {
    if (IsScalingNews(hWnd, wParam)) proc.MainWndProc(ToHandle(hWnd), WM_DISPLAYCHANGE, 0, 0);
    return 0;
}

}  // namespace

// The window procedure of the main window's class: the core's routing decides, the system's default
// procedure handles what the routing leaves to it.
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCDESTROY) ForgetPlacementDpi(hWnd);
    IWindowProcedure* pProc = ProcedureOf(hWnd);
    if (pProc == nullptr) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_DPICHANGED) return OnDpiChanged(*pProc, hWnd, wParam);
    const WndResult r = pProc->MainWndProc(ToHandle(hWnd), CoreMessage(uMsg), static_cast<WParam>(wParam),
                                           static_cast<LParam>(lParam));
    if (r.bDefault) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    return static_cast<LRESULT>(r.lResult);
}

CWin32WindowService::~CWin32WindowService() {
    {
        std::lock_guard<std::mutex> lock(s_proceduresMutex);
        for (const RegisteredClass& c : m_classes) s_procedures.erase(c.atom);
    }
    for (WindowHandle h : m_windows) {
        if (IsWindow(AsHwnd(h))) DestroyWindow(AsHwnd(h));
    }
    for (const RegisteredClass& c : m_classes) {
        UnregisterClassA(MAKEINTATOM(c.atom), AsInstance(c.hInstance));
    }
}

bool CWin32WindowService::RegisterWindowClass(const WindowClassDesc& desc) {
    if (desc.pProc == nullptr || desc.pszClassName == nullptr) return false;
    const HINSTANCE hInstance = AsInstance(desc.hInstance);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = desc.uStyle;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, ResourceName(desc.nIconId));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = desc.pszClassName;
    wc.hIconSm = LoadSmallIcon(hInstance, desc.nSmallIconId);
    const ATOM atom = RegisterClassExA(&wc);
    if (atom == 0) return false;
    {
        std::lock_guard<std::mutex> lock(s_proceduresMutex);
        s_procedures[atom] = desc.pProc;
    }
    m_classes.push_back(RegisteredClass{atom, desc.hInstance});
    return true;
}

WindowHandle CWin32WindowService::CreateMainWindow(const MainWindowDesc& desc) {
    HWND hWnd =
        CreateWindowExA(desc.dwExStyle, desc.pszClassName, desc.pszTitle, desc.dwStyle, desc.x, desc.y,
                        desc.nWidth, desc.nHeight, nullptr, nullptr, AsInstance(desc.hInstance), nullptr);
    if (hWnd == nullptr) return nullptr;
    m_windows.push_back(ToHandle(hWnd));
    return ToHandle(hWnd);
}

bool CWin32WindowService::ShowMainWindow(WindowHandle hWnd, int nCmdShow) {
    return ShowWindow(AsHwnd(hWnd), nCmdShow) != FALSE;
}

bool CWin32WindowService::PlaceTopmost(WindowHandle hWnd, int x, int y, int cx, int cy) {
    // Noted before the move: the system may tell the window of the new monitor's scaling while it moves.
    ExpectPlacementDpi(AsHwnd(hWnd), RECT{x, y, x + cx, y + cy});
    return SetWindowPos(AsHwnd(hWnd), HWND_TOPMOST, x, y, cx, cy, 0) != FALSE;
}

WindowHandle CWin32WindowService::ActiveWindow() { return ToHandle(GetActiveWindow()); }

WindowHandle CWin32WindowService::ActivateWindow(WindowHandle hWnd) {
    return ToHandle(SetActiveWindow(AsHwnd(hWnd)));
}

bool CWin32WindowService::BringToForeground(WindowHandle hWnd) {
    return SetForegroundWindow(AsHwnd(hWnd)) != FALSE;
}

WinRect CWin32WindowService::ClientRect(WindowHandle hWnd) {
    RECT rc{};
    if (!GetClientRect(AsHwnd(hWnd), &rc)) return WinRect{};
    return WinRect{rc.left, rc.top, rc.right, rc.bottom};
}

bool CWin32WindowService::ValidateWholeWindow(WindowHandle hWnd) {
    return ValidateRect(AsHwnd(hWnd), nullptr) != FALSE;
}

bool CWin32WindowService::PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    return PostMessageA(AsHwnd(hWnd), uMsg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) !=
           FALSE;
}

LResult CWin32WindowService::SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    return static_cast<LResult>(
        SendMessageA(AsHwnd(hWnd), uMsg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}

void CWin32WindowService::PostQuit(int nExitCode) { PostQuitMessage(nExitCode); }

int CWin32WindowService::LoadStringResource(ModuleHandle hInstance, int nId, char* pszBuffer,
                                            int nBufferSize) {
    if (pszBuffer == nullptr || nBufferSize <= 0) return 0;
    pszBuffer[0] = '\0';
    return LoadStringA(AsInstance(hInstance), static_cast<UINT>(nId), pszBuffer, nBufferSize);
}

AccelHandle CWin32WindowService::LoadAcceleratorTable(ModuleHandle hInstance, int nId) {
    return reinterpret_cast<AccelHandle>(LoadAcceleratorsA(AsInstance(hInstance), ResourceName(nId)));
}

int CWin32WindowService::RunMessageLoop(AccelHandle hAccel) {
    const HACCEL hAccelTable = reinterpret_cast<HACCEL>(hAccel);
    MSG msg{};
    for (;;) {
        const BOOL bGot = GetMessageA(&msg, nullptr, 0, 0);
        if (bGot == 0) return static_cast<int>(msg.wParam);
        // -1 is an error, not a message: carrying on would spin on it for ever.
        if (bGot == -1) return 0;
        if (hAccelTable != nullptr && TranslateAcceleratorA(msg.hwnd, hAccelTable, &msg) != 0) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
