#pragma once
// A local stream socket that takes one line per connection from processes of this user, on the event
// loop of the thread that made it. Whatever its clients do, it keeps listening:
//   - A failed accept (out of descriptors or memory) leaves the listening socket as it is; accepting
//     pauses for a while, longer each time it fails again, and then goes on.
//   - At most nMaxClients connections are open at once. A new one closes the oldest, so connections that
//     say nothing cannot keep a later one out.
//   - A connection that has not sent its whole line nLineDeadlineMs after it was taken is closed.
//   - A line longer than nMaxLine, a connection that ends before its newline, and a peer of another
//     user are closed without an answer.
// For each line the handler decides; when it takes the line, the answer is written at once, before
// anything the handler set off has run, and the connection closes.

#include <sys/types.h>

#include <QObject>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;
class QTimer;

struct LineServerLimits {
    std::size_t nMaxClients = 32;
    int nLineDeadlineMs = 5000;
    std::size_t nMaxLine = 4096;  // newline not counted
    int nRetryFirstMs = 50;       // the first pause after a failed accept; it doubles up to nRetryMaxMs
    int nRetryMaxMs = 2000;
};

class CLineServer : public QObject {
    Q_OBJECT

public:
    // The line without its newline; true takes it (the client hears the answer), false refuses it.
    using LineHandler = std::function<bool(std::string_view line)>;

    CLineServer(LineHandler onLine, std::string answer, LineServerLimits limits = {},
                QObject* pParent = nullptr);
    ~CLineServer() override;
    CLineServer(const CLineServer&) = delete;
    CLineServer& operator=(const CLineServer&) = delete;

    // Makes a socket at path, open to this user alone, and listens there. The path must be free. False
    // with a message.
    bool Listen(const std::string& path, std::string& error);
    // Ends every connection, stops listening and removes the socket, if it is still the one made here.
    void Close();

    bool IsListening() const { return m_nListenFd >= 0; }
    std::size_t ClientCount() const { return m_clients.size(); }

private:
    struct Client;

    void AcceptPending();
    void PauseAccepting();
    void ResumeAccepting();
    void TakeClient(int fd);
    void ReadClient(Client* pClient);
    void AnswerLine(Client* pClient, std::string_view line);
    void EndClient(Client* pClient);

    LineHandler m_onLine;
    const std::string m_answer;
    const LineServerLimits m_limits;

    int m_nListenFd = -1;
    std::string m_path;
    dev_t m_socketDevice = 0;  // the socket file made here, told apart from any other at its path
    ino_t m_socketInode = 0;
    QSocketNotifier* m_pListenNotifier = nullptr;
    QTimer* m_pRetryTimer = nullptr;
    int m_nRetryMs = 0;
    std::list<std::unique_ptr<Client>> m_clients;  // oldest first
};
