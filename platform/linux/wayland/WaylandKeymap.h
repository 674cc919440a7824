#pragma once
// The keyboard the Wayland input service types on. A virtual keyboard brings its own keymap; this one
// holds only the keys the program strokes, written out in full (no includes), so every compositor
// compiles it whatever XKB data it has and whatever layout the user chose.

#include <cstdint>
#include <string_view>

// The keymap in XKB's text format: <PGUP> at 112 types Prior, <PGDN> at 117 types Next (XKB key codes
// are the evdev codes plus 8).
std::string_view VirtualKeymapText();

// The evdev code a key request carries for a virtual-key code the program strokes: KEY_PAGEUP for
// VK_PRIOR, KEY_PAGEDOWN for VK_NEXT. 0 for any other code.
std::uint32_t EvdevKeyOfVirtualKey(std::uint8_t bVk);

// The keymap as a keymap request passes it: a memory file holding the text and its terminating zero,
// sealed against shrinking, growing and writing, so the compositor may map it and trust what it reads.
class CSealedKeymap {
public:
    // Makes the file; not valid when the system cannot make or seal one.
    CSealedKeymap();
    ~CSealedKeymap();
    CSealedKeymap(const CSealedKeymap&) = delete;
    CSealedKeymap& operator=(const CSealedKeymap&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // The size the request states: the text and the zero after it.
    std::uint32_t Size() const;

private:
    int m_fd = -1;
};
