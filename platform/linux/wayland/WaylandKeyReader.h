#pragma once
// The seat's keys as its keymap types them. A Wayland compositor sends bare key codes: what they type
// follows from the keymap it hands over as a file and from the modifiers it says are down. The window
// reads only its two accelerators from them, Alt with "?" and Alt with "/".

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Types.h"

class CWaylandKeyReader {
public:
    CWaylandKeyReader();
    ~CWaylandKeyReader();
    CWaylandKeyReader(const CWaylandKeyReader&) = delete;
    CWaylandKeyReader& operator=(const CWaylandKeyReader&) = delete;

    // A keymap as the compositor sends it: nSize bytes of fd in XKB's text format when nFormat says so.
    // Another format, a file that cannot be mapped or holds fewer bytes, or text that does not compile
    // leaves no keymap, and the keys go unread until the next one: the codes no longer mean what the
    // keymap before said. fd stays open. True when the keymap compiled.
    bool LoadKeymap(std::uint32_t nFormat, int fd, std::uint32_t nSize);
    // The same from the text itself, read up to its first zero.
    bool LoadKeymapText(std::string_view text);
    bool HasKeymap() const;
    // Another keyboard: it sends its own keymap.
    void Forget();

    // The modifiers and the group the compositor says are in effect.
    void UpdateModifiers(std::uint32_t nDepressed, std::uint32_t nLatched, std::uint32_t nLocked,
                         std::uint32_t nGroup);

    // The command a press of the key (its evdev code) gives: ID_ABOUT for Alt with a key that types "?"
    // or "/", 0 for any other key and for every key without a keymap.
    WParam CommandOfKey(std::uint32_t nKey) const;

private:
    struct Xkb;
    std::unique_ptr<Xkb> m_p;
};
