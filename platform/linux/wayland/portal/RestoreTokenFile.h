#pragma once
// The screen cast's restore token: the portal's word that the monitors the user chose may be cast again
// without asking. Whoever holds it skips the user's dialog, so the file is the user's alone (mode 0600),
// and it is replaced whole (a temporary file in the same directory renamed over it).

#include <string>

class CRestoreTokenFile {
public:
    // The file at path; an empty path keeps no token.
    explicit CRestoreTokenFile(std::string path);

    // The saved token; empty when there is none, or the file holds no plausible token.
    std::string Read() const;
    // Replaces the file with token; false (the old file whole) when the token is not plausible or a
    // step fails.
    bool Save(const std::string& token) const;
    // Removes the file; false when it is still there.
    bool Forget() const;

    // What a portal hands out is opaque, but printable: 1 to 4096 characters of printable ASCII.
    static bool IsPlausible(const std::string& token);

private:
    std::string m_path;
};
