#include "platform/linux/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/Messages.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcess.h"

namespace {

constexpr std::string_view kKeysWord = "keys";
constexpr std::string_view kOkAnswer = "ok\n";
// A client that has not sent its line by then is cut off, so a stuck one holds nothing for long.
constexpr int kConnectionTimeoutMs = 5000;

// What one connection has read so far.
struct ConnectionState {
    QByteArray buffer;
    bool bDone = false;  // its line was handled: whatever follows is ignored
};

QString SocketName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Whether the peer of a server-side connection runs as this user. The socket's permissions keep others
// out already; this keeps them out wherever the socket was made.
bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t nLength = sizeof cred;
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &nLength) != 0) return false;
    return cred.uid == geteuid();
}

std::string ErrnoMessage(const std::string& what, int nError) { return what + ": " + std::strerror(nError); }

// A stream socket connected to path: its descriptor, or -1 with errno set.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int nError = errno;
        close(fd);
        errno = nError;
        return -1;
    }
    return fd;
}

// Sends all of bytes; false with errno set. A peer gone away gives EPIPE, never the signal.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The answer line, read until its newline, the peer's end or the deadline.
std::string ReceiveAnswer(int fd, int nTimeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < kOkAnswer.size()) {
        const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (nLeft <= 0) break;
        pollfd pfd{fd, POLLIN, 0};
        const int nReady = poll(&pfd, 1, static_cast<int>(nLeft));
        if (nReady < 0 && errno == EINTR) continue;
        if (nReady <= 0) break;
        char chunk[16];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    return answer;
}

// Whether a live server accepts connections at path.
bool SomeoneListensAt(const std::string& path) {
    const int fd = ConnectTo(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Clears the way for a new socket at path: a socket nobody answers at is removed, anything else left.
bool ClearStaleSocket(const std::string& path, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = ErrnoMessage(path, errno);
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        error = path + ": exists and is no socket";
        return false;
    }
    if (SomeoneListensAt(path)) {
        error = path + ": another instance listens there";
        return false;
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = ErrnoMessage(path, errno);
        return false;
    }
    return true;
}

}  // namespace

bool ParseKeysLine(std::string_view line, std::vector<std::uint8_t>& codes) {
    codes.clear();
    if (line.substr(0, kKeysWord.size()) != kKeysWord) return false;
    std::string_view rest = line.substr(kKeysWord.size());
    std::vector<std::uint8_t> parsed;
    while (!rest.empty()) {
        if (rest.front() != ' ') return false;
        rest.remove_prefix(1);
        const std::size_t nEnd = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, nEnd);
        unsigned int uCode = 0;
        const char* pEnd = token.data() + token.size();
        // from_chars takes neither sign nor space, so a token of digits alone gets through.
        const auto [ptr, ec] = std::from_chars(token.data(), pEnd, uCode);
        if (token.empty() || ec != std::errc() || ptr != pEnd || uCode > 255) return false;
        parsed.push_back(static_cast<std::uint8_t>(uCode));
        rest.remove_prefix(nEnd);
    }
    if (parsed.empty()) return false;
    codes = std::move(parsed);
    return true;
}

std::string FormatKeysLine(const std::vector<std::uint8_t>& codes) {
    std::string line(kKeysWord);
    for (const std::uint8_t code : codes) line += " " + std::to_string(code);
    return line + "\n";
}

CInstanceChannel::CInstanceChannel(IWindowService& window, const ShellState& state, QObject* pParent)
    : QObject(pParent), m_window(window), m_state(state) {}

CInstanceChannel::~CInstanceChannel() { Close(); }

bool CInstanceChannel::Listen(const std::string& socketPath, std::string& error) {
    Close();
    if (!ClearStaleSocket(socketPath, error)) return false;
    auto* pServer = new QLocalServer(this);
    pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!pServer->listen(SocketName(socketPath))) {
        error = socketPath + ": " + pServer->errorString().toStdString();
        delete pServer;
        return false;
    }
    connect(pServer, &QLocalServer::newConnection, this, &CInstanceChannel::AcceptConnections);
    m_pServer = pServer;
    return true;
}

void CInstanceChannel::Close() {
    if (m_pServer == nullptr) return;
    m_pServer->close();  // removes the socket file
    delete m_pServer;
    m_pServer = nullptr;
}

void CInstanceChannel::AcceptConnections() {
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection()) {
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        if (!PeerIsThisUser(*pSocket)) {
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        Serve(pSocket);
    }
}

void CInstanceChannel::Serve(QLocalSocket* pSocket) {
    auto* pTimer = new QTimer(pSocket);
    pTimer->setSingleShot(true);
    connect(pTimer, &QTimer::timeout, pSocket, [pSocket] {
        pSocket->abort();
        pSocket->deleteLater();
    });
    pTimer->start(kConnectionTimeoutMs);

    auto pState = std::make_shared<ConnectionState>();
    auto onReadable = [this, pSocket, pState] {
        const QByteArray data = pSocket->readAll();
        if (pState->bDone) return;
        pState->buffer.append(data);
        const qsizetype nEnd = pState->buffer.indexOf('\n');
        if (nEnd < 0 && static_cast<std::size_t>(pState->buffer.size()) <= kMaxKeysLine) return;
        pState->bDone = true;
        std::vector<std::uint8_t> codes;
        const bool bTaken = nEnd >= 0 && static_cast<std::size_t>(nEnd) <= kMaxKeysLine &&
                            ParseKeysLine(std::string_view(pState->buffer.constData(), nEnd), codes) &&
                            Deliver(codes);
        if (!bTaken) {
            pSocket->abort();
            pSocket->deleteLater();
            return;
        }
        pSocket->write(kOkAnswer.data(), static_cast<qint64>(kOkAnswer.size()));
        pSocket->disconnectFromServer();  // after the answer is written
    };
    connect(pSocket, &QLocalSocket::readyRead, this, onReadable);
    // Whatever arrived before the connection was made above is not announced again.
    if (pSocket->bytesAvailable() > 0) onReadable();
}

bool CInstanceChannel::Deliver(const std::vector<std::uint8_t>& codes) {
    const WindowHandle hWnd = m_state.m_hMainWnd;
    if (hWnd == nullptr) return false;
    bool bAll = true;
    for (const std::uint8_t code : codes) {
        if (!m_window.PostWindowMessage(hWnd, WM_REMOTE_KEY, code, 0)) bAll = false;
    }
    return bAll;
}

int CInstanceChannel::SendKeys(const std::string& socketPath, const std::vector<std::uint8_t>& codes,
                               std::string& error, int nTimeoutMs) {
    if (codes.empty()) {
        error = "no key codes to send";
        return 1;
    }
    const std::string line = FormatKeysLine(codes);
    if (line.size() - 1 > kMaxKeysLine) {
        error = "too many key codes at once";
        return 1;
    }
    const int fd = ConnectTo(socketPath);
    if (fd < 0) {
        const int nError = errno;
        if (nError == ENOENT || nError == ECONNREFUSED) {
            error = "no running instance of vokrm was found (" + socketPath + ")";
        } else {
            error = ErrnoMessage(socketPath, nError);
        }
        return 1;
    }
    if (!SendAll(fd, line)) {
        error = ErrnoMessage("sending the key codes", errno);
        close(fd);
        return 1;
    }
    const std::string answer = ReceiveAnswer(fd, nTimeoutMs);
    close(fd);
    if (answer != kOkAnswer) {
        error = "the running instance did not take the key codes";
        return 1;
    }
    return 0;
}

int CInstanceChannel::SendKeysToInstance(const char* pszMutexName, const std::vector<std::uint8_t>& codes,
                                         std::string& error) {
    std::string runtimeDir;
    int nError = 0;
    if (!UserRuntimeDirectory(ProcessEnvironment, runtimeDir, nError)) {
        error = ErrnoMessage("the runtime directory", nError);
        return 1;
    }
    return SendKeys(InstanceSocketPath(runtimeDir, pszMutexName), codes, error);
}
