#pragma once
// The channel through which a later start of the program hands key codes to the instance that runs:
// `vokrm --send 0xF2` presses the magnifier key as if the remote had sent it.
//
// The running instance listens on a local socket beside its lock file, open to the user alone. A client
// connects and sends one line, "keys <c1> <c2> ...\n" (each code decimal, 0 to 255). Each code goes, in
// order, to the main window as WM_REMOTE_KEY (wParam the code, lParam 0), exactly as a report of the
// remote would; the answer is "ok\n", written as soon as the codes are queued, before any of them has
// run. A line that is malformed, holds a code out of range or is longer than kMaxKeysLine is refused,
// and so is a line that arrives while there is no main window: the connection closes without an answer
// and nothing of that line reaches the window. How many connections are held, and for how long, is
// bounded (see LineServer.h), so that clients that never speak cannot stop the channel.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowService.h"
#include "platform/linux/LineServer.h"

// The longest line taken, newline not counted.
inline constexpr std::size_t kMaxKeysLine = 4096;

// The codes of a line "keys <c1> <c2> ..." (no newline): one space before each code, at least one code,
// decimal digits only. False for anything else.
bool ParseKeysLine(std::string_view line, std::vector<std::uint8_t>& codes);

// The line that sends codes, newline included.
std::string FormatKeysLine(const std::vector<std::uint8_t>& codes);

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

    // Client side, blocking, no event loop needed: sends codes to the instance listening at socketPath
    // and waits up to nTimeoutMs for its answer. 0 when it took them; 1 with a message otherwise: no
    // instance listens, it refused them, or it did not answer in time (then the codes went out and may
    // still be taken, and the message says so).
    static int SendKeys(const std::string& socketPath, const std::vector<std::uint8_t>& codes,
                        std::string& error, int nTimeoutMs = 5000);
    // The same to the instance holding the lock of that name, in this user's runtime directory.
    static int SendKeysToInstance(const char* pszMutexName, const std::vector<std::uint8_t>& codes,
                                  std::string& error);

   private:
    static LineServerLimits WithLineLength(LineServerLimits limits);
    bool TakeLine(std::string_view line);
    // Posts the codes to the main window; false when there is none or a post fails.
    bool Deliver(const std::vector<std::uint8_t>& codes);

    IWindowService& m_window;
    const WindowHandle& m_hMainWnd;  // the main window as it is now: none before it exists
    CLineServer m_server;
};
