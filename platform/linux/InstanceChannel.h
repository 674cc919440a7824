#pragma once
// The running instance's end of the channel through which a later start of the program hands it key
// codes (see InstanceSocket.h for the line, InstanceClient.h for the sender).
//
// The running instance listens on a local socket beside its lock file, open to the user alone. Each code
// of a line goes, in order, to the main window as WM_REMOTE_KEY (wParam the code, lParam 0), exactly as a
// report of the remote would; the answer is written as soon as the codes are queued, before any of them
// has run. A line that is malformed, holds a code out of range or is longer than kMaxKeysLine is refused,
// and so is a line that arrives while there is no main window: the connection closes without an answer
// and nothing of that line reaches the window. How many connections are held, and for how long, is
// bounded (see LineServer.h), so that clients that never speak cannot stop the channel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowService.h"
#include "platform/linux/InstanceSocket.h"
#include "platform/linux/LineServer.h"

class CInstanceChannel {
public:
    // Codes go to hMainWnd, read when each line arrives, through window. The server runs on the
    // event loop of the thread that makes the channel; the line length is always kMaxKeysLine.
    CInstanceChannel(IWindowService& window, const WindowHandle& hMainWnd, LineServerLimits limits = {});
    ~CInstanceChannel();
    CInstanceChannel(const CInstanceChannel&) = delete;
    CInstanceChannel& operator=(const CInstanceChannel&) = delete;

    // Listens at socketPath (see InstanceSocketPath). For the holder of the single-instance lock: a
    // socket there that nobody answers at is a dead instance's and is replaced, but one that answers
    // makes this fail. False with a message.
    bool Listen(const std::string& socketPath, std::string& error);
    // Stops listening and removes the socket.
    void Close();
    bool IsListening() const { return m_server.IsListening(); }
    // Connections open now.
    std::size_t ClientCount() const { return m_server.ClientCount(); }

private:
    static LineServerLimits WithLineLength(LineServerLimits limits);
    bool TakeLine(std::string_view line);
    // Posts the codes to the main window; false when there is none or a post fails.
    bool Deliver(const std::vector<std::uint8_t>& codes);

    IWindowService& m_window;
    const WindowHandle& m_hMainWnd;  // the main window as it is now: none before it exists
    CLineServer m_server;
};
