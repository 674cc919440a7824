#include "labels/IniDocument.h"

#include <vector>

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

// A line of the text: [begin, contentEnd) is its content, [contentEnd, end) its LF or CRLF ending
// (empty on a last line without one).
struct Line {
    std::size_t begin;
    std::size_t contentEnd;
    std::size_t end;
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;   // trimmed section or key name
    std::string_view value;  // trimmed value of a key
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == npos) {
            lines.push_back({pos, text.size(), text.size()});
            break;
        }
        const std::size_t contentEnd = (lf > pos && text[lf - 1] == '\r') ? lf - 1 : lf;
        lines.push_back({pos, contentEnd, lf + 1});
        pos = lf + 1;
    }
    return lines;
}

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
    return parsed;
}

bool IsBlankLine(std::string_view text, const Line& line) {
    return Trim(text.substr(line.begin, line.contentEnd - line.begin)).empty();
}

// Where a section and one of its keys are: indexes into the lines, npos when missing. sectionEnd is
// the index of the line after the section's last line.
struct Location {
    std::size_t header = npos;
    std::size_t sectionEnd = npos;
    std::size_t key = npos;
};

Location Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location loc;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Parsed parsed = ParseLine(text, lines[i]);
        if (loc.header == npos) {
            if (parsed.kind == Kind::Section && EqualNoCase(parsed.name, section)) loc.header = i;
            continue;
        }
        if (parsed.kind == Kind::Section) {
            loc.sectionEnd = i;
            return loc;
        }
        if (loc.key == npos && parsed.kind == Kind::Key && EqualNoCase(parsed.name, key)) loc.key = i;
    }
    if (loc.header != npos) loc.sectionEnd = lines.size();
    return loc;
}

// The ending most lines already use; CRLF on a tie, as the Windows program writes its files.
std::string_view DominantEnding(const std::vector<Line>& lines) {
    std::size_t nCrLf = 0;
    std::size_t nLf = 0;
    for (const Line& line : lines) {
        const std::size_t len = line.end - line.contentEnd;
        if (len == 2) ++nCrLf;
        if (len == 1) ++nLf;
    }
    return nLf > nCrLf ? "\n" : "\r\n";
}

bool HasAny(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != npos; }

constexpr std::string_view kLineBreaksAndZero{"\r\n\0", 3};

}  // namespace

CIniDocument::CIniDocument(std::string_view text) : m_text(text) {}

std::string CIniDocument::ReadValue(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t nBufferSize) const {
    if (nBufferSize == 0) return {};
    const std::vector<Line> lines = SplitLines(m_text);
    const Location loc = Locate(m_text, lines, Trim(section), Trim(key));
    std::string_view result = defaultValue;
    if (loc.key != npos) result = ParseLine(m_text, lines[loc.key]).value;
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

    const std::vector<Line> lines = SplitLines(m_text);
    const Location loc = Locate(m_text, lines, section, key);
    const std::string_view eol = DominantEnding(lines);

    if (loc.key != npos) {
        // Keep the key as the file spells it and the line's own ending.
        const Line& line = lines[loc.key];
        std::string replacement(ParseLine(m_text, line).name);
        replacement += '=';
        replacement += value;
        m_text.replace(line.begin, line.contentEnd - line.begin, replacement);
        return true;
    }

    std::string keyLine(key);
    keyLine += '=';
    keyLine += value;

    if (loc.header != npos) {
        // After the section's last non-blank line, so blank lines separating it from the next
        // section stay after it.
        std::size_t last = loc.header;
        for (std::size_t i = loc.sectionEnd; i > loc.header + 1; --i) {
            if (!IsBlankLine(m_text, lines[i - 1])) {
                last = i - 1;
                break;
            }
        }
        const Line& after = lines[last];
        std::string insertion;
        // A last line without an ending needs one before anything can follow it.
        if (after.end == after.contentEnd) insertion += eol;
        insertion += keyLine;
        if (after.end != after.contentEnd) insertion += eol;
        m_text.insert(after.end, insertion);
        return true;
    }

    // A new section at the end, set off by one blank line unless the text already ends with one.
    std::string appended;
    if (!lines.empty()) {
        const Line& lastLine = lines.back();
        if (lastLine.end == lastLine.contentEnd) appended += eol;
        if (!IsBlankLine(m_text, lastLine)) appended += eol;
    }
    appended += '[';
    appended += section;
    appended += ']';
    appended += eol;
    appended += keyLine;
    appended += eol;
    m_text += appended;
    return true;
}
