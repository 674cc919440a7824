// The channel from a later start of the program to the running instance: the line format, and a real
// server and client over a socket in a scratch runtime directory, with the fake window as the receiver.

#include "platform/linux/InstanceChannel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/InstanceClient.h"
#include "platform/linux/InstanceNames.h"
#include "platform/linux/InstanceSocket.h"
#include "shell/ShellState.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/linux/QtTestApp.h"
#include "tests/linux/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(10);

// Runs a blocking client call on a thread of its own while this thread serves the event loop, as the
// running instance's window thread would.
void RunWhileServing(const std::function<void()>& call) {
    std::atomic<bool> bDone{false};
    std::thread client([&] {
        call();
        bDone.store(true);
    });
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!bDone.load() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    // Lets the server finish with the connection (answers written, sockets deleted).
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int SendServed(const std::string& path, const std::vector<std::uint8_t>& codes, std::string& error) {
    int nResult = -1;
    RunWhileServing([&] { nResult = SendKeys(path, codes, error); });
    return nResult;
}

// What a raw client hears back after sending bytes: the answer, and whether the server closed.
struct RawExchange {
    std::string answer;
    bool bClosed = false;
};

RawExchange SendRawServed(const std::string& path, const std::string& bytes, bool bShutWrite) {
    RawExchange result;
    RunWhileServing([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return;
        }
        // The server may close before taking everything: that is an answer too.
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        if (bShutWrite) shutdown(fd, SHUT_WR);
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 8000) <= 0) break;
            char chunk[64];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                result.bClosed = true;
                break;
            }
            result.answer.append(chunk, static_cast<std::size_t>(n));
        }
        close(fd);
    });
    return result;
}

// A client connected from this thread; the server takes it whenever its event loop comes round. -1 when
// the connection could not be made.
int ConnectRaw(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Whether the server has closed a client's connection (nothing to read but the end).
bool ClosedByServer(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) != 1) return false;
    char ch = 0;
    return recv(fd, &ch, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

// Serves the event loop until the condition holds or the deadline passes.
bool ServeUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Serves the event loop for a while, for what must not happen.
void ServeFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What a raw client has been answered so far.
std::string AnswerSoFar(int fd) {
    std::string answer;
    char chunk[16];
    ssize_t n = 0;
    while ((n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
        answer.append(chunk, static_cast<std::size_t>(n));
    return answer;
}

// Descriptors of this process, taken until none is left: the state in which accept() fails.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // A low limit, so that using it up is quick.
        rlimit low = m_saved;
        low.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_fds.push_back(fd);
        m_nError = errno;
    }
    ~DescriptorsUsedUp() { GiveBack(); }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    int Error() const { return m_nError; }
    // Frees one, for a descriptor the test itself needs.
    void FreeOne() {
        close(m_fds.back());
        m_fds.pop_back();
    }
    void GiveBack() {
        for (const int fd : m_fds) close(fd);
        m_fds.clear();
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_fds;
    int m_nError = 0;
};

// A window whose every posted message keeps the window thread busy for a while, as keys that start
// effects do, in the order they were posted.
class BusyWindow : public FakeWindow {
public:
    using FakeWindow::FakeWindow;
    bool PostWindowMessage(WindowHandle hWnd, MsgId uMsg, WParam wParam, LParam lParam) override {
        const bool bOk = FakeWindow::PostWindowMessage(hWnd, uMsg, wParam, lParam);
        QCoreApplication::postEvent(&m_worker, new QEvent(QEvent::User));
        return bOk;
    }
    int Handled() const { return m_worker.nHandled; }

private:
    struct Worker : QObject {
        int nHandled = 0;
        bool event(QEvent* pEvent) override {
            if (pEvent->type() != QEvent::User) return QObject::event(pEvent);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++nHandled;
            return true;
        }
    };
    Worker m_worker;
};

// A running instance: the window, the shell state the channel reads, and the channel listening.
class ChannelTest : public testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        path = InstanceSocketPath(dir.Path(), "VOK_RM_2002_01_21");
        state.m_hMainWnd = kFakeMainWindow;
        std::string error;
        ASSERT_TRUE(channel.Listen(path, error)) << error;
    }

    std::vector<WParam> PostedKeys() const {
        std::vector<WParam> keys;
        for (const MessageRecord& rec : window.Posted()) {
            EXPECT_EQ(rec.msg, WM_REMOTE_KEY);
            EXPECT_EQ(rec.lParam, 0);
            EXPECT_EQ(rec.hWnd, state.m_hMainWnd);
            keys.push_back(rec.wParam);
        }
        return keys;
    }

    ScratchDir dir{"vokrm-channel"};
    std::string path;
    FakeCallLog log;
    FakeWindow window{log};
    ShellState state;
    CInstanceChannel channel{window, state.m_hMainWnd};
};

}  // namespace

// --- The line ---

TEST(InstanceChannelLine, ParsesOnlyTheExactForm) {
    const struct {
        const char* pszLine;
        bool bOk;
        std::vector<std::uint8_t> codes;
    } cases[] = {
        {"keys 4", true, {4}},
        {"keys 4 6 243", true, {4, 6, 243}},
        {"keys 0 255", true, {0, 255}},
        {"keys 007", true, {7}},
        {"keys 6 6 6", true, {6, 6, 6}},
        {"", false, {}},
        {"keys", false, {}},
        {"keys ", false, {}},
        {"keys 256", false, {}},
        {"keys 4 1000", false, {}},
        {"keys -1", false, {}},
        {"keys +1", false, {}},
        {"keys 0x04", false, {}},
        {"keys 4a", false, {}},
        {"keys  4", false, {}},
        {"keys 4 ", false, {}},
        {"keys\t4", false, {}},
        {"keys 4\r", false, {}},
        {"keys4", false, {}},
        {"key 4", false, {}},
        {"KEYS 4", false, {}},
        {" keys 4", false, {}},
        {"keys 99999999999999999999", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine);
        std::vector<std::uint8_t> codes = {99};
        EXPECT_EQ(ParseKeysLine(c.pszLine, codes), c.bOk);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(InstanceChannelLine, FormatsWhatItParses) {
    const std::vector<std::uint8_t> codes = {0x04, 0x06, 0xF1, 0xF2, 0xF3, 0xF5, 0xF7, 0xF8, 0, 255};
    const std::string line = FormatKeysLine(codes);
    EXPECT_EQ(line, "keys 4 6 241 242 243 245 247 248 0 255\n");
    std::vector<std::uint8_t> parsed;
    ASSERT_TRUE(ParseKeysLine(std::string_view(line).substr(0, line.size() - 1), parsed));
    EXPECT_EQ(parsed, codes);
}

// --- Server and client ---

TEST_F(ChannelTest, KeysReachTheWindowInOrder) {
    std::string error;
    EXPECT_EQ(SendServed(path, {0xF2, 0x06, 0x04, 0xF2}, error), 0) << error;
    EXPECT_EQ(PostedKeys(), (std::vector<WParam>{0xF2, 0x06, 0x04, 0xF2}));

    // One connection per line; the server goes on listening.
    EXPECT_EQ(SendServed(path, {0xF8}, error), 0) << error;
    EXPECT_EQ(PostedKeys(), (std::vector<WParam>{0xF2, 0x06, 0x04, 0xF2, 0xF8}));
}

TEST_F(ChannelTest, TheWindowIsReadWhenTheLineArrives) {
    state.m_hMainWnd = nullptr;
    std::string error;
    EXPECT_EQ(SendServed(path, {0x04}, error), 1);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_TRUE(window.Posted().empty());

    const WindowHandle hLater = reinterpret_cast<WindowHandle>(std::uintptr_t{0x4242});
    state.m_hMainWnd = hLater;
    EXPECT_EQ(SendServed(path, {0x06}, error), 0) << error;
    ASSERT_EQ(window.Posted().size(), 1u);
    EXPECT_EQ(window.Posted()[0].hWnd, hLater);
    EXPECT_EQ(window.Posted()[0].wParam, 0x06u);
}

TEST_F(ChannelTest, AFailedPostIsNoSuccess) {
    window.bFailPost = true;
    std::string error;
    EXPECT_EQ(SendServed(path, {0x04}, error), 1);
    EXPECT_FALSE(error.empty());
}

TEST_F(ChannelTest, RefusedLinesPostNothingAndCloseTheConnection) {
    const std::string kLongest = "keys" + std::string(1, ' ') + std::string(kMaxKeysLine - 6, '0') + "7";
    ASSERT_EQ(kLongest.size(), kMaxKeysLine);
    const struct {
        const char* pszWhat;
        std::string bytes;
        bool bShutWrite;  // the client ends its side after the bytes
    } cases[] = {
        {"malformed", "keys four\n", false},
        {"out of range", "keys 4 256 6\n", false},
        {"no codes", "keys\n", false},
        {"another command", "quit\n", false},
        {"carriage return", "keys 4\r\n", false},
        {"too long", kLongest + "0\n", false},
        {"too long without end", std::string(kMaxKeysLine + 100, '1'), false},
        {"ended before the newline", "keys 4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const RawExchange exchange = SendRawServed(path, c.bytes, c.bShutWrite);
        EXPECT_TRUE(exchange.bClosed);
        EXPECT_EQ(exchange.answer, "");
    }
    EXPECT_TRUE(window.Posted().empty());

    // The longest line is still taken, and the server took no harm from the refusals.
    const RawExchange exchange = SendRawServed(path, kLongest + "\n", false);
    EXPECT_EQ(exchange.answer, "ok\n");
    EXPECT_EQ(PostedKeys(), std::vector<WParam>{7});
}

TEST_F(ChannelTest, OnlyTheFirstLineCounts) {
    const RawExchange exchange = SendRawServed(path, "keys 4\nkeys 6\n", false);
    EXPECT_EQ(exchange.answer, "ok\n");
    EXPECT_TRUE(exchange.bClosed);
    EXPECT_EQ(PostedKeys(), std::vector<WParam>{4});
}

TEST_F(ChannelTest, AFailedAcceptKeepsTheChannelListening) {
    int fd = -1;
    {
        DescriptorsUsedUp used;
        ASSERT_EQ(used.Error(), EMFILE);
        used.FreeOne();
        // The client takes the last descriptor, so the server has none to take it with.
        fd = ConnectRaw(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, "keys 4\n", 7, MSG_NOSIGNAL), 7);
        ServeFor(std::chrono::milliseconds(300));
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << "the socket file went away";
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
    }
    // With descriptors to spare again, the waiting client is taken and answered, and so is a new one.
    EXPECT_TRUE(ServeUntil([&] { return AnswerSoFar(fd) == "ok\n"; }));
    close(fd);
    std::string error;
    EXPECT_EQ(SendServed(path, {0x06}, error), 0) << error;
    EXPECT_EQ(PostedKeys(), (std::vector<WParam>{0x04, 0x06}));
}

TEST_F(ChannelTest, IdleClientsHoldLittleAndCannotCrowdOutASend) {
    // No client is cut off for its silence while this test runs: only the cap can let them go.
    LineServerLimits limits;
    limits.nMaxClients = 8;
    limits.nLineDeadlineMs = 600000;
    CInstanceChannel patient(window, state.m_hMainWnd, limits);
    const std::string patientPath = InstanceSocketPath(dir.Path(), "patient");
    std::string error;
    ASSERT_TRUE(patient.Listen(patientPath, error)) << error;
    std::vector<int> idle;
    RunWhileServing([&] {
        for (int i = 0; i < 200; ++i) idle.push_back(ConnectRaw(patientPath));
    });
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    const auto HeldOpen = [&] {
        return std::count_if(idle.begin(), idle.end(), [](int fd) { return !ClosedByServer(fd); });
    };
    EXPECT_TRUE(ServeUntil([&] { return HeldOpen() <= 8; })) << HeldOpen() << " idle clients held";
    EXPECT_LE(patient.ClientCount(), 8u);

    EXPECT_EQ(SendServed(patientPath, {0xF2}, error), 0) << error;
    EXPECT_EQ(PostedKeys(), std::vector<WParam>{0xF2});
    for (const int fd : idle) close(fd);
}

TEST_F(ChannelTest, AClientThatSaysNothingIsCutOffAtItsDeadline) {
    LineServerLimits limits;
    limits.nLineDeadlineMs = 100;
    CInstanceChannel hasty(window, state.m_hMainWnd, limits);
    const std::string hastyPath = InstanceSocketPath(dir.Path(), "hasty");
    std::string error;
    ASSERT_TRUE(hasty.Listen(hastyPath, error)) << error;
    const int silent = ConnectRaw(hastyPath);
    // A line that comes in pieces within the deadline is still taken.
    const int slow = ConnectRaw(hastyPath);
    ASSERT_GE(silent, 0);
    ASSERT_GE(slow, 0);
    ASSERT_EQ(send(slow, "keys 4", 6, MSG_NOSIGNAL), 6);
    ServeFor(std::chrono::milliseconds(20));
    ASSERT_EQ(send(slow, " 6\n", 3, MSG_NOSIGNAL), 3);
    EXPECT_TRUE(ServeUntil([&] { return ClosedByServer(silent); }));
    EXPECT_EQ(AnswerSoFar(silent), "");
    EXPECT_EQ(AnswerSoFar(slow), "ok\n");
    EXPECT_EQ(PostedKeys(), (std::vector<WParam>{4, 6}));
    EXPECT_EQ(hasty.ClientCount(), 0u);
    close(silent);
    close(slow);
}

TEST_F(ChannelTest, AnswersAKeyOfManyAtOnceThoughItsKeysKeepTheWindowBusy) {
    FakeCallLog busyLog;
    BusyWindow busy(busyLog);
    CInstanceChannel channel2(busy, state.m_hMainWnd);
    const std::string path2 = InstanceSocketPath(dir.Path(), "busy");
    std::string error;
    ASSERT_TRUE(channel2.Listen(path2, error)) << error;
    // Fifty keys keep the window thread busy for a second; the sender waits a fraction of that.
    const std::vector<std::uint8_t> codes(50, 0x06);
    int nResult = -1;
    RunWhileServing([&] { nResult = SendKeys(path2, codes, error, 300); });
    EXPECT_EQ(nResult, 0) << error;
    EXPECT_TRUE(ServeUntil([&] { return busy.Handled() == 50; }));
    EXPECT_EQ(busy.Posted().size(), 50u);
}

TEST_F(ChannelTest, TheSocketIsTheUsersAlone) {
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(ChannelTest, ALiveInstanceKeepsItsSocket) {
    FakeCallLog otherLog;
    FakeWindow otherWindow(otherLog);
    CInstanceChannel other(otherWindow, state.m_hMainWnd);
    std::string error;
    EXPECT_FALSE(other.Listen(path, error));
    EXPECT_FALSE(error.empty());

    EXPECT_EQ(SendServed(path, {0xF3}, error), 0) << error;
    EXPECT_EQ(PostedKeys(), std::vector<WParam>{0xF3});
    EXPECT_TRUE(otherWindow.Posted().empty());
}

TEST_F(ChannelTest, CloseRemovesTheSocket) {
    channel.Close();
    EXPECT_FALSE(fs::exists(path));
    std::string error;
    EXPECT_EQ(SendServed(path, {0x04}, error), 1);
    EXPECT_NE(error.find("no running instance"), std::string::npos) << error;
}

TEST(InstanceChannelListen, ReplacesADeadInstancesSocketButNothingElse) {
    QtTestApp();
    ScratchDir dir{"vokrm-channel"};
    FakeCallLog log;
    FakeWindow window(log);
    ShellState state;
    state.m_hMainWnd = kFakeMainWindow;

    // A socket bound and left behind by an instance that ended without cleaning up.
    const std::string path = dir.Path() + "/dead.sock";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);

    CInstanceChannel channel(window, state.m_hMainWnd);
    std::string error;
    ASSERT_TRUE(channel.Listen(path, error)) << error;
    EXPECT_EQ(SendServed(path, {0xF7}, error), 0) << error;
    EXPECT_EQ(window.Posted().size(), 1u);

    // A file that is no socket is nobody's to remove.
    const std::string filePath = dir.Path() + "/file.sock";
    { std::ofstream(filePath) << "keep"; }
    CInstanceChannel second(window, state.m_hMainWnd);
    EXPECT_FALSE(second.Listen(filePath, error));
    EXPECT_TRUE(fs::is_regular_file(filePath));
}

TEST(InstanceChannelClient, TellsWhenNoInstanceListens) {
    ScratchDir dir{"vokrm-channel"};
    const struct {
        const char* pszWhat;
        std::string path;
        std::vector<std::uint8_t> codes;
    } cases[] = {
        {"no socket", dir.Path() + "/absent.sock", {4}},
        {"no directory", dir.Path() + "/absent/x.sock", {4}},
        {"path too long", dir.Path() + "/" + std::string(200, 'p') + ".sock", {4}},
        {"no codes", dir.Path() + "/absent.sock", {}},
        {"too many codes for one line", dir.Path() + "/absent.sock", std::vector<std::uint8_t>(1100, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::string error;
        EXPECT_EQ(SendKeys(c.path, c.codes, error), 1);
        EXPECT_FALSE(error.empty());
    }
}

TEST(InstanceChannelClient, GivesUpOnAServerThatNeverAnswers) {
    ScratchDir dir{"vokrm-channel"};
    const std::string path = dir.Path() + "/mute.sock";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);  // accepts in the kernel, never reads or answers

    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendKeys(path, {4}, error, 200), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kDeadline);
    // The codes went out; whether they were taken is not known, and the message says just that.
    EXPECT_NE(error.find("handed"), std::string::npos) << error;
    EXPECT_NE(error.find("not confirm"), std::string::npos) << error;
    close(fd);
}
