// Keys and clicks through the kernel's uinput device: the events written, read back from a pipe or a
// socket that stands in for the device (these machines have no /dev/uinput), what a full or vanished
// receiver does to the caller, and the one line said where no input can be synthesized at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/linux/wayland/uinput/InputUnavailable.h"
#include "platform/linux/wayland/uinput/UinputDevice.h"
#include "platform/linux/wayland/uinput/UinputEventWriter.h"
#include "platform/linux/wayland/uinput/UinputInput.h"

namespace {

struct Event {
    std::uint16_t nType;
    std::uint16_t nCode;
    std::int32_t nValue;
};

constexpr Event kSyn = {EV_SYN, SYN_REPORT, 0};

// A receiver standing in for the device: the writer's end is non-blocking, as the device's is.
class CStandIn {
public:
    enum Kind { kPipe, kSocket };

    explicit CStandIn(Kind kind) {
        int fds[2] = {-1, -1};
        if (kind == kPipe) {
            if (pipe2(fds, O_CLOEXEC) == 0) {
                m_readFd = fds[0];
                m_writeFd = fds[1];
            }
        } else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            m_writeFd = fds[0];
            m_readFd = fds[1];
        }
        if (m_writeFd >= 0) fcntl(m_writeFd, F_SETFL, O_NONBLOCK);
        if (m_readFd >= 0) fcntl(m_readFd, F_SETFL, O_NONBLOCK);
    }
    ~CStandIn() {
        CloseReader();
        if (m_writeFd >= 0) close(m_writeFd);
    }
    CStandIn(const CStandIn&) = delete;
    CStandIn& operator=(const CStandIn&) = delete;

    bool IsOpen() const { return m_readFd >= 0 && m_writeFd >= 0; }
    int WriteFd() const { return m_writeFd; }
    void CloseReader() {
        if (m_readFd >= 0) close(m_readFd);
        m_readFd = -1;
    }

    // Every byte waiting for the reader, as events; a failure when the bytes are not whole events.
    std::vector<Event> ReadEvents() const {
        std::vector<unsigned char> bytes;
        unsigned char chunk[4096];
        ssize_t n = 0;
        while ((n = read(m_readFd, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        EXPECT_EQ(bytes.size() % sizeof(input_event), 0u) << "a part of an event";
        std::vector<Event> events;
        for (std::size_t at = 0; at + sizeof(input_event) <= bytes.size(); at += sizeof(input_event)) {
            input_event event{};
            std::memcpy(&event, bytes.data() + at, sizeof event);
            events.push_back({event.type, event.code, event.value});
        }
        return events;
    }

    // Writes numbered events of its own until the receiver takes no more; how many it took.
    int Fill() const {
        int nCount = 0;
        for (;;) {
            input_event filler{};
            filler.type = EV_MSC;
            filler.code = MSC_SCAN;
            filler.value = nCount;
            if (write(m_writeFd, &filler, sizeof filler) != static_cast<ssize_t>(sizeof filler)) break;
            ++nCount;
        }
        EXPECT_EQ(errno, EAGAIN);
        return nCount;
    }

private:
    int m_readFd = -1;
    int m_writeFd = -1;
};

void ExpectEvents(const std::vector<Event>& actual, const std::vector<Event>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].nType, expected[i].nType);
        EXPECT_EQ(actual[i].nCode, expected[i].nCode);
        EXPECT_EQ(actual[i].nValue, expected[i].nValue);
    }
}

// As the application strokes a key and clicks: press, then release.
void Stroke(IInputService& input, std::uint8_t bVk) {
    input.KeyEvent(bVk, 0, 0, 0);
    input.KeyEvent(bVk, 0, KEYEVENTF_KEYUP, 0);
}

void Click(IInputService& input, std::uint32_t dwDown, std::uint32_t dwUp) {
    input.MouseEvent(dwDown, 0, 0, 0, static_cast<std::uintptr_t>(input.MessageExtraInfo()));
    input.MouseEvent(dwUp, 0, 0, 0, static_cast<std::uintptr_t>(input.MessageExtraInfo()));
}

const char* KindName(CStandIn::Kind kind) { return kind == CStandIn::kPipe ? "pipe" : "socket"; }

TEST(UinputInput, EachPressAndReleaseIsOneEventClosedByItsReport) {
    const struct {
        const char* pszName;
        std::function<void(IInputService&)> act;
        std::vector<Event> expected;
    } cases[] = {
        {"Page Down",
         [](IInputService& input) { Stroke(input, VK_NEXT); },
         {{EV_KEY, KEY_PAGEDOWN, 1}, kSyn, {EV_KEY, KEY_PAGEDOWN, 0}, kSyn}},
        {"Page Up",
         [](IInputService& input) { Stroke(input, VK_PRIOR); },
         {{EV_KEY, KEY_PAGEUP, 1}, kSyn, {EV_KEY, KEY_PAGEUP, 0}, kSyn}},
        {"left click",
         [](IInputService& input) { Click(input, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP); },
         {{EV_KEY, BTN_LEFT, 1}, kSyn, {EV_KEY, BTN_LEFT, 0}, kSyn}},
        {"right click",
         [](IInputService& input) { Click(input, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP); },
         {{EV_KEY, BTN_RIGHT, 1}, kSyn, {EV_KEY, BTN_RIGHT, 0}, kSyn}},
        // Given in one call, the press still comes before the release, each in its own report.
        {"right click in one call",
         [](IInputService& input) {
             input.MouseEvent(MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
         },
         {{EV_KEY, BTN_RIGHT, 1}, kSyn, {EV_KEY, BTN_RIGHT, 0}, kSyn}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStandIn standIn(CStandIn::kSocket);
        ASSERT_TRUE(standIn.IsOpen());
        CUinputInput input(standIn.WriteFd());
        c.act(input);
        ExpectEvents(standIn.ReadEvents(), c.expected);
    }
}

TEST(UinputInput, KeysAndMouseEventsItDoesNotStrokeWriteNothing) {
    CStandIn standIn(CStandIn::kPipe);
    ASSERT_TRUE(standIn.IsOpen());
    CUinputInput input(standIn.WriteFd());
    // Return, Space and End, the neighbours of the page keys, and 0.
    for (const std::uint8_t bVk : {0x0D, 0x20, 0x23, 0x00}) Stroke(input, bVk);
    // Movement, relative and absolute, the middle button and the wheel.
    for (const std::uint32_t dwFlags : {0x0001u, 0x8001u, 0x0020u, 0x0040u, 0x0800u}) {
        input.MouseEvent(dwFlags, 10, 10, 120, 0);
    }
    EXPECT_TRUE(standIn.ReadEvents().empty());
}

// A full receiver takes nothing of what is stroked meanwhile, and the caller goes on at once; once
// there is room again, the next stroke arrives whole and nothing of the dropped ones with it.
TEST(UinputInput, AFullReceiverDropsStrokesWholeAndTakesTheNextOnceThereIsRoom) {
    for (const CStandIn::Kind kind : {CStandIn::kPipe, CStandIn::kSocket}) {
        SCOPED_TRACE(KindName(kind));
        CStandIn standIn(kind);
        ASSERT_TRUE(standIn.IsOpen());
        CUinputInput input(standIn.WriteFd());
        const int nFillers = standIn.Fill();
        ASSERT_GT(nFillers, 0);
        Stroke(input, VK_NEXT);
        Click(input, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);

        const std::vector<Event> drained = standIn.ReadEvents();
        ASSERT_EQ(drained.size(), static_cast<std::size_t>(nFillers));
        EXPECT_EQ(drained.back().nType, EV_MSC);
        EXPECT_EQ(drained.back().nValue, nFillers - 1);

        Stroke(input, VK_PRIOR);
        ExpectEvents(standIn.ReadEvents(), {{EV_KEY, KEY_PAGEUP, 1}, kSyn, {EV_KEY, KEY_PAGEUP, 0}, kSyn});
    }
}

// Writing to a pipe or socket whose reader has gone raises SIGPIPE, which by default ends the program.
TEST(UinputInput, AReceiverWhoseReaderHasGoneEndsNothing) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGPIPE, &defaultAction, &previous), 0);
    for (const CStandIn::Kind kind : {CStandIn::kPipe, CStandIn::kSocket}) {
        SCOPED_TRACE(KindName(kind));
        CStandIn standIn(kind);
        ASSERT_TRUE(standIn.IsOpen());
        standIn.CloseReader();
        CUinputEventWriter writer(standIn.WriteFd());
        EXPECT_EQ(writer.WriteReport(EV_KEY, KEY_PAGEDOWN, 1), 0);
        EXPECT_EQ(writer.WriteReport(EV_KEY, KEY_PAGEDOWN, 0), 0);
        CUinputInput input(standIn.WriteFd());
        Stroke(input, VK_NEXT);
        Click(input, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    }
    sigaction(SIGPIPE, &previous, nullptr);
}

// The lowest descriptor number free now: a descriptor left open takes it.
int LowestFreeFd() {
    const int fd = dup(0);
    if (fd >= 0) close(fd);
    return fd;
}

TEST(UinputDevice, ANodeThatCannotMakeTheDeviceSaysWhyAndKeepsNothingOpen) {
    const struct {
        const char* pszNode;
        const char* pszWhy;
    } cases[] = {
        {"/nonexistent/uinput", "the uinput kernel module is not loaded"},
        // Opens, but is no uinput node: the first request is refused.
        {"/dev/null", "/dev/null would not make the input device: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszNode);
        const int nFreeBefore = LowestFreeFd();
        {
            CUinputDevice device(c.pszNode);
            EXPECT_FALSE(device.IsCreated());
            EXPECT_EQ(device.Fd(), -1);
            EXPECT_NE(device.Why().find(c.pszWhy), std::string::npos) << device.Why();
            EXPECT_EQ(LowestFreeFd(), nFreeBefore);
        }
    }
}

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Whether bit n is set in a capability bitmap as sysfs shows it: words of a long in hex, the highest
// first, separated by spaces.
bool HasBit(const std::string& bitmap, unsigned n) {
    std::vector<unsigned long long> words;
    std::istringstream in(bitmap);
    std::string word;
    while (in >> word) words.insert(words.begin(), std::stoull(word, nullptr, 16));
    const unsigned nWordBits = sizeof(long) * 8;
    const unsigned nWord = n / nWordBits;
    return nWord < words.size() && ((words[nWord] >> (n % nWordBits)) & 1u) != 0;
}

// Only where the kernel offers uinput and the test may open it (not on the machines these tests were
// written on): the device the compositor's libinput would see, and gone again after.
TEST(UinputDevice, MakesAKeyboardAndMouseDeviceAndTakesItAwayAgain) {
    if (access("/dev/uinput", W_OK) != 0) GTEST_SKIP() << "no /dev/uinput to write to";
    std::string sysfs;
    {
        CUinputDevice device;
        ASSERT_TRUE(device.IsCreated()) << device.Why();
        char sysname[64] = {};
        ASSERT_GE(ioctl(device.Fd(), UI_GET_SYSNAME(sizeof sysname), sysname), 0);
        sysfs = std::string("/sys/devices/virtual/input/") + sysname;
        EXPECT_EQ(FileText(sysfs + "/name"), "VokRM virtual input");
        EXPECT_EQ(FileText(sysfs + "/id/bustype"), "0006");
        const std::string ev = FileText(sysfs + "/capabilities/ev");
        for (const unsigned nType : {EV_SYN, EV_KEY, EV_REL}) EXPECT_TRUE(HasBit(ev, nType)) << nType;
        const std::string keys = FileText(sysfs + "/capabilities/key");
        for (const unsigned nKey : {KEY_PAGEUP, KEY_PAGEDOWN, BTN_LEFT, BTN_RIGHT}) {
            EXPECT_TRUE(HasBit(keys, nKey)) << nKey;
        }
        const std::string axes = FileText(sysfs + "/capabilities/rel");
        EXPECT_TRUE(HasBit(axes, REL_X) && HasBit(axes, REL_Y)) << axes;
        CUinputEventWriter writer(device.Fd());
        EXPECT_EQ(writer.WriteReport(EV_KEY, BTN_RIGHT, 1), 1);
        EXPECT_EQ(writer.WriteReport(EV_KEY, BTN_RIGHT, 0), 1);
    }
    EXPECT_NE(access(sysfs.c_str(), F_OK), 0);
}

TEST(InputUnavailable, TheFirstKeyOrClickSaysWhyOnceAndTheRestNothing) {
    const struct {
        const char* pszName;
        std::function<void(IInputService&)> first;
    } cases[] = {
        {"a key first", [](IInputService& input) { Stroke(input, VK_NEXT); }},
        {"a click first",
         [](IInputService& input) { Click(input, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CInputUnavailable input("no uinput device, and no remote-desktop portal");
        testing::internal::CaptureStderr();
        c.first(input);
        Stroke(input, VK_PRIOR);
        Click(input, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vokrm: cannot send Page Up/Page Down or clicks: no uinput device, and no remote-desktop "
                  "portal\n");
    }
}

}  // namespace
