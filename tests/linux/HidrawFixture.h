#pragma once
// A fixture tree for the hidraw HID service: sysfs files in a fresh temporary directory, and socket pairs
// standing in for the device nodes (the test holds one end and plays the device on it).

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/HidrawService.h"

using Bytes = std::vector<std::uint8_t>;

// Generic Desktop / System Control, reports not numbered: two bytes of input.
inline const Bytes kRemoteDescriptor = {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x15, 0x00, 0x26,
                                        0xFF, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00, 0xC0};
inline const std::string kRemoteUevent =
    "DRIVER=hid-generic\nHID_ID=0003:000007E4:0000A962\nHID_NAME=Remote\n";

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Whether the other end of a socket pair has been closed.
inline bool PeerClosed(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

class HidrawTree {
public:
    HidrawTree() {
        char szTemplate[] = "/tmp/vokrm-hidraw-XXXXXX";
        if (mkdtemp(szTemplate) == nullptr) {
            ADD_FAILURE() << "no temporary directory";
            return;
        }
        m_root = szTemplate;
        std::filesystem::create_directories(ClassDir());
        std::filesystem::create_directories(DevRoot());
    }
    ~HidrawTree() {
        for (const Opened& o : m_opened)
            if (o.peer >= 0) close(o.peer);
        std::error_code ec;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
    }
    HidrawTree(const HidrawTree&) = delete;
    HidrawTree& operator=(const HidrawTree&) = delete;

    std::string SysRoot() const { return (m_root / "sys").string(); }
    std::filesystem::path ClassDir() const { return m_root / "sys/class/hidraw"; }
    std::string DevRoot() const { return (m_root / "dev").string(); }
    std::string DevPath(const std::string& name) const { return DevRoot() + "/" + name; }

    // A node as sysfs shows it (a descriptor and a uevent file, each only when given) and as /dev does.
    void AddNode(const std::string& name, std::optional<Bytes> descriptor,
                 std::optional<std::string> uevent = kRemoteUevent, bool bOpenable = true) {
        const std::filesystem::path device = ClassDir() / name / "device";
        std::filesystem::create_directories(device);
        if (descriptor) WriteFile(device / "report_descriptor", AsText(*descriptor));
        if (uevent) WriteFile(device / "uevent", *uevent);
        if (bOpenable) m_openable.push_back(DevPath(name));
    }

    // The node is gone from sysfs and /dev, and its device end closes, as when it is unplugged.
    void RemoveNode(const std::string& name) {
        ForgetNode(name);
        for (Opened& o : m_opened) {
            if (o.node != DevPath(name) || o.peer < 0) continue;
            close(o.peer);
            o.peer = -1;
        }
    }

    // The node is gone from sysfs and /dev while what was opened of it stays: the moment after an
    // unplug, before the open ends hear of it.
    void ForgetNode(const std::string& name) {
        std::error_code ec;
        std::filesystem::remove_all(ClassDir() / name, ec);
        m_openable.erase(std::remove(m_openable.begin(), m_openable.end(), DevPath(name)), m_openable.end());
    }

    // Each open of a known node gets a socket pair of its own, as each open of a hidraw node gets its
    // own report queue; other nodes are refused as a node without permission would be.
    HidNodeOpener Opener() {
        return [this](const char* pszNode) { return Open(pszNode); };
    }

    // The test's end of the latest open of a node.
    int Peer(const std::string& name) const {
        for (auto it = m_opened.rbegin(); it != m_opened.rend(); ++it)
            if (it->node == DevPath(name)) return it->peer;
        ADD_FAILURE() << name << " was never opened";
        return -1;
    }

    // The device end goes away, as a node does when its device is unplugged.
    void ClosePeer(const std::string& name) {
        for (auto it = m_opened.rbegin(); it != m_opened.rend(); ++it) {
            if (it->node != DevPath(name)) continue;
            close(it->peer);
            it->peer = -1;
            return;
        }
        ADD_FAILURE() << name << " was never opened";
    }

    void Send(const std::string& name, const Bytes& report) const {
        ASSERT_EQ(write(Peer(name), report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }

    struct Opened {
        std::string node;
        int peer = -1;
    };
    std::vector<Opened> m_opened;  // every socket pair handed out, in order

private:
    int Open(const char* pszNode) {
        if (std::find(m_openable.begin(), m_openable.end(), pszNode) == m_openable.end()) {
            errno = EACCES;
            return -1;
        }
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        m_opened.push_back({pszNode, fds[1]});
        return fds[0];
    }

    std::filesystem::path m_root;
    std::vector<std::string> m_openable;
};
