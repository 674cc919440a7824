#include "platform/linux/LineServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Connections taken per turn of the event loop, so a flood of them cannot hold the thread.
constexpr int kAcceptsPerTurn = 64;
constexpr std::size_t kReadChunk = 512;

std::string ErrnoMessage(const std::string& what, int nError) { return what + ": " + std::strerror(nError); }

// Whether the peer of a connection runs as this user. The socket's permissions keep others out already;
// this keeps them out wherever the socket was made.
bool PeerIsThisUser(int fd) {
    ucred cred{};
    socklen_t nLength = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &nLength) == 0 && cred.uid == geteuid();
}

// An error of accept() that concerns only the connection it was about to give.
bool OnlyThatConnectionFailed(int nError) {
    return nError == EINTR || nError == ECONNABORTED || nError == EPROTO || nError == EPERM;
}

// The sanitizers' check of a member call through a polymorphic type probes the object's memory through a
// pipe; with the process out of descriptors, the very case the accepting functions below deal with, the
// probe cannot be made and the check reports a fault that is not there. Those functions go without it.
#if defined(__GNUC__) || defined(__clang__)
#define NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define NO_VPTR_CHECK
#endif

}  // namespace

struct CLineServer::Client {
    int fd = -1;
    QSocketNotifier* pNotifier = nullptr;
    QTimer* pDeadline = nullptr;
    std::string buffer;
};

CLineServer::CLineServer(LineHandler onLine, std::string answer, LineServerLimits limits, QObject* pParent)
    : QObject(pParent), m_onLine(std::move(onLine)), m_answer(std::move(answer)), m_limits(limits) {}

CLineServer::~CLineServer() { Close(); }

bool CLineServer::Listen(const std::string& path, std::string& error) {
    Close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = ErrnoMessage(path, ENAMETOOLONG);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = ErrnoMessage("socket", errno);
        return false;
    }
    // The file is made with the socket's own mode: the user's alone from its first moment.
    fchmod(fd, S_IRUSR | S_IWUSR);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = ErrnoMessage(path, errno);
        close(fd);
        return false;
    }
    struct stat st {};
    if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || lstat(path.c_str(), &st) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        error = ErrnoMessage(path, errno);
        unlink(path.c_str());
        close(fd);
        return false;
    }
    m_nListenFd = fd;
    m_path = path;
    m_socketDevice = st.st_dev;
    m_socketInode = st.st_ino;
    m_pListenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_pListenNotifier, &QSocketNotifier::activated, this, &CLineServer::AcceptPending);
    m_pRetryTimer = new QTimer(this);
    m_pRetryTimer->setSingleShot(true);
    connect(m_pRetryTimer, &QTimer::timeout, this, &CLineServer::ResumeAccepting);
    return true;
}

void CLineServer::Close() {
    while (!m_clients.empty()) EndClient(m_clients.front().get());
    if (m_nListenFd < 0) return;
    delete m_pListenNotifier;
    m_pListenNotifier = nullptr;
    delete m_pRetryTimer;
    m_pRetryTimer = nullptr;
    close(m_nListenFd);
    m_nListenFd = -1;
    // Another instance may have put its own socket there since: that one stays.
    struct stat st {};
    if (lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_socketDevice && st.st_ino == m_socketInode)
        unlink(m_path.c_str());
}

NO_VPTR_CHECK void CLineServer::AcceptPending() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        const int fd = accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            m_nRetryMs = 0;
            TakeClient(fd);
            continue;
        }
        if (OnlyThatConnectionFailed(errno)) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Out of descriptors or memory: the connection waits in the queue, and the listening socket is
        // fine. Trying again at once would only spin, so accepting pauses.
        PauseAccepting();
        return;
    }
}

NO_VPTR_CHECK void CLineServer::PauseAccepting() {
    m_pListenNotifier->setEnabled(false);
    m_nRetryMs = m_nRetryMs == 0 ? m_limits.nRetryFirstMs : std::min(m_nRetryMs * 2, m_limits.nRetryMaxMs);
    m_pRetryTimer->start(m_nRetryMs);
}

NO_VPTR_CHECK void CLineServer::ResumeAccepting() {
    m_pListenNotifier->setEnabled(true);
    AcceptPending();
}

void CLineServer::TakeClient(int fd) {
    if (!PeerIsThisUser(fd)) {
        close(fd);
        return;
    }
    if (m_clients.size() >= std::max<std::size_t>(m_limits.nMaxClients, 1))
        EndClient(m_clients.front().get());
    auto pOwned = std::make_unique<Client>();
    Client* pClient = pOwned.get();
    pClient->fd = fd;
    pClient->pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(pClient->pNotifier, &QSocketNotifier::activated, this, [this, pClient] { ReadClient(pClient); });
    pClient->pDeadline = new QTimer(this);
    pClient->pDeadline->setSingleShot(true);
    connect(pClient->pDeadline, &QTimer::timeout, this, [this, pClient] { EndClient(pClient); });
    pClient->pDeadline->start(m_limits.nLineDeadlineMs);
    m_clients.push_back(std::move(pOwned));
    // The line is often there already.
    ReadClient(pClient);
}

void CLineServer::ReadClient(Client* pClient) {
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = recv(pClient->fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // The peer ended (or failed) before its line was whole.
        if (n <= 0) break;
        const std::size_t nOld = pClient->buffer.size();
        pClient->buffer.append(chunk, static_cast<std::size_t>(n));
        const std::size_t nEnd = pClient->buffer.find('\n', nOld);
        if (nEnd != std::string::npos) {
            if (nEnd <= m_limits.nMaxLine)
                AnswerLine(pClient, std::string_view(pClient->buffer).substr(0, nEnd));
            break;
        }
        if (pClient->buffer.size() > m_limits.nMaxLine) break;
    }
    EndClient(pClient);
}

void CLineServer::AnswerLine(Client* pClient, std::string_view line) {
    if (!m_onLine(line)) return;
    // Written now, not when the event loop comes round to it: what the handler set off may keep the loop
    // busy for long, and the client waits for this answer only so long.
    send(pClient->fd, m_answer.data(), m_answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void CLineServer::EndClient(Client* pClient) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [&](const std::unique_ptr<Client>& p) { return p.get() == pClient; });
    if (it == m_clients.end()) return;
    // The notifier or the timer may be the one whose signal is running now: they go once it returns.
    pClient->pNotifier->setEnabled(false);
    pClient->pNotifier->deleteLater();
    pClient->pDeadline->stop();
    pClient->pDeadline->deleteLater();
    close(pClient->fd);
    m_clients.erase(it);
}
