/*
 * Runs a local line server on a Unix socket through which another instance sends key lines. Each
 * accepted line is parsed into key codes, and each code is posted to the main window as
 * WM_REMOTE_KEY. Listen first closes any earlier server and clears a leftover socket file,
 * refusing when a live instance still answers there.
 */
#include "platform/linux/InstanceChannel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Messages.h"

namespace {

// Whether a live server accepts connections at path.
bool SomeoneListensAt(const std::string& path) {
    // A connection that succeeds shows a live server; it is closed at once, since only the answer
    // matters.
    const int fd = ConnectToSocket(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Clears the way for a new socket at path: a socket nobody answers at is removed, anything else left.
bool ClearStaleSocket(const std::string& path, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        // A path that does not exist needs no clearing.
        if (errno == ENOENT) return true;
        error = ErrnoMessage(path, errno);
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        error = path + ": exists and is no socket";
        return false;
    }
    // A socket nobody answers on is left over from an instance that is gone; one that still
    // answers must not be taken over.
    if (SomeoneListensAt(path)) {
        error = path + ": another instance listens there";
        return false;
    }
    // ENOENT here means the file vanished between the checks, which is what the unlink was meant
    // to achieve.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = ErrnoMessage(path, errno);
        return false;
    }
    return true;
}

}  // namespace

CInstanceChannel::CInstanceChannel(IWindowService& window, const WindowHandle& hMainWnd,
                                   LineServerLimits limits)
    : m_window(window),
      m_hMainWnd(hMainWnd),
      m_server([this](std::string_view line) { return TakeLine(line); }, std::string(kKeysTakenAnswer),
               WithLineLength(limits)) {}

CInstanceChannel::~CInstanceChannel() { Close(); }

LineServerLimits CInstanceChannel::WithLineLength(LineServerLimits limits) {
    // The caller's nMaxLine is replaced by kMaxKeysLine whatever it was; the other limits pass
    // through as given.
    limits.nMaxLine = kMaxKeysLine;
    return limits;
}

bool CInstanceChannel::Listen(const std::string& socketPath, std::string& error) {
    // Closing first lets Listen be called again without the old server holding on.
    Close();
    return ClearStaleSocket(socketPath, error) && m_server.Listen(socketPath, error);
}

void CInstanceChannel::Close() { m_server.Close(); }

bool CInstanceChannel::TakeLine(std::string_view line) {
    std::vector<std::uint8_t> codes;
    // A line that does not parse posts nothing and reports false.
    return ParseKeysLine(line, codes) && Deliver(codes);
}

bool CInstanceChannel::Deliver(const std::vector<std::uint8_t>& codes) {
    // The handle is read once, so every code of one line goes to the same window.
    const WindowHandle hWnd = m_hMainWnd;
    if (hWnd == nullptr) return false;
    bool bAll = true;
    for (const std::uint8_t code : codes) {
        // Posting continues past a failed post; the result is false if any single code could not
        // be posted.
        if (!m_window.PostWindowMessage(hWnd, WM_REMOTE_KEY, code, 0)) bAll = false;
    }
    return bAll;
}
