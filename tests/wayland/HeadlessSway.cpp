/*
 * Starts sway on its headless backend in two fresh temporary directories and drives it through
 * swaymsg and grim. The constructor runs Prepare (directories and configuration, handed to the
 * sway user when root), then Spawn (fork and exec with a fixed environment and a log), then
 * WaitUntilAnswering, which polls for both sockets and the requested outputs. Only after that is
 * the seat built on the Wayland socket. Each later query goes through Run, which starts a short
 * program with the client environment and captures its output in the scratch directory. m_error
 * stays empty while everything is up; Stop undoes it all and clears the paths, so a second call
 * finds nothing left to do.
 */
#include "tests/wayland/HeadlessSway.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "bench/BenchProcess.h"
#include "tests/WaitFor.h"

namespace waylandtest {

namespace fs = std::filesystem;

namespace {

// sway refuses to run as root; as root it runs as this user.
constexpr char kSwayUser[] = "vokrm-wl";
// The deadline for each short helper program: useradd, swaymsg and grim.
constexpr auto kShortRun = std::chrono::seconds(10);

// mkdtemp replaces the trailing XXXXXX in place and creates the directory; on failure the empty
// string tells Prepare to give up.
std::string MakeTempDir(const char* pszPrefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(pszPrefix) + "-XXXXXX")).string();
    return mkdtemp(templ.data()) != nullptr ? templ : std::string();
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file leaves the stream failed, so the result is an empty string
    // rather than an error.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The user sway runs as when this process is root, added when missing; null when there is none.
const passwd* SwayUser() {
    // An existing user is returned at once; otherwise useradd is tried, from PATH or its usual
    // place.
    if (const passwd* pUser = getpwnam(kSwayUser)) return pUser;
    std::string useradd = bench::FindOnPath("useradd");
    if (useradd.empty()) useradd = "/usr/sbin/useradd";
    const pid_t pid = bench::SpawnQuick({useradd, "--system", "--no-create-home", "--home-dir",
                                         "/nonexistent", "--shell", "/usr/sbin/nologin", kSwayUser},
                                        {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    // The exit code is ignored: the second lookup alone decides, so a failed useradd shows as
    // null.
    bench::WaitExit(pid, bench::Clock::now() + kShortRun);
    return getpwnam(kSwayUser);
}

// Outputs are numbered from 1 in the order given, the same names HasOutputs checks; e.g. {1280,
// 768, 0, 0} first gives "output HEADLESS-1 resolution 1280x768 position 0 0".
std::string SwayConfig(const std::vector<OutputPlacement>& outputs) {
    std::string config;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputPlacement& o = outputs[i];
        config += "output HEADLESS-" + std::to_string(i + 1) + " resolution " + std::to_string(o.nWidth) +
                  "x" + std::to_string(o.nHeight) + " position " + std::to_string(o.x) + " " +
                  std::to_string(o.y) + "\n";
    }
    // No bar: without a bar block sway starts none.
    config +=
        "default_border none\n"
        "default_floating_border none\n"
        "focus_follows_mouse no\n"
        "xwayland disable\n";
    return config;
}

// The socket of this name pattern in dir, or an empty string: wayland-N (not its lock file), or
// sway-ipc.*.sock.
std::string FindSocket(const std::string& dir, const std::string& prefix) {
    std::error_code ec;
    // The error_code overloads make a missing or unreadable directory yield no entries instead of
    // throwing, so the polling caller simply tries again.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The socket check is what skips wayland-N.lock, which shares the prefix.
        if (name.starts_with(prefix) && entry.is_socket(ec)) return entry.path().string();
    }
    return {};
}

LayoutRect RectOf(const QJsonObject& node) {
    const QJsonObject rect = node.value("rect").toObject();
    return LayoutRect{rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                      rect.value("height").toInt()};
}

// The views under node, each with the output it is on.
void CollectWindows(const QJsonObject& node, std::string output, std::vector<SwayWindow>& windows) {
    // output is taken by value, so each subtree carries the name of the nearest output above it;
    // nodes above every output get the empty name.
    if (node.value("type").toString() == "output") output = node.value("name").toString().toStdString();
    // Only nodes whose app_id is a string count as windows; other tree nodes are only descended
    // through.
    if (node.value("app_id").isString()) {
        windows.push_back(SwayWindow{node.value("app_id").toString().toStdString(),
                                     static_cast<pid_t>(node.value("pid").toInt()),
                                     node.value("focused").toBool(), output, RectOf(node)});
    }
    // Floating windows are children under a separate key, so both lists are walked.
    for (const char* pszChildren : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(pszChildren).toArray())
            CollectWindows(child.toObject(), output, windows);
}

QJsonDocument ParseJson(const std::optional<std::string>& text) {
    // A failed Msg gives an empty document, whose array() and object() are empty, so Outputs and
    // Windows then return nothing.
    return text ? QJsonDocument::fromJson(QByteArray::fromStdString(*text)) : QJsonDocument();
}

}  // namespace

HeadlessSway::HeadlessSway(std::vector<OutputPlacement> outputs) {
    m_sway = bench::FindOnPath("sway");
    m_swaymsg = bench::FindOnPath("swaymsg");
    m_grim = bench::FindOnPath("grim");
    // A missing tool marks the harness unavailable, a reason to skip, rather than a plain failure.
    if (m_sway.empty() || m_swaymsg.empty() || m_grim.empty()) {
        Unavailable("sway, swaymsg or grim is not installed: run scripts/setup-deps");
        return;
    }
    // Each step sets m_error itself when it fails; the seat needs the Wayland socket that the last
    // step finds.
    if (!Prepare(outputs) || !Spawn(outputs.size()) || !WaitUntilAnswering(outputs)) return;
    m_pSeat = std::make_unique<SeatDevices>(m_waylandDisplay);
    // A seat that fails leaves sway running, but IsUp turns false.
    if (!m_pSeat->IsUp()) m_error = "the seat's keyboard and mouse: " + m_pSeat->Error();
}

HeadlessSway::~HeadlessSway() { Stop(); }

void HeadlessSway::Unavailable(const std::string& why) {
    m_error = why;
    m_bUnavailable = true;
}

// The directories and the configuration, owned by the user sway runs as.
bool HeadlessSway::Prepare(const std::vector<OutputPlacement>& outputs) {
    m_scratch = MakeTempDir("vokrm-wayland-test");
    m_runtime = MakeTempDir("vokrm-sway");
    if (m_scratch.empty() || m_runtime.empty()) {
        m_error = "cannot make the scratch and runtime directories";
        return false;
    }
    const std::string config = m_runtime + "/sway.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is chowned.
    std::ofstream(config) << SwayConfig(outputs);
    // Not root: sway runs as this user, who already owns both directories.
    if (geteuid() != 0) return true;
    const passwd* pUser = SwayUser();
    if (pUser == nullptr) {
        Unavailable(std::string("sway will not run as root, and the user ") + kSwayUser +
                    " is missing and could not be added: run scripts/setup-deps");
        return false;
    }
    // Only the runtime directory and the configuration change owner; the scratch directory stays
    // this process's, and sway's log there is opened before the fork.
    if (chown(m_runtime.c_str(), pUser->pw_uid, pUser->pw_gid) != 0 ||
        chown(config.c_str(), pUser->pw_uid, pUser->pw_gid) != 0) {
        m_error = "cannot hand the runtime directory to " + std::string(kSwayUser);
        return false;
    }
    return true;
}

bool HeadlessSway::Spawn(std::size_t nOutputs) {
    const bool bAsUser = geteuid() == 0;
    const passwd* pUser = bAsUser ? getpwnam(kSwayUser) : nullptr;
    const uid_t uid = pUser != nullptr ? pUser->pw_uid : getuid();
    const gid_t gid = pUser != nullptr ? pUser->pw_gid : getgid();
    const std::vector<std::string> args = {m_sway, "-c", m_runtime + "/sway.conf"};
    // This environment replaces the caller's entirely; WLR_HEADLESS_OUTPUTS makes the backend
    // create nOutputs outputs, which the configuration then places by name.
    const std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",    "XDG_RUNTIME_DIR=" + m_runtime,
        "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
        "WLR_RENDERER=pixman",   "WLR_HEADLESS_OUTPUTS=" + std::to_string(nOutputs)};
    // argv and envp are built before the fork so that the child has nothing to allocate.
    std::vector<char*> argv = bench::ExecList(args);
    std::vector<char*> envp = bench::ExecList(env);
    // O_CLOEXEC keeps these descriptors out of other programs; dup2 onto 0, 1 and 2 gives the
    // child copies without the flag.
    const int fdLog =
        open((m_scratch + "/sway.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int fdNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fdLog < 0 || fdNull < 0) {
        for (const int fd : {fdLog, fdNull})
            if (fd >= 0) close(fd);
        m_error = "cannot open sway's log";
        return false;
    }
    // After the fork only calls that are safe between fork and exec. The group of its own lets Stop end
    // all sway started; the parent-death signal, set after the change of user (which clears it), ends
    // sway when the tests end however they end.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        setpgid(0, 0);
        // Groups and gid must change before uid, since after setuid the process may no longer
        // change them; 126 marks a failed change of user.
        if (bAsUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the signal would never come, so the child
        // ends instead.
        if (getppid() != parent) _exit(127);
        dup2(fdNull, STDIN_FILENO);
        dup2(fdLog, STDOUT_FILENO);
        dup2(fdLog, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails.
        _exit(127);
    }
    close(fdLog);
    close(fdNull);
    // A negative m_pid is treated by IsRunning and Stop as no process.
    if (m_pid < 0) m_error = "cannot start sway";
    return m_pid > 0;
}

bool HeadlessSway::WaitUntilAnswering(const std::vector<OutputPlacement>& outputs) {
    bool bEnded = false;
    const bool bAnswers = WaitFor(
        [&] {
            // IsRunning reaps sway if it exited; returning true stops the wait early, and bEnded
            // tells that case apart from success afterwards.
            bEnded = !IsRunning();
            if (bEnded) return true;
            // Each socket path is kept once found and not looked up again.
            if (m_waylandDisplay.empty()) m_waylandDisplay = FindSocket(m_runtime, "wayland-");
            if (m_swaySock.empty()) m_swaySock = FindSocket(m_runtime, "sway-ipc.");
            return !m_waylandDisplay.empty() && !m_swaySock.empty() && HasOutputs(outputs);
        },
        kWaitDeadline, std::chrono::milliseconds(10));
    if (bAnswers && !bEnded) return true;
    m_error = bEnded ? "sway ended as it started" : "sway did not answer with the outputs asked in time";
    m_error += "; its log ends: " + LogTail();
    return false;
}

bool HeadlessSway::HasOutputs(const std::vector<OutputPlacement>& outputs) {
    const std::vector<SwayOutput> found = Outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputPlacement& o = outputs[i];
        const std::string name = "HEADLESS-" + std::to_string(i + 1);
        const LayoutRect want{o.x, o.y, o.nWidth, o.nHeight};
        bool bFound = false;
        for (const SwayOutput& output : found)
            bFound |= output.name == name && output.bActive && output.rect == want;
        if (!bFound) return false;
    }
    return true;
}

bool HeadlessSway::IsRunning() {
    if (m_pid <= 0) return false;
    int nStatus = 0;
    // Only a return equal to m_pid, the child reaped, counts as ended; the pid is then cleared so
    // that it is neither waited on nor stopped again.
    if (waitpid(m_pid, &nStatus, WNOHANG) != m_pid) return true;
    m_pid = -1;
    return false;
}

std::string HeadlessSway::LogTail() const { return bench::FileTail(m_scratch + "/sway.log", 2000); }

std::vector<std::string> HeadlessSway::ClientEnvironment() const {
    const char* pszPath = std::getenv("PATH");
    // Clients get this process's PATH, unlike sway's fixed one.
    return {std::string("PATH=") + (pszPath != nullptr ? pszPath : "/usr/bin:/bin"),
            "WAYLAND_DISPLAY=" + m_waylandDisplay, "SWAYSOCK=" + m_swaySock};
}

int HeadlessSway::Run(const std::vector<std::string>& args, std::string* pOut) {
    const std::string outPath = m_scratch + "/run.out";
    std::error_code ec;
    // Removing the last output stops a program that writes nothing from returning the previous
    // call's text; every call shares this file, so calls must not overlap.
    fs::remove(outPath, ec);
    const int nExit = bench::WaitExit(bench::SpawnQuick(args, ClientEnvironment(), outPath),
                                      bench::Clock::now() + kShortRun);
    if (pOut != nullptr) *pOut = ReadFile(outPath);
    return nExit;
}

std::optional<std::string> HeadlessSway::Msg(const std::vector<std::string>& arguments) {
    // -r prints the raw JSON reply.
    std::vector<std::string> args = {m_swaymsg, "-r"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::string out;
    // A success with no output gives an empty string, which is not the same as none.
    if (m_swaySock.empty() || Run(args, &out) != 0) return std::nullopt;
    return out;
}

bool HeadlessSway::PointerTo(int x, int y) {
    return Msg({"seat", "-", "cursor", "set", std::to_string(x), std::to_string(y)}).has_value();
}

std::optional<PpmImage> HeadlessSway::Screenshot(const std::string& output) {
    const std::string file = m_scratch + "/screen.ppm";
    std::error_code ec;
    // Removing the old picture keeps a failed grim from handing back a stale one.
    fs::remove(file, ec);
    std::vector<std::string> args = {m_grim, "-t", "ppm"};
    // With -o grim captures one output; without it the whole layout.
    if (!output.empty()) args.insert(args.end(), {"-o", output});
    args.push_back(file);
    if (m_waylandDisplay.empty() || Run(args, nullptr) != 0) return std::nullopt;
    return ReadPpm(file);
}

std::vector<SwayOutput> HeadlessSway::Outputs() {
    std::vector<SwayOutput> outputs;
    // When sway does not answer, the JSON is empty and so is the list.
    for (const QJsonValue& value : ParseJson(Msg({"-t", "get_outputs"})).array()) {
        const QJsonObject output = value.toObject();
        outputs.push_back(SwayOutput{output.value("name").toString().toStdString(), RectOf(output),
                                     output.value("active").toBool()});
    }
    return outputs;
}

std::vector<SwayWindow> HeadlessSway::Windows() {
    std::vector<SwayWindow> windows;
    // The walk starts at the tree's root with no output yet.
    CollectWindows(ParseJson(Msg({"-t", "get_tree"})).object(), {}, windows);
    return windows;
}

void HeadlessSway::Stop() {
    // The seat goes first, while sway and its socket are still there.
    m_pSeat.reset();
    if (m_pid > 0) bench::Stop(m_pid);
    m_pid = -1;
    std::error_code ec;
    // Removal errors are ignored; the paths are cleared either way.
    for (const std::string& dir : {m_runtime, m_scratch})
        if (!dir.empty()) fs::remove_all(dir, ec);
    m_runtime.clear();
    m_scratch.clear();
}

}  // namespace waylandtest
