/*
 * Supplies a Platform whose ten services answer almost every call at once with a fixed success, a
 * null handle or an empty result, so work timed through it is the core's own. The screen service
 * is the exception: it allocates real pixel memory for each surface and reports a settable size
 * and cursor. QuietPlatform owns one of each service and builds the Platform from references to
 * them. The same ScreenSize is copied into the screen and the window, so the monitor area, screen
 * size and client rect all agree.
 */
#pragma once
// A platform for measuring the core: real surfaces in memory, a settable cursor and nothing else. It
// records nothing and presents nothing, so a benchmark times the core's own work, not a fake's log.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/Platform.h"

class QuietProcess : public IProcessService {
public:
    // No mutex is made: the handle is null and release reports success, so nothing is held between
    // the two calls.
    MutexHandle CreateInstanceMutex(bool, const char*) override { return nullptr; }
    bool ReleaseInstanceMutex(MutexHandle) override { return true; }
    std::uint32_t LastError() override { return 0; }
    // Nothing is filled in, and false tells the caller that the query did not succeed.
    bool QueryVersion(OsVersionInfo&) override { return false; }
    // Reports zero characters written and leaves the buffer exactly as it was.
    std::uint32_t QueryModuleFileName(ModuleHandle, char*, std::uint32_t) override { return 0; }
    // Paths are joined with '/' whatever the host is.
    char PathSeparator() override { return '/'; }
    std::uint16_t SystemDefaultLangId() override { return 1033; }
    std::string SystemErrorText(std::uint32_t, std::uint16_t) override { return {}; }
    // Answers 1 without showing anything, whatever buttons or flags were asked for.
    int ShowMessageBox(WindowHandle, const char*, const char*, std::uint32_t) override { return 1; }
    void WriteDebugLine(const char*) override {}
};

class QuietWindow : public IWindowService {
public:
    // Copied in by QuietPlatform's constructor; only ClientRect reads it.
    ScreenSize size;
    bool RegisterWindowClass(const WindowClassDesc&) override { return true; }
    WindowHandle CreateMainWindow(const MainWindowDesc&) override { return nullptr; }
    bool ShowMainWindow(WindowHandle, int) override { return true; }
    bool PlaceTopmost(WindowHandle, int, int, int, int) override { return true; }
    WindowHandle ActiveWindow() override { return nullptr; }
    WindowHandle ActivateWindow(WindowHandle) override { return nullptr; }
    bool BringToForeground(WindowHandle) override { return true; }
    // Every window's client area is the whole screen: a 1920x1080 size gives {0, 0, 1920, 1080}.
    WinRect ClientRect(WindowHandle) override { return WinRect{0, 0, size.cx, size.cy}; }
    bool ValidateWholeWindow(WindowHandle) override { return true; }
    bool PostWindowMessage(WindowHandle, MsgId, WParam, LParam) override { return true; }
    LResult SendWindowMessage(WindowHandle, MsgId, WParam, LParam) override { return 0; }
    void PostQuit(int) override {}
    int LoadStringResource(ModuleHandle, int, char*, int) override { return 0; }
    AccelHandle LoadAcceleratorTable(ModuleHandle, int) override { return nullptr; }
    // Returns 0 at once, so a caller that runs the loop never blocks in it.
    int RunMessageLoop(AccelHandle) override { return 0; }
};

class QuietScreen : public IScreenService {
public:
    ScreenSize size;
    // Set directly by a benchmark; both cursor queries answer with this same point.
    ScreenPoint cursor;

    // One monitor at the origin, exactly as large as the screen.
    MonitorArea ChooseMonitor() override { return MonitorArea{ScreenPoint{}, size}; }
    ScreenSize ScreenSizePixels() override { return size; }
    DrawContextHandle CreateMemoryContext(WindowHandle) override {
        // A dummy context that is not null and owns nothing, so DeleteMemoryContext has nothing to
        // free.
        return reinterpret_cast<DrawContextHandle>(std::uintptr_t{1});
    }
    void DeleteMemoryContext(DrawContextHandle) override {}
    SurfaceHandle CreateSurface(DrawContextHandle, int nWidth, int nHeight) override {
        // Width times height pixels, widened to size_t before the multiply so that large sizes
        // cannot overflow int: 1920x1080 gives 2,073,600 pixels. The view's row stride is nWidth *
        // 4 bytes.
        auto pMemory = std::make_unique<std::vector<gfx::Pixel>>(static_cast<std::size_t>(nWidth) *
                                                                 static_cast<std::size_t>(nHeight));
        // Bottom-up, as the Windows program's surfaces are.
        const gfx::Surface view =
            gfx::Surface::BottomUp(pMemory->data(), nWidth, nHeight, std::ptrdiff_t{nWidth} * 4);
        // The buffer's own address serves as the handle, which makes each live surface's key
        // distinct. Moving the unique_ptr into the map leaves the heap block where it is, so the
        // view and the handle both stay valid.
        const auto h = reinterpret_cast<SurfaceHandle>(pMemory->data());
        // The map keeps the buffer alive until DeleteSurface erases this entry.
        m_surfaces[h] = Stored{std::move(pMemory), view};
        return h;
    }
    // Erasing frees the pixels; an unknown handle erases nothing.
    void DeleteSurface(SurfaceHandle h) override { m_surfaces.erase(h); }
    gfx::Surface SurfacePixels(SurfaceHandle h) override {
        const auto it = m_surfaces.find(h);
        // An unknown or already deleted handle yields a default Surface rather than failing.
        return it != m_surfaces.end() ? it->second.view : gfx::Surface{};
    }
    // Reports success without copying anything; the surface keeps whatever pixels it already had.
    bool CaptureScreen(SurfaceHandle) override { return true; }
    void PresentRect(WindowHandle, DrawContextHandle, SurfaceHandle, const EffectRect&) override {}
    ScreenPoint CursorPos() override { return cursor; }
    ScreenPoint DesktopCursorPos() override { return cursor; }
    // Keeps a display counter: each show adds one, each hide takes one, and the new count is
    // returned. Hide followed by hide gives -1, then -2.
    int ShowCursor(bool bShow) override { return m_nCursor += bShow ? 1 : -1; }

private:
    // Pairs a surface's memory with the view into it; the view's pointer is valid only while
    // pMemory lives.
    struct Stored {
        std::unique_ptr<std::vector<gfx::Pixel>> pMemory;
        gfx::Surface view;
    };
    std::map<SurfaceHandle, Stored> m_surfaces;
    int m_nCursor = 0;
};

class QuietInput : public IInputService {
public:
    void KeyEvent(std::uint8_t, std::uint8_t, std::uint32_t, std::uintptr_t) override {}
    void MouseEvent(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::uintptr_t) override {}
    LParam MessageExtraInfo() override { return 0; }
};

class QuietTray : public ITrayService {
public:
    IconHandle LoadIconResource(ModuleHandle, int) override { return nullptr; }
    bool DestroyIconHandle(IconHandle) override { return true; }
    bool NotifyIcon(std::uint32_t, const TrayIconData&) override { return true; }
    MenuHandle LoadMenuResource(ModuleHandle, int) override { return nullptr; }
    MenuHandle SubMenu(MenuHandle, int) override { return nullptr; }
    bool TrackPopupMenu(MenuHandle, std::uint32_t, int, int, WindowHandle) override { return true; }
    bool DestroyMenuHandle(MenuHandle) override { return true; }
};

class QuietDialogs : public IDialogService {
public:
    std::intptr_t RunModalDialog(ModuleHandle, int, WindowHandle, IDialogProcedure&) override { return 0; }
};

class QuietProfile : public IProfileService {
public:
    std::uint32_t ReadValue(const char*, const char*, const char*, char* pszBuffer, std::uint32_t nSize,
                            const char*) override {
        // Empties the buffer when there is room for the terminator, so every setting reads as
        // blank. With nSize 0 nothing is written at all.
        if (nSize > 0) pszBuffer[0] = '\0';
        return 0;
    }
    bool WriteValue(const char*, const char*, const char*, const char*) override { return true; }
};

// Text costs the platform's renderer; the core's part of a text update is what is measured here.
class QuietText : public ITextService {
public:
    FontHandle CreateFontFromLogFont(const LogFont&) override { return nullptr; }
    bool ReadLogFont(FontHandle, LogFont&) override { return false; }
    bool DeleteFontHandle(FontHandle) override { return true; }
    void DrawTextInto(DrawContextHandle, SurfaceHandle, const char*, const EffectRect&,
                      const TextStyle&) override {}
};

class QuietFiles : public IFileService {
public:
    FileReadResult ReadWholeFile(const char*, std::string&, std::size_t) override {
        // Every file reads as missing, so nothing is loaded from disk and the string is not
        // touched.
        return FileReadResult::Missing;
    }
    bool ReplaceWholeFile(const char*, std::string_view, ReadOnlyRule) override { return true; }
    bool CanWriteInDirectory(const char*) override { return true; }
    // No user data directory is offered, so the caller falls back to whatever it does without one.
    bool UserDataDirectory(std::string&) override { return false; }
};

class QuietImages : public IImageService {
public:
    SurfaceHandle LoadImageFile(ModuleHandle, const char*) override { return nullptr; }
    SurfaceHandle LoadImageResource(ModuleHandle, int) override { return nullptr; }
};

struct QuietPlatform {
    // The platform member is built from references to the services. Because they are declared
    // above it, they are constructed before it, and that order must be kept.
    explicit QuietPlatform(ScreenSize size) {
        screen.size = size;
        window.size = size;
    }
    QuietProcess process;
    QuietWindow window;
    QuietScreen screen;
    QuietInput input;
    QuietTray tray;
    QuietDialogs dialogs;
    QuietProfile profile;
    QuietText text;
    QuietFiles files;
    QuietImages images;
    Platform platform{process, window, screen, input, tray, dialogs, profile, text, files, images};
};
