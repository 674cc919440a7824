#pragma once
// The fake platform of the unit tests. Every service records what the core asks of it and serves what
// the test has set. All services write one shared call log, so a test can check the order of calls
// across services as well as each call's own record.
//
// Call log entries, one per call, in call order (numbers decimal, message ids and flags as 0x<hex>):
//   process  "CreateInstanceMutex <name>"  "ReleaseInstanceMutex"  "LastError"  "QueryVersion <size>"
//            "QueryModuleFileName <nSize>"  "PathSeparator"  "SystemDefaultLangId"  "SystemErrorText <code>"
//            "ShowMessageBox <caption>"  "WriteDebugLine <text>"
//   window   "RegisterWindowClass <class>"  "CreateMainWindow"  "ShowMainWindow SW_HIDE|SW_SHOW|<n>"
//            "PlaceTopmost <x>,<y> <cx>x<cy>"  "ActiveWindow"  "ActivateWindow"  "BringToForeground"
//            "ClientRect"  "ValidateWholeWindow"  "PostWindowMessage 0x<msg>"  "SendWindowMessage 0x<msg>"
//            "PostQuit <code>"  "LoadStringResource <id>"  "LoadAcceleratorTable <id>"  "RunMessageLoop"
//            "DispatchMessage 0x<msg>" (the loop hands a queued message to the procedure)
//            "DefWindowProc 0x<msg>" (the procedure answered bDefault, or there is no procedure)
//            "loop ran dry" (the queue emptied before any quit request)
//   screen   "ChooseMonitor"  "ScreenSizePixels"  "CreateMemoryContext"  "DeleteMemoryContext"  "CreateSurface <w>x<h>"
//            "DeleteSurface"  "SurfacePixels"  "CaptureScreen"
//            "PresentRect <x>,<y> <w>x<h>" (the rectangle as asked, before clipping)  "CursorPos"
//            "DesktopCursorPos"  "ShowCursor 1|0" (the argument)
//   input    "KeyEvent vk 0x<vk> scan <scan> flags 0x<flags> extra <extra>"
//            "MouseEvent flags 0x<flags> dx <dx> dy <dy> data <data> extra <extra>"  "MessageExtraInfo"
//   tray     "LoadIconResource <id>"  "DestroyIconHandle"  "NotifyIcon NIM_ADD|NIM_MODIFY|NIM_DELETE|<n>"
//            "LoadMenuResource <id>"  "SubMenu <pos>"  "TrackPopupMenu <x>,<y>"  "DestroyMenuHandle"
//   dialogs  "RunModalDialog <template id>"
//   profile  "ReadValue <section> <key>"  "WriteValue <section> <key> <value>" (a null key or value
//            is written as "(null)")  "ReadValues <section> <key> <key>..."
//            "WriteValues <section> <key> <key>..." (one entry per batch)
//   text     "CreateFontFromLogFont <face> <height>"  "ReadLogFont"  "DeleteFontHandle"  "DrawTextInto
//   <text>" files    "ReadWholeFile <path>"  "ReplaceWholeFile <path>" (a read-only file is refused)
//            "ReplaceWholeFile(writable) <path>" (a read-only file is made writable)
//            "CanWriteInDirectory <dir>"  "UserDataDirectory"
//   images   "LoadImageFile <path>"  "LoadImageResource <id>"
//   link     (FakeDeviceLink.h) "RegisterArrival"  "Open"  "Close"  "EnablePosting 0x<msg>"
//            "DisablePosting"  "IsRemoteNotice"
// A release call (Delete*, Destroy*, ReleaseInstanceMutex) on a null handle logs "<call> null" instead
// and fails. A call whose fail switch is set is logged all the same. A call on a handle the fake never gave
// out (or already took back) also adds a line to badHandles, so a test can assert that there is none.
//
// Threads: PostWindowMessage is the one call made from another thread (the reader). Log appends are
// locked and the helpers below lock; read `log` and the record vectors directly only while no other
// thread runs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/EffectRect.h"
#include "gfx/Surface.h"
#include "platform/Messages.h"
#include "platform/Platform.h"

// The one call log all fake services share.
struct FakeCallLog {
    std::vector<std::string> log;
    std::vector<std::string> badHandles;

    void Add(std::string entry);
    void AddBadHandle(std::string what);
    bool LogHas(const std::string& prefix) const;
    std::vector<std::string> LogMatching(const std::string& prefix) const;
    // Index in `log` of the first entry starting with prefix; -1 when there is none.
    int IndexOf(const std::string& prefix) const;
    // Index of the first such entry after position nAfter; -1 when there is none.
    int IndexOfAfter(const std::string& prefix, int nAfter) const;
    std::vector<std::string> LogCopy() const;
    void ClearLog();
    // A fresh opaque handle value, distinct across all fake services.
    std::uintptr_t NextHandleValue();

    mutable std::mutex mutex;
    std::uintptr_t nNextHandle = 0x10000;
};

struct MessageRecord {
    WindowHandle hWnd = nullptr;
    MsgId msg = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// ---------------------------------------------------------------------------------------------------

struct MessageBoxRecord {
    WindowHandle hOwner = nullptr;
    std::string text;
    std::string caption;
    std::uint32_t uStyle = 0;
};

class FakeProcess : public IProcessService {
public:
    explicit FakeProcess(FakeCallLog& log);

    // Served
    bool bFailMutex = false;             // CreateInstanceMutex gives null and sets dwMutexFailError
    std::uint32_t dwMutexFailError = 5;  // access denied
    bool bMutexExists = false;           // another instance holds the name: ERROR_ALREADY_EXISTS
    std::uint32_t dwLastError = 0;       // what LastError() answers; mutex creation sets it
    OsVersionInfo version;               // platform id, major, minor, build; NT 5.1.2600 by default
    bool bFailVersionEx = false;         // QueryVersion refuses the 156-byte form
    bool bFailVersionPlain = false;      // QueryVersion refuses the 148-byte form
    std::string strModulePath = "C:\\Program Files\\VokRM\\VokRM.exe";
    bool bFailModuleFileName = false;
    char cPathSeparator = '\\';
    std::uint16_t wLangId = 1033;
    std::map<std::uint32_t, std::string> errorTexts;  // else "system text for error N"
    int nMessageBoxResult = 1;                        // IDOK
    std::function<void()> whileMessageBox;            // runs while the box is "open"

    // Recorded
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<std::string> debugLines;
    std::vector<std::uint16_t> errorTextLangs;  // the language asked for, per SystemErrorText call
    int nLiveMutexes = 0;

    MutexHandle CreateInstanceMutex(bool bInitialOwner, const char* pszName) override;
    bool ReleaseInstanceMutex(MutexHandle hMutex) override;
    std::uint32_t LastError() override;
    bool QueryVersion(OsVersionInfo& info) override;
    std::uint32_t QueryModuleFileName(ModuleHandle hModule, char* pszBuffer, std::uint32_t nSize) override;
    char PathSeparator() override;
    std::uint16_t SystemDefaultLangId() override;
    std::string SystemErrorText(std::uint32_t dwError, std::uint16_t wLangIdAsked) override;
    int ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                       std::uint32_t uStyle) override;
    void WriteDebugLine(const char* pszText) override;

private:
    FakeCallLog& calls;
    std::set<MutexHandle> mutexes;
};

// ---------------------------------------------------------------------------------------------------

inline const WindowHandle kFakeMainWindow = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1000});
inline const AccelHandle kFakeAccelTable = reinterpret_cast<AccelHandle>(std::uintptr_t{0x2000});
// What RunMessageLoop returns when its queue empties before any quit request.
inline constexpr int kLoopRanDry = -999;

class FakeWindow : public IWindowService {
public:
    explicit FakeWindow(FakeCallLog& log) : calls(log) {}

    // Served
    bool bFailRegisterClass = false;
    bool bFailCreateWindow = false;
    bool bFailPlaceTopmost = false;
    std::atomic<bool> bFailPost{false};
    bool bFailAccelerators = false;
    WindowHandle hActive = nullptr;  // what ActiveWindow answers; ActivateWindow sets it
    std::map<int, std::string> strings{{103, "VokRM"}, {109, "VOKRM"}};
    IWindowProcedure* pProc = nullptr;  // set by RegisterWindowClass; a test may set it itself

    // Recorded and tracked
    WindowClassDesc classDesc;  // pszClassName points into strClassName
    std::string strClassName;
    MainWindowDesc mainDesc;  // its strings point into strMainClass and strMainTitle
    std::string strMainClass;
    std::string strMainTitle;
    WindowHandle hCreated = nullptr;
    bool bVisible = false;
    bool bTopmost = false;
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;  // placement
    WindowHandle hForeground = nullptr;
    int nValidateCount = 0;
    std::vector<MessageRecord> posted;  // every post, failed ones included; see Posted()
    std::vector<MessageRecord> sent;
    std::vector<MessageRecord> dispatched;  // what the loop and Dispatch() handed to the procedure
    bool bQuit = false;
    int nQuitCode = 0;
    AccelHandle hLoopAccel = nullptr;

    bool RegisterWindowClass(const WindowClassDesc& desc) override;
    WindowHandle CreateMainWindow(const MainWindowDesc& desc) override;
    bool ShowMainWindow(WindowHandle hWnd, int nCmdShow) override;
    bool PlaceTopmost(WindowHandle hWnd, int nX, int nY, int nCx, int nCy) override;
    WindowHandle ActiveWindow() override;
    WindowHandle ActivateWindow(WindowHandle hWnd) override;
    bool BringToForeground(WindowHandle hWnd) override;
    WinRect ClientRect(WindowHandle hWnd) override;
    bool ValidateWholeWindow(WindowHandle hWnd) override;
    bool PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;
    LResult SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override;
    void PostQuit(int nExitCode) override;
    int LoadStringResource(ModuleHandle hInstance, int nId, char* pszBuffer, int nBufferSize) override;
    AccelHandle LoadAcceleratorTable(ModuleHandle hInstance, int nId) override;
    int RunMessageLoop(AccelHandle hAccel) override;

    // Hands a message straight to the procedure, as the platform would; a default answer is logged
    // as "DefWindowProc 0x<msg>" and gives 0.
    WndResult Dispatch(MsgId uMsg, WParam wParam = 0, LParam lParam = 0);
    // Thread-safe views of the posts.
    std::vector<MessageRecord> Posted() const;
    std::size_t QueuedCount() const;
    // Waits until at least n posts (failed ones included) were made, or the timeout passes.
    bool WaitForPosted(std::size_t n, int nTimeoutMs) const;

private:
    WndResult CallProc(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam);

    FakeCallLog& calls;
    mutable std::mutex postMutex;  // guards posted and queue
    mutable std::condition_variable postCv;
    std::deque<MessageRecord> queue;
};

// ---------------------------------------------------------------------------------------------------

struct PresentRecord {
    WindowHandle hWnd = nullptr;
    DrawContextHandle hDC = nullptr;
    SurfaceHandle hSurface = nullptr;
    EffectRect rect;     // as asked
    EffectRect clipped;  // what was copied: rect on the surface and on the window
    std::int64_t nPixels = 0;
};

class FakeScreen : public IScreenService {
public:
    explicit FakeScreen(FakeCallLog& log);

    // Served: the screen (top-down) and the window's own pixels (top-down, the screen's size).
    std::int32_t nScreenWidth = 0, nScreenHeight = 0;
    std::vector<gfx::Pixel> screenPixels;
    std::vector<gfx::Pixel> windowPixels;
    ScreenPoint cursor;           // relative to the covered monitor
    ScreenPoint monitorOrigin;    // where the covered monitor lies on the desktop
    bool bFailMemoryContext = false;
    int nFailSurfaceCall = 0;  // 0: none; n: the n-th CreateSurface call fails
    bool bFailCapture = false;

    // Recorded and tracked
    int nCursorCount = 0;  // the display counter
    int nSurfaceCalls = 0;
    std::vector<PresentRecord> presents;

    // Resizes screen and window buffers and clears both to black.
    void SetScreenSize(std::int32_t nWidth, std::int32_t nHeight);
    void FillScreen(gfx::Pixel p);
    void FillScreen(const std::function<gfx::Pixel(std::int32_t x, std::int32_t y)>& fn);
    void FillWindow(gfx::Pixel p);
    gfx::Pixel& ScreenAt(std::int32_t x, std::int32_t y) { return screenPixels[Index(x, y)]; }
    gfx::Pixel& WindowAt(std::int32_t x, std::int32_t y) { return windowPixels[Index(x, y)]; }
    gfx::Surface ScreenView();
    gfx::Surface WindowView();
    // The memory of a surface in memory order (bottom row first); null for an unknown handle.
    const std::vector<gfx::Pixel>* SurfaceMemory(SurfaceHandle hSurface) const;
    int LiveSurfaces() const { return static_cast<int>(surfaces.size()); }
    // A surface made by another fake service (a loaded picture) from top-down pixels; not logged.
    SurfaceHandle AddSurface(std::int32_t nWidth, std::int32_t nHeight,
                             const std::vector<gfx::Pixel>& topDown);
    int LiveContexts() const { return static_cast<int>(contexts.size()); }

    MonitorArea ChooseMonitor() override;
    ScreenSize ScreenSizePixels() override;
    DrawContextHandle CreateMemoryContext(WindowHandle hWnd) override;
    void DeleteMemoryContext(DrawContextHandle hDC) override;
    SurfaceHandle CreateSurface(DrawContextHandle hDC, int nWidth, int nHeight) override;
    void DeleteSurface(SurfaceHandle hSurface) override;
    gfx::Surface SurfacePixels(SurfaceHandle hSurface) override;
    bool CaptureScreen(SurfaceHandle hSurface) override;
    void PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                     const EffectRect& rect) override;
    ScreenPoint CursorPos() override;
    // The cursor moved by the covered monitor's origin.
    ScreenPoint DesktopCursorPos() override;
    int ShowCursor(bool bShow) override;

private:
    struct Stored {
        std::int32_t nWidth = 0;
        std::int32_t nHeight = 0;
        std::vector<gfx::Pixel> memory;  // bottom row first, as a bottom-up device-independent bitmap
    };
    std::size_t Index(std::int32_t px, std::int32_t py) const;
    gfx::Surface ViewOf(SurfaceHandle hSurface);

    FakeCallLog& calls;
    std::map<SurfaceHandle, Stored> surfaces;
    std::set<DrawContextHandle> contexts;
};

// ---------------------------------------------------------------------------------------------------

struct KeyEventRecord {
    std::uint8_t vk = 0;
    std::uint8_t scan = 0;
    std::uint32_t flags = 0;
    std::uintptr_t extra = 0;
};

struct MouseEventRecord {
    std::uint32_t flags = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t data = 0;
    std::uintptr_t extra = 0;
};

class FakeInput : public IInputService {
public:
    explicit FakeInput(FakeCallLog& log) : calls(log) {}

    LParam lExtraInfo = 0;  // MessageExtraInfo answers this, then adds one
    std::vector<KeyEventRecord> keys;
    std::vector<MouseEventRecord> mice;

    void KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                  std::uintptr_t dwExtraInfo) override;
    void MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                    std::uintptr_t dwExtraInfo) override;
    LParam MessageExtraInfo() override;

private:
    FakeCallLog& calls;
};

// ---------------------------------------------------------------------------------------------------

struct TrayRecord {
    std::uint32_t dwMessage = 0;
    TrayIconData data;
};

struct PopupRecord {
    MenuHandle hMenu = nullptr;
    std::uint32_t uFlags = 0;
    int x = 0;
    int y = 0;
    WindowHandle hOwner = nullptr;
};

class FakeTray : public ITrayService {
public:
    FakeTray(FakeCallLog& log, FakeWindow& win) : calls(log), window(win) {}

    bool bFailLoadIcon = false;
    bool bFailDestroyIcon = false;
    bool bFailNotify = false;
    bool bFailTrack = false;
    int nChooseCommand = 0;  // non-zero: each TrackPopupMenu posts WM_COMMAND with this id to the owner

    std::vector<int> iconIds;  // per LoadIconResource call
    std::vector<TrayRecord> notices;
    std::vector<int> menuIds;  // per LoadMenuResource call
    std::vector<PopupRecord> popups;
    // Tracked as the shell would: NIM_ADD fails while shown, NIM_DELETE and NIM_MODIFY while not.
    bool bIconShown = false;
    std::string strTip;

    int LiveIcons() const { return static_cast<int>(icons.size()); }
    int LiveMenus() const { return static_cast<int>(menus.size()); }

    IconHandle LoadIconResource(ModuleHandle hInstance, int nId) override;
    bool DestroyIconHandle(IconHandle hIcon) override;
    bool NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) override;
    MenuHandle LoadMenuResource(ModuleHandle hInstance, int nId) override;
    MenuHandle SubMenu(MenuHandle hMenu, int nPos) override;
    bool TrackPopupMenu(MenuHandle hMenu, std::uint32_t uFlags, int x, int y, WindowHandle hOwner) override;
    bool DestroyMenuHandle(MenuHandle hMenu) override;

private:
    FakeCallLog& calls;
    FakeWindow& window;
    std::set<IconHandle> icons;
    std::set<MenuHandle> menus;
    std::map<MenuHandle, std::pair<MenuHandle, int>> subMenus;  // sub-menu -> its menu and position
};

// ---------------------------------------------------------------------------------------------------

class FakeDialogs : public IDialogService {
public:
    explicit FakeDialogs(FakeCallLog& log) : calls(log) {}

    std::intptr_t nDialogResult = 0;
    std::function<void()> whileOpen;  // runs while the dialog is "open"
    std::vector<int> templateIds;
    std::vector<WindowHandle> owners;
    IDialogProcedure* procedure = nullptr;  // of the latest run; whileOpen drives it

    std::intptr_t RunModalDialog(ModuleHandle hInstance, int nTemplateId, WindowHandle hOwner,
                                 IDialogProcedure& proc) override;

private:
    FakeCallLog& calls;
};

// ---------------------------------------------------------------------------------------------------

struct ProfileRead {
    std::string section;
    std::string key;
    std::string file;
    std::string strDefault;
    std::string result;  // what was copied
};

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class FakeProfile : public IProfileService {
public:
    explicit FakeProfile(FakeCallLog& log) : calls(log) {}

    using Section = std::map<std::string, std::string, NoCaseLess>;
    using File = std::map<std::string, Section, NoCaseLess>;
    std::map<std::string, File> files;  // file name matched exactly
    bool bFailWrites = false;
    std::vector<ProfileRead> reads;

    void Set(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value);
    std::optional<std::string> Get(const std::string& file, const std::string& section,
                                   const std::string& key) const;

    std::uint32_t ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                            char* pszBuffer, std::uint32_t nSize, const char* pszFile) override;
    // A null value deletes the key, a null key the whole section, as the private-profile rules have it.
    bool WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                    const char* pszFile) override;
    // Each key read is recorded in `reads` as ReadValue records it.
    void ReadValues(const char* pszSection, std::span<const char* const> keys, const char* pszDefault,
                    std::uint32_t nSize, std::vector<std::string>& values, const char* pszFile) override;
    // All entries or, with bFailWrites, none.
    bool WriteValues(const char* pszSection, std::span<const ProfileEntry> entries, std::uint32_t nReadSize,
                     const char* pszFile) override;

private:
    FakeCallLog& calls;
};

// ---------------------------------------------------------------------------------------------------

struct TextRecord {
    std::string text;
    DrawContextHandle hDC = nullptr;
    SurfaceHandle hSurface = nullptr;
    EffectRect rcClip;
    TextStyle style;
};

// Text is rendered deterministically so tests can see where it lands and where it is cut: every byte is
// one cell kFakeGlyphWidth wide and as high as the font's |lfHeight| (kFakeDefaultTextHeight without a
// font); a glyph fills its cell but for the cell's last column and last row, so a transparent line
// shows the picture between its letters. An opaque line first fills its cells' whole extent with
// crBack. A line too long for an end-ellipsis rectangle keeps the glyphs that fit but three and ends
// in three dot cells, each dot a 2x2 square at the cell's bottom-left.
inline constexpr std::int32_t kFakeGlyphWidth = 6;
inline constexpr std::int32_t kFakeDefaultTextHeight = 10;

class FakeText : public ITextService {
public:
    FakeText(FakeCallLog& log, FakeScreen& screen) : calls(log), screen(screen) {}

    bool bFailCreateFont = false;
    std::vector<LogFont> created;  // per successful CreateFontFromLogFont

    int LiveFonts() const { return static_cast<int>(fonts.size()); }
    // The LogFont a live font was made from; null for an unknown handle.
    const LogFont* FontOf(FontHandle hFont) const;

    FontHandle CreateFontFromLogFont(const LogFont& lf) override;
    bool ReadLogFont(FontHandle hFont, LogFont& lf) override;
    bool DeleteFontHandle(FontHandle hFont) override;
    void DrawTextInto(DrawContextHandle hDC, SurfaceHandle hSurface, const char* pszText,
                      const EffectRect& rcClip, const TextStyle& style) override;

    // The line height the fake renders a font with.
    std::int32_t LineHeight(FontHandle hFont) const;

    std::vector<TextRecord> texts;  // per DrawTextInto call

private:
    FakeCallLog& calls;
    FakeScreen& screen;
    std::map<FontHandle, LogFont> fonts;
};

// ---------------------------------------------------------------------------------------------------

// Files in memory, by exact path. ReplaceWholeFile keeps the old bytes whenever it fails, as the real
// temporary-file-and-rename does.
class FakeFiles : public IFileService {
public:
    explicit FakeFiles(FakeCallLog& log) : calls(log) {}

    std::map<std::string, std::string> files;
    std::set<std::string> unreadable;    // paths whose read fails although the file exists
    std::set<std::string> readOnly;      // read-only files: kept or made writable, as the rule says
    bool bFailReplace = false;           // every replace fails (a full disk, a read-only directory)
    int nReplaces = 0;                   // successful replaces
    std::set<std::string> readOnlyDirs;  // directories files cannot be written in; all others can
    std::string userDataDir = "C:\\Users\\ann\\AppData\\Roaming\\VokRM";  // empty: there is none

    // A file of more than nMaxBytes fails to read, as on the platforms.
    FileReadResult ReadWholeFile(const char* pszPath, std::string& bytes, std::size_t nMaxBytes) override;
    bool ReplaceWholeFile(const char* pszPath, std::string_view bytes, ReadOnlyRule rule) override;
    bool CanWriteInDirectory(const char* pszDir) override;
    bool UserDataDirectory(std::string& dir) override;

private:
    FakeCallLog& calls;
};

// ---------------------------------------------------------------------------------------------------

// A picture in screen order: the top row first.
struct FakePicture {
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    std::vector<gfx::Pixel> pixels;

    static FakePicture Filled(std::int32_t nWidth, std::int32_t nHeight,
                              const std::function<gfx::Pixel(std::int32_t, std::int32_t)>& fn);
    gfx::Pixel At(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                      static_cast<std::size_t>(x)];
    }
};

// The built-in pictures of the fakes: small, each one solid colour, so a test can tell them apart.
inline constexpr std::int32_t kFakePlaceholderWidth = 16, kFakePlaceholderHeight = 12;
inline constexpr std::int32_t kFakePromptWidth = 10, kFakePromptHeight = 4;
inline constexpr gfx::Pixel kFakePlaceholderPixel = 0x00202020;
// The prompt of id n is kFakePromptBase + n.
inline constexpr gfx::Pixel kFakePromptBase = 0x00A00000;

// Pictures are read from the fake file service's files, as the platform reads real ones: BMP files with
// an info header, 24 or 32 bits, uncompressed, either row order; anything else does not load. Built-in
// pictures come from `resources`.
class FakeImages : public IImageService {
public:
    FakeImages(FakeCallLog& log, FakeScreen& screen, FakeFiles& files)
        : calls(log), screen(screen), files(files) {}

    std::map<int, FakePicture> resources;
    std::vector<ModuleHandle> instances;  // per call

    // The placeholder and the six prompts, as described above.
    void AddBuiltinPictures();

    SurfaceHandle LoadImageFile(ModuleHandle hInstance, const char* pszPath) override;
    SurfaceHandle LoadImageResource(ModuleHandle hInstance, int nResourceId) override;

private:
    FakeCallLog& calls;
    FakeScreen& screen;
    FakeFiles& files;
};

// Reads a BMP file as FakeImages does; false for anything it does not read.
bool DecodeFakeBmp(const std::string& bytes, FakePicture& picture);

// ---------------------------------------------------------------------------------------------------

// All services over one log, and the Platform the core receives.
struct FakePlatform : FakeCallLog {
    FakePlatform() = default;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    FakeProcess process{*this};
    FakeWindow window{*this};
    FakeScreen screen{*this};
    FakeInput input{*this};
    FakeTray tray{*this, window};
    FakeDialogs dialogs{*this};
    FakeProfile profile{*this};
    FakeText text{*this, screen};
    FakeFiles files{*this};
    FakeImages images{*this, screen, files};
    Platform platform{process, window, screen, input, tray, dialogs, profile, text, files, images};
};

// Shared by the fakes: "0x" and lower-case hex digits.
std::string FakeHex(std::uint64_t v);
