#pragma once
// One settings file held in memory: reads values out of its text and writes values back into it,
// leaving every byte it does not have to change as it was. No file access here.
//
// The file must mean the same here as to the Windows program's private-profile functions, which read
// and write the same files. Their rules, kept here: a line ends at LF, CRLF or a lone CR; names match
// without regard to case, blanks around names and values are no part of them, and one pair of the same
// quotes (" or ') around a value is taken off; only the first of two sections or keys of one name
// counts; a key before any section belongs to none. What this reader and writer do differently, on
// purpose:
// - A line starting with ';' is a comment. Windows' functions know no comments and read ";k=v" as a key
//   named ";k"; the program asks for no such key and this writer makes none, so a file reads alike.
// - A line with an empty name ("=v") is no key, and an empty key is never written; Windows' functions
//   read and write the key "". The program uses no such key.
// - A write changes only the line it must and ends every line it adds; a new line takes the ending most
//   lines of the file have (CRLF on a tie, and in a new file), and a new section is set off from the
//   one before by a blank line. Windows' functions may rewrite more of the file.
// - A write that would not read back as written is refused: a line break or a zero byte in a name or a
//   value, '=' in a key or a key starting with '[' or ';', ']' in a section. Windows' functions write
//   such lines, which then read back as other keys or sections.
// - A value that itself starts and ends with the same quote is written in one more pair of quotes,
//   which every reader takes off again. Windows' functions write it as it is and read it back without.
// - A UTF-8 byte order mark before the first line is skipped.
// - Nothing is deleted: Windows' writer takes a null value or key to remove a key or a whole section,
//   which the program never asks for.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CIniDocument {
public:
    explicit CIniDocument(std::string_view text);

    // The value of key in section as stored (its blanks and quotes taken off); nothing when the
    // section or the key is missing.
    std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;

    // The value of key in section, else defaultValue; cut to nBufferSize - 1 bytes, since nBufferSize
    // counts the terminating zero of the caller's buffer ("" when it is 0).
    std::string ReadValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                          std::size_t nBufferSize) const;

    // Sets key in section, creating either when missing. False, with the text unchanged, when a name
    // or the value could not be read back as written (see above).
    bool WriteValue(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return m_text; }

    // Whether two section or key names are the same name: ASCII letters match either case.
    static bool SameName(std::string_view a, std::string_view b);

private:
    std::string m_text;
};
