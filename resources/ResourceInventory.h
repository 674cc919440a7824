#pragma once
// Every resource of the program as data: ids, names, texts, menus, dialog templates, pictures. Both
// platform layers build their resources from these tables, so the two programs cannot drift apart.
// Texts are UTF-8; the Windows build stores them in the code page of each resource's language.

#include <cstdint>
#include <span>

struct StringResource {
    int nId;
    const char* pszName;
    const char* pszText;
};

// An accelerator given as a character code (not a virtual key) with Alt held.
struct AccelResource {
    char chKey;
    int nCommand;
};

// nId 0 marks a separator.
struct MenuItemResource {
    int nId;
    const char* pszText;
};

struct MenuResource {
    int nId;
    const char* pszName;
    int nLangTag;
    const char* pszPopupTitle;  // never shown: only the pop-up's items are tracked
    std::span<const MenuItemResource> items;
};

enum class ControlKind {
    DefPushButton,  // BUTTON, default push button, tab stop
    PushButton,     // BUTTON, push button, tab stop
    Edit,           // EDIT, border, automatic horizontal scroll, tab stop
    DropDownList,   // COMBOBOX, drop-down list, vertical scroll bar, tab stop
    GroupBox,       // BUTTON, group box, no tab stop
};

// Positions and sizes in dialog units; every control is a visible child window.
struct DialogControlResource {
    int nId;
    const char* pszName;
    ControlKind kind;
    int x, y, cx, cy;  // cy of a drop-down list is its height with the list dropped down
    const char* pszText;
};

struct DialogResource {
    int nId;
    const char* pszName;
    int nLangTag;
    int cx, cy;
    const char* pszTitle;
    const char* pszFontFace;
    int nFontPoints;
    std::span<const DialogControlResource> controls;  // template order, which is also the tab order
};

// WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND | DS_CENTER
inline constexpr std::uint32_t kDialogStyle =
    0x80000000u | 0x10000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u | 0x200u | 0x800u;

struct IconResource {
    int nId;
    const char* pszName;
    int nLangTag;
    int cx, cy;
    int nColors;  // with a transparency mask
};

// Uncompressed bottom-up bitmaps with a 40-byte header. Prompts share one layout (see the generator).
struct BitmapResource {
    int nId;
    const char* pszName;
    int nLangTag;
    int cx, cy;
    int nBitCount;
    const char* pszPrompt;  // the prompt's text; null for the placeholder picture
};

std::span<const StringResource> StringResources();
std::span<const AccelResource> AcceleratorResources();
std::span<const MenuResource> MenuResources();
std::span<const DialogResource> DialogResources();
std::span<const IconResource> IconResources();
std::span<const BitmapResource> BitmapResources();

// Lookups by id; null when the id does not exist.
const StringResource* FindStringResource(int nId);
const MenuResource* FindMenuResource(int nId);
const DialogResource* FindDialogResource(int nId);
const BitmapResource* FindBitmapResource(int nId);
