#include "labels/IniDocument.h"

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string_view::npos;

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// A value between one pair of the same quotes.
bool IsQuoted(std::string_view value) {
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// A line of the text: [begin, contentEnd) is its content, [contentEnd, end) its ending, LF, CRLF or a
// lone CR (empty on a last line without one).
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;

    bool HasEnding() const { return end != contentEnd; }
};

// The line that starts at pos, which is inside the text.
Line LineAt(std::string_view text, std::size_t pos) {
    const std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == npos) return {pos, text.size(), text.size()};
    const bool bCrLf = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
    return {pos, brk, brk + (bCrLf ? 2 : 1)};
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // trimmed section or key name
    std::string_view value;  // value of a key, trimmed and unquoted
};

Parsed ParseLine(std::string_view text, const Line& line) {
    std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
    // Notepad may have saved the file with a byte order mark; the first section must still count.
    if (line.begin == 0 && content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
    const std::string_view trimmed = Trim(content);
    Parsed parsed;
    if (trimmed.empty() || trimmed.front() == ';') return parsed;
    if (trimmed.front() == '[') {
        // Without its ']' the line is junk, not a section; what follows the ']' is ignored.
        const std::size_t close = trimmed.find(']');
        if (close != npos) {
            parsed.kind = Kind::Section;
            parsed.name = Trim(trimmed.substr(1, close - 1));
        }
        return parsed;
    }
    const std::size_t eq = trimmed.find('=');
    if (eq == npos) return parsed;
    const std::string_view name = Trim(trimmed.substr(0, eq));
    if (name.empty()) return parsed;
    parsed.kind = Kind::Key;
    parsed.name = name;
    parsed.value = Trim(trimmed.substr(eq + 1));
    if (IsQuoted(parsed.value)) parsed.value = parsed.value.substr(1, parsed.value.size() - 2);
    return parsed;
}

bool IsBlankLine(std::string_view text, const Line& line) {
    return Trim(text.substr(line.begin, line.contentEnd - line.begin)).empty();
}

// Where a write goes, from one walk over the text (no table of lines: a large file costs no more
// memory than its text).
struct Place {
    bool bSection = false;  // the section is there: lastFilled is set
    Line lastFilled;        // the section's last line that is not blank; its header when it has none
    bool bKey = false;
    Line key;
    bool bAnyLine = false;
    Line last;  // the text's last line
    std::size_t nLf = 0;
    std::size_t nCrLf = 0;
    std::size_t nCr = 0;
};

Place Locate(std::string_view text, std::string_view section, std::string_view key) {
    Place place;
    // Only the first section of the name is searched; a second one of the same name is another section.
    bool bInSection = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Line line = LineAt(text, pos);
        pos = line.end;
        place.bAnyLine = true;
        place.last = line;
        const std::size_t nEnding = line.end - line.contentEnd;
        if (nEnding == 2) ++place.nCrLf;
        if (nEnding == 1) ++(text[line.contentEnd] == '\n' ? place.nLf : place.nCr);

        const Parsed parsed = ParseLine(text, line);
        if (parsed.kind == Kind::Section) {
            bInSection = !place.bSection && EqualNoCase(parsed.name, section);
            if (bInSection) {
                place.bSection = true;
                place.lastFilled = line;
            }
            continue;
        }
        if (!bInSection) continue;
        if (!IsBlankLine(text, line)) place.lastFilled = line;
        if (!place.bKey && parsed.kind == Kind::Key && EqualNoCase(parsed.name, key)) {
            place.bKey = true;
            place.key = line;
        }
    }
    return place;
}

// The ending most lines already use; CRLF on a tie, as the Windows program writes its files.
std::string_view DominantEnding(const Place& place) {
    if (place.nCr > place.nCrLf && place.nCr > place.nLf) return "\r";
    return place.nLf > place.nCrLf ? "\n" : "\r\n";
}

// The value as stored: a value in quotes of its own gets one more pair, since a reader takes one off.
std::string StoredValue(std::string_view value) {
    const std::string_view trimmed = Trim(value);
    if (IsQuoted(trimmed)) return "\"" + std::string(trimmed) + "\"";
    return std::string(value);
}

bool HasAny(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != npos; }

constexpr std::string_view kLineBreaksAndZero{"\r\n\0", 3};

}  // namespace

CIniDocument::CIniDocument(std::string_view text) : m_text(text) {}

bool CIniDocument::SameName(std::string_view a, std::string_view b) { return EqualNoCase(a, b); }

std::optional<std::string_view> CIniDocument::FindValue(std::string_view section,
                                                        std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    const std::string_view text = m_text;
    bool bInSection = false;
    bool bSeen = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Line line = LineAt(text, pos);
        pos = line.end;
        const Parsed parsed = ParseLine(text, line);
        if (parsed.kind == Kind::Section) {
            if (bInSection) return std::nullopt;
            bInSection = !bSeen && EqualNoCase(parsed.name, section);
            bSeen = bSeen || bInSection;
        } else if (bInSection && parsed.kind == Kind::Key && EqualNoCase(parsed.name, key)) {
            return parsed.value;
        }
    }
    return std::nullopt;
}

std::string CIniDocument::ReadValue(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t nBufferSize) const {
    if (nBufferSize == 0) return {};
    const std::string_view result = FindValue(section, key).value_or(defaultValue);
    return std::string(result.substr(0, nBufferSize - 1));
}

bool CIniDocument::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // Anything that would split the line, start another kind of line or end the name early is
    // refused: the written line must read back as this section, this key and this value.
    if (HasAny(section, kLineBreaksAndZero) || HasAny(section, "]")) return false;
    if (key.empty() || HasAny(key, kLineBreaksAndZero) || HasAny(key, "=") || key.front() == '[' ||
        key.front() == ';') {
        return false;
    }
    if (HasAny(value, kLineBreaksAndZero)) return false;

    const Place place = Locate(m_text, section, key);
    const std::string_view eol = DominantEnding(place);
    const std::string stored = StoredValue(value);

    if (place.bKey) {
        // Keep the key as the file spells it and the line's own ending.
        const Line& line = place.key;
        std::string replacement(ParseLine(m_text, line).name);
        replacement += '=';
        replacement += stored;
        m_text.replace(line.begin, line.contentEnd - line.begin, replacement);
        return true;
    }

    std::string keyLine(key);
    keyLine += '=';
    keyLine += stored;
    keyLine += eol;

    if (place.bSection) {
        // After the section's last line that is not blank, so blank lines separating it from the next
        // section stay after it. A last line of the text without an ending gets one first.
        const Line& after = place.lastFilled;
        m_text.insert(after.end, after.HasEnding() ? keyLine : std::string(eol) + keyLine);
        return true;
    }

    // A new section at the end, set off by one blank line unless the text already ends with one.
    std::string appended;
    if (place.bAnyLine) {
        if (!place.last.HasEnding()) appended += eol;
        if (!IsBlankLine(m_text, place.last)) appended += eol;
    }
    appended += '[';
    appended += section;
    appended += ']';
    appended += eol;
    appended += keyLine;
    m_text += appended;
    return true;
}
