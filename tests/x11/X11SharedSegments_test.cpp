// The shared-memory segments behind the X11 screen service's surfaces, as the kernel lists them: each
// marked for removal from the start and attached to us and the server, gone with its surface or kept as
// the one spare, kept by surfaces that outlive the service, and gone with a program that is killed.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/x11/X11Screen.h"
#include "tests/x11/X11ServerFixture.h"
#include "tests/x11/X11TestPixels.h"

namespace {

using namespace x11test;

struct Segment {
    int nId = 0;
    unsigned nMode = 0;
    pid_t creator = 0;
    unsigned long nAttached = 0;
};

// The System V segments that the process pid created, as the kernel lists them.
std::vector<Segment> SegmentsOf(pid_t pid) {
    std::vector<Segment> segments;
    std::ifstream file("/proc/sysvipc/shm");
    std::string line;
    std::getline(file, line);  // the column names
    while (std::getline(file, line)) {
        std::istringstream in(line);
        long long key = 0;
        unsigned long long nSize = 0;
        pid_t lastUser = 0;
        Segment s;
        in >> key >> s.nId >> std::oct >> s.nMode >> std::dec >> nSize >> s.creator >> lastUser >>
            s.nAttached;
        if (in && s.creator == pid) segments.push_back(s);
    }
    return segments;
}

TEST_F(X11Test, SharedSegmentsAreMarkedForRemovalAndGoWithTheirSurfaces) {
    CX11ScreenService screen;
    screen.SetSpareKeepMs(0);
    ASSERT_TRUE(screen.SharesMemory());
    ASSERT_TRUE(SegmentsOf(getpid()).empty());
    const SurfaceHandle a = screen.CreateSurface(nullptr, 64, 48);
    const SurfaceHandle b = screen.CreateSurface(nullptr, 640, 480);
    ASSERT_TRUE(CX11ScreenService::IsSharedSurface(a));
    ASSERT_TRUE(CX11ScreenService::IsSharedSurface(b));

    const std::vector<Segment> segments = SegmentsOf(getpid());
    ASSERT_EQ(segments.size(), 2u);
    for (const Segment& s : segments) {
        EXPECT_NE(s.nMode & SHM_DEST, 0u) << "segment " << s.nId << " is not marked for removal";
        EXPECT_EQ(s.nAttached, 2u) << "segment " << s.nId << " is not attached to us and the server";
    }
    screen.DeleteSurface(a);
    EXPECT_EQ(SegmentsOf(getpid()).size(), 1u);
    screen.DeleteSurface(b);
    EXPECT_TRUE(SegmentsOf(getpid()).empty());
}

// Fresh frames cost a page fault per page on both sides of the connection: the last shared frame stays
// for the program's life, and the last private one is held a while and then given back to the kernel
// while staying ready for the next overlay.
TEST_F(X11QtTest, FreedFramesServeTheNextSurfacesOfTheirSize) {
    CX11ScreenService screen;
    screen.SetSpareKeepMs(300);
    ASSERT_TRUE(screen.SharesMemory());
    ASSERT_TRUE(SegmentsOf(getpid()).empty());
    const SurfaceHandle a = screen.CreateSurface(nullptr, 640, 480);
    const SurfaceHandle kept = screen.CreateKeptSurface(nullptr, 640, 480);
    EXPECT_FALSE(CX11ScreenService::IsSharedSurface(kept));
    EXPECT_EQ(SegmentsOf(getpid()).size(), 1u) << "a kept surface takes no shared segment";
    const gfx::Pixel* pShared = screen.SurfacePixels(a).Row(0);
    const gfx::Pixel* pPrivate = screen.SurfacePixels(kept).Row(0);
    screen.DeleteSurface(a);
    screen.DeleteSurface(kept);
    EXPECT_EQ(SegmentsOf(getpid()).size(), 1u);
    EXPECT_TRUE(screen.HoldsSparePrivateFrame());

    // Another size takes fresh frames; the same size takes the spares.
    const SurfaceHandle other = screen.CreateSurface(nullptr, 64, 48);
    const SurfaceHandle otherKept = screen.CreateKeptSurface(nullptr, 64, 48);
    const SurfaceHandle b = screen.CreateSurface(nullptr, 640, 480);
    const SurfaceHandle keptAgain = screen.CreateKeptSurface(nullptr, 640, 480);
    EXPECT_EQ(screen.SurfacePixels(b).Row(0), pShared);
    EXPECT_EQ(screen.SurfacePixels(keptAgain).Row(0), pPrivate);
    EXPECT_FALSE(screen.HoldsSparePrivateFrame());
    EXPECT_EQ(SegmentsOf(getpid()).size(), 2u);
    screen.DeleteSurface(other);
    screen.DeleteSurface(otherKept);
    screen.DeleteSurface(b);
    screen.DeleteSurface(keptAgain);
    EXPECT_EQ(SegmentsOf(getpid()).size(), 1u) << "one shared frame stays, the last one freed";

    // After a while the private frame is given back; the shared one stays, and both serve the next
    // surfaces still.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen.HoldsSparePrivateFrame() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(screen.HoldsSparePrivateFrame());
    EXPECT_EQ(SegmentsOf(getpid()).size(), 1u);
    const SurfaceHandle c = screen.CreateSurface(nullptr, 640, 480);
    const SurfaceHandle keptLast = screen.CreateKeptSurface(nullptr, 640, 480);
    EXPECT_EQ(screen.SurfacePixels(c).Row(0), pShared);
    EXPECT_EQ(screen.SurfacePixels(keptLast).Row(0), pPrivate);
    Fill(screen.SurfacePixels(keptLast), kMarker);
    EXPECT_EQ(screen.SurfacePixels(keptLast).At(639, 479), kMarker);
    screen.DeleteSurface(c);
    screen.DeleteSurface(keptLast);

    screen.SetSpareKeepMs(0);
    EXPECT_TRUE(SegmentsOf(getpid()).empty());
    EXPECT_FALSE(screen.HoldsSparePrivateFrame());
}

TEST_F(X11Test, SurfacesOutliveTheirService) {
    auto pScreen = std::make_unique<CX11ScreenService>();
    ASSERT_TRUE(pScreen->SharesMemory());
    const SurfaceHandle h = pScreen->CreateSurface(nullptr, 32, 32);
    ASSERT_TRUE(CX11ScreenService::IsSharedSurface(h));
    const gfx::Surface pixels = pScreen->SurfacePixels(h);
    pScreen.reset();

    Fill(pixels, kMarker);
    EXPECT_EQ(pixels.At(31, 31), kMarker);
    CX11ScreenService other;
    other.SetSpareKeepMs(0);
    other.DeleteSurface(h);
    EXPECT_TRUE(SegmentsOf(getpid()).empty());
}

// Ends a child process however the test ends.
class CChildGuard {
public:
    explicit CChildGuard(pid_t pid) : m_pid(pid) {}
    ~CChildGuard() { Kill(); }
    CChildGuard(const CChildGuard&) = delete;
    CChildGuard& operator=(const CChildGuard&) = delete;
    // Kills the child and waits for it; its exit status.
    int Kill() {
        if (m_pid <= 0) return m_nStatus;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_nStatus, 0);
        m_pid = 0;
        return m_nStatus;
    }

private:
    pid_t m_pid;
    int m_nStatus = 0;
};

TEST_F(X11Test, AKilledProgramLeavesNoSegment) {
    int aPipe[2];
    ASSERT_EQ(pipe(aPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes a shared surface, says so, and waits to be killed without freeing anything.
        close(aPipe[0]);
        CX11ScreenService screen;
        const SurfaceHandle h = screen.CreateSurface(nullptr, 320, 200);
        const char answer = CX11ScreenService::IsSharedSurface(h) ? 'y' : 'n';
        if (write(aPipe[1], &answer, 1) != 1) _exit(2);
        for (;;) pause();
    }
    CChildGuard guard(child);
    close(aPipe[1]);
    pollfd readable{aPipe[0], POLLIN, 0};
    char answer = 0;
    const bool bAnswered =
        poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1 &&
        read(aPipe[0], &answer, 1) == 1;
    close(aPipe[0]);
    ASSERT_TRUE(bAnswered);
    ASSERT_EQ(answer, 'y');
    ASSERT_EQ(SegmentsOf(child).size(), 1u);

    const int nStatus = guard.Kill();
    ASSERT_TRUE(WIFSIGNALED(nStatus));
    // The server lets go of the segment when it sees the connection close.
    EXPECT_TRUE(WaitUntil([&] { return SegmentsOf(child).empty(); }));
}

}  // namespace
