// The virtual keyboard's keymap: that it compiles without any XKB data of the system, types the page
// keys at the codes the key requests carry, and reaches the compositor whole and unchangeable.

#include "platform/linux/wayland/WaylandKeymap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Messages.h"

namespace {

// XKB key codes are the evdev codes plus 8.
constexpr std::uint32_t kXkbOffset = 8;

struct KeymapDeleter {
    void operator()(xkb_keymap* pKeymap) const { xkb_keymap_unref(pKeymap); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;

// Compiles text as a compositor does, with no include path: a keymap that leaned on the system's XKB
// data would fail here, as it would on a compositor that has other data or none.
KeymapPtr CompileAlone(const std::string& text) {
    xkb_context* pContext = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (pContext == nullptr) return nullptr;
    KeymapPtr keymap(xkb_keymap_new_from_string(pContext, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
    xkb_context_unref(pContext);
    return keymap;
}

// The keysyms the first level of a key types; 0 for none, -1 for more than one.
xkb_keysym_t KeysymAt(xkb_keymap* pKeymap, xkb_keycode_t nKeycode) {
    const xkb_keysym_t* pSyms = nullptr;
    const int nSyms = xkb_keymap_key_get_syms_by_level(pKeymap, nKeycode, 0, 0, &pSyms);
    if (nSyms == 0) return 0;
    return nSyms == 1 ? pSyms[0] : static_cast<xkb_keysym_t>(-1);
}

std::string ReadAll(int fd, std::size_t nSize) {
    std::string bytes(nSize, '\0');
    const ssize_t nRead = pread(fd, bytes.data(), nSize, 0);
    bytes.resize(nRead < 0 ? 0 : static_cast<std::size_t>(nRead));
    return bytes;
}

}  // namespace

TEST(WaylandKeymap, CompilesWithoutSystemDataAndTypesThePageKeys) {
    const KeymapPtr keymap = CompileAlone(std::string(VirtualKeymapText()));
    ASSERT_NE(keymap, nullptr);

    EXPECT_EQ(KeysymAt(keymap.get(), 112), XKB_KEY_Prior);
    EXPECT_EQ(KeysymAt(keymap.get(), 117), XKB_KEY_Next);
    EXPECT_EQ(xkb_keymap_num_levels_for_key(keymap.get(), 112, 0), 1u);
    EXPECT_EQ(xkb_keymap_num_levels_for_key(keymap.get(), 117, 0), 1u);
    // Nothing else is typed: a stray key would type something in the focused window.
    int nTypingKeys = 0;
    for (xkb_keycode_t nKeycode = xkb_keymap_min_keycode(keymap.get());
         nKeycode <= xkb_keymap_max_keycode(keymap.get()); ++nKeycode) {
        if (KeysymAt(keymap.get(), nKeycode) != 0) ++nTypingKeys;
    }
    EXPECT_EQ(nTypingKeys, 2);
}

// Each virtual key the program strokes goes out at the evdev code where the keymap puts its keysym.
TEST(WaylandKeymap, PageKeysGoOutAtTheCodesTheKeymapTypes) {
    const KeymapPtr keymap = CompileAlone(std::string(VirtualKeymapText()));
    ASSERT_NE(keymap, nullptr);
    struct Case {
        std::uint8_t bVk;
        std::uint32_t nEvdev;  // 0: not stroked
        xkb_keysym_t keysym;
    };
    // The codes either side of the page keys, and a few any keyboard has, stroke nothing.
    const Case kCases[] = {
        {VK_PRIOR, 104, XKB_KEY_Prior},
        {VK_NEXT, 109, XKB_KEY_Next},
        {VK_PRIOR - 1, 0, 0},
        {VK_NEXT + 1, 0, 0},
        {0x00, 0, 0},
        {0x0D, 0, 0},
        {'A', 0, 0},
        {0xFF, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.bVk));
        const std::uint32_t nEvdev = EvdevKeyOfVirtualKey(c.bVk);
        EXPECT_EQ(nEvdev, c.nEvdev);
        if (nEvdev != 0) {
            EXPECT_EQ(KeysymAt(keymap.get(), nEvdev + kXkbOffset), c.keysym);
        }
    }
}

// The compositor maps the file and reads up to the stated size: text, then a zero, and it can neither
// shrink, grow nor change under it.
TEST(WaylandKeymap, SealedFileHoldsTheTextAndItsZero) {
    const CSealedKeymap keymap;
    ASSERT_TRUE(keymap.IsValid());
    const std::string_view text = VirtualKeymapText();
    ASSERT_EQ(keymap.Size(), text.size() + 1);

    struct stat st {};
    ASSERT_EQ(fstat(keymap.Fd(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), keymap.Size());
    const std::string bytes = ReadAll(keymap.Fd(), keymap.Size());
    ASSERT_EQ(bytes.size(), keymap.Size());
    EXPECT_EQ(bytes.substr(0, text.size()), text);
    EXPECT_EQ(bytes.back(), '\0');

    const int nSeals = fcntl(keymap.Fd(), F_GET_SEALS);
    EXPECT_EQ(nSeals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE),
              F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
    EXPECT_NE(fcntl(keymap.Fd(), F_GETFD) & FD_CLOEXEC, 0);
    // The seals hold for root too.
    EXPECT_EQ(pwrite(keymap.Fd(), "x", 1, 0), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(ftruncate(keymap.Fd(), 1), -1);
    EXPECT_EQ(ftruncate(keymap.Fd(), st.st_size + 4096), -1);
    void* pShared = mmap(nullptr, keymap.Size(), PROT_READ | PROT_WRITE, MAP_SHARED, keymap.Fd(), 0);
    EXPECT_EQ(pShared, MAP_FAILED);
    if (pShared != MAP_FAILED) munmap(pShared, keymap.Size());
}
