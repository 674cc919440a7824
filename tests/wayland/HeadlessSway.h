#pragma once
// A Wayland session for the tests: sway without a screen (the headless backend, drawing in software),
// with the outputs a suite asks for, started in a fresh runtime directory and a configuration written
// for tests (windows tile without borders, no bar, no X server, focus does not follow the mouse). sway
// will not run as root, so as root it runs as the system user vokrm-wl (added when missing); its
// clients, the tests and the programs they start, may be root. The seat gets a virtual keyboard and
// mouse (SeatDevices.h) so that windows learn of focus and the pointer as on a desk.
//
// Screenshots come from grim as PpmImage pixels of 0x00RRGGBB. Starting takes a few tenths of a second:
// a suite shares one for its cases.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/wayland/PpmImage.h"
#include "tests/wayland/SeatDevices.h"

namespace waylandtest {

// An output to make: its mode in pixels and its place in the layout. The n-th is named HEADLESS-n.
struct OutputPlacement {
    int nWidth = 0;
    int nHeight = 0;
    int x = 0;
    int y = 0;
};

// A rectangle of the layout, as the compositor reports it.
struct LayoutRect {
    int x = 0;
    int y = 0;
    int nWidth = 0;
    int nHeight = 0;
    bool operator==(const LayoutRect&) const = default;
};

struct SwayOutput {
    std::string name;
    LayoutRect rect;
    bool bActive = false;
};

// A window (a view of the compositor's tree) and the output it is on.
struct SwayWindow {
    std::string appId;
    pid_t pid = 0;
    bool bFocused = false;
    std::string output;
    LayoutRect rect;
};

class HeadlessSway {
public:
    // Starts sway and waits, with a deadline, until it answers with every output in place.
    explicit HeadlessSway(std::vector<OutputPlacement> outputs);
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool IsUp() const { return m_error.empty(); }
    // Why it is not up.
    const std::string& Error() const { return m_error; }
    // Not up only because this machine lacks what it needs (sway, grim, a user to run it as): a reason
    // to skip, not a failure.
    bool IsUnavailable() const { return m_bUnavailable; }
    // Whether sway still runs.
    bool IsRunning();
    // The end of sway's log, for a message.
    std::string LogTail() const;

    // WAYLAND_DISPLAY for its clients: the socket's absolute path.
    const std::string& WaylandDisplay() const { return m_waylandDisplay; }
    const std::string& SwaySock() const { return m_swaySock; }
    // An environment for the compositor's clients: PATH, WAYLAND_DISPLAY and SWAYSOCK.
    std::vector<std::string> ClientEnvironment() const;

    // What swaymsg prints (its -r form) for these arguments; none when it failed.
    std::optional<std::string> Msg(const std::vector<std::string>& arguments);
    // Puts the pointer at (x, y) of the layout.
    bool PointerTo(int x, int y);
    // What the outputs show, all of them (the layout's bounding box) or the named one.
    std::optional<PpmImage> Screenshot(const std::string& output = {});
    std::vector<SwayOutput> Outputs();
    std::vector<SwayWindow> Windows();
    // The seat's keyboard and mouse.
    SeatDevices& Seat() { return *m_pSeat; }

    // Ends sway and everything it started, and removes its directories.
    void Stop();

private:
    bool Prepare(const std::vector<OutputPlacement>& outputs);
    bool Spawn(std::size_t nOutputs);
    bool WaitUntilAnswering(const std::vector<OutputPlacement>& outputs);
    bool HasOutputs(const std::vector<OutputPlacement>& outputs);
    // Runs a short program with the client environment; its exit code and its standard output.
    int Run(const std::vector<std::string>& args, std::string* pOut);
    void Unavailable(const std::string& why);

    std::string m_scratch;  // the test's own files: logs, screenshots
    std::string m_runtime;  // sway's runtime directory: its sockets and configuration
    std::string m_sway;
    std::string m_swaymsg;
    std::string m_grim;
    std::string m_waylandDisplay;
    std::string m_swaySock;
    pid_t m_pid = -1;
    std::unique_ptr<SeatDevices> m_pSeat;
    std::string m_error;
    bool m_bUnavailable = false;
};

}  // namespace waylandtest
