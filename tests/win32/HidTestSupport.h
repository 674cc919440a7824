#pragma once
// What the suites of the Win32 HID service share: Wine's own HID interfaces listed through the service,
// and a window to address device notices to.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Win32Hid.h"

namespace win32hid {

// No list of the system's is anywhere near this long: a walk that gets here never ends.
inline constexpr std::uint32_t kMaxWalk = 4096;

// Every HID interface Wine lists, in member order.
inline std::vector<std::string> ListInterfacePaths(CWin32HidService& hid) {
    std::vector<std::string> paths;
    const HidListHandle hList = hid.GetInterfaceList();
    if (hList == nullptr) return paths;
    for (std::uint32_t i = 0; i < kMaxWalk && hid.EnumInterface(hList, i) == HidEnumAnswer::Interface; ++i) {
        std::string path;
        if (hid.InterfacePath(hList, i, path)) paths.push_back(path);
    }
    hid.DestroyInterfaceList(hList);
    return paths;
}

// A hidden window of the test's own, for the notices that need one.
struct TestWindow {
    HWND hWnd = CreateWindowExA(0, "STATIC", "VokRM HID test", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    TestWindow() = default;
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow() {
        if (hWnd != nullptr) DestroyWindow(hWnd);
    }
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(hWnd); }
};

}  // namespace win32hid
