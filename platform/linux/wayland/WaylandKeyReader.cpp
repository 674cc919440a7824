#include "platform/linux/wayland/WaylandKeyReader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "resources/ResourceIds.h"

namespace {

// XKB key codes are the evdev codes plus 8.
constexpr std::uint32_t kXkbOffset = 8;

// The file's bytes, mapped for reading only while this lives; empty when that cannot be done.
class CMappedKeymap {
public:
    CMappedKeymap(int fd, std::uint32_t nSize) {
        // A mapping past the end of the file would fault on the first read beyond it.
        struct stat st {};
        if (fd < 0 || nSize == 0 || fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(nSize)) return;
        void* p = mmap(nullptr, nSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) return;
        m_p = p;
        m_nSize = nSize;
    }
    ~CMappedKeymap() {
        if (m_p != nullptr) munmap(m_p, m_nSize);
    }
    CMappedKeymap(const CMappedKeymap&) = delete;
    CMappedKeymap& operator=(const CMappedKeymap&) = delete;

    std::string_view Text() const {
        return m_p != nullptr ? std::string_view(static_cast<const char*>(m_p), m_nSize) : std::string_view();
    }

private:
    void* m_p = nullptr;
    std::size_t m_nSize = 0;
};

// The window's accelerators name characters, not keys: whichever key types them, on any layout.
bool IsAboutCharacter(xkb_keysym_t sym) {
    const std::uint32_t ch = xkb_keysym_to_utf32(sym);
    return ch == '?' || ch == '/';
}

}  // namespace

struct CWaylandKeyReader::Xkb {
    Xkb() : pContext(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}
    ~Xkb() {
        Drop();
        if (pContext != nullptr) xkb_context_unref(pContext);
    }
    Xkb(const Xkb&) = delete;
    Xkb& operator=(const Xkb&) = delete;

    void Drop() {
        if (pState != nullptr) xkb_state_unref(pState);
        if (pKeymap != nullptr) xkb_keymap_unref(pKeymap);
        pState = nullptr;
        pKeymap = nullptr;
    }

    xkb_context* pContext;
    xkb_keymap* pKeymap = nullptr;
    xkb_state* pState = nullptr;
};

CWaylandKeyReader::CWaylandKeyReader() : m_p(std::make_unique<Xkb>()) {}

CWaylandKeyReader::~CWaylandKeyReader() = default;

bool CWaylandKeyReader::LoadKeymap(std::uint32_t nFormat, int fd, std::uint32_t nSize) {
    if (nFormat != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        Forget();
        return false;
    }
    const CMappedKeymap mapped(fd, nSize);
    return LoadKeymapText(mapped.Text());
}

bool CWaylandKeyReader::LoadKeymapText(std::string_view text) {
    Forget();
    // Compositors count the terminating zero in the size; the compiler takes the text without it.
    text = text.substr(0, text.find('\0'));
    if (m_p->pContext == nullptr || text.empty()) return false;
    m_p->pKeymap = xkb_keymap_new_from_buffer(m_p->pContext, text.data(), text.size(),
                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (m_p->pKeymap != nullptr) m_p->pState = xkb_state_new(m_p->pKeymap);
    if (m_p->pState == nullptr) m_p->Drop();
    return HasKeymap();
}

bool CWaylandKeyReader::HasKeymap() const { return m_p->pState != nullptr; }

void CWaylandKeyReader::Forget() { m_p->Drop(); }

void CWaylandKeyReader::UpdateModifiers(std::uint32_t nDepressed, std::uint32_t nLatched,
                                        std::uint32_t nLocked, std::uint32_t nGroup) {
    if (m_p->pState != nullptr)
        xkb_state_update_mask(m_p->pState, nDepressed, nLatched, nLocked, 0, 0, nGroup);
}

WParam CWaylandKeyReader::CommandOfKey(std::uint32_t nKey) const {
    xkb_state* pState = m_p->pState;
    if (pState == nullptr) return 0;
    if (xkb_state_mod_name_is_active(pState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) <= 0) return 0;
    return IsAboutCharacter(xkb_state_key_get_one_sym(pState, nKey + kXkbOffset)) ? ID_ABOUT : 0;
}
