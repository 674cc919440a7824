/*
 * Parses and formats the keys line that both ends use, connects a client socket and words errno
 * messages. FormatKeysLine writes a line that ParseKeysLine accepts once its newline is removed.
 */
#include "platform/linux/InstanceSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view kKeysWord = "keys";

}  // namespace

bool ParseKeysLine(std::string_view line, std::vector<std::uint8_t>& codes) {
    // Cleared first and filled only at the end, so a refused line always leaves codes empty.
    codes.clear();
    // substr takes no more than the line holds, so a short line simply differs.
    if (line.substr(0, kKeysWord.size()) != kKeysWord) return false;
    std::string_view rest = line.substr(kKeysWord.size());
    std::vector<std::uint8_t> parsed;
    while (!rest.empty()) {
        // Exactly one space goes before each code. A double or trailing space leaves an empty
        // token, which is refused below.
        if (rest.front() != ' ') return false;
        rest.remove_prefix(1);
        // With no further space, npos is limited to the rest's size.
        const std::size_t nEnd = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, nEnd);
        unsigned int uCode = 0;
        const char* pEnd = token.data() + token.size();
        // from_chars takes neither sign nor space, so a token of digits alone gets through.
        const auto [ptr, ec] = std::from_chars(token.data(), pEnd, uCode);
        // "keys 242 7" gives {242, 7}. "keys 256" is out of range, and "keys 0x10" stops after
        // "0", so ptr is short of pEnd; both are refused.
        if (token.empty() || ec != std::errc() || ptr != pEnd || uCode > 255) return false;
        parsed.push_back(static_cast<std::uint8_t>(uCode));
        rest.remove_prefix(nEnd);
    }
    if (parsed.empty()) return false;
    codes = std::move(parsed);
    return true;
}

std::string FormatKeysLine(const std::vector<std::uint8_t>& codes) {
    // Appended piece by piece: `" " + std::to_string(code)` makes the same text, but optimising GCC 12
    // then warns of an overlapping copy inside the string that cannot happen.
    std::string line(kKeysWord);
    for (const std::uint8_t code : codes) {
        line += ' ';
        line += std::to_string(code);
    }
    line += '\n';
    return line;
}

int ConnectToSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path of exactly its size is too long.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is kept, because close may change it.
        const int nError = errno;
        close(fd);
        errno = nError;
        return -1;
    }
    return fd;
}

std::string ErrnoMessage(const std::string& what, int nError) { return what + ": " + std::strerror(nError); }
