#pragma once
// A screen cast's producer for the portal bench, in a process of its own: the tests' video stream
// (tests/portal/TestVideoStream.h) on the default PipeWire daemon, one picture the size of the screen,
// driven over a line channel. It stands for the compositor, so its threads must not count among the
// bench's when the bench counts what an idle cast costs the program.
//
// The producer says "node ID" once its stream has a node, then answers each request:
//   "picture N"  waits until a consumer runs, sends frame N: "sent"
//   "paused"     waits until the consumer has paused the stream: "paused"
// or "error WHY" where it cannot; it ends when the channel closes.

#include <pipewire/stream.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/LineChannel.h"
#include "bench/SelfRun.h"
#include "platform/Types.h"
#include "tests/portal/TestVideoStream.h"

namespace bench {

// How long the producer may take over any one answer.
inline constexpr auto kProducerPatience = std::chrono::seconds(30);

// The producer's side: serves the channel on fd until it closes; the process's exit status.
inline int RunCastProducer(int fd, ScreenSize size) {
    CLineChannel channel(fd);
    portaltest::TestVideoStream stream({SPA_VIDEO_FORMAT_BGRx, size.cx, size.cy, false});
    std::string why;
    if (!stream.Start(why)) {
        channel.Send("error " + why);
        return 1;
    }
    if (!channel.Send("node " + std::to_string(stream.NodeId()))) return 1;
    while (const std::optional<std::string> request = channel.Receive(Clock::time_point::max())) {
        std::string answer;
        portaltest::TestFrame frame;
        const char* const pEnd = request->data() + request->size();
        if (request->starts_with("picture ") &&
            std::from_chars(request->data() + 8, pEnd, frame.nNumber).ptr == pEnd) {
            answer = stream.WaitStreaming(why) && stream.Send(frame, why) ? "sent" : "error " + why;
        } else if (*request == "paused") {
            answer = stream.WaitState(PW_STREAM_STATE_PAUSED, why) ? "paused" : "error " + why;
        } else {
            answer = "error no such request: " + *request;
        }
        if (!channel.Send(answer)) return 1;
    }
    return 0;
}

// The bench's side: starts this program as the producer (it must hand --producer_fd and the size to
// RunCastProducer), and ends it with itself.
class CCastProducer {
public:
    CCastProducer(ScreenSize size, const std::filesystem::path& log) : m_log(log) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            m_error = "no socket pair for the producer";
            return;
        }
        m_pChannel = std::make_unique<CLineChannel>(fds[0]);
        std::error_code ec;
        const std::vector<std::string> args = {std::filesystem::read_symlink("/proc/self/exe", ec).string(),
                                               "--producer_fd=" + std::to_string(fds[1]),
                                               "--producer_width=" + std::to_string(size.cx),
                                               "--producer_height=" + std::to_string(size.cy)};
        m_pid = SpawnTied(args, EnvironmentWithout({}), m_log.string(), fds[1]);
        close(fds[1]);
        if (m_pid <= 0) {
            m_error = "could not start the producer";
            return;
        }
        const std::optional<std::string> hello = Answer();
        if (!hello) return;
        const char* const pEnd = hello->data() + hello->size();
        if (hello->starts_with("node ") && std::from_chars(hello->data() + 5, pEnd, m_nNodeId).ptr == pEnd)
            return;
        m_error = "the producer said: " + *hello;
    }
    ~CCastProducer() {
        // It ends when its channel closes; one that does not is killed at the deadline.
        m_pChannel.reset();
        WaitExit(m_pid, Clock::now() + std::chrono::seconds(10));
    }
    CCastProducer(const CCastProducer&) = delete;
    CCastProducer& operator=(const CCastProducer&) = delete;

    bool IsUp() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::uint32_t NodeId() const { return m_nNodeId; }

    // Sends frame nFrame once the consumer runs; false (and why) when it could not.
    bool SendPicture(std::uint32_t nFrame) { return Ask("picture " + std::to_string(nFrame), "sent"); }
    // Waits until the consumer has paused the stream.
    bool WaitPaused() { return Ask("paused", "paused"); }

private:
    bool Ask(const std::string& request, const std::string& expected) {
        if (!IsUp()) return false;
        if (!m_pChannel->Send(request)) {
            m_error = "the producer has ended" + LogTail();
            return false;
        }
        const std::optional<std::string> answer = Answer();
        if (answer && *answer != expected) m_error = "the producer answered " + *answer;
        return IsUp();
    }

    // The producer's next line; nothing, and why in Error(), when it ended or kept silent too long.
    std::optional<std::string> Answer() {
        std::optional<std::string> answer = m_pChannel->Receive(Clock::now() + kProducerPatience);
        if (!answer) m_error = "the producer ended or kept silent" + LogTail();
        return answer;
    }

    std::string LogTail() const {
        const std::string tail = FileTail(m_log, 300);
        return tail.empty() ? std::string() : "; its output ends: " + tail;
    }

    std::filesystem::path m_log;
    std::unique_ptr<CLineChannel> m_pChannel;
    pid_t m_pid = -1;
    std::uint32_t m_nNodeId = 0;
    std::string m_error;
};

}  // namespace bench
