#pragma once
// A desktop portal the tests stand in for, on a bus of their own: it owns org.freedesktop.portal.Desktop
// and answers the Screenshot, ScreenCast and RemoteDesktop interfaces (and the Request and Session
// objects it makes) from a thread and an sd-bus connection of its own, as each test scripts it. It
// records every call with its options, so a test can see what the program sent.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/linux/wayland/portal/PortalBus.h"
#include "tests/wayland/PrivateSessionBus.h"

namespace portaltest {

inline constexpr char kFakeScreenshot[] = "org.freedesktop.portal.Screenshot";
inline constexpr char kFakeScreenCast[] = "org.freedesktop.portal.ScreenCast";
inline constexpr char kFakeRemoteDesktop[] = "org.freedesktop.portal.RemoteDesktop";
inline constexpr char kFakeRequest[] = "org.freedesktop.portal.Request";
inline constexpr char kFakeSession[] = "org.freedesktop.portal.Session";

// A stream of a screen cast's Start results: its node and, where given, its place.
struct FakeStream {
    std::uint32_t nNodeId = 0;
    std::optional<std::pair<int, int>> position;
    std::optional<std::pair<int, int>> size;
};
struct FakeObjectPath {
    std::string path;
};
// A value of a Response's results.
using FakeValue = std::variant<bool, std::uint32_t, std::string, FakeObjectPath, std::vector<FakeStream>>;
using FakeResults = std::vector<std::pair<std::string, FakeValue>>;

enum class FakeAnswer {
    Respond,           // replies with the Request's path, then sends its Response
    RespondFirst,      // sends the Response before the reply
    RespondElsewhere,  // replies with a path of its own making (no token convention) and responds there
    Never,             // replies, and never responds
    Missing,           // the method does not exist
    Error,             // the call fails
};

struct FakeScript {
    FakeAnswer answer = FakeAnswer::Respond;
    std::uint32_t nResponse = 0;
    // Left empty, a method answers as a willing portal does: CreateSession with its session_handle,
    // ScreenCast's Start with one stream (kFakeNodeId at 0,0, 1280x720), RemoteDesktop's Start with a
    // keyboard and a pointer. Given, exactly these (CreateSession's session_handle is added unless given).
    std::optional<FakeResults> results;
    // Runs on the portal's thread before it answers (a screenshot's file is written then).
    std::function<void()> beforeAnswer;
    // OpenPipeWireRemote hands over a pipe instead of a socket.
    bool bNotASocket = false;
};

inline constexpr std::uint32_t kFakeNodeId = 42;

// A value of a call's options, or one of its other arguments.
using FakeOption = std::variant<bool, std::int32_t, std::uint32_t, std::string>;

struct FakeCall {
    std::string interface;
    std::string method;
    std::string path;     // the object called
    std::string sender;   // the caller's unique name
    std::string session;  // the first object path among the arguments, where there is one
    std::map<std::string, FakeOption> options;
    std::vector<std::int64_t> numbers;  // the integer arguments (a key code and its state)
    std::string handle;                 // the Request path the portal answered with
};

class FakePortal {
public:
    explicit FakePortal(const std::string& busAddress);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool IsUp() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // The next call of interface.method answers so; scripts queue, and an empty queue answers by default.
    void Script(const std::string& interface, const std::string& method, FakeScript script);
    // An interface's property (version 2 for Screenshot and RemoteDesktop, 4 for ScreenCast, every cursor
    // mode, monitors and windows, keyboards and pointers to begin with); a removed interface is missing.
    void SetProperty(const std::string& interface, const std::string& name, std::uint32_t nValue);
    void RemoveInterface(const std::string& interface);

    std::vector<FakeCall> Calls() const;
    std::vector<FakeCall> CallsOf(const std::string& interface, const std::string& method) const;
    // Waits, with the tests' deadline, until interface.method was called nCount times.
    bool WaitForCalls(const std::string& interface, const std::string& method, std::size_t nCount = 1) const;
    // The portal's ends of the PipeWire remotes it handed out, in order.
    std::vector<int> RemoteEnds() const;

    // Sends the Response of a request that never answered.
    void Respond(const std::string& requestPath, std::uint32_t nResponse, const FakeResults& results);
    // Closes a session as a portal does (its Closed signal).
    void CloseSession(const std::string& sessionPath);
    // Leaves the bus, as a portal that crashed.
    void Vanish();

private:
    static int OnMessage(sd_bus_message* pMessage, void* pData, sd_bus_error* pError);
    int Handle(sd_bus_message* pMessage);
    int HandleProperties(sd_bus_message* pMessage);
    int HandleRequestMethod(sd_bus_message* pMessage, FakeCall call, const FakeScript& script);
    int HandleRemote(sd_bus_message* pMessage, FakeCall call, const FakeScript& script);
    FakeScript NextScript(const std::string& interface, const std::string& method);
    FakeResults DefaultResults(const FakeCall& call) const;
    void Record(const FakeCall& call);
    void EmitResponse(const std::string& path, std::uint32_t nResponse, const FakeResults& results);
    void RunOnThread(const std::function<void()>& task);
    void Loop();

    sd_bus* m_pBus = nullptr;
    sd_bus_slot* m_pSlot = nullptr;
    std::string m_error;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::uint64_t m_nLegacyHandles = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
    std::uint64_t m_nTasksDone = 0;
    std::map<std::string, std::deque<FakeScript>> m_scripts;
    std::map<std::string, std::map<std::string, std::uint32_t>> m_properties;
    std::vector<FakeCall> m_calls;
    std::vector<int> m_remoteEnds;
};

// Suites against the fake portal: one bus for the suite (it starts no services, so nothing but the fake
// ever answers for the portal), and a fresh fake and a fresh connection of the program's for each test.
class FakePortalSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pDaemon = std::make_unique<waylandtest::PrivateSessionBus>(
            waylandtest::PrivateSessionBus::Activation::kNone);
    }
    static void TearDownTestSuite() { s_pDaemon.reset(); }

    void SetUp() override {
        if (s_pDaemon->IsUnavailable()) GTEST_SKIP() << s_pDaemon->Error();
        ASSERT_TRUE(s_pDaemon->IsUp()) << s_pDaemon->Error();
        m_pPortal = std::make_unique<FakePortal>(s_pDaemon->Address());
        ASSERT_TRUE(m_pPortal->IsUp()) << m_pPortal->Error();
        m_pBus = std::make_unique<CPortalBus>(s_pDaemon->Address());
        ASSERT_TRUE(m_pBus->IsConnected()) << m_pBus->Error();
        std::string dir = (std::filesystem::temp_directory_path() / "vokrm-portal-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_scratchDir = dir;
    }
    void TearDown() override {
        std::error_code ec;
        if (!m_scratchDir.empty()) std::filesystem::remove_all(m_scratchDir, ec);
    }

    static const std::string& BusAddress() { return s_pDaemon->Address(); }
    // A directory of the test's own, removed after it.
    const std::string& ScratchDir() const { return m_scratchDir; }
    FakePortal& Portal() const { return *m_pPortal; }
    CPortalBus& Bus() const { return *m_pBus; }

private:
    static inline std::unique_ptr<waylandtest::PrivateSessionBus> s_pDaemon;
    std::unique_ptr<FakePortal> m_pPortal;
    std::unique_ptr<CPortalBus> m_pBus;  // closed before the portal goes
    std::string m_scratchDir;
};

}  // namespace portaltest
