#pragma once
// What both ends of the instance channel share: the socket they meet at and the line they speak. A client
// connects and sends one line, "keys <c1> <c2> ...\n" (each code decimal, 0 to 255); the instance that
// takes the line answers kKeysTakenAnswer, and one that refuses it closes the connection without a word.
// Nothing here needs an event loop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The longest line taken, newline not counted.
inline constexpr std::size_t kMaxKeysLine = 4096;

// The whole answer to a line that was taken.
inline constexpr std::string_view kKeysTakenAnswer = "ok\n";

// The codes of a line "keys <c1> <c2> ..." (no newline): one space before each code, at least one code,
// decimal digits only. False for anything else.
bool ParseKeysLine(std::string_view line, std::vector<std::uint8_t>& codes);

// The line that sends codes, newline included.
std::string FormatKeysLine(const std::vector<std::uint8_t>& codes);

// A stream socket connected to the socket at path: its descriptor, or -1 with errno set.
int ConnectToSocket(const std::string& path);

// "<what>: <the C library's text of nError>".
std::string ErrnoMessage(const std::string& what, int nError);
