// The overlay's keys in a Wayland session: the keymap file as compositors hand it over, read safely
// whatever it holds, and the window's two accelerators (Alt with "?" or "/") read through it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/linux/wayland/WaylandKeyReader.h"
#include "resources/ResourceIds.h"

namespace {

// A German-like corner of a keyboard: "?" is Shift with the slash key, and Shift with the key where
// German keyboards have "ß"; the keypad types "/" too.
constexpr char kKeymap[] = R"(xkb_keymap {
xkb_keycodes "test" {
    minimum = 8;
    maximum = 255;
    <AE11> = 20;
    <AC01> = 38;
    <AB10> = 61;
    <KPDV> = 106;
};
xkb_types "test" {
    type "ONE_LEVEL" {
        modifiers = none;
        level_name[Level1] = "Any";
    };
    type "TWO_LEVEL" {
        modifiers = Shift;
        map[Shift] = Level2;
        level_name[Level1] = "Base";
        level_name[Level2] = "Shift";
    };
};
xkb_compatibility "test" {
};
xkb_symbols "test" {
    key <AE11> { type = "TWO_LEVEL", [ ssharp, question ] };
    key <AC01> { type = "TWO_LEVEL", [ a, A ] };
    key <AB10> { type = "TWO_LEVEL", [ slash, question ] };
    key <KPDV> { type = "ONE_LEVEL", [ KP_Divide ] };
};
};
)";

// The real modifiers have the same places in every keymap.
constexpr std::uint32_t kShift = 1u << 0;
constexpr std::uint32_t kControl = 1u << 2;
constexpr std::uint32_t kAlt = 1u << 3;  // Mod1

// A file holding bytes, as a compositor makes one; -1 when the system cannot.
int FileOf(const std::string& bytes) {
    const int fd = memfd_create("vokrm-test-keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string WithZero() { return std::string(kKeymap, sizeof kKeymap); }

// Whether Alt with the slash key reads as the accelerator: a keymap is there and read.
bool ReadsAltSlash(CWaylandKeyReader& reader) {
    reader.UpdateModifiers(kAlt, 0, 0, 0);
    return reader.CommandOfKey(KEY_SLASH) == static_cast<WParam>(ID_ABOUT);
}

TEST(WaylandKeys, AltWithQuestionOrSlashGivesAboutAndNothingElseDoes) {
    CWaylandKeyReader reader;
    ASSERT_TRUE(reader.LoadKeymapText(kKeymap));
    struct Case {
        const char* pszWhat;
        std::uint32_t nMods;
        std::uint32_t nKey;
        bool bAbout;
    };
    const Case cases[] = {
        {"Alt with /", kAlt, KEY_SLASH, true},
        {"Alt with ? on the slash key", kAlt | kShift, KEY_SLASH, true},
        {"Alt with ? on the key of ß", kAlt | kShift, KEY_MINUS, true},
        {"Alt with / of the keypad", kAlt, KEY_KPSLASH, true},
        {"/ alone", 0, KEY_SLASH, false},
        {"? alone", kShift, KEY_SLASH, false},
        {"Control with /", kControl, KEY_SLASH, false},
        {"Alt with a", kAlt, KEY_A, false},
        {"Alt with ß", kAlt, KEY_MINUS, false},
        {"Alt with a key the keymap lacks", kAlt, KEY_B, false},
        {"Alt with a code past every key", kAlt, 0xFFFFFF00u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        reader.UpdateModifiers(c.nMods, 0, 0, 0);
        EXPECT_EQ(reader.CommandOfKey(c.nKey), c.bAbout ? static_cast<WParam>(ID_ABOUT) : WParam{0});
    }
}

TEST(WaylandKeys, OnlyAWholeKeymapFileInTheXkbFormatIsRead) {
    // Text to the very end of a page, without a zero: a mapping said to be longer faults on the first
    // read past the file's end.
    const long nPage = sysconf(_SC_PAGESIZE);
    std::string page(kKeymap);
    page.resize(static_cast<std::size_t>(nPage), ' ');
    struct Case {
        const char* pszWhat;
        std::function<int()> makeFile;  // -1 and the like for a descriptor that is no file
        std::uint32_t nFormat;
        std::uint32_t nSize;
        bool bRead;
    };
    const std::uint32_t nWhole = sizeof kKeymap;
    const std::uint32_t nV1 = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1;
    const Case cases[] = {
        {"the text and its zero", [] { return FileOf(WithZero()); }, nV1, nWhole, true},
        {"the text without a zero", [] { return FileOf(kKeymap); }, nV1, nWhole - 1, true},
        {"a page of text and spaces", [&] { return FileOf(page); }, nV1, static_cast<std::uint32_t>(nPage),
         true},
        {"the text and bytes after its zero", [] { return FileOf(WithZero() + "garbage {"); }, nV1,
         nWhole + 9, true},
        {"no keymap said", [] { return FileOf(WithZero()); }, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, nWhole,
         false},
        {"a format not known", [] { return FileOf(WithZero()); }, 7, nWhole, false},
        {"a size past the end of the file", [&] { return FileOf(page); }, nV1,
         static_cast<std::uint32_t>(2 * nPage), false},
        {"a size of nothing", [] { return FileOf(WithZero()); }, nV1, 0, false},
        {"a part of the text", [] { return FileOf(WithZero()); }, nV1, nWhole / 2, false},
        {"text that does not compile", [] { return FileOf(std::string("xkb_keymap { garbage", 21)); }, nV1,
         21, false},
        {"a zero first", [] { return FileOf(std::string(1, '\0') + kKeymap); }, nV1, nWhole + 1, false},
        {"no descriptor", [] { return -1; }, nV1, nWhole, false},
        {"a descriptor closed",
         [] {
             const int fd = FileOf(WithZero());
             close(fd);
             return fd;
         },
         nV1, nWhole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CWaylandKeyReader reader;
        const int fd = c.makeFile();
        EXPECT_EQ(reader.LoadKeymap(c.nFormat, fd, c.nSize), c.bRead);
        EXPECT_EQ(reader.HasKeymap(), c.bRead);
        EXPECT_EQ(ReadsAltSlash(reader), c.bRead);
        if (fd >= 0 && fcntl(fd, F_GETFD) != -1) close(fd);
    }
}

TEST(WaylandKeys, APipeIsNotReadAndDescriptorsStayOpen) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], kKeymap, sizeof kKeymap), static_cast<ssize_t>(sizeof kKeymap));
    CWaylandKeyReader reader;
    // A pipe cannot be mapped: nothing is read from it, and nothing hangs waiting for it.
    EXPECT_FALSE(reader.LoadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fds[0], sizeof kKeymap));
    EXPECT_NE(fcntl(fds[0], F_GETFD), -1);
    close(fds[0]);
    close(fds[1]);

    const int fd = FileOf(WithZero());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(reader.LoadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap));
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the keyboard closes the keymap's descriptor, not the reader";
    close(fd);
}

// Each keymap replaces the one before: a broken one leaves the keys unread, and a new one starts with
// no modifier down until the compositor says otherwise.
TEST(WaylandKeys, EachKeymapReplacesTheOneBefore) {
    CWaylandKeyReader reader;
    reader.UpdateModifiers(kAlt, 0, 0, 0);
    EXPECT_EQ(reader.CommandOfKey(KEY_SLASH), WParam{0}) << "no keymap yet";

    ASSERT_TRUE(reader.LoadKeymapText(kKeymap));
    ASSERT_TRUE(ReadsAltSlash(reader));
    EXPECT_FALSE(reader.LoadKeymapText("xkb_keymap {"));
    EXPECT_FALSE(reader.HasKeymap());
    EXPECT_EQ(reader.CommandOfKey(KEY_SLASH), WParam{0});

    ASSERT_TRUE(reader.LoadKeymapText(kKeymap));
    ASSERT_TRUE(ReadsAltSlash(reader));
    ASSERT_TRUE(reader.LoadKeymapText(kKeymap));
    EXPECT_EQ(reader.CommandOfKey(KEY_SLASH), WParam{0}) << "Alt carried over from the keymap before";
    EXPECT_TRUE(ReadsAltSlash(reader));

    reader.Forget();
    EXPECT_FALSE(reader.HasKeymap());
    reader.UpdateModifiers(kAlt, 0, 0, 0);
    EXPECT_EQ(reader.CommandOfKey(KEY_SLASH), WParam{0});
}

}  // namespace
