/*
 * Serves a fake desktop portal on a test bus. The constructor claims the portal's name, sends
 * every object under the desktop path to one handler and starts a thread whose Loop then drives
 * the sd-bus connection. Each incoming call is parsed into a FakeCall and answered from the
 * per-method script queue or the interface's property table. For request methods, the answer is
 * followed by a Response signal on a Request path built from the caller's name and handle token.
 * Test threads reach the connection only through RunOnThread, which queues a task, wakes the loop
 * through an eventfd and blocks until the task has run. One mutex guards the scripts, properties,
 * recorded calls, remote ends and task queue that the test thread and the loop share.
 */
#include "tests/portal/FakePortal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "tests/WaitFor.h"

namespace portaltest {

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// The methods that answer through a Request object.
const std::set<std::string> kRequestMethods = {"Screenshot",    "PickColor",     "CreateSession",
                                               "SelectSources", "SelectDevices", "Start"};

// Turns a unique name into a path element by dropping the leading colon and replacing dots:
// ":1.42" becomes "1_42". Both the Request and the session paths below use it.
std::string SenderElement(const std::string& sender) {
    std::string element = sender.substr(sender.starts_with(':') ? 1 : 0);
    std::replace(element.begin(), element.end(), '.', '_');
    return element;
}

std::string Key(const std::string& interface, const std::string& method) { return interface + "." + method; }

// One complete value of the given type, passed over.
int SkipValue(sd_bus_message* m, char type, const char* pszContents) {
    // Builds the signature of the whole value so sd_bus_message_skip passes it in one step: an
    // array of "s" becomes "as", a struct with contents "ii" becomes "(ii)", and a basic or
    // variant type stays a single letter.
    std::string signature(1, type);
    if (type == 'a') signature += pszContents;
    if (type == 'r') signature = std::string("(") + pszContents + ")";
    return sd_bus_message_skip(m, signature.c_str());
}

// The options' values of basic types; others are passed over.
void ReadOptions(sd_bus_message* m, std::map<std::string, FakeOption>& options) {
    // Returns without reading when the next argument is not an a{sv}. The loop ends when entering
    // the next dict entry returns 0 at the array's end.
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* pszKey = nullptr;
        const char* pszContents = nullptr;
        sd_bus_message_read_basic(m, 's', &pszKey);
        sd_bus_message_peek_type(m, nullptr, &pszContents);
        const std::string contents = pszContents != nullptr ? pszContents : "";
        // Only these five variant types are stored. An object path is kept as a plain string,
        // since FakeOption has no path alternative.
        if (contents == "b" || contents == "i" || contents == "u" || contents == "s" || contents == "o") {
            sd_bus_message_enter_container(m, 'v', contents.c_str());
            if (contents == "b") {
                int b = 0;
                sd_bus_message_read_basic(m, 'b', &b);
                options[pszKey] = b != 0;
            } else if (contents == "i") {
                std::int32_t n = 0;
                sd_bus_message_read_basic(m, 'i', &n);
                options[pszKey] = n;
            } else if (contents == "u") {
                std::uint32_t n = 0;
                sd_bus_message_read_basic(m, 'u', &n);
                options[pszKey] = n;
            } else {
                const char* psz = nullptr;
                sd_bus_message_read_basic(m, contents[0], &psz);
                options[pszKey] = std::string(psz);
            }
            sd_bus_message_exit_container(m);
        } else {
            // Passes over the variant with its contents, so the entry can be exited next.
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
}

// Walks the top-level arguments with peek_type, which returns 0 after the last one. Each branch
// consumes exactly one argument, which is how the loop advances.
FakeCall ParseCall(sd_bus_message* m) {
    FakeCall call;
    call.interface = sd_bus_message_get_interface(m) != nullptr ? sd_bus_message_get_interface(m) : "";
    call.method = sd_bus_message_get_member(m);
    call.path = sd_bus_message_get_path(m);
    call.sender = sd_bus_message_get_sender(m) != nullptr ? sd_bus_message_get_sender(m) : "";
    char type = 0;
    const char* pszContents = nullptr;
    while (sd_bus_message_peek_type(m, &type, &pszContents) > 0) {
        // Only the first object path becomes the session; later ones fall through to SkipValue.
        if (type == 'o' && call.session.empty()) {
            const char* psz = nullptr;
            sd_bus_message_read_basic(m, 'o', &psz);
            call.session = psz;
        } else if (type == 'a' && std::strcmp(pszContents, "{sv}") == 0) {
            ReadOptions(m, call.options);
        } else if (type == 'i' || type == 'u') {
            // Both integer kinds are read into 32 unsigned bits and widened by their own
            // signedness: an i of -1 arrives as 0xFFFFFFFF and is stored as -1, while a u of
            // 0xFFFFFFFF is stored as 4294967295.
            std::uint32_t n = 0;
            sd_bus_message_read_basic(m, type, &n);
            call.numbers.push_back(type == 'i' ? static_cast<std::int32_t>(n) : static_cast<std::int64_t>(n));
        } else if (SkipValue(m, type, pszContents) < 0) {
            break;
        }
    }
    return call;
}

int AppendPair(sd_bus_message* m, const char* pszKey, const std::pair<int, int>& pair) {
    return sd_bus_message_append(m, "{sv}", pszKey, "(ii)", pair.first, pair.second);
}

// Writes the a(ua{sv}) of a streams result. Once any step fails, r stays negative and every later
// step is skipped, so the caller sees the first error.
int AppendStreams(sd_bus_message* m, const std::vector<FakeStream>& streams) {
    int r = sd_bus_message_open_container(m, 'a', "(ua{sv})");
    for (const FakeStream& stream : streams) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "ua{sv}");
        if (r >= 0) r = sd_bus_message_append_basic(m, 'u', &stream.nNodeId);
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0 && stream.position) r = AppendPair(m, "position", *stream.position);
        if (r >= 0 && stream.size) r = AppendPair(m, "size", *stream.size);
        // Every stream carries a source_type, while position and size appear only where the
        // FakeStream sets them.
        if (r >= 0) r = sd_bus_message_append(m, "{sv}", "source_type", "u", 1u);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Appends one {sv} entry. Exactly one get_if matches, because a variant holds one alternative, and
// the bool goes as an int because sd-bus takes b as an int.
int AppendResult(sd_bus_message* m, const std::string& key, const FakeValue& value) {
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, 's', key.c_str());
    if (const auto* p = std::get_if<bool>(&value); p && r >= 0)
        r = sd_bus_message_append(m, "v", "b", *p ? 1 : 0);
    if (const auto* p = std::get_if<std::uint32_t>(&value); p && r >= 0)
        r = sd_bus_message_append(m, "v", "u", *p);
    if (const auto* p = std::get_if<std::string>(&value); p && r >= 0)
        r = sd_bus_message_append(m, "v", "s", p->c_str());
    if (const auto* p = std::get_if<FakeObjectPath>(&value); p && r >= 0)
        r = sd_bus_message_append(m, "v", "o", p->path.c_str());
    if (const auto* p = std::get_if<std::vector<FakeStream>>(&value); p && r >= 0) {
        r = sd_bus_message_open_container(m, 'v', "a(ua{sv})");
        if (r >= 0) r = AppendStreams(m, *p);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

}  // namespace

// The property tables are filled before the thread starts, so they need no lock here.
FakePortal::FakePortal(const std::string& busAddress) {
    m_properties[kFakeScreenshot] = {{"version", 2}};
    m_properties[kFakeScreenCast] = {
        {"version", 4}, {"AvailableCursorModes", 7}, {"AvailableSourceTypes", 3}};
    m_properties[kFakeRemoteDesktop] = {{"version", 2}, {"AvailableDeviceTypes", 3}};
    int r = sd_bus_new(&m_pBus);
    if (r >= 0) r = sd_bus_set_address(m_pBus, busAddress.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(m_pBus, 1);
    if (r >= 0) r = sd_bus_start(m_pBus);
    // The portal of the test before may still be leaving: its name is free a moment later.
    if (r >= 0 && !WaitFor([&] { return (r = sd_bus_request_name(m_pBus, kService, 0)) != -EEXIST; }))
        r = -EEXIST;
    // A fallback handles kPath and every path below it, so calls on the Request and Session
    // objects under /request and /session also reach OnMessage.
    if (r >= 0) r = sd_bus_add_fallback(m_pBus, &m_pSlot, kPath, OnMessage, this);
    // The eventfd is nonblocking so that Loop can drain it after every poll even when nothing was
    // written.
    if (r >= 0) r = (m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) >= 0 ? 0 : -errno;
    if (r < 0) {
        m_error = std::string("the fake portal cannot start: ") + std::strerror(-r);
        return;
    }
    m_thread = std::thread([this] { Loop(); });
}

FakePortal::~FakePortal() {
    m_bStop = true;
    if (m_thread.joinable()) {
        const std::uint64_t nOne = 1;
        (void)!write(m_wakeFd, &nOne, sizeof nOne);
        m_thread.join();
    }
    // The slot and bus are released only after the join. After Vanish, both are already null.
    sd_bus_slot_unref(m_pSlot);
    sd_bus_flush_close_unref(m_pBus);
    if (m_wakeFd >= 0) close(m_wakeFd);
    // The portal's ends of handed-out remotes stay open until here, so a test can use them for its
    // whole length.
    for (const int fd : m_remoteEnds) close(fd);
}

// Scripts queue per interface.method key, e.g. "org.freedesktop.portal.ScreenCast.Start". Each
// incoming call of that method takes the front one.
void FakePortal::Script(const std::string& interface, const std::string& method, FakeScript script) {
    const std::lock_guard lock(m_mutex);
    m_scripts[Key(interface, method)].push_back(std::move(script));
}

void FakePortal::SetProperty(const std::string& interface, const std::string& name, std::uint32_t nValue) {
    const std::lock_guard lock(m_mutex);
    m_properties[interface][name] = nValue;
}

void FakePortal::RemoveInterface(const std::string& interface) {
    const std::lock_guard lock(m_mutex);
    m_properties.erase(interface);
}

std::vector<FakeCall> FakePortal::Calls() const {
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<FakeCall> FakePortal::CallsOf(const std::string& interface, const std::string& method) const {
    std::vector<FakeCall> calls = Calls();
    std::erase_if(calls, [&](const FakeCall& c) { return c.interface != interface || c.method != method; });
    return calls;
}

bool FakePortal::WaitForCalls(const std::string& interface, const std::string& method,
                              std::size_t nCount) const {
    // Counts every recorded call, including those answered by Missing or Error scripts.
    return WaitFor([&] { return CallsOf(interface, method).size() >= nCount; });
}

std::vector<int> FakePortal::RemoteEnds() const {
    const std::lock_guard lock(m_mutex);
    return m_remoteEnds;
}

void FakePortal::Respond(const std::string& requestPath, std::uint32_t nResponse,
                         const FakeResults& results) {
    // The task runs on the portal's thread. Capturing by reference holds because RunOnThread
    // returns only after the task has run.
    RunOnThread([&] { EmitResponse(requestPath, nResponse, results); });
}

void FakePortal::CloseSession(const std::string& sessionPath) {
    RunOnThread([&] {
        sd_bus_emit_signal(m_pBus, sessionPath.c_str(), kFakeSession, "Closed", "a{sv}", 0);
        // Flushed inside the task so the signal has left before the caller resumes.
        sd_bus_flush(m_pBus);
    });
}

void FakePortal::Vanish() {
    RunOnThread([this] {
        // Runs on the portal's thread so the closing cannot overlap sd_bus_process. The nulled
        // pointers make Loop poll only the eventfd and make EmitResponse send nothing.
        m_pSlot = sd_bus_slot_unref(m_pSlot);
        m_pBus = sd_bus_flush_close_unref(m_pBus);
    });
}

FakeScript FakePortal::NextScript(const std::string& interface, const std::string& method) {
    const std::lock_guard lock(m_mutex);
    std::deque<FakeScript>& queue = m_scripts[Key(interface, method)];
    // An empty queue yields a default FakeScript: Respond, with response 0 and default results.
    if (queue.empty()) return {};
    FakeScript script = std::move(queue.front());
    queue.pop_front();
    return script;
}

void FakePortal::Record(const FakeCall& call) {
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
}

FakeResults FakePortal::DefaultResults(const FakeCall& call) const {
    // These results apply when a script gives none: one stream of kFakeNodeId at 0,0 sized
    // 1280x720 for a screen cast, devices 3 for remote desktop, and nothing otherwise.
    if (call.interface == kFakeScreenCast && call.method == "Start")
        return {{"streams", std::vector<FakeStream>{{kFakeNodeId, std::pair(0, 0), std::pair(1280, 720)}}}};
    if (call.interface == kFakeRemoteDesktop && call.method == "Start")
        return {{"devices", std::uint32_t{3}}};
    return {};
}

int FakePortal::OnMessage(sd_bus_message* pMessage, void* pData, sd_bus_error* /*pError*/) {
    return static_cast<FakePortal*>(pData)->Handle(pMessage);
}

int FakePortal::Handle(sd_bus_message* pMessage) {
    // Properties calls are answered from the table before any parsing, and they are not recorded.
    if (sd_bus_message_get_interface(pMessage) != nullptr &&
        std::strcmp(sd_bus_message_get_interface(pMessage), kProperties) == 0)
        return HandleProperties(pMessage);
    FakeCall call = ParseCall(pMessage);
    // Calls on Request and Session objects take no script and get an empty reply, whatever the
    // method.
    if (call.interface == kFakeRequest || call.interface == kFakeSession) {
        Record(call);
        return sd_bus_reply_method_return(pMessage, "");
    }
    {
        const std::lock_guard lock(m_mutex);
        // An interface missing from the table, including one removed with RemoveInterface, fails
        // without being recorded and without consuming a script.
        if (m_properties.count(call.interface) == 0)
            return sd_bus_reply_method_errorf(pMessage, SD_BUS_ERROR_UNKNOWN_INTERFACE, "no %s here",
                                              call.interface.c_str());
    }
    // A script is taken for every call that gets this far, whether or not it is a request method.
    const FakeScript script = NextScript(call.interface, call.method);
    if (script.answer == FakeAnswer::Missing) {
        Record(call);
        return sd_bus_reply_method_errorf(pMessage, SD_BUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          call.method.c_str());
    }
    if (script.answer == FakeAnswer::Error) {
        Record(call);
        return sd_bus_reply_method_errorf(pMessage, "org.freedesktop.portal.Error.Failed",
                                          "scripted failure");
    }
    // Request methods scripted with Never also go here; they get a reply but no Response.
    if (kRequestMethods.count(call.method) != 0)
        return HandleRequestMethod(pMessage, std::move(call), script);
    if (call.method == "OpenPipeWireRemote") return HandleRemote(pMessage, std::move(call), script);
    // Any other method is recorded and gets an empty reply, whatever its script's answer.
    Record(call);
    return sd_bus_reply_method_return(pMessage, "");
}

int FakePortal::HandleRequestMethod(sd_bus_message* pMessage, FakeCall call, const FakeScript& script) {
    const auto token = call.options.find("handle_token");
    const std::string element = SenderElement(call.sender);
    // The handle is kPath/request/<sender element>/<token>. A caller ":1.42" with handle_token
    // "abc" gets /org/freedesktop/portal/desktop/request/1_42/abc; without a string token, a
    // counter supplies "t1", "t2" and so on.
    call.handle = std::string(kPath) + "/request/" + element + "/" +
                  (token != call.options.end() && std::holds_alternative<std::string>(token->second)
                       ? std::get<std::string>(token->second)
                       : "t" + std::to_string(++m_nLegacyHandles));
    // RespondElsewhere replaces that path with /request/legacy/<n>, taking another counter value,
    // so the program cannot derive the path from its token.
    if (script.answer == FakeAnswer::RespondElsewhere)
        call.handle = std::string(kPath) + "/request/legacy/" + std::to_string(++m_nLegacyHandles);
    FakeResults results = script.results.value_or(DefaultResults(call));
    const auto sessionToken = call.options.find("session_handle_token");
    // CreateSession gets a session_handle built like the request path from session_handle_token,
    // unless the results already carry one.
    if (call.method == "CreateSession" && sessionToken != call.options.end() &&
        std::none_of(results.begin(), results.end(),
                     [](const auto& r) { return r.first == "session_handle"; }))
        results.emplace_back("session_handle", std::string(kPath) + "/session/" + element + "/" +
                                                   std::get<std::string>(sessionToken->second));
    // Recorded with its handle before any answer, so a test that sees the call can read the path
    // to respond on.
    Record(call);
    if (script.beforeAnswer) script.beforeAnswer();
    // RespondFirst sends the signal before the reply, so the program hears it only if its match
    // was in place before it called.
    if (script.answer == FakeAnswer::RespondFirst) EmitResponse(call.handle, script.nResponse, results);
    const int r = sd_bus_reply_method_return(pMessage, "o", call.handle.c_str());
    if (script.answer == FakeAnswer::Respond || script.answer == FakeAnswer::RespondElsewhere)
        EmitResponse(call.handle, script.nResponse, results);
    return r;
}

int FakePortal::HandleRemote(sd_bus_message* pMessage, FakeCall call, const FakeScript& script) {
    Record(call);
    int ends[2] = {-1, -1};
    // pipe2 and socketpair both fill ends with a connected pair: ends[0] goes to the caller, and
    // ends[1] stays with the portal.
    const int r = script.bNotASocket ? pipe2(ends, O_CLOEXEC)
                                     : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    if (r != 0)
        return sd_bus_reply_method_errorf(pMessage, "org.freedesktop.portal.Error.Failed", "no socket");
    {
        // Kept before the reply goes: a test that heard of the socket finds the portal's end.
        const std::lock_guard lock(m_mutex);
        m_remoteEnds.push_back(ends[1]);
    }
    // The reply carries a copy of the program's end.
    const int nReplied = sd_bus_reply_method_return(pMessage, "h", ends[0]);
    close(ends[0]);
    return nReplied;
}

int FakePortal::HandleProperties(sd_bus_message* pMessage) {
    const char* pszInterface = nullptr;
    const char* pszName = nullptr;
    // GetAll takes only the interface; Get takes the interface and then the property name.
    const bool bGetAll = sd_bus_message_is_method_call(pMessage, kProperties, "GetAll") > 0;
    if (sd_bus_message_read_basic(pMessage, 's', &pszInterface) <= 0 ||
        (!bGetAll && sd_bus_message_read_basic(pMessage, 's', &pszName) <= 0))
        return sd_bus_reply_method_errorf(pMessage, SD_BUS_ERROR_INVALID_ARGS, "bad arguments");
    std::map<std::string, std::uint32_t> properties;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_properties.find(pszInterface);
        if (it == m_properties.end())
            return sd_bus_reply_method_errorf(pMessage, SD_BUS_ERROR_UNKNOWN_INTERFACE, "no %s here",
                                              pszInterface);
        // Copied under the lock so that the reply is built without holding it.
        properties = it->second;
    }
    if (!bGetAll) {
        const auto it = properties.find(pszName);
        if (it == properties.end())
            return sd_bus_reply_method_errorf(pMessage, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no %s here", pszName);
        return sd_bus_reply_method_return(pMessage, "v", "u", it->second);
    }
    sd_bus_message* pReply = nullptr;
    int r = sd_bus_message_new_method_return(pMessage, &pReply);
    if (r >= 0) r = sd_bus_message_open_container(pReply, 'a', "{sv}");
    for (const auto& [name, nValue] : properties) {
        if (r >= 0) r = sd_bus_message_append(pReply, "{sv}", name.c_str(), "u", nValue);
    }
    if (r >= 0) r = sd_bus_message_close_container(pReply);
    // A null bus sends on the bus the reply belongs to.
    if (r >= 0) r = sd_bus_send(nullptr, pReply, nullptr);
    sd_bus_message_unref(pReply);
    return r;
}

// Sent to everyone (no destination): it reaches the program only through a match the program put on the
// bus, so a match added after the call loses an answer the portal gives at once.
void FakePortal::EmitResponse(const std::string& path, std::uint32_t nResponse, const FakeResults& results) {
    // After Vanish there is no bus, and the Response is dropped.
    if (m_pBus == nullptr) return;
    sd_bus_message* pSignal = nullptr;
    int r = sd_bus_message_new_signal(m_pBus, &pSignal, path.c_str(), kFakeRequest, "Response");
    if (r >= 0) r = sd_bus_message_append_basic(pSignal, 'u', &nResponse);
    if (r >= 0) r = sd_bus_message_open_container(pSignal, 'a', "{sv}");
    for (const auto& [key, value] : results) {
        if (r >= 0) r = AppendResult(pSignal, key, value);
    }
    if (r >= 0) r = sd_bus_message_close_container(pSignal);
    if (r >= 0) sd_bus_send(m_pBus, pSignal, nullptr);
    sd_bus_message_unref(pSignal);
}

void FakePortal::RunOnThread(const std::function<void()>& task) {
    std::unique_lock lock(m_mutex);
    // Tasks run first in, first out, so this one is done when the count reaches the done count
    // plus the queue length plus one. For example, with 3 tasks done and 1 waiting, the ticket is
    // 5.
    const std::uint64_t nTicket = m_nTasksDone + m_tasks.size() + 1;
    m_tasks.push_back(task);
    const std::uint64_t nOne = 1;
    (void)!write(m_wakeFd, &nOne, sizeof nOne);
    m_done.wait(lock, [&] { return m_nTasksDone >= nTicket; });
}

void FakePortal::Loop() {
    while (!m_bStop) {
        for (;;) {
            std::unique_lock lock(m_mutex);
            if (m_tasks.empty()) break;
            const std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // The lock is released while the task runs, so the task may call methods that take it.
            lock.unlock();
            task();
            lock.lock();
            ++m_nTasksDone;
            m_done.notify_all();
        }
        // While sd_bus_process reports work done, it is called again before any poll.
        if (m_pBus != nullptr && sd_bus_process(m_pBus, nullptr) > 0) continue;
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {-1, 0, 0}};
        int nTimeoutMs = -1;
        if (m_pBus != nullptr) {
            fds[1] = {sd_bus_get_fd(m_pBus), static_cast<short>(sd_bus_get_events(m_pBus)), 0};
            std::uint64_t nUntil = UINT64_MAX;
            // When sd-bus has a pending timeout, poll wakes every 10 ms instead of converting the
            // deadline, so expiring timeouts still get processed.
            if (sd_bus_get_timeout(m_pBus, &nUntil) >= 0 && nUntil != UINT64_MAX) nTimeoutMs = 10;
        }
        poll(fds, m_pBus != nullptr ? 2 : 1, nTimeoutMs);
        // The counter is drained after each poll so the next poll blocks again. On the nonblocking
        // fd, the read fails at once when nothing was written.
        std::uint64_t nCount = 0;
        (void)!read(m_wakeFd, &nCount, sizeof nCount);
    }
}

}  // namespace portaltest
