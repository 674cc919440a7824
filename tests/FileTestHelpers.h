#pragma once
// Plain reads and writes of whole files for the file services' suites on every platform, done with the
// standard streams so they check the service rather than share its code.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace filetest {

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a directory, sorted: what a replacement left behind shows here.
inline std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Text mode would turn "\n" into "\r\n" and stop at 0x1A; a settings file and a BMP need every byte.
inline const std::string kBinaryBytes("line one\r\nzero \0 and high \xff bytes\n\x1a after eof", 45);

}  // namespace filetest
