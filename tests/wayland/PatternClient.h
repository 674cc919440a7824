#pragma once
// The pattern window (PatternWindow.cpp) run as a client of a headless sway, read through the lines it
// reports. Which output it opens on: the one that has the focus when it starts, so a test focuses that
// output first. VOKRM_PATTERN_WINDOW names the program.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchProcess.h"
#include "tests/WaitFor.h"
#include "tests/wayland/HeadlessSway.h"
#include "tests/wayland/PatternPixels.h"

#ifndef VOKRM_PATTERN_WINDOW
#error "define VOKRM_PATTERN_WINDOW as the full path of the pattern window program"
#endif

namespace waylandtest {

class PatternClient {
public:
    // Starts the window with this app id on the output named (it gets the focus first); WaitReady() waits
    // for its first frame to fill the output.
    PatternClient(HeadlessSway& sway, const std::string& appId, const std::string& output = "HEADLESS-1")
        : m_appId(appId) {
        std::string templ = (std::filesystem::temp_directory_path() / "vokrm-pattern-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) return;
        m_dir = templ;
        if (!sway.Msg({"focus", "output", output})) return;
        m_pid = bench::SpawnTied({VOKRM_PATTERN_WINDOW, appId}, sway.ClientEnvironment(), Log());
        for (const SwayOutput& o : sway.Outputs())
            if (o.name == output)
                m_ready = "ready " + std::to_string(o.rect.nWidth) + " " + std::to_string(o.rect.nHeight);
    }
    ~PatternClient() {
        bench::Stop(m_pid);
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    PatternClient(const PatternClient&) = delete;
    PatternClient& operator=(const PatternClient&) = delete;

    const std::string& AppId() const { return m_appId; }
    // Waits until its first frame at the output's size is on the compositor.
    bool WaitReady() { return m_pid > 0 && !m_ready.empty() && WaitForLine(m_ready); }

    // The lines it wrote so far (with anything it said on its standard error), the last one only once it
    // is complete.
    std::vector<std::string> Lines() const {
        std::ifstream in(Log());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        std::istringstream stream(text.substr(0, text.rfind('\n') + 1));
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }
    // The lines that start with this word ("key", "focus", ...), from line nFrom on.
    std::vector<std::string> Lines(const std::string& word, std::size_t nFrom = 0) const {
        std::vector<std::string> found;
        const std::vector<std::string> all = Lines();
        for (std::size_t i = nFrom; i < all.size(); ++i)
            if (all[i].starts_with(word + " ") || all[i] == word) found.push_back(all[i]);
        return found;
    }
    // Waits until it writes this line, counting from line nFrom on.
    bool WaitForLine(const std::string& line, std::size_t nFrom = 0) const {
        return WaitFor([&] {
            const std::vector<std::string> all = Lines();
            return std::find(all.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, all.size())),
                             all.end(), line) != all.end();
        });
    }
    // Everything it wrote, for a message.
    std::string Transcript() const {
        std::string text;
        for (const std::string& line : Lines()) text += "  " + line + "\n";
        return text;
    }

    // Switches the window to its other look and waits until the compositor has that frame.
    bool SwitchLook() {
        const std::size_t nFrom = Lines().size();
        if (m_pid <= 0 || kill(m_pid, SIGUSR1) != 0) return false;
        m_nLook = 1 - m_nLook;
        return WaitForLine("look " + std::to_string(m_nLook), nFrom);
    }
    // The colour the window shows now at (x, y) of itself.
    std::uint32_t Want(int x, int y) const { return pattern_pixels::PatternPixel(x, y, m_nLook); }
    int Look() const { return m_nLook; }

private:
    std::string Log() const { return m_dir + "/lines"; }

    std::string m_appId;
    std::string m_dir;
    std::string m_ready;
    pid_t m_pid = -1;
    int m_nLook = 0;
};

}  // namespace waylandtest
