// The real program when its single-instance lock cannot be taken: something else stands where the lock
// file goes. It says what is wrong and where, on standard error and in a box, and ends with a failure
// status, whether or not an instance already runs; it never runs beside one as if it were alone.

#include <gtest/gtest.h>

#include "platform/linux/x11/X11Open.h"
#include "tests/x11/ProgramSandbox.h"
// After gtest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using program_sandbox::ProgramSandbox;
using program_sandbox::WaitFor;

constexpr const char* kLockFile = "VOK_RM_2002_01_21.lock";
constexpr const char* kSocketFile = "VOK_RM_2002_01_21.sock";

// The top-level window with this title, shown; 0 when there is none.
Window ShownWindowTitled(Display* d, const char* pszTitle) {
    Window root = 0, parent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &pChildren, &nChildren) == 0) return 0;
    for (unsigned int i = 0; i < nChildren && found == 0; ++i) {
        XWindowAttributes attributes{};
        char* pszName = nullptr;
        if (XGetWindowAttributes(d, pChildren[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        if (XFetchName(d, pChildren[i], &pszName) != 0 && pszName != nullptr) {
            if (std::strcmp(pszName, pszTitle) == 0) found = pChildren[i];
            XFree(pszName);
        }
    }
    if (pChildren != nullptr) XFree(pChildren);
    return found;
}

// Asks a window to close, as a window manager's close button does.
void AskToClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_d = OpenX11Display(nullptr);
        ASSERT_NE(m_d, nullptr) << "these tests need an X server (DISPLAY)";
        ASSERT_FALSE(m_sandbox.Dir().empty());
    }
    void TearDown() override {
        if (m_d != nullptr) XCloseDisplay(m_d);
    }

    fs::path Runtime() const { return m_sandbox.Runtime(); }
    // Starts the program, its standard error going to a file of its own.
    pid_t Start(const std::vector<std::string>& args = {}) {
        const std::string errPath =
            (m_sandbox.Dir() / ("stderr" + std::to_string(m_errPaths.size()))).string();
        const pid_t pid = m_sandbox.Start(args, errPath);
        m_errPaths[pid] = errPath;
        return pid;
    }
    int WaitExit(pid_t pid) { return m_sandbox.WaitExit(pid); }
    std::string StandardError(pid_t pid) const {
        const auto it = m_errPaths.find(pid);
        if (it == m_errPaths.end()) return "";
        std::ostringstream text;
        text << std::ifstream(it->second).rdbuf();
        return text.str();
    }
    // The program's box is up: the user reads it and closes it.
    bool CloseTheBox() {
        Window w = 0;
        if (!WaitFor([&] { return (w = ShownWindowTitled(m_d, "VokRM")) != 0; })) return false;
        AskToClose(m_d, w);
        return true;
    }

    Display* m_d = nullptr;
    ProgramSandbox m_sandbox{"vokrm-lock"};
    std::map<pid_t, std::string> m_errPaths;
};

TEST_F(InstanceLockTest, ADirectoryAtTheLockPathIsNamedAndStopsTheStart) {
    const fs::path lock = Runtime() / kLockFile;
    fs::create_directory(lock);
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(CloseTheBox()) << "no box: " << StandardError(pid);
    EXPECT_NE(WaitExit(pid), 0);
    const std::string said = StandardError(pid);
    EXPECT_NE(said.find(lock.string() + " is a directory"), std::string::npos) << said;
    EXPECT_NE(said.find("Remove or rename it"), std::string::npos) << said;
    // It did not run: nothing listens for keys, and the directory is left as it was.
    EXPECT_FALSE(fs::exists(Runtime() / kSocketFile));
    EXPECT_TRUE(fs::is_directory(lock));
}

TEST_F(InstanceLockTest, BesideARunningInstanceASecondStartNeverRunsAlone) {
    const pid_t first = Start();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Runtime() / kSocketFile); })) << "the first did not start";

    // A plain second start leaves at once and quietly.
    const pid_t second = Start();
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(StandardError(second), "");

    // The lock file replaced by a directory under the running instance: a start now cannot tell, and
    // must not run.
    fs::remove(Runtime() / kLockFile);
    fs::create_directory(Runtime() / kLockFile);
    const pid_t third = Start();
    ASSERT_TRUE(CloseTheBox()) << "no box: " << StandardError(third);
    EXPECT_NE(WaitExit(third), 0);
    EXPECT_NE(StandardError(third).find("is a directory"), std::string::npos) << StandardError(third);

    // The first one goes on and still takes keys.
    EXPECT_EQ(kill(first, 0), 0);
    EXPECT_EQ(WaitExit(Start({"--send", "0x06"})), 0);
}

}  // namespace
