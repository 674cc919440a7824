// Keys and clicks through the RemoteDesktop portal, against a portal the test stands in for: the
// conversation and the restore token it keeps, the events sent once the session is granted, what comes
// before the grant, and every way the portal can say no, each said once.

#include "platform/linux/wayland/portal/RemoteDesktopInput.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "tests/WaitFor.h"
#include "tests/portal/FakePortal.h"
#include "tests/portal/QtEventLoop.h"

namespace {

namespace fs = std::filesystem;
using portaltest::FakeAnswer;
using portaltest::FakeCall;
using portaltest::FakeResults;
using portaltest::FakeScript;
using portaltest::kFakeRemoteDesktop;
using portaltest::kFakeSession;
using portaltest::WaitServing;
using State = CRemoteDesktopInput::State;

constexpr char kDroppedLine[] =
    "vokrm: Page Up/Page Down and clicks are dropped until the desktop grants remote input (answer its "
    "dialog)\n";
constexpr char kRefusedStart[] = "vokrm: cannot send Page Up/Page Down or clicks: ";

struct Notice {
    const char* pszMethod;
    std::int64_t nCode;
    std::int64_t nState;
};

const std::vector<Notice> kPageDownAndLeftClick = {
    {"NotifyKeyboardKeycode", KEY_PAGEDOWN, 1},
    {"NotifyKeyboardKeycode", KEY_PAGEDOWN, 0},
    {"NotifyPointerButton", BTN_LEFT, 1},
    {"NotifyPointerButton", BTN_LEFT, 0},
};

void StrokeAndClick(IInputService& input) {
    input.KeyEvent(VK_NEXT, 0, 0, 0);
    input.KeyEvent(VK_NEXT, 0, KEYEVENTF_KEYUP, 0);
    input.MouseEvent(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    input.MouseEvent(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

FakeScript Answering(FakeAnswer answer, std::uint32_t nResponse = 0,
                     std::optional<FakeResults> results = {}) {
    FakeScript script;
    script.answer = answer;
    script.nResponse = nResponse;
    script.results = std::move(results);
    return script;
}

std::optional<std::string> FileText(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class RemoteDesktopInputTest : public portaltest::FakePortalSuite {
protected:
    void SetUp() override {
        portaltest::EnsureEventLoop();
        FakePortalSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string dir = (fs::temp_directory_path() / "vokrm-remote-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir;
        m_tokenPath = m_dir + "/token";
    }
    void TearDown() override {
        std::error_code ec;
        if (!m_dir.empty()) fs::remove_all(m_dir, ec);
    }

    // The portal's calls from the nth on.
    std::vector<FakeCall> CallsSince(std::size_t n) const {
        const std::vector<FakeCall> calls = Portal().Calls();
        return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(n, calls.size())), calls.end()};
    }
    std::vector<FakeCall> NoticesSince(std::size_t n) const {
        std::vector<FakeCall> calls = CallsSince(n);
        std::erase_if(calls, [](const FakeCall& c) { return !c.method.starts_with("Notify"); });
        return calls;
    }

    // Waits for the events sent from the nth call on and checks them: these and nothing else.
    void ExpectNotices(std::size_t n, const std::string& session, const std::vector<Notice>& expected) const {
        ASSERT_TRUE(WaitFor([&] { return NoticesSince(n).size() >= expected.size(); }));
        const std::vector<FakeCall> notices = NoticesSince(n);
        ASSERT_EQ(notices.size(), expected.size());
        for (std::size_t i = 0; i < notices.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(notices[i].interface, kFakeRemoteDesktop);
            EXPECT_EQ(notices[i].method, expected[i].pszMethod);
            EXPECT_EQ(notices[i].session, session);
            EXPECT_EQ(notices[i].numbers, (std::vector<std::int64_t>{expected[i].nCode, expected[i].nState}));
        }
    }

    // Whatever the program sent before this has reached the portal once this returns: a call the
    // portal records, sent after it on the same connection.
    void Settle() {
        static int nMarks = 0;
        const std::string path = "/org/freedesktop/portal/desktop/session/mark" + std::to_string(++nMarks);
        ASSERT_TRUE(Bus().Send({kFakeSession, "Close", {}, path}));
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<FakeCall> calls = Portal().Calls();
            return std::any_of(calls.begin(), calls.end(), [&](const FakeCall& c) { return c.path == path; });
        }));
    }

    std::string m_dir;
    std::string m_tokenPath;
};

// The token saved by the last grant goes with the request, is used up by it, and the new grant's token
// (if it brings one) takes its place.
TEST_F(RemoteDesktopInputTest, AGrantedSessionCarriesKeysAndClicksAndKeepsTheNextToken) {
    const struct {
        const char* pszName;
        std::optional<std::string> saved;
        std::optional<std::string> granted;
    } cases[] = {
        {"a token for a token", "old-token", "new-token"},
        {"first grant", std::nullopt, "new-token"},
        {"a portal that keeps nothing", "old-token", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        fs::remove(m_tokenPath);
        if (c.saved) std::ofstream(m_tokenPath) << *c.saved;
        FakeResults results = {{"devices", std::uint32_t{3}}};
        if (c.granted) results.emplace_back("restore_token", *c.granted);
        Portal().Script(kFakeRemoteDesktop, "Start", Answering(FakeAnswer::Respond, 0, results));
        const std::size_t nBefore = Portal().Calls().size();
        std::string session;
        {
            CRemoteDesktopInput input(Bus(), m_tokenPath);
            ASSERT_TRUE(WaitServing([&] { return input.GetState() != State::Asking; }));
            ASSERT_EQ(input.GetState(), State::Granted);
            const std::vector<FakeCall> calls = CallsSince(nBefore);
            ASSERT_EQ(calls.size(), 3u);
            EXPECT_EQ(calls[0].method, "CreateSession");
            session = Bus().SessionPath(std::get<std::string>(calls[0].options.at("session_handle_token")));
            EXPECT_EQ(calls[1].method, "SelectDevices");
            EXPECT_EQ(calls[1].session, session);
            EXPECT_EQ(std::get<std::uint32_t>(calls[1].options.at("types")), 3u);
            EXPECT_EQ(std::get<std::uint32_t>(calls[1].options.at("persist_mode")), 2u);
            if (c.saved) {
                EXPECT_EQ(std::get<std::string>(calls[1].options.at("restore_token")), *c.saved);
            } else {
                EXPECT_EQ(calls[1].options.count("restore_token"), 0u);
            }
            EXPECT_EQ(calls[2].method, "Start");
            EXPECT_EQ(calls[2].session, session);
            EXPECT_EQ(FileText(m_tokenPath), c.granted);

            StrokeAndClick(input);
            ExpectNotices(nBefore, session, kPageDownAndLeftClick);
        }
        // The service ends its session.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<FakeCall> calls = CallsSince(nBefore);
            return std::any_of(calls.begin(), calls.end(), [&](const FakeCall& call) {
                return call.interface == kFakeSession && call.method == "Close" && call.path == session;
            });
        }));
    }
}

// The user may answer the dialog much later: nothing waits for it, and what comes before the answer
// is dropped, said once.
TEST_F(RemoteDesktopInputTest, KeysBeforeTheGrantAreDroppedWithOneLine) {
    Portal().Script(kFakeRemoteDesktop, "Start", Answering(FakeAnswer::Never));
    CRemoteDesktopInput input(Bus(), m_tokenPath);
    ASSERT_TRUE(WaitServing([&] { return !Portal().CallsOf(kFakeRemoteDesktop, "Start").empty(); }));
    const FakeCall start = Portal().CallsOf(kFakeRemoteDesktop, "Start").front();

    testing::internal::CaptureStderr();
    StrokeAndClick(input);
    StrokeAndClick(input);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kDroppedLine);
    EXPECT_EQ(input.GetState(), State::Asking);

    Portal().Respond(start.handle, 0, {{"devices", std::uint32_t{3}}});
    ASSERT_TRUE(WaitServing([&] { return input.GetState() == State::Granted; }));
    testing::internal::CaptureStderr();
    input.KeyEvent(VK_PRIOR, 0, 0, 0);
    input.KeyEvent(VK_PRIOR, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ExpectNotices(0, start.session,
                  {{"NotifyKeyboardKeycode", KEY_PAGEUP, 1}, {"NotifyKeyboardKeycode", KEY_PAGEUP, 0}});
}

// Refused, failed or ended at any step: one line says why, and nothing is sent from then on.
TEST_F(RemoteDesktopInputTest, EveryRefusalIsSaidOnceAndSendsNothing) {
    const auto closeSession = [](portaltest::FakePortal& portal) {
        const FakeCall start = portal.CallsOf(kFakeRemoteDesktop, "Start").back();
        portal.CloseSession(start.session);
    };
    const struct {
        const char* pszName;
        const char* pszMethod;  // the step scripted, and how
        FakeScript script;
        std::function<void(portaltest::FakePortal&)> then;  // after Start was called
        // In the line; null where the portal leaves, and either of two reasons may come first.
        const char* pszWhy;
    } cases[] = {
        {"the portal fails the session",
         "CreateSession",
         Answering(FakeAnswer::Error),
         {},
         "scripted failure"},
        {"no RemoteDesktop portal", "CreateSession", Answering(FakeAnswer::Missing), {}, "no method"},
        {"the user cancels the devices",
         "SelectDevices",
         Answering(FakeAnswer::Respond, 1),
         {},
         "the user cancelled"},
        {"the user cancels the start", "Start", Answering(FakeAnswer::Respond, 1), {}, "the user cancelled"},
        {"the portal ends the start", "Start", Answering(FakeAnswer::Respond, 2), {}, "(response 2)"},
        {"the desktop ends a granted session", "Start", Answering(FakeAnswer::Respond), closeSession,
         "the desktop ended the remote input session"},
        // Last: the portal is gone for the rest of the test.
        {"the portal leaves while the user decides", "Start", Answering(FakeAnswer::Never),
         [](portaltest::FakePortal& portal) { portal.Vanish(); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Portal().Script(kFakeRemoteDesktop, c.pszMethod, c.script);
        const std::size_t nBefore = Portal().Calls().size();
        testing::internal::CaptureStderr();
        CRemoteDesktopInput input(Bus(), m_tokenPath);
        if (c.then) {
            ASSERT_TRUE(WaitServing([&] {
                const std::vector<FakeCall> calls = CallsSince(nBefore);
                return std::any_of(calls.begin(), calls.end(),
                                   [](const FakeCall& call) { return call.method == "Start"; });
            }));
            c.then(Portal());
        }
        ASSERT_TRUE(WaitServing([&] { return input.GetState() == State::Refused; }));
        StrokeAndClick(input);
        StrokeAndClick(input);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind(kRefusedStart, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // A portal that has left records nothing more.
        if (c.pszWhy != nullptr) {
            EXPECT_NE(said.find(c.pszWhy), std::string::npos) << said;
            Settle();
            EXPECT_TRUE(NoticesSince(nBefore).empty());
        }
    }
}

}  // namespace
