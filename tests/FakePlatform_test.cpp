// The fake platform is the ground every core test stands on, so its own behaviour is checked here.

#include "tests/fakes/FakePlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/fakes/FakeDeviceLink.h"

namespace {

// A window procedure that keeps what it saw, ends the loop on WM_CLOSE and leaves WM_PAINT to the
// default handling.
class RecordingProc : public IWindowProcedure {
public:
    explicit RecordingProc(IWindowService& window) : m_window(window) {}
    std::vector<MsgId> seen;

    // Records every message id in arrival order. WM_CLOSE asks the window service to quit, with
    // its wParam as the exit code. WM_PAINT returns {0, true}, which the loop test shows is passed
    // on to the default handling. Every other message returns 42, which the loop test reads back
    // through SendWindowMessage.
    WndResult MainWndProc(WindowHandle, MsgId uMsg, WParam wParam, LParam) override {
        seen.push_back(uMsg);
        if (uMsg == WM_CLOSE) m_window.PostQuit(static_cast<int>(wParam));
        if (uMsg == WM_PAINT) return WndResult{0, true};
        return WndResult{42, false};
    }

private:
    // Held by reference, so the window service must outlive this procedure.
    IWindowService& m_window;
};

// A 3x2 surface is laid out bottom-up with a negative stride. The top-row pixel (0,0) lands at
// memory index 1*3+0 = 3, and the bottom-row pixel (2,1) lands at index 0*3+2 = 2.
TEST(FakeScreen, SurfaceIsStoredBottomUpAndViewedTopRowFirst) {
    FakePlatform fp;
    const SurfaceHandle h = fp.screen.CreateSurface(nullptr, 3, 2);
    ASSERT_NE(h, nullptr);
    const gfx::Surface s = fp.platform.screen.SurfacePixels(h);
    EXPECT_LT(s.nStride, 0);
    s.At(0, 0) = 0x111111;  // top row
    s.At(2, 1) = 0x222222;  // bottom row
    const std::vector<gfx::Pixel>& mem = *fp.screen.SurfaceMemory(h);
    EXPECT_EQ(mem[0 * 3 + 2], 0x222222u);  // memory row 0 is the bottom row
    EXPECT_EQ(mem[1 * 3 + 0], 0x111111u);
    fp.screen.DeleteSurface(h);
    EXPECT_EQ(fp.screen.LiveSurfaces(), 0);
    EXPECT_TRUE(fp.badHandles.empty());
}

// The screen holds y*100+x, so captured pixel (5,7) reads 705. The 10x10 rectangle at (60,44) is
// cut to the 64x48 window as 4x4, giving 16 pixels, and (63,47) shows 4763.
TEST(FakeScreen, CaptureThenPresentClipsToSurfaceAndWindow) {
    FakePlatform fp;  // 64x48 screen
    fp.screen.FillScreen([](std::int32_t x, std::int32_t y) { return static_cast<gfx::Pixel>(y * 100 + x); });
    fp.screen.FillWindow(0xABCDEF);
    const SurfaceHandle h = fp.screen.CreateSurface(nullptr, 70, 50);  // larger than the window
    ASSERT_TRUE(fp.screen.CaptureScreen(h));
    EXPECT_EQ(fp.screen.SurfacePixels(h).At(5, 7), 705u);

    fp.screen.PresentRect(kFakeMainWindow, nullptr, h, EffectRect{60, 44, 10, 10});
    ASSERT_EQ(fp.screen.presents.size(), 1u);
    EXPECT_EQ(fp.screen.presents[0].clipped, (EffectRect{60, 44, 4, 4}));
    EXPECT_EQ(fp.screen.presents[0].nPixels, 16);
    EXPECT_EQ(fp.screen.WindowAt(63, 47), 4763u);
    EXPECT_EQ(fp.screen.WindowAt(60, 44), 4460u);
    EXPECT_EQ(fp.screen.WindowAt(59, 44), 0xABCDEFu);  // left of the rectangle: untouched
    EXPECT_EQ(fp.screen.WindowAt(60, 43), 0xABCDEFu);  // above it
    // Exactly one logged call lies between the capture and the present.
    EXPECT_EQ(fp.IndexOf("PresentRect 60,44 10x10"), fp.IndexOf("CaptureScreen") + 2);
}

// The 4x4 surface bounds the present as well. Columns -2..7 clip to 0..3 and rows 2..11 clip to
// 2..3, giving {0, 2, 4, 2}, and window pixels past that stay 0.
TEST(FakeScreen, PresentOfSmallSurfaceStopsAtItsEdge) {
    FakePlatform fp;
    const SurfaceHandle h = fp.screen.CreateSurface(nullptr, 4, 4);
    const gfx::Surface s = fp.screen.SurfacePixels(h);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) s.At(x, y) = 7;
    }
    fp.screen.PresentRect(kFakeMainWindow, nullptr, h, EffectRect{-2, 2, 10, 10});
    EXPECT_EQ(fp.screen.presents[0].clipped, (EffectRect{0, 2, 4, 2}));
    EXPECT_EQ(fp.screen.WindowAt(3, 3), 7u);
    EXPECT_EQ(fp.screen.WindowAt(4, 3), 0u);
    EXPECT_EQ(fp.screen.WindowAt(3, 4), 0u);
}

// Setting nFailSurfaceCall to 2 makes only the second CreateSurface return null. Deleting h1 twice
// reports the handle once, for the second call.
TEST(FakeScreen, NthSurfaceFailsAndUnknownHandlesAreReported) {
    FakePlatform fp;
    fp.screen.nFailSurfaceCall = 2;
    const SurfaceHandle h1 = fp.screen.CreateSurface(nullptr, 8, 8);
    EXPECT_NE(h1, nullptr);
    EXPECT_EQ(fp.screen.CreateSurface(nullptr, 8, 8), nullptr);
    fp.screen.DeleteSurface(h1);
    fp.screen.DeleteSurface(h1);
    EXPECT_EQ(fp.badHandles, std::vector<std::string>{"DeleteSurface"});
}

// ShowCursor returns the running counter, which starts at 0, drops on hide and rises on show. The
// log records the argument as 0 or 1.
TEST(FakeScreen, ShowCursorKeepsTheCounter) {
    FakePlatform fp;
    EXPECT_EQ(fp.screen.ShowCursor(false), -1);
    EXPECT_EQ(fp.screen.ShowCursor(false), -2);
    EXPECT_EQ(fp.screen.ShowCursor(true), -1);
    EXPECT_EQ(fp.LogMatching("ShowCursor"),
              (std::vector<std::string>{"ShowCursor 0", "ShowCursor 0", "ShowCursor 1"}));
}

// The messages are handled in posting order. WM_CLOSE sets the loop's result to 3, and the key
// posted after it never reaches the procedure. Only WM_PAINT (0xf) reaches DefWindowProc, and the
// quit is logged after the WM_CLOSE (0x10) dispatch.
TEST(FakeWindow, LoopDispatchesInOrderAndEndsAtQuit) {
    FakePlatform fp;
    RecordingProc proc(fp.window);
    WindowClassDesc desc;
    desc.pszClassName = "VOKRM";
    desc.pProc = &proc;
    ASSERT_TRUE(fp.window.RegisterWindowClass(desc));
    const WindowHandle hWnd = fp.window.CreateMainWindow(MainWindowDesc{});

    fp.window.PostWindowMessage(hWnd, WM_REMOTE_KEY, 1, 0);
    fp.window.PostWindowMessage(hWnd, WM_PAINT, 0, 0);
    fp.window.PostWindowMessage(hWnd, WM_CLOSE, 3, 0);
    fp.window.PostWindowMessage(hWnd, WM_REMOTE_KEY, 2, 0);  // after the quit request: never handled
    EXPECT_EQ(fp.window.RunMessageLoop(nullptr), 3);
    EXPECT_EQ(proc.seen, (std::vector<MsgId>{WM_REMOTE_KEY, WM_PAINT, WM_CLOSE}));
    EXPECT_EQ(fp.LogMatching("DefWindowProc"), std::vector<std::string>{"DefWindowProc 0xf"});
    EXPECT_GT(fp.IndexOf("PostQuit 3"), fp.IndexOf("DispatchMessage 0x10"));
    EXPECT_EQ(fp.window.SendWindowMessage(hWnd, WM_DESTROY, 0, 0), 42);
}

// With no registered procedure and no quit request, the loop stops once the queue is empty and
// returns kLoopRanDry. Messages meanwhile fall through to the default, here WM_USER as 0x400.
TEST(FakeWindow, LoopWithoutQuitReturnsInsteadOfHanging) {
    FakePlatform fp;
    fp.window.PostWindowMessage(kFakeMainWindow, WM_USER, 0, 0);
    EXPECT_EQ(fp.window.RunMessageLoop(nullptr), kLoopRanDry);
    EXPECT_TRUE(fp.LogHas("loop ran dry"));
    EXPECT_TRUE(fp.LogHas("DefWindowProc 0x400"));  // no procedure: everything goes to the default
}

// Fifty keys are posted from a second thread while this thread waits for them, with a 5000
// timeout. All fifty are queued, and the last one carries wParam 49. Once posting is disabled,
// DeliverKey returns false.
TEST(FakeWindow, PostsFromAnotherThreadAllArrive) {
    FakePlatform fp;
    FakeDeviceLink link(fp);
    link.openResults = {2};
    ASSERT_EQ(link.Open(), 2);
    link.EnablePosting(kFakeMainWindow, WM_REMOTE_KEY);
    std::thread reader([&] {
        for (WParam k = 0; k < 50; ++k) link.DeliverKey(fp.window, k);
    });
    EXPECT_TRUE(fp.window.WaitForPosted(50, 5000));
    reader.join();
    EXPECT_EQ(fp.window.QueuedCount(), 50u);
    EXPECT_EQ(fp.window.Posted().back().wParam, 49u);
    link.DisablePosting();
    EXPECT_FALSE(link.DeliverKey(fp.window, 1));
}

// Setting nChooseCommand makes TrackPopupMenu post WM_COMMAND (0x111) with that id right after its
// own log entry. Resource 142 loads, while 999 gives null.
TEST(FakeTray, ChosenCommandReachesTheOwnerAsWmCommand) {
    FakePlatform fp;
    fp.tray.nChooseCommand = 32771;
    const MenuHandle hMenu = fp.tray.LoadMenuResource(nullptr, 142);
    ASSERT_NE(hMenu, nullptr);
    EXPECT_EQ(fp.tray.LoadMenuResource(nullptr, 999), nullptr);
    EXPECT_TRUE(fp.tray.TrackPopupMenu(fp.tray.SubMenu(hMenu, 0), 0, 10, 20, kFakeMainWindow));
    const std::vector<MessageRecord> posted = fp.window.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_COMMAND);
    EXPECT_EQ(posted[0].wParam, 32771u);
    EXPECT_EQ(fp.IndexOf("PostWindowMessage 0x111"), fp.IndexOf("TrackPopupMenu 10,20") + 1);
    EXPECT_TRUE(fp.tray.DestroyMenuHandle(hMenu));
    EXPECT_EQ(fp.tray.LiveMenus(), 0);
}

// A successful create clears a stale last error of 5 to 0. With bMutexExists set, a handle is
// still returned but the last error becomes ERROR_ALREADY_EXISTS. Both handles stay live, so the
// count is 2.
TEST(FakeProcess, ExistingMutexSetsAlreadyExists) {
    FakePlatform fp;
    fp.process.dwLastError = 5;
    EXPECT_NE(fp.process.CreateInstanceMutex(false, "VOK_RM_2002_01_21"), nullptr);
    EXPECT_EQ(fp.process.LastError(), 0u);
    fp.process.bMutexExists = true;
    EXPECT_NE(fp.process.CreateInstanceMutex(false, "VOK_RM_2002_01_21"), nullptr);
    EXPECT_EQ(fp.process.LastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(fp.process.nLiveMutexes, 2);
}

// With 8 bytes available, the name is cut to 7 characters plus the terminator, and the call
// returns nSize.
TEST(FakeProcess, ModuleFileNameIsCutToTheBuffer) {
    FakePlatform fp;
    char sz[8];
    std::memset(sz, 'x', sizeof sz);
    EXPECT_EQ(fp.process.QueryModuleFileName(nullptr, sz, sizeof sz), 8u);  // cut: nSize
    EXPECT_STREQ(sz, "C:\\Prog");
}

// Section and key match regardless of case. A 4-byte buffer keeps 3 characters and returns 3. A
// different file gives the default "dflt", returning 4, and the log keeps the caller's spelling.
TEST(FakeProfile, SectionAndKeyIgnoreCaseAndLongValuesAreCut) {
    FakePlatform fp;
    ASSERT_TRUE(fp.profile.WriteValue("Info3", "Tip", "hello", "vokrm.ini"));
    char sz[16];
    EXPECT_EQ(fp.profile.ReadValue("INFO3", "tip", "dflt", sz, sizeof sz, "vokrm.ini"), 5u);
    EXPECT_STREQ(sz, "hello");
    EXPECT_EQ(fp.profile.ReadValue("Info3", "Tip", "dflt", sz, 4, "vokrm.ini"), 3u);
    EXPECT_STREQ(sz, "hel");
    EXPECT_EQ(fp.profile.ReadValue("Info3", "Tip", "dflt", sz, sizeof sz, "other.ini"), 4u);
    EXPECT_STREQ(sz, "dflt");
    EXPECT_TRUE(fp.LogHas("ReadValue INFO3 tip"));
}

}  // namespace
