#include "platform/win32/Win32Scaling.h"

#include <map>
#include <mutex>

namespace {

// The DPI each placed window expects, by window. Windows of several threads (a test's) may share it.
std::mutex s_expectedMutex;
std::map<HWND, UINT> s_expectedDpi;

// shcore's GetDpiForMonitor, which Windows 8.1 brought; looked up at run time so the program still
// starts where it is missing. 0 is MDT_EFFECTIVE_DPI.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;

GetDpiForMonitorFunction FindGetDpiForMonitor() {
    const HMODULE hShcore = LoadLibraryExA("shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (hShcore == nullptr) return nullptr;
    // Through the generic function type, which converts to any other without a warning.
    using AnyFunction = void (*)();
    return reinterpret_cast<GetDpiForMonitorFunction>(
        reinterpret_cast<AnyFunction>(GetProcAddress(hShcore, "GetDpiForMonitor")));
}

}  // namespace

UINT MonitorDpi(HMONITOR hMonitor) {
    static const GetDpiForMonitorFunction s_pfnGetDpiForMonitor = FindGetDpiForMonitor();
    if (s_pfnGetDpiForMonitor == nullptr || hMonitor == nullptr) return 0;
    UINT nDpiX = 0, nDpiY = 0;
    if (FAILED(s_pfnGetDpiForMonitor(hMonitor, kEffectiveDpi, &nDpiX, &nDpiY))) return 0;
    return nDpiX;
}

void ExpectPlacementDpi(HWND hWnd, const RECT& rc) {
    const UINT nDpi = MonitorDpi(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST));
    std::lock_guard<std::mutex> lock(s_expectedMutex);
    s_expectedDpi[hWnd] = nDpi;
}

bool IsScalingNews(HWND hWnd, WPARAM wParam) {
    const UINT nDpi = LOWORD(wParam);
    std::lock_guard<std::mutex> lock(s_expectedMutex);
    const auto it = s_expectedDpi.find(hWnd);
    if (it != s_expectedDpi.end() && it->second == nDpi) return false;
    // A window never placed expects nothing, so every notice is news to it.
    s_expectedDpi[hWnd] = nDpi;
    return true;
}

void ForgetPlacementDpi(HWND hWnd) {
    std::lock_guard<std::mutex> lock(s_expectedMutex);
    s_expectedDpi.erase(hWnd);
}
