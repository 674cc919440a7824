#pragma once
// Input events as the uinput device takes them, written to its descriptor or to anything that stands
// in for it. Each event goes out together with the report that closes it (EV_SYN, SYN_REPORT), in one
// write, so the receiver applies it at once and never sees an event without its report.
//
// The descriptor is non-blocking, and the window thread that strokes the keys must not wait on it: a
// report the receiver cannot take now is dropped whole (a page turned seconds late is worse than one
// not turned). A report of which only the start went out is finished before the next one begins, so
// the receiver never reads the end of one event as the start of another.

#include <cstddef>
#include <cstdint>
#include <vector>

class CUinputEventWriter {
public:
    // Writes to fd, which stays open while the writer is used; the writer does not close it.
    explicit CUinputEventWriter(int fd) : m_fd(fd) {}

    // One event (type, code, value: EV_KEY, a key or button, 1 pressed or 0 released) and its report.
    // 1 when both went out whole; 0 when they were dropped (the receiver is full, gone or refuses) or
    // only begun (the rest goes out first the next time).
    int WriteReport(std::uint16_t nType, std::uint16_t nCode, std::int32_t nValue);

private:
    // Writes what the receiver takes of the bytes now; how many it took.
    std::size_t WriteSome(const unsigned char* pBytes, std::size_t nSize) const;
    // Sends what is left of a report begun earlier; whether nothing is left now.
    bool FinishBegunReport();

    int m_fd;
    std::vector<unsigned char> m_begunRest;
};
