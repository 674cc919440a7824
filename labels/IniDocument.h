#pragma once
// One settings file held in memory: reads values out of its text and writes values back into it,
// leaving every byte it does not have to change as it was. No file access here.

#include <cstddef>
#include <string>
#include <string_view>

class CIniDocument {
   public:
    explicit CIniDocument(std::string_view text);

    // The value of key in section, else defaultValue; cut to nBufferSize - 1 characters, since
    // nBufferSize counts the terminating zero of the caller's buffer ("" when it is 0).
    std::string ReadValue(std::string_view section, std::string_view key, std::string_view defaultValue,
                          std::size_t nBufferSize) const;

    // Sets key in section, creating either when missing. False, with the text unchanged, when a name
    // or the value could not be read back as written (line breaks, '=' or a leading '[' or ';' in a
    // key, ']' in a section, an empty key, a zero byte).
    bool WriteValue(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return m_text; }

   private:
    std::string m_text;
};
