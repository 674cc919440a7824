// The channel from a later start of the program to the running instance: the line format, and a real
// server and client over a socket in a scratch runtime directory, with the fake window as the receiver.

#include "platform/linux/InstanceChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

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
#include "platform/linux/LinuxProcess.h"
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
    RunWhileServing([&] { nResult = CInstanceChannel::SendKeys(path, codes, error); });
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
    CInstanceChannel channel{window, state};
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
    EXPECT_FALSE(error.empty());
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
    CInstanceChannel other(otherWindow, state);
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

    CInstanceChannel channel(window, state);
    std::string error;
    ASSERT_TRUE(channel.Listen(path, error)) << error;
    EXPECT_EQ(SendServed(path, {0xF7}, error), 0) << error;
    EXPECT_EQ(window.Posted().size(), 1u);

    // A file that is no socket is nobody's to remove.
    const std::string filePath = dir.Path() + "/file.sock";
    { std::ofstream(filePath) << "keep"; }
    CInstanceChannel second(window, state);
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
        EXPECT_EQ(CInstanceChannel::SendKeys(c.path, c.codes, error), 1);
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
    EXPECT_EQ(CInstanceChannel::SendKeys(path, {4}, error, 200), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kDeadline);
    EXPECT_FALSE(error.empty());
    close(fd);
}
