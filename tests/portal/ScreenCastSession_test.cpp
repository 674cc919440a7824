// The screen cast conversation through the program's own client, against a portal the test stands in
// for: ready with every monitor's stream and the PipeWire socket, the options the interface's version
// allows, the restore token kept and sent back (and forgotten when the portal fails it), the user saying
// no, and Close, failures and the portal's departure at any step, each ending in exactly one callback.

#include "platform/linux/wayland/portal/ScreenCastSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/wayland/portal/PortalBus.h"
#include "platform/linux/wayland/portal/PortalScreenshot.h"
#include "platform/linux/wayland/portal/RestoreTokenFile.h"
#include "tests/portal/FakePortal.h"
#include "tests/portal/QtEventLoop.h"

namespace {

namespace fs = std::filesystem;
using portaltest::EnsureEventLoop;
using portaltest::FakeAnswer;
using portaltest::FakeCall;
using portaltest::FakeResults;
using portaltest::FakeScript;
using portaltest::FakeStream;
using portaltest::kFakeRequest;
using portaltest::kFakeScreenCast;
using portaltest::kFakeSession;
using portaltest::WaitServing;

// Each stream becomes its node id, followed by " at x,y WxH" only when bHasPlace is set. An
// unplaced stream with any nonzero coordinate or size gets a visible marker, so leftover values
// fail the comparison. For example, node 8 placed at 1920,-200 with size 1280x720 gives "8 at
// 1920,-200 1280x720; ".
std::string Describe(const std::vector<ScreenCastStream>& streams) {
    std::ostringstream text;
    for (const ScreenCastStream& s : streams) {
        text << s.nNodeId;
        if (s.bHasPlace) text << " at " << s.x << "," << s.y << " " << s.nWidth << "x" << s.nHeight;
        if (!s.bHasPlace && (s.x | s.y | s.nWidth | s.nHeight) != 0) text << " (unplaced but not zero)";
        text << "; ";
    }
    return text.str();
}

// What the callbacks were given.
struct Outcome {
    // Outcome cannot be copied because it owns the descriptor handed to the ready callback and
    // closes it on destruction; a copy would close the same descriptor twice.
    Outcome() = default;
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    ~Outcome() {
        if (fd >= 0) close(fd);
    }
    // Every conversation must end in exactly one callback. So Count() > 0 is the signal that it
    // ended, and Count() == 1 or nFailed == 1 checks that no second callback followed.
    int Count() const { return nReady + nFailed; }

    int nReady = 0;
    int nFailed = 0;
    // -1 means no descriptor was received, and the destructor closes only values of 0 or more.
    int fd = -1;
    std::vector<ScreenCastStream> streams;
    std::string why;
    bool bRefused = false;
};

// Builds a script that sets only the results; answer and response keep FakeScript's defaults.
FakeScript Results(FakeResults results) {
    FakeScript script;
    script.results = std::move(results);
    return script;
}

// Builds a script that sets only the response code of the answer, such as 1 for the user
// cancelling or 2 for the portal ending the request.
FakeScript Answered(std::uint32_t nResponse) {
    FakeScript script;
    script.nResponse = nResponse;
    return script;
}

// Builds a script that sets only how the call is answered, for example never, with an error, or as
// a missing method.
FakeScript Scripted(FakeAnswer answer) {
    FakeScript script;
    script.answer = answer;
    return script;
}

// Reads the whole file. A file that cannot be opened yields an empty string because the stream
// starts failed.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class ScreenCastSessionTest : public portaltest::FakePortalSuite {
protected:
    void SetUp() override {
        EnsureEventLoop();
        FakePortalSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The token path sits in the suite's scratch directory and is not written here, so a case
        // starts without a saved token unless it writes one.
        m_dir = ScratchDir();
        m_tokenFile = m_dir + "/token";
    }

    static void Open(CScreenCastSession& session, Outcome& outcome) {
        // The ready callback counts itself and takes the descriptor and streams. The failure
        // callback counts itself and keeps the reason and whether the user refused.
        session.Open(
            [&outcome](int fd, std::vector<ScreenCastStream> streams) {
                ++outcome.nReady;
                outcome.fd = fd;
                outcome.streams = std::move(streams);
            },
            [&outcome](std::string why, bool bRefused) {
                ++outcome.nFailed;
                outcome.why = std::move(why);
                outcome.bRefused = bRefused;
            });
    }
    // Opens and waits for the conversation's end.
    static void OpenAndWait(CScreenCastSession& session, Outcome& outcome) {
        Open(session, outcome);
        // The ASSERT returns only from this helper, so callers still check nReady or nFailed
        // themselves.
        ASSERT_TRUE(WaitServing([&] { return outcome.Count() > 0; })) << "neither callback ran";
    }
    // Opens with the portal never answering pszMethod; whether the conversation reached it.
    bool OpenAndStallAt(CScreenCastSession& session, Outcome& outcome, const char* pszMethod) {
        Portal().Script(kFakeScreenCast, pszMethod, Scripted(FakeAnswer::Never));
        // The count before Open keeps calls left by earlier cases of a loop from satisfying the
        // wait. Only a new call of pszMethod returns true.
        const std::size_t nCalls = Portal().CallsOf(kFakeScreenCast, pszMethod).size();
        Open(session, outcome);
        return WaitServing([&] { return Portal().CallsOf(kFakeScreenCast, pszMethod).size() > nCalls; });
    }
    // Lets whatever else might still come arrive: a round trip through the bus, then the event loop.
    void Settle() {
        // A blocking query on the same bus: its reply comes after anything the portal sent
        // earlier. The few event loop passes then deliver whatever that traffic queued, so a late
        // second callback would show in the counts.
        Bus().InterfaceVersion(kFakeScreenCast, 1000);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    FakeCall LastCall(const char* pszInterface, const char* pszMethod) {
        const std::vector<FakeCall> calls = Portal().CallsOf(pszInterface, pszMethod);
        // Missing calls give a default FakeCall, so path or handle comparisons simply fail instead
        // of reading past an empty vector.
        return calls.empty() ? FakeCall{} : calls.back();
    }
    // The session the portal made for the last CreateSession.
    std::string SessionPath() {
        const FakeCall create = LastCall(kFakeScreenCast, "CreateSession");
        const auto token = create.options.find("session_handle_token");
        // The session path is derived from the session_handle_token the program chose; it is empty
        // when no CreateSession was seen or the option is absent.
        return token == create.options.end() ? "" : Bus().SessionPath(std::get<std::string>(token->second));
    }
    std::string m_dir;
    std::string m_tokenFile;
};

TEST_F(ScreenCastSessionTest, ReadyWithEveryMonitorsStreamAndThePortalsSocket) {
    struct Case {
        const char* pszName;
        std::vector<FakeStream> given;
        std::string expected;
    };
    // A place needs both a position and a nonzero size. A position alone or a 0x0 size leaves only
    // the node id, as in "7; ".
    const std::vector<Case> cases = {
        {"two placed monitors",
         {{7, std::pair(0, 0), std::pair(1920, 1080)}, {8, std::pair(1920, -200), std::pair(1280, 720)}},
         "7 at 0,0 1920x1080; 8 at 1920,-200 1280x720; "},
        {"no place", {{7, std::nullopt, std::nullopt}}, "7; "},
        {"a position without a size", {{7, std::pair(10, 20), std::nullopt}}, "7; "},
        {"an empty size", {{7, std::pair(0, 0), std::pair(0, 0)}}, "7; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Portal().Script(kFakeScreenCast, "Start", Results({{"streams", c.given}}));
        CScreenCastSession session(Bus(), m_tokenFile);
        Outcome outcome;
        OpenAndWait(session, outcome);
        ASSERT_EQ(outcome.nReady, 1) << outcome.why;
        EXPECT_EQ(Describe(outcome.streams), c.expected);
        EXPECT_TRUE(session.IsOpen());
        // The socket is the portal's: what we write arrives at its end.
        ASSERT_EQ(write(outcome.fd, "x", 1), 1);
        char c1 = 0;
        EXPECT_EQ(read(Portal().RemoteEnds().back(), &c1, 1), 1);
        EXPECT_EQ(c1, 'x');
        const std::string sessionPath = SessionPath();
        session.Close();
        EXPECT_FALSE(session.IsOpen());
        ASSERT_TRUE(
            Portal().WaitForCalls(kFakeSession, "Close", Portal().CallsOf(kFakeScreenCast, "Start").size()));
        EXPECT_EQ(LastCall(kFakeSession, "Close").path, sessionPath);
    }
    // This checks only the last case's SelectSources: monitors only (types 1), with several
    // allowed.
    const FakeCall select = LastCall(kFakeScreenCast, "SelectSources");
    EXPECT_EQ(std::get<std::uint32_t>(select.options.at("types")), 1u);
    EXPECT_TRUE(std::get<bool>(select.options.at("multiple")));
    EXPECT_EQ(select.session, SessionPath());
}

TEST_F(ScreenCastSessionTest, TheCursorModeAndPersistenceFollowWhatTheInterfaceOffers) {
    struct Case {
        std::uint32_t nVersion;
        std::uint32_t nCursorModes;
        std::uint32_t nCursorMode;  // 0: none asked for
        bool bPersist;
    };
    // The expected cursor mode is 4 when offered, otherwise 1 when offered, otherwise none. For
    // example, version 4 with modes 3 (1 and 2) asks for 1, and modes 2 asks for nothing. Persist
    // mode 2 is expected only at version 4, and version 1 sends no cursor mode even though 7 is
    // offered.
    const std::vector<Case> cases = {
        {4, 7, 4, true}, {4, 3, 1, true}, {4, 2, 0, true}, {3, 5, 4, false}, {1, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.nVersion) + ", cursor modes " +
                     std::to_string(c.nCursorModes));
        Portal().SetProperty(kFakeScreenCast, "version", c.nVersion);
        Portal().SetProperty(kFakeScreenCast, "AvailableCursorModes", c.nCursorModes);
        CScreenCastSession session(Bus(), m_tokenFile);
        Outcome outcome;
        OpenAndWait(session, outcome);
        ASSERT_EQ(outcome.nReady, 1) << outcome.why;
        const FakeCall select = LastCall(kFakeScreenCast, "SelectSources");
        const auto mode = select.options.find("cursor_mode");
        // An absent cursor_mode counts as 0, matching the case table's "none asked for".
        EXPECT_EQ(mode == select.options.end() ? 0u : std::get<std::uint32_t>(mode->second), c.nCursorMode);
        // Cursor metadata is in use exactly when mode 4 was asked for.
        EXPECT_EQ(session.UsesCursorMetadata(), c.nCursorMode == 4);
        const auto persist = select.options.find("persist_mode");
        EXPECT_EQ(persist != select.options.end() && std::get<std::uint32_t>(persist->second) == 2,
                  c.bPersist);
    }
}

TEST_F(ScreenCastSessionTest, TheRestoreTokenIsKeptPrivateAndSentBackNextTime) {
    const FakeStream stream{7, std::nullopt, std::nullopt};
    // Two Start answers are scripted for this test's two opens: the first brings tok-1 and the
    // second tok-2.
    Portal().Script(kFakeScreenCast, "Start",
                    Results({{"streams", std::vector{stream}}, {"restore_token", "tok-1"}}));
    Portal().Script(kFakeScreenCast, "Start",
                    Results({{"streams", std::vector{stream}}, {"restore_token", "tok-2"}}));
    CScreenCastSession session(Bus(), m_tokenFile);
    {
        Outcome outcome;
        OpenAndWait(session, outcome);
        ASSERT_EQ(outcome.nReady, 1) << outcome.why;
    }
    // With no file yet, the first SelectSources carries no restore_token at all, not even an empty
    // one.
    EXPECT_EQ(LastCall(kFakeScreenCast, "SelectSources").options.count("restore_token"), 0u);
    EXPECT_EQ(ReadFile(m_tokenFile), "tok-1");
    struct stat st {};
    ASSERT_EQ(stat(m_tokenFile.c_str(), &st), 0);
    // Only the permission bits are compared, and they must be exactly owner read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    Outcome again;
    OpenAndWait(session, again);
    ASSERT_EQ(again.nReady, 1) << again.why;
    // The second open sends back the token saved by the first, and then the file holds the newer
    // token.
    EXPECT_EQ(std::get<std::string>(LastCall(kFakeScreenCast, "SelectSources").options.at("restore_token")),
              "tok-1");
    EXPECT_EQ(ReadFile(m_tokenFile), "tok-2");
}

TEST_F(ScreenCastSessionTest, ATokenThePortalFailsIsForgottenSoTheUserIsAskedAgain) {
    ASSERT_TRUE(CRestoreTokenFile(m_tokenFile).Save("tok-old"));
    // Response 2 after a saved token was sent counts as a failure, not a refusal, and the saved
    // token must be deleted.
    Portal().Script(kFakeScreenCast, "Start", Answered(2));
    CScreenCastSession session(Bus(), m_tokenFile);
    Outcome failed;
    OpenAndWait(session, failed);
    EXPECT_EQ(failed.nFailed, 1);
    EXPECT_FALSE(failed.bRefused);
    EXPECT_EQ(std::get<std::string>(LastCall(kFakeScreenCast, "SelectSources").options.at("restore_token")),
              "tok-old");
    EXPECT_FALSE(fs::exists(m_tokenFile));

    Outcome again;
    OpenAndWait(session, again);
    EXPECT_EQ(again.nReady, 1) << again.why;
    // The next open goes without a token and succeeds.
    EXPECT_EQ(LastCall(kFakeScreenCast, "SelectSources").options.count("restore_token"), 0u);
}

TEST_F(ScreenCastSessionTest, TheUserSayingNoEndsTheSessionAsRefused) {
    struct Case {
        const char* pszMethod;
        std::uint32_t nResponse;
        bool bRefused;
    };
    // Response 1 at either step is the user refusing; response 2 is a failure that is not a
    // refusal.
    for (const Case& c : {Case{"SelectSources", 1, true}, Case{"Start", 1, true}, Case{"Start", 2, false}}) {
        SCOPED_TRACE(std::string(c.pszMethod) + " answered " + std::to_string(c.nResponse));
        Portal().Script(kFakeScreenCast, c.pszMethod, Answered(c.nResponse));
        CScreenCastSession session(Bus(), m_tokenFile);
        Outcome outcome;
        OpenAndWait(session, outcome);
        // Settle runs before the counts so that a stray second callback would be seen.
        Settle();
        EXPECT_EQ(outcome.nFailed, 1);
        EXPECT_EQ(outcome.nReady, 0);
        EXPECT_EQ(outcome.bRefused, c.bRefused) << outcome.why;
        EXPECT_FALSE(session.IsOpen());
        const std::string sessionPath = SessionPath();
        // Even after a refusal, the program closes the session the portal made.
        EXPECT_TRUE(WaitServing([&] { return LastCall(kFakeSession, "Close").path == sessionPath; }))
            << "the session was not closed";
    }
}

// Close at any step: the portal is told to end the pending request and the session it made or may have
// made, and no callback comes.
TEST_F(ScreenCastSessionTest, CloseMidConversationEndsThePortalsPartsAndCallsNoOneBack) {
    // The conversation is stalled at each step in turn, and Close must cancel the request of the
    // stalled call.
    for (const char* pszMethod : {"CreateSession", "SelectSources", "Start"}) {
        SCOPED_TRACE(pszMethod);
        const std::size_t nClosed = Portal().CallsOf(kFakeRequest, "Close").size();
        CScreenCastSession session(Bus(), m_tokenFile);
        Outcome outcome;
        ASSERT_TRUE(OpenAndStallAt(session, outcome, pszMethod));
        session.Close();
        ASSERT_TRUE(Portal().WaitForCalls(kFakeRequest, "Close", nClosed + 1));
        // The closed request is the handle of the stalled call.
        EXPECT_EQ(LastCall(kFakeRequest, "Close").path, LastCall(kFakeScreenCast, pszMethod).handle);
        const std::string sessionPath = SessionPath();
        // The session is closed by its path even when the stall was at CreateSession, before the
        // portal answered with it.
        EXPECT_TRUE(WaitServing([&] { return LastCall(kFakeSession, "Close").path == sessionPath; }));
        Settle();
        EXPECT_EQ(outcome.Count(), 0);
    }
    // Close comes right after Open, without waiting for any call to reach the portal, and still no
    // callback may run.
    CScreenCastSession session(Bus(), m_tokenFile);
    Outcome outcome;
    Open(session, outcome);
    session.Close();
    Settle();
    EXPECT_EQ(outcome.Count(), 0) << "closed before the portal answered anything";
}

TEST_F(ScreenCastSessionTest, ThePortalLeavingMidConversationFailsItOnce) {
    CScreenCastSession session(Bus(), m_tokenFile);
    Outcome outcome;
    ASSERT_TRUE(OpenAndStallAt(session, outcome, "Start"));
    // With Start pending, the portal's departure must produce a single failure whose reason
    // mentions "left".
    Portal().Vanish();
    ASSERT_TRUE(WaitServing([&] { return outcome.Count() > 0; }));
    Settle();
    EXPECT_EQ(outcome.nFailed, 1);
    EXPECT_EQ(outcome.nReady, 0);
    EXPECT_NE(outcome.why.find("left"), std::string::npos) << outcome.why;
}

TEST_F(ScreenCastSessionTest, ThePortalLeavingOrClosingAReadySessionClosesIt) {
    for (const bool bLeaves : {false, true}) {
        SCOPED_TRACE(bLeaves ? "the portal leaves" : "the portal closes the session");
        CScreenCastSession session(Bus(), m_tokenFile);
        Outcome outcome;
        OpenAndWait(session, outcome);
        ASSERT_TRUE(session.IsOpen()) << outcome.why;
        if (bLeaves)
            Portal().Vanish();
        else
            Portal().CloseSession(SessionPath());
        // Whether the portal leaves or closes the session, the session must report itself closed.
        EXPECT_TRUE(WaitServing([&] { return !session.IsOpen(); }));
        // The count stays at the one ready callback: closing a ready session adds no failure
        // callback.
        EXPECT_EQ(outcome.Count(), 1);
    }
}

TEST_F(ScreenCastSessionTest, EveryFailureEndsTheConversationWithOneCallback) {
    FakeScript notASocket;
    // This script makes OpenPipeWireRemote hand back a descriptor that is not a socket.
    notASocket.bNotASocket = true;
    struct Case {
        const char* pszName;
        std::function<void()> arrange;
        std::function<void()> meanwhile;  // with the portal stalled at Start
    };
    // Only "the session closed by the portal" acts meanwhile. It first stalls at Start so the
    // session exists, then closes it.
    const std::vector<Case> cases = {
        {"CreateSession missing",
         [this] { Portal().Script(kFakeScreenCast, "CreateSession", Scripted(FakeAnswer::Missing)); },
         nullptr},
        {"SelectSources failing",
         [this] { Portal().Script(kFakeScreenCast, "SelectSources", Scripted(FakeAnswer::Error)); }, nullptr},
        {"no streams", [this] { Portal().Script(kFakeScreenCast, "Start", Results({})); }, nullptr},
        {"no stream in the list",
         [this] {
             // An empty list of streams fails just like no streams key at all.
             Portal().Script(kFakeScreenCast, "Start", Results({{"streams", std::vector<FakeStream>{}}}));
         },
         nullptr},
        {"streams of the wrong type",
         [this] {
             // A string where a list of streams belongs must fail rather than be read as streams.
             Portal().Script(kFakeScreenCast, "Start", Results({{"streams", "x"}}));
         },
         nullptr},
        {"no PipeWire remote",
         [this] { Portal().Script(kFakeScreenCast, "OpenPipeWireRemote", Scripted(FakeAnswer::Missing)); },
         nullptr},
        {"a PipeWire remote that is no socket",
         [this, notASocket] { Portal().Script(kFakeScreenCast, "OpenPipeWireRemote", notASocket); }, nullptr},
        {"the session closed by the portal", [] {}, [this] { Portal().CloseSession(SessionPath()); }},
        // Last: the interface does not come back.
        {"no screen cast at all", [this] { Portal().RemoveInterface(kFakeScreenCast); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        c.arrange();
        CScreenCastSession session(Bus(), m_tokenFile);
        Outcome outcome;
        if (c.meanwhile) {
            ASSERT_TRUE(OpenAndStallAt(session, outcome, "Start"));
            c.meanwhile();
        } else {
            Open(session, outcome);
        }
        ASSERT_TRUE(WaitServing([&] { return outcome.Count() > 0; }));
        Settle();
        EXPECT_EQ(outcome.nFailed, 1);
        EXPECT_EQ(outcome.nReady, 0);
        // None of these failures counts as the user refusing.
        EXPECT_FALSE(outcome.bRefused);
        EXPECT_FALSE(outcome.why.empty());
        EXPECT_FALSE(session.IsOpen());
    }
}

// The window thread waiting for a screenshot runs no other callback: an answer that arrives meanwhile is
// handed over once the wait is over, from the event loop.
TEST_F(ScreenCastSessionTest, NoCallbackRunsWhileAnotherAnswerIsWaitedFor) {
    CScreenCastSession session(Bus(), m_tokenFile);
    Outcome outcome;
    ASSERT_TRUE(OpenAndStallAt(session, outcome, "Start"));
    // Sent before the screenshot's answer, so read by the wait for it.
    Portal().Respond(LastCall(kFakeScreenCast, "Start").handle, 1, {});
    Portal().Script(portaltest::kFakeScreenshot, "Screenshot", Answered(1));
    EXPECT_EQ(CPortalScreenshot(Bus()).Take().outcome, ScreenshotOutcome::Refused);
    // The wait must hold the answer back rather than run the session's callback inside Take.
    EXPECT_EQ(outcome.Count(), 0) << "a callback ran inside the wait";
    ASSERT_TRUE(WaitServing([&] { return outcome.Count() > 0; }));
    EXPECT_TRUE(outcome.bRefused) << outcome.why;
}

// Even a conversation that cannot begin (no bus) answers later, never inside Open.
TEST_F(ScreenCastSessionTest, OpenNeverCallsBackFromInsideItself) {
    // The bus address names a socket that does not exist in the scratch directory, so the
    // conversation cannot begin.
    CPortalBus nowhere("unix:path=" + m_dir + "/no-bus");
    CScreenCastSession session(nowhere, m_tokenFile);
    Outcome outcome;
    Open(session, outcome);
    // Open returns with no callback yet; the failure arrives from the event loop afterwards.
    EXPECT_EQ(outcome.Count(), 0);
    ASSERT_TRUE(WaitServing([&] { return outcome.Count() > 0; }));
    EXPECT_EQ(outcome.nFailed, 1);
}

TEST(RestoreTokenFileTest, OnlyPlausibleTokensAreKeptAndOnlyForTheUser) {
    std::string dir = (fs::temp_directory_path() / "vokrm-token-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/token";
    const CRestoreTokenFile file(path);
    // With the umask at 0, the 0600 mode can only come from Save itself. The old mask is restored
    // at once.
    const mode_t oldMask = umask(0);
    EXPECT_TRUE(file.Save("0c8f-4e2a"));
    umask(oldMask);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const std::string& bad :
         {std::string(), std::string("a b"), std::string("tok\n"), std::string(4097, 'x')}) {
        EXPECT_FALSE(file.Save(bad)) << bad.size() << " bytes";
        EXPECT_EQ(file.Read(), "0c8f-4e2a");
    }
    // A file holding text with a space reads back as no token.
    std::ofstream(path) << "two words";
    EXPECT_EQ(file.Read(), "");
    EXPECT_TRUE(file.Forget());
    EXPECT_FALSE(fs::exists(path));
    // Forgetting a token that is already gone still reports success.
    EXPECT_TRUE(file.Forget());
    // The directory must be empty, so Save left no temporary file beside the token.
    EXPECT_EQ(fs::directory_iterator(dir), fs::directory_iterator()) << "a temporary file was left";
    fs::remove_all(dir);
}

}  // namespace
