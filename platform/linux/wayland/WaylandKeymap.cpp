#include "platform/linux/wayland/WaylandKeymap.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Messages.h"

namespace {

// One level per key and no modifiers: the keys are only ever pressed and released alone. The
// compatibility section is empty but must be there, or the keymap does not compile.
constexpr char kKeymapText[] = R"(xkb_keymap {
xkb_keycodes "vokrm" {
    minimum = 8;
    maximum = 255;
    <PGUP> = 112;
    <PGDN> = 117;
};
xkb_types "vokrm" {
    type "ONE_LEVEL" {
        modifiers = none;
        level_name[Level1] = "Any";
    };
};
xkb_compatibility "vokrm" {
};
xkb_symbols "vokrm" {
    key <PGUP> { type = "ONE_LEVEL", [ Prior ] };
    key <PGDN> { type = "ONE_LEVEL", [ Next ] };
};
};
)";

struct KeyCode {
    std::uint8_t bVk;
    std::uint32_t nEvdev;
};

// The keys the program strokes for the remote, at the codes the keymap gives them.
constexpr KeyCode kStrokedKeys[] = {
    {VK_PRIOR, KEY_PAGEUP},
    {VK_NEXT, KEY_PAGEDOWN},
};

// Writes all of the text and its zero; false when the file takes less.
bool WriteAll(int fd, const char* pData, std::size_t nSize) {
    while (nSize > 0) {
        const ssize_t nWritten = write(fd, pData, nSize);
        if (nWritten < 0 && errno == EINTR) continue;
        if (nWritten <= 0) return false;
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

}  // namespace

std::string_view VirtualKeymapText() { return {kKeymapText, sizeof kKeymapText - 1}; }

std::uint32_t EvdevKeyOfVirtualKey(std::uint8_t bVk) {
    for (const KeyCode& key : kStrokedKeys) {
        if (key.bVk == bVk) return key.nEvdev;
    }
    return 0;
}

CSealedKeymap::CSealedKeymap() {
    const int fd = memfd_create("vokrm-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return;
    if (!WriteAll(fd, kKeymapText, sizeof kKeymapText) ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
}

CSealedKeymap::~CSealedKeymap() {
    if (m_fd >= 0) close(m_fd);
}

std::uint32_t CSealedKeymap::Size() const { return sizeof kKeymapText; }
