/*
 * Provides recording fakes of the platform calls the core makes (process, window and message loop,
 * screen and surfaces, input, tray, dialogs, profile files and fonts) so tests can run the core
 * without a real system and then inspect what it did. Every fake appends a text entry to one
 * shared FakeCallLog, which also counts releases of unknown handles and hands out all fake handle
 * values. Failure flags and result fields set by a test choose each call's outcome before the core
 * runs. Handles are tracked in per-fake sets or maps, so a release of a handle that was never
 * made, or was already released, is counted as bad.
 */
#include "tests/fakes/FakePlatform.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

// The core may hand a null string where it should not; the fakes log it rather than crash on it.
std::string Str(const char* psz) { return psz != nullptr ? std::string(psz) : std::string("(null)"); }

// Copies text into a buffer of nSize bytes the way the system's string calls do: at most nSize - 1
// characters and a terminating zero. Returns the number of characters copied.
std::uint32_t CopyCut(const std::string& text, char* pszBuffer, std::uint32_t nSize) {
    // A null buffer or zero size copies nothing and writes no terminator.
    if (pszBuffer == nullptr || nSize == 0) return 0;
    // For text "abcdef" and nSize 4 this copies "abc", writes the zero in byte 3 and returns 3.
    const std::size_t n = std::min<std::size_t>(text.size(), nSize - 1);
    std::memcpy(pszBuffer, text.data(), n);
    pszBuffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

// Releasing a null handle is harmless on every platform, so it is logged apart ("<call> null") rather
// than counted as a bad handle; it fails, as the system call would.
bool ReleasedNull(FakeCallLog& calls, const char* pszCall) {
    // The entry is the call name plus " null", so a prefix search for the plain call name also
    // finds these entries.
    calls.Add(std::string(pszCall) + " null");
    return false;
}

// Handle values come from the shared log, so handles of different kinds never share a value while
// the counter grows; the numeric value is cast to whatever pointer-like handle type is asked for.
template <typename Handle>
Handle MakeHandle(FakeCallLog& calls) {
    return reinterpret_cast<Handle>(calls.NextHandleValue());
}

// Length of a string in a fixed array that it may fill without a terminating zero.
template <std::size_t N>
std::size_t BoundedLength(const char (&sz)[N]) {
    // Stops at the first zero, or at N when the array holds none.
    return static_cast<std::size_t>(std::find(sz, sz + N, '\0') - sz);
}

// Formats a point as "10,20" and a size as "30x40" for log entries.
std::string Pos(std::int64_t x, std::int64_t y) { return std::to_string(x) + "," + std::to_string(y); }
std::string Size(std::int64_t w, std::int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// The overlap of two rectangles, in 64 bits so that left + width cannot overflow.
EffectRect Intersect(const EffectRect& a, std::int64_t nWidth, std::int64_t nHeight) {
    // Clamps the rectangle to the area from 0,0 to nWidth,nHeight. For a = {-2, 1, 5, 10} inside 4
    // by 6: left 0, top 1, right min(3, 4) = 3, bottom min(11, 6) = 6, giving {0, 1, 3, 5}.
    const std::int64_t nLeft = std::max<std::int64_t>(a.left, 0);
    const std::int64_t nTop = std::max<std::int64_t>(a.top, 0);
    const std::int64_t nRight = std::min<std::int64_t>(std::int64_t{a.left} + a.width, nWidth);
    const std::int64_t nBottom = std::min<std::int64_t>(std::int64_t{a.top} + a.height, nHeight);
    // A rectangle lying wholly outside the area, or with no width or height, becomes a default
    // EffectRect.
    if (nRight <= nLeft || nBottom <= nTop) return EffectRect{};
    return EffectRect{static_cast<std::int32_t>(nLeft), static_cast<std::int32_t>(nTop),
                      static_cast<std::int32_t>(nRight - nLeft), static_cast<std::int32_t>(nBottom - nTop)};
}

}  // namespace

// Formats in lower-case hex with no leading zeros; 42 becomes "0x2a".
std::string FakeHex(std::uint64_t v) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    // The loop runs at least once, so zero gives "0x0" rather than "0x".
    do {
        s.insert(s.begin(), kDigits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return "0x" + s;
}

// ---------------------------------------------------------------------------------------------------
// FakeCallLog

void FakeCallLog::Add(std::string entry) {
    // Every fake shares this log and may add to it from a thread other than the test's, so each
    // access takes the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(std::move(entry));
}

void FakeCallLog::AddBadHandle(std::string what) {
    std::lock_guard<std::mutex> lock(mutex);
    badHandles.push_back(std::move(what));
}

// Matches by prefix, so "CreateSurface" matches "CreateSurface 8x8".
bool FakeCallLog::LogHas(const std::string& prefix) const { return IndexOf(prefix) >= 0; }

std::vector<std::string> FakeCallLog::LogMatching(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> found;
    for (const std::string& e : log) {
        if (e.starts_with(prefix)) found.push_back(e);
    }
    return found;
}

// Passing -1 makes the search start at the first entry.
int FakeCallLog::IndexOf(const std::string& prefix) const { return IndexOfAfter(prefix, -1); }

int FakeCallLog::IndexOfAfter(const std::string& prefix, int nAfter) const {
    std::lock_guard<std::mutex> lock(mutex);
    // The search begins just past nAfter; any nAfter below -1 is clamped to start at entry 0. With
    // nAfter 3 the first entry looked at is entry 4, which lets a test check that one call came
    // after another.
    for (std::size_t i = static_cast<std::size_t>(std::max(nAfter + 1, 0)); i < log.size(); ++i) {
        if (log[i].starts_with(prefix)) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> FakeCallLog::LogCopy() const {
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy, so a test can read it while fakes keep logging.
    return log;
}

void FakeCallLog::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

// Each value is 0x10 above the one before, so handles from one log are distinct and spaced apart.
std::uintptr_t FakeCallLog::NextHandleValue() {
    std::lock_guard<std::mutex> lock(mutex);
    nNextHandle += 0x10;
    return nNextHandle;
}

// ---------------------------------------------------------------------------------------------------
// FakeProcess

FakeProcess::FakeProcess(FakeCallLog& log) : calls(log) {
    // Starting version reported by QueryVersion; tests may change the fields before the core asks.
    version.dwMajorVersion = 5;
    version.dwMinorVersion = 1;
    version.dwBuildNumber = 2600;
    version.dwPlatformId = VER_PLATFORM_WIN32_NT;
}

MutexHandle FakeProcess::CreateInstanceMutex(bool /*bInitialOwner*/, const char* pszName) {
    calls.Add("CreateInstanceMutex " + Str(pszName));
    // With bFailMutex set the configured error becomes the last error and no handle is made or
    // tracked.
    if (bFailMutex) {
        dwLastError = dwMutexFailError;
        return nullptr;
    }
    // A fresh named mutex leaves the last error at zero; that is what makes ERROR_ALREADY_EXISTS
    // trustworthy right after the call.
    dwLastError = bMutexExists ? ERROR_ALREADY_EXISTS : 0;
    const auto h = MakeHandle<MutexHandle>(calls);
    // The handle is tracked so that ReleaseInstanceMutex can tell a live handle from a stale one;
    // nLiveMutexes mirrors the set's size.
    mutexes.insert(h);
    nLiveMutexes = static_cast<int>(mutexes.size());
    return h;
}

bool FakeProcess::ReleaseInstanceMutex(MutexHandle hMutex) {
    if (hMutex == nullptr) return ReleasedNull(calls, "ReleaseInstanceMutex");
    calls.Add("ReleaseInstanceMutex");
    // A handle never created, or already released, is counted as bad and the release fails.
    if (mutexes.erase(hMutex) == 0) {
        calls.AddBadHandle("ReleaseInstanceMutex");
        return false;
    }
    nLiveMutexes = static_cast<int>(mutexes.size());
    return true;
}

std::uint32_t FakeProcess::LastError() {
    // Returns the value left by the last call that sets it; among these fakes only
    // CreateInstanceMutex does.
    calls.Add("LastError");
    return dwLastError;
}

bool FakeProcess::QueryVersion(OsVersionInfo& info) {
    // The logged size lets a test see which form of the record the core tried first and whether it
    // fell back.
    calls.Add("QueryVersion " + std::to_string(info.dwOSVersionInfoSize));
    const std::uint32_t dwSize = info.dwOSVersionInfoSize;
    // The failure flags are checked per form, so a test can fail the extended form alone and watch
    // the core retry with the plain one. Any other size is refused. On every failure the caller's
    // record is left untouched.
    if (dwSize == kOsVersionInfoExSize && bFailVersionEx) return false;
    if (dwSize == kOsVersionInfoSize && bFailVersionPlain) return false;
    if (dwSize != kOsVersionInfoExSize && dwSize != kOsVersionInfoSize) return false;
    info.dwMajorVersion = version.dwMajorVersion;
    info.dwMinorVersion = version.dwMinorVersion;
    info.dwBuildNumber = version.dwBuildNumber;
    info.dwPlatformId = version.dwPlatformId;
    // Copies the whole service-pack text array, including any bytes after its terminator.
    std::memcpy(info.szCSDVersion, version.szCSDVersion, sizeof info.szCSDVersion);
    // The plain form ends at szCSDVersion; the system leaves the rest of the caller's record alone.
    if (dwSize == kOsVersionInfoExSize) {
        info.wServicePackMajor = version.wServicePackMajor;
        info.wServicePackMinor = version.wServicePackMinor;
        info.wSuiteMask = version.wSuiteMask;
        info.wProductType = version.wProductType;
        info.wReserved = version.wReserved;
    }
    return true;
}

std::uint32_t FakeProcess::QueryModuleFileName(ModuleHandle /*hModule*/, char* pszBuffer,
                                               std::uint32_t nSize) {
    calls.Add("QueryModuleFileName " + std::to_string(nSize));
    // A failure flag, null buffer or zero size returns 0 with nothing written.
    if (bFailModuleFileName || pszBuffer == nullptr || nSize == 0) return 0;
    // For a 10-character path and nSize 5 this copies 4 characters and returns 5; a 4-character
    // path in the same buffer returns 4.
    const std::uint32_t n = CopyCut(strModulePath, pszBuffer, nSize);
    // A cut path answers nSize, so the caller can tell it from a path that just fits.
    return n < strModulePath.size() ? nSize : n;
}

char FakeProcess::PathSeparator() {
    calls.Add("PathSeparator");
    return cPathSeparator;
}

std::uint16_t FakeProcess::SystemDefaultLangId() {
    calls.Add("SystemDefaultLangId");
    return wLangId;
}

std::string FakeProcess::SystemErrorText(std::uint32_t dwError, std::uint16_t wLangIdAsked) {
    calls.Add("SystemErrorText " + std::to_string(dwError));
    // The language asked for is kept on every call, so a test can check which language the core
    // passed.
    errorTextLangs.push_back(wLangIdAsked);
    const auto it = errorTexts.find(dwError);
    if (it != errorTexts.end()) return it->second;
    // An error code without configured text still gets a text that names the code.
    return "system text for error " + std::to_string(dwError);
}

int FakeProcess::ShowMessageBox(WindowHandle hOwner, const char* pszText, const char* pszCaption,
                                std::uint32_t uStyle) {
    calls.Add("ShowMessageBox " + Str(pszCaption));
    // Null text or caption is stored as "(null)", as in the log entry.
    messageBoxes.push_back(MessageBoxRecord{hOwner, Str(pszText), Str(pszCaption), uStyle});
    // The hook runs after the box is recorded and before the result is returned, so a test can act
    // while the core waits on the box.
    if (whileMessageBox) whileMessageBox();
    return nMessageBoxResult;
}

void FakeProcess::WriteDebugLine(const char* pszText) {
    calls.Add("WriteDebugLine " + Str(pszText));
    debugLines.push_back(Str(pszText));
}

// ---------------------------------------------------------------------------------------------------
// FakeWindow

bool FakeWindow::RegisterWindowClass(const WindowClassDesc& desc) {
    calls.Add("RegisterWindowClass " + Str(desc.pszClassName));
    // A failed registration leaves any earlier class and procedure in place.
    if (bFailRegisterClass) return false;
    // The class name is copied into a string the fake owns and the stored description is pointed
    // at that copy, so it stays readable after the caller's string is gone.
    strClassName = Str(desc.pszClassName);
    classDesc = desc;
    classDesc.pszClassName = strClassName.c_str();
    // The registered procedure is what CallProc later delivers messages to.
    pProc = desc.pProc;
    return true;
}

WindowHandle FakeWindow::CreateMainWindow(const MainWindowDesc& desc) {
    calls.Add("CreateMainWindow");
    // On failure hCreated stays as it was, so Dispatch may still fall back to kFakeMainWindow.
    if (bFailCreateWindow) return nullptr;
    strMainClass = Str(desc.pszClassName);
    strMainTitle = Str(desc.pszTitle);
    mainDesc = desc;
    // As in RegisterWindowClass, the stored description points at owned copies of its strings.
    mainDesc.pszClassName = strMainClass.c_str();
    mainDesc.pszTitle = strMainTitle.c_str();
    // Creation always answers the same fixed handle, so tests can compare against kFakeMainWindow.
    hCreated = kFakeMainWindow;
    return hCreated;
}

bool FakeWindow::ShowMainWindow(WindowHandle /*hWnd*/, int nCmdShow) {
    // Only SW_HIDE and SW_SHOW are named in the log; any other command is logged as its number.
    const char* pszCmd = nCmdShow == SW_HIDE ? "SW_HIDE" : nCmdShow == SW_SHOW ? "SW_SHOW" : nullptr;
    calls.Add("ShowMainWindow " + (pszCmd != nullptr ? std::string(pszCmd) : std::to_string(nCmdShow)));
    const bool bWasVisible = bVisible;
    // Any command but SW_HIDE counts as showing the window. The previous visibility is returned,
    // as the system's call does.
    bVisible = nCmdShow != SW_HIDE;
    return bWasVisible;
}

bool FakeWindow::PlaceTopmost(WindowHandle /*hWnd*/, int nX, int nY, int nCx, int nCy) {
    calls.Add("PlaceTopmost " + Pos(nX, nY) + " " + Size(nCx, nCy));
    // The call is logged even when it fails, but a failed call leaves the geometry and topmost
    // state as they were.
    if (bFailPlaceTopmost) return false;
    x = nX;
    y = nY;
    cx = nCx;
    cy = nCy;
    bTopmost = true;
    return true;
}

WindowHandle FakeWindow::ActiveWindow() {
    calls.Add("ActiveWindow");
    return hActive;
}

WindowHandle FakeWindow::ActivateWindow(WindowHandle hWnd) {
    calls.Add("ActivateWindow");
    // Makes hWnd active and returns the window that was active before.
    return std::exchange(hActive, hWnd);
}

bool FakeWindow::BringToForeground(WindowHandle hWnd) {
    calls.Add("BringToForeground");
    hForeground = hWnd;
    return true;
}

WinRect FakeWindow::ClientRect(WindowHandle /*hWnd*/) {
    calls.Add("ClientRect");
    // The size comes from the last successful PlaceTopmost; negative sizes read as zero.
    return WinRect{0, 0, std::max(cx, 0), std::max(cy, 0)};
}

bool FakeWindow::ValidateWholeWindow(WindowHandle /*hWnd*/) {
    calls.Add("ValidateWholeWindow");
    ++nValidateCount;
    return true;
}

bool FakeWindow::PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    calls.Add("PostWindowMessage " + FakeHex(uMsg));
    const MessageRecord rec{hWnd, uMsg, wParam, lParam};
    // The failure flag is atomic because the core may post from another thread than the test's.
    const bool bOk = !bFailPost.load();
    {
        std::lock_guard<std::mutex> lock(postMutex);
        // Every post is recorded, failed ones too, but only successful posts are queued for
        // RunMessageLoop.
        posted.push_back(rec);
        if (bOk) queue.push_back(rec);
    }
    // Notifies after the lock is dropped so WaitForPosted can wake and read posted at once.
    postCv.notify_all();
    return bOk;
}

LResult FakeWindow::SendWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    calls.Add("SendWindowMessage " + FakeHex(uMsg));
    // A sent message goes straight to the procedure without entering the queue, and it is not
    // added to dispatched.
    sent.push_back(MessageRecord{hWnd, uMsg, wParam, lParam});
    return CallProc(hWnd, uMsg, wParam, lParam).lResult;
}

void FakeWindow::PostQuit(int nExitCode) {
    calls.Add("PostQuit " + std::to_string(nExitCode));
    // Only sets the flag: RunMessageLoop stops before taking its next message, so messages still
    // queued stay queued.
    bQuit = true;
    nQuitCode = nExitCode;
}

int FakeWindow::LoadStringResource(ModuleHandle /*hInstance*/, int nId, char* pszBuffer, int nBufferSize) {
    calls.Add("LoadStringResource " + std::to_string(nId));
    // A buffer size of zero or less returns 0 without writing to the buffer.
    if (nBufferSize <= 0) return 0;
    const auto it = strings.find(nId);
    // An id with no configured string loads as an empty string, so 0 is returned and only the
    // terminator is written.
    const std::string text = it != strings.end() ? it->second : std::string();
    return static_cast<int>(CopyCut(text, pszBuffer, static_cast<std::uint32_t>(nBufferSize)));
}

AccelHandle FakeWindow::LoadAcceleratorTable(ModuleHandle /*hInstance*/, int nId) {
    calls.Add("LoadAcceleratorTable " + std::to_string(nId));
    return bFailAccelerators ? nullptr : kFakeAccelTable;
}

int FakeWindow::RunMessageLoop(AccelHandle hAccel) {
    calls.Add("RunMessageLoop");
    // The table is stored only for tests to check; it has no effect on dispatch.
    hLoopAccel = hAccel;
    // Messages are taken one at a time under the lock until a quit is asked for or the queue
    // empties.
    while (!bQuit) {
        MessageRecord rec;
        {
            std::lock_guard<std::mutex> lock(postMutex);
            if (queue.empty()) break;
            rec = queue.front();
            queue.pop_front();
        }
        // The lock is not held here: the procedure may post again.
        calls.Add("DispatchMessage " + FakeHex(rec.msg));
        dispatched.push_back(rec);
        CallProc(rec.hWnd, rec.msg, rec.wParam, rec.lParam);
    }
    // A quit asked for by the last dispatched message still wins over an empty queue.
    if (bQuit) return nQuitCode;
    // A test whose core never asks to quit gets an answer instead of a hang.
    calls.Add("loop ran dry");
    return kLoopRanDry;
}

WndResult FakeWindow::Dispatch(MsgId uMsg, WParam wParam, LParam lParam) {
    // Lets a test deliver a message directly, to the created window or to kFakeMainWindow if none
    // was created.
    const WindowHandle hWnd = hCreated != nullptr ? hCreated : kFakeMainWindow;
    dispatched.push_back(MessageRecord{hWnd, uMsg, wParam, lParam});
    return CallProc(hWnd, uMsg, wParam, lParam);
}

WndResult FakeWindow::CallProc(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) {
    // With no registered procedure the message goes to default handling.
    WndResult r{0, true};
    if (pProc != nullptr) r = pProc->MainWndProc(hWnd, uMsg, wParam, lParam);
    // When the procedure asks for default handling the result is 0 whatever lResult it returned.
    if (r.bDefault) {
        calls.Add("DefWindowProc " + FakeHex(uMsg));
        return WndResult{0, true};
    }
    return r;
}

std::vector<MessageRecord> FakeWindow::Posted() const {
    std::lock_guard<std::mutex> lock(postMutex);
    return posted;
}

std::size_t FakeWindow::QueuedCount() const {
    std::lock_guard<std::mutex> lock(postMutex);
    return queue.size();
}

bool FakeWindow::WaitForPosted(std::size_t n, int nTimeoutMs) const {
    std::unique_lock<std::mutex> lock(postMutex);
    // Counts every post, failed ones too, so n is a total since the start; returns false if fewer
    // than n arrive within the timeout.
    return postCv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return posted.size() >= n; });
}

// ---------------------------------------------------------------------------------------------------
// FakeScreen

FakeScreen::FakeScreen(FakeCallLog& log) : calls(log) { SetScreenSize(64, 48); }

void FakeScreen::SetScreenSize(std::int32_t nWidth, std::int32_t nHeight) {
    // Negative sizes clamp to zero. Both buffers are reset to zero pixels, so resizing drops
    // anything drawn or captured before.
    nScreenWidth = std::max(nWidth, 0);
    nScreenHeight = std::max(nHeight, 0);
    const auto n = static_cast<std::size_t>(nScreenWidth) * static_cast<std::size_t>(nScreenHeight);
    screenPixels.assign(n, 0);
    windowPixels.assign(n, 0);
}

void FakeScreen::FillScreen(gfx::Pixel p) { std::fill(screenPixels.begin(), screenPixels.end(), p); }

void FakeScreen::FillScreen(const std::function<gfx::Pixel(std::int32_t, std::int32_t)>& fn) {
    for (std::int32_t py = 0; py < nScreenHeight; ++py) {
        // The callback is called once per pixel, row by row, with its x and y.
        for (std::int32_t px = 0; px < nScreenWidth; ++px) screenPixels[Index(px, py)] = fn(px, py);
    }
}

void FakeScreen::FillWindow(gfx::Pixel p) { std::fill(windowPixels.begin(), windowPixels.end(), p); }

std::size_t FakeScreen::Index(std::int32_t px, std::int32_t py) const {
    // Row-major: in a 64-wide screen, pixel (2, 1) is at 1 * 64 + 2 = 66.
    return static_cast<std::size_t>(py) * static_cast<std::size_t>(nScreenWidth) +
           static_cast<std::size_t>(px);
}

gfx::Surface FakeScreen::ScreenView() {
    gfx::Surface s;
    // The screen view is top-down with a row of nScreenWidth pixels of 4 bytes each.
    s.pTop = reinterpret_cast<std::uint8_t*>(screenPixels.data());
    s.nWidth = nScreenWidth;
    s.nHeight = nScreenHeight;
    s.nStride = static_cast<std::ptrdiff_t>(nScreenWidth) * 4;
    return s;
}

gfx::Surface FakeScreen::WindowView() {
    // The window view shares the screen's size and stride and differs only in its buffer.
    gfx::Surface s = ScreenView();
    s.pTop = reinterpret_cast<std::uint8_t*>(windowPixels.data());
    return s;
}

const std::vector<gfx::Pixel>* FakeScreen::SurfaceMemory(SurfaceHandle hSurface) const {
    const auto it = surfaces.find(hSurface);
    // Lets a test read a surface's raw, bottom-up memory; an unknown handle gives null.
    return it != surfaces.end() ? &it->second.memory : nullptr;
}

gfx::Surface FakeScreen::ViewOf(SurfaceHandle hSurface) {
    const auto it = surfaces.find(hSurface);
    // An unknown or null handle gives an empty surface, which callers test with IsEmpty.
    if (it == surfaces.end()) return gfx::Surface{};
    Stored& st = it->second;
    // Bottom-up, as a device-independent bitmap: the top row is the last one in memory.
    const std::ptrdiff_t nRowBytes = static_cast<std::ptrdiff_t>(st.nWidth) * 4;
    gfx::Surface s;
    // For a 3 by 2 surface the row is 12 bytes: pTop points at byte 12 and the stride is -12, so
    // Row(1) lands on byte 0.
    s.pTop = reinterpret_cast<std::uint8_t*>(st.memory.data()) + (st.nHeight - 1) * nRowBytes;
    s.nWidth = st.nWidth;
    s.nHeight = st.nHeight;
    s.nStride = -nRowBytes;
    return s;
}

MonitorArea FakeScreen::ChooseMonitor() {
    calls.Add("ChooseMonitor");
    // The monitor reported is the fake screen, placed at monitorOrigin.
    return MonitorArea{monitorOrigin, ScreenSize{nScreenWidth, nScreenHeight}};
}

ScreenSize FakeScreen::ScreenSizePixels() {
    calls.Add("ScreenSizePixels");
    return ScreenSize{nScreenWidth, nScreenHeight};
}

DrawContextHandle FakeScreen::CreateMemoryContext(WindowHandle /*hWnd*/) {
    calls.Add("CreateMemoryContext");
    if (bFailMemoryContext) return nullptr;
    const auto h = MakeHandle<DrawContextHandle>(calls);
    // Tracked so that DeleteMemoryContext can count stale or unknown handles.
    contexts.insert(h);
    return h;
}

void FakeScreen::DeleteMemoryContext(DrawContextHandle hDC) {
    if (hDC == nullptr) {
        ReleasedNull(calls, "DeleteMemoryContext");
        return;
    }
    calls.Add("DeleteMemoryContext");
    if (contexts.erase(hDC) == 0) calls.AddBadHandle("DeleteMemoryContext");
}

SurfaceHandle FakeScreen::CreateSurface(DrawContextHandle /*hDC*/, int nWidth, int nHeight) {
    calls.Add("CreateSurface " + Size(nWidth, nHeight));
    // The counter grows on every call, refused ones included, so nFailSurfaceCall chooses a
    // 1-based call to fail: with 2, the second call returns null.
    ++nSurfaceCalls;
    if (nSurfaceCalls == nFailSurfaceCall) return nullptr;
    // As the system would, refuse a surface without pixels or one too large to address.
    if (nWidth <= 0 || nHeight <= 0 || std::int64_t{nWidth} * nHeight > (std::int64_t{1} << 28))
        return nullptr;
    const auto h = MakeHandle<SurfaceHandle>(calls);
    Stored& st = surfaces[h];
    st.nWidth = nWidth;
    st.nHeight = nHeight;
    // A new surface starts as all-zero pixels.
    st.memory.assign(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight), 0);
    return h;
}

void FakeScreen::DeleteSurface(SurfaceHandle hSurface) {
    if (hSurface == nullptr) {
        ReleasedNull(calls, "DeleteSurface");
        return;
    }
    calls.Add("DeleteSurface");
    if (surfaces.erase(hSurface) == 0) calls.AddBadHandle("DeleteSurface");
}

SurfaceHandle FakeScreen::AddSurface(std::int32_t nWidth, std::int32_t nHeight,
                                     const std::vector<gfx::Pixel>& topDown) {
    // A test helper that is not logged: it takes rows top-down and stores them bottom-up, as a
    // made surface holds them. topDown must hold nWidth * nHeight pixels.
    const auto h = MakeHandle<SurfaceHandle>(calls);
    Stored& st = surfaces[h];
    st.nWidth = nWidth;
    st.nHeight = nHeight;
    st.memory.resize(topDown.size());
    const auto w = static_cast<std::size_t>(nWidth);
    for (std::size_t y = 0; y < static_cast<std::size_t>(nHeight); ++y) {
        const std::size_t from = y * w;
        // With three rows, top row 0 goes to stored row 2 and row 2 to stored row 0.
        const std::size_t to = (static_cast<std::size_t>(nHeight) - 1 - y) * w;
        std::copy(topDown.begin() + static_cast<std::ptrdiff_t>(from),
                  topDown.begin() + static_cast<std::ptrdiff_t>(from + w),
                  st.memory.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return h;
}

gfx::Surface FakeScreen::SurfacePixels(SurfaceHandle hSurface) {
    calls.Add("SurfacePixels");
    // A null handle is not counted as bad but still yields an empty view.
    if (hSurface != nullptr && surfaces.count(hSurface) == 0) calls.AddBadHandle("SurfacePixels");
    return ViewOf(hSurface);
}

bool FakeScreen::CaptureScreen(SurfaceHandle hSurface) {
    calls.Add("CaptureScreen");
    const gfx::Surface dst = ViewOf(hSurface);
    // A null or unknown handle is counted as bad before the failure flag is looked at.
    if (dst.IsEmpty()) {
        calls.AddBadHandle("CaptureScreen");
        return false;
    }
    if (bFailCapture) return false;
    // Only the overlap of the surface and the screen, from the top-left corner, is copied.
    const std::int32_t w = std::min(dst.nWidth, nScreenWidth);
    const std::int32_t h = std::min(dst.nHeight, nScreenHeight);
    for (std::int32_t py = 0; py < h; ++py) {
        // Row goes through the view's negative stride, so screen row py lands in the surface's
        // top-down row py.
        std::memcpy(dst.Row(py), &screenPixels[Index(0, py)], static_cast<std::size_t>(w) * 4);
    }
    return true;
}

void FakeScreen::PresentRect(WindowHandle hWnd, DrawContextHandle hDC, SurfaceHandle hSurface,
                             const EffectRect& rect) {
    calls.Add("PresentRect " + Pos(rect.left, rect.top) + " " + Size(rect.width, rect.height));
    PresentRecord rec{hWnd, hDC, hSurface, rect, EffectRect{}, 0};
    const gfx::Surface src = ViewOf(hSurface);
    // A bad handle is still recorded, with an empty clipped rectangle and zero pixels.
    if (src.IsEmpty()) {
        calls.AddBadHandle("PresentRect");
        presents.push_back(rec);
        return;
    }
    EffectRect rc = Intersect(rect, src.nWidth, src.nHeight);
    // Clipped to the source and then to the screen. For rect {-5, 0, 20, 10}, a 16 by 8 source and
    // a 64 by 48 screen this gives {0, 0, 15, 8}, or 120 pixels. An empty result copies nothing.
    rc = Intersect(rc, nScreenWidth, nScreenHeight);
    for (std::int32_t py = rc.top; py < rc.top + rc.height; ++py) {
        // The pixels land in the window buffer at the same coordinates they had in the surface.
        std::memcpy(&windowPixels[Index(rc.left, py)], src.Row(py) + rc.left,
                    static_cast<std::size_t>(rc.width) * 4);
    }
    rec.clipped = rc;
    rec.nPixels = std::int64_t{rc.width} * rc.height;
    presents.push_back(rec);
}

ScreenPoint FakeScreen::CursorPos() {
    calls.Add("CursorPos");
    return cursor;
}

ScreenPoint FakeScreen::DesktopCursorPos() {
    calls.Add("DesktopCursorPos");
    // The cursor is stored relative to the monitor; the desktop position adds the monitor's
    // origin.
    return ScreenPoint{cursor.x + monitorOrigin.x, cursor.y + monitorOrigin.y};
}

int FakeScreen::ShowCursor(bool bShow) {
    calls.Add(bShow ? "ShowCursor 1" : "ShowCursor 0");
    // Keeps a display count in the way the system does: each show adds one, each hide takes one,
    // and the new count is returned.
    nCursorCount += bShow ? 1 : -1;
    return nCursorCount;
}

// ---------------------------------------------------------------------------------------------------
// FakeInput

void FakeInput::KeyEvent(std::uint8_t bVk, std::uint8_t bScan, std::uint32_t dwFlags,
                         std::uintptr_t dwExtraInfo) {
    // Each event is logged as text and kept as a record, so tests can check either.
    calls.Add("KeyEvent vk " + FakeHex(bVk) + " scan " + std::to_string(bScan) + " flags " +
              FakeHex(dwFlags) + " extra " + std::to_string(dwExtraInfo));
    keys.push_back(KeyEventRecord{bVk, bScan, dwFlags, dwExtraInfo});
}

void FakeInput::MouseEvent(std::uint32_t dwFlags, std::int32_t dx, std::int32_t dy, std::int32_t dwData,
                           std::uintptr_t dwExtraInfo) {
    calls.Add("MouseEvent flags " + FakeHex(dwFlags) + " dx " + std::to_string(dx) + " dy " +
              std::to_string(dy) + " data " + std::to_string(dwData) + " extra " +
              std::to_string(dwExtraInfo));
    mice.push_back(MouseEventRecord{dwFlags, dx, dy, dwData, dwExtraInfo});
}

LParam FakeInput::MessageExtraInfo() {
    calls.Add("MessageExtraInfo");
    // Each call returns the next value, so input injected by the core can carry a distinct tag
    // each time.
    return lExtraInfo++;
}

// ---------------------------------------------------------------------------------------------------
// FakeTray

IconHandle FakeTray::LoadIconResource(ModuleHandle /*hInstance*/, int nId) {
    calls.Add("LoadIconResource " + std::to_string(nId));
    // The id is recorded even when loading fails.
    iconIds.push_back(nId);
    if (bFailLoadIcon) return nullptr;
    const auto h = MakeHandle<IconHandle>(calls);
    icons.insert(h);
    return h;
}

bool FakeTray::DestroyIconHandle(IconHandle hIcon) {
    if (hIcon == nullptr) return ReleasedNull(calls, "DestroyIconHandle");
    calls.Add("DestroyIconHandle");
    // An unknown handle is counted as bad before the failure flag is looked at.
    if (icons.count(hIcon) == 0) {
        calls.AddBadHandle("DestroyIconHandle");
        return false;
    }
    // A forced failure keeps the icon live, so a retry can still destroy it.
    if (bFailDestroyIcon) return false;
    icons.erase(hIcon);
    return true;
}

bool FakeTray::NotifyIcon(std::uint32_t dwMessage, const TrayIconData& data) {
    const char* pszMsg = dwMessage == NIM_ADD      ? "NIM_ADD"
                         : dwMessage == NIM_MODIFY ? "NIM_MODIFY"
                         : dwMessage == NIM_DELETE ? "NIM_DELETE"
                                                   : nullptr;
    calls.Add("NotifyIcon " + (pszMsg != nullptr ? std::string(pszMsg) : std::to_string(dwMessage)));
    notices.push_back(TrayRecord{dwMessage, data});
    // A message other than add, modify or delete is recorded but fails.
    if (bFailNotify || pszMsg == nullptr) return false;
    // Adding an icon already shown fails, and so does a modify or delete while none is shown.
    if ((dwMessage == NIM_ADD) == bIconShown) return false;
    // The tip may fill its array without a terminating zero; read no further than the array.
    const std::string tip(data.szTip, BoundedLength(data.szTip));
    if (dwMessage == NIM_DELETE) {
        bIconShown = false;
        strTip.clear();
    } else {
        bIconShown = true;
        // A modify or add without NIF_TIP keeps the current tip.
        if ((data.uFlags & NIF_TIP) != 0) strTip = tip;
    }
    return true;
}

MenuHandle FakeTray::LoadMenuResource(ModuleHandle /*hInstance*/, int nId) {
    calls.Add("LoadMenuResource " + std::to_string(nId));
    menuIds.push_back(nId);
    // Only these three ids load a menu; any other id gives null.
    if (nId != 109 && nId != 141 && nId != 142) return nullptr;
    const auto h = MakeHandle<MenuHandle>(calls);
    menus.insert(h);
    return h;
}

MenuHandle FakeTray::SubMenu(MenuHandle hMenu, int nPos) {
    calls.Add("SubMenu " + std::to_string(nPos));
    // Only top-level menus from LoadMenuResource are accepted here; an unknown parent is counted
    // as bad.
    if (menus.count(hMenu) == 0) {
        calls.AddBadHandle("SubMenu");
        return nullptr;
    }
    // A negative position gives null without counting a bad handle.
    if (nPos < 0) return nullptr;
    // The same position of the same menu gives the same handle, as the system's does.
    for (const auto& [hSub, owner] : subMenus) {
        if (owner.first == hMenu && owner.second == nPos) return hSub;
    }
    // A new sub-menu handle is tracked with its parent and position; it is not added to menus
    // itself.
    const auto hSub = MakeHandle<MenuHandle>(calls);
    subMenus[hSub] = {hMenu, nPos};
    return hSub;
}

bool FakeTray::TrackPopupMenu(MenuHandle hMenu, std::uint32_t uFlags, int x, int y, WindowHandle hOwner) {
    calls.Add("TrackPopupMenu " + Pos(x, y));
    popups.push_back(PopupRecord{hMenu, uFlags, x, y, hOwner});
    const auto it = subMenus.find(hMenu);
    // A sub-menu is live while its parent menu is live.
    const bool bLive =
        menus.count(hMenu) != 0 || (it != subMenus.end() && menus.count(it->second.first) != 0);
    if (!bLive) {
        calls.AddBadHandle("TrackPopupMenu");
        return false;
    }
    // A forced failure posts no command.
    if (bFailTrack) return false;
    if (nChooseCommand != 0)
        window.PostWindowMessage(hOwner, WM_COMMAND, static_cast<WParam>(nChooseCommand), 0);
    return true;
}

bool FakeTray::DestroyMenuHandle(MenuHandle hMenu) {
    if (hMenu == nullptr) return ReleasedNull(calls, "DestroyMenuHandle");
    calls.Add("DestroyMenuHandle");
    // Sub-menu handles are not in menus, so destroying one directly is counted as bad.
    if (menus.erase(hMenu) == 0) {
        calls.AddBadHandle("DestroyMenuHandle");
        return false;
    }
    // Its sub-menus go with it.
    std::erase_if(subMenus, [&](const auto& entry) { return entry.second.first == hMenu; });
    return true;
}

// ---------------------------------------------------------------------------------------------------
// FakeDialogs

std::intptr_t FakeDialogs::RunModalDialog(ModuleHandle /*hInstance*/, int nTemplateId, WindowHandle hOwner,
                                          IDialogProcedure& proc) {
    calls.Add("RunModalDialog " + std::to_string(nTemplateId));
    templateIds.push_back(nTemplateId);
    owners.push_back(hOwner);
    // The procedure is kept so the whileOpen hook can drive it while the core waits on the dialog.
    procedure = &proc;
    if (whileOpen) whileOpen();
    return nDialogResult;
}

// ---------------------------------------------------------------------------------------------------
// FakeProfile

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    // Compares characters after lower-casing them, so a map ordered by it treats "Key" and "KEY"
    // as one key.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char ca, char cb) {
        return std::tolower(static_cast<unsigned char>(ca)) < std::tolower(static_cast<unsigned char>(cb));
    });
}

void FakeProfile::Set(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) {
    // A test helper that sets a value without logging; it makes the file and section if they are
    // missing.
    files[file][section][key] = value;
}

std::optional<std::string> FakeProfile::Get(const std::string& file, const std::string& section,
                                            const std::string& key) const {
    // A missing file, section or key each give nullopt.
    const auto f = files.find(file);
    if (f == files.end()) return std::nullopt;
    const auto s = f->second.find(section);
    if (s == f->second.end()) return std::nullopt;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

std::uint32_t FakeProfile::ReadValue(const char* pszSection, const char* pszKey, const char* pszDefault,
                                     char* pszBuffer, std::uint32_t nSize, const char* pszFile) {
    calls.Add("ReadValue " + Str(pszSection) + " " + Str(pszKey));
    // A null default counts as an empty string.
    const std::string strDefault = pszDefault != nullptr ? pszDefault : "";
    std::optional<std::string> value;
    // Listing sections or keys (a null section or key) is not something the core asks for.
    if (pszSection != nullptr && pszKey != nullptr) value = Get(Str(pszFile), pszSection, pszKey);
    const std::string text = value.value_or(strDefault);
    const std::uint32_t n = CopyCut(text, pszBuffer, nSize);
    // The record keeps the text as the caller got it, cut to the buffer.
    reads.push_back(ProfileRead{Str(pszSection), Str(pszKey), Str(pszFile), strDefault, text.substr(0, n)});
    return n;
}

bool FakeProfile::WriteValue(const char* pszSection, const char* pszKey, const char* pszValue,
                             const char* pszFile) {
    calls.Add("WriteValue " + Str(pszSection) + " " + Str(pszKey) + " " + Str(pszValue));
    // A null section fails without changing anything.
    if (bFailWrites || pszSection == nullptr) return false;
    File& file = files[Str(pszFile)];
    // A null key deletes the whole section, and a null value deletes one key; deleting something
    // absent still succeeds.
    if (pszKey == nullptr) {
        file.erase(pszSection);
    } else if (pszValue == nullptr) {
        const auto s = file.find(pszSection);
        if (s != file.end()) s->second.erase(pszKey);
    } else {
        file[pszSection][pszKey] = pszValue;
    }
    return true;
}

void FakeProfile::ReadValues(const char* pszSection, std::span<const char* const> keys,
                             const char* pszDefault, std::uint32_t nSize, std::vector<std::string>& values,
                             const char* pszFile) {
    std::string entry = "ReadValues " + Str(pszSection);
    for (const char* pszKey : keys) entry += " " + Str(pszKey);
    calls.Add(entry);
    const std::string strDefault = pszDefault != nullptr ? pszDefault : "";
    // Earlier contents of values are dropped, so it ends with one entry per key.
    values.clear();
    for (const char* pszKey : keys) {
        std::optional<std::string> value;
        if (pszSection != nullptr && pszKey != nullptr) value = Get(Str(pszFile), pszSection, pszKey);
        const std::string text = value.value_or(strDefault);
        // Each value is cut as a buffer of nSize bytes would cut it; nSize 0 gives empty strings.
        values.push_back(text.substr(0, nSize > 0 ? nSize - 1 : 0));
        reads.push_back(ProfileRead{Str(pszSection), Str(pszKey), Str(pszFile), strDefault, values.back()});
    }
}

bool FakeProfile::WriteValues(const char* pszSection, std::span<const ProfileEntry> entries,
                              std::uint32_t /*nReadSize*/, const char* pszFile) {
    std::string entry = "WriteValues " + Str(pszSection);
    for (const ProfileEntry& e : entries) entry += " " + Str(e.pszKey);
    calls.Add(entry);
    if (bFailWrites || pszSection == nullptr) return false;
    // Every entry is checked before any is written, so a null key or value writes none of them.
    for (const ProfileEntry& e : entries) {
        if (e.pszKey == nullptr || e.pszValue == nullptr) return false;
    }
    for (const ProfileEntry& e : entries) files[Str(pszFile)][pszSection][e.pszKey] = e.pszValue;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// FakeText

const LogFont* FakeText::FontOf(FontHandle hFont) const {
    const auto it = fonts.find(hFont);
    // Lets a test read the font a handle was made from; an unknown handle gives null.
    return it != fonts.end() ? &it->second : nullptr;
}

FontHandle FakeText::CreateFontFromLogFont(const LogFont& lf) {
    // The face name may fill its array without a terminating zero, so it is read no further than
    // the array.
    const std::string face(lf.lfFaceName, BoundedLength(lf.lfFaceName));
    calls.Add("CreateFontFromLogFont " + face + " " + std::to_string(lf.lfHeight));
    if (bFailCreateFont) return nullptr;
    const auto h = MakeHandle<FontHandle>(calls);
    // The font is kept both by handle, for ReadLogFont, and in creation order, for tests.
    fonts[h] = lf;
    created.push_back(lf);
    return h;
}

bool FakeText::ReadLogFont(FontHandle hFont, LogFont& lf) {
    calls.Add("ReadLogFont");
    const LogFont* p = FontOf(hFont);
    // A null or unknown handle is counted as bad and leaves lf untouched.
    if (p == nullptr) {
        calls.AddBadHandle("ReadLogFont");
        return false;
    }
    lf = *p;
    return true;
}

bool FakeText::DeleteFontHandle(FontHandle hFont) {
    if (hFont == nullptr) return ReleasedNull(calls, "DeleteFontHandle");
    calls.Add("DeleteFontHandle");
    // A handle already deleted is counted as bad.
    if (fonts.erase(hFont) == 0) {
        calls.AddBadHandle("DeleteFontHandle");
        return false;
    }
    return true;
}
