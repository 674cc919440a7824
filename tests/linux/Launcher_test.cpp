// The command `vokrm`: it loads no graphical library, a plain start becomes the companion in the same
// process and under the same name, and a companion that cannot be started is named with the reason.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/GuiProgramPath.h"
#include "tests/x11/ProgramSandbox.h"

namespace {

namespace fs = std::filesystem;
using program_sandbox::ProgramSandbox;

// A T at offset in bytes; false when it does not lie inside.
template <typename T>
bool ReadAt(const std::string& bytes, std::uint64_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

// The libraries a 64-bit ELF file needs (its DT_NEEDED entries), as the dynamic loader reads them: none
// for a static program; nothing when the file is no 64-bit ELF file.
std::optional<std::vector<std::string>> NeededLibraries(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header{};
    if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    std::vector<std::string> needed;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic{};
        Elf64_Shdr strings{};
        if (!ReadAt(bytes, header.e_shoff + i * std::uint64_t{header.e_shentsize}, dynamic) ||
            dynamic.sh_type != SHT_DYNAMIC ||
            !ReadAt(bytes, header.e_shoff + dynamic.sh_link * std::uint64_t{header.e_shentsize}, strings))
            continue;
        for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            if (!ReadAt(bytes, dynamic.sh_offset + at, entry) || entry.d_tag == DT_NULL) break;
            const std::uint64_t name = strings.sh_offset + entry.d_un.d_val;
            if (entry.d_tag == DT_NEEDED && name < bytes.size()) needed.emplace_back(bytes.c_str() + name);
        }
    }
    return needed;
}

TEST(LauncherLibraries, TheCommandNeedsNoMoreThanTheCAndCxxRuntimes) {
    // What the C and C++ runtimes bring, and the sanitizers' runtimes in sanitized builds.
    const char* const kRuntime[] = {"libc.so",  "libm.so",    "libstdc++.so", "libgcc_s.so",
                                    "ld-linux", "libasan.so", "libubsan.so",  "libtsan.so"};
    const auto needed = NeededLibraries(VOKRM_PROGRAM);
    ASSERT_TRUE(needed.has_value()) << VOKRM_PROGRAM << " is no 64-bit ELF file";
    for (const std::string& library : *needed) {
        const bool bRuntime =
            std::any_of(std::begin(kRuntime), std::end(kRuntime),
                        [&](const char* pszPrefix) { return library.starts_with(pszPrefix); });
        EXPECT_TRUE(bRuntime) << VOKRM_PROGRAM << " needs " << library;
    }
    // The same reading finds the graphical libraries where they are.
    const std::vector<std::string> gui =
        NeededLibraries(VOKRM_GUI_PROGRAM).value_or(std::vector<std::string>{});
    EXPECT_TRUE(std::any_of(gui.begin(), gui.end(),
                            [](const std::string& library) { return library.starts_with("libQt6Widgets"); }));
    EXPECT_TRUE(std::any_of(gui.begin(), gui.end(),
                            [](const std::string& library) { return library.starts_with("libX11"); }));
}

TEST(LauncherPath, TheCompanionLiesInLibexecBesideBin) {
    EXPECT_EQ(GuiProgramPath("/usr/local/bin/vokrm"), "/usr/local/libexec/vokrm/vokrm");
    EXPECT_EQ(GuiProgramPath("/opt/./vokrm/bin/vokrm"), "/opt/vokrm/libexec/vokrm/vokrm");
    // The build tree has the same layout, so the built command starts the built companion.
    EXPECT_TRUE(fs::equivalent(GuiProgramPath(fs::canonical(VOKRM_PROGRAM).string()), VOKRM_GUI_PROGRAM));
    EXPECT_EQ(fs::path(VOKRM_GUI_PROGRAM).filename(), "vokrm");
}

std::string ReadAll(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// A copy of the command beside a copy of the companion, in a directory of its own.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_sandbox.Dir().empty()); }

    fs::path Gui() const { return GuiProgramPath(m_sandbox.Program().string()); }
    // Runs the command to its end: its exit code (-1 when it did not end in time), its standard error
    // in err.
    int Run(const std::vector<std::string>& args, std::string& err) {
        const fs::path errPath = m_sandbox.Dir() / "err";
        const pid_t pid = m_sandbox.Start(args, errPath.string());
        const int nExit = pid > 0 ? m_sandbox.WaitExit(pid) : -1;
        err = ReadAll(errPath);
        return nExit;
    }

    ProgramSandbox m_sandbox{"vokrm-launcher"};
};

TEST_F(LauncherTest, APlainStartBecomesTheCompanionInTheSameProcess) {
    fs::copy_file(VOKRM_GUI_STAND_IN, Gui(), fs::copy_options::overwrite_existing);
    const pid_t pid = m_sandbox.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(m_sandbox.WaitExit(pid), 7);
    std::istringstream report(ReadAll(Gui().parent_path() / "report"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(report, line)) lines.push_back(line);
    const std::string program = m_sandbox.Program().string();
    // Its pid and name, the command's own file for the files kept beside it, and argv[0] as given.
    EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(pid), "vokrm", fs::canonical(program).string(),
                                               program}));
}

TEST_F(LauncherTest, ACompanionThatCannotStartIsNamedWithTheReasonInOneLine) {
    const struct {
        const char* pszCase;
        std::function<void(const fs::path&)> make;  // what lies where the companion belongs
        int nError;
    } cases[] = {
        {"missing", [](const fs::path&) {}, ENOENT},
        {"not executable",
         [](const fs::path& gui) {
             fs::copy_file(VOKRM_GUI_STAND_IN, gui);
             fs::permissions(gui, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         },
         EACCES},
        {"a folder", [](const fs::path& gui) { fs::create_directory(gui); }, EACCES},
        {"no program",
         [](const fs::path& gui) {
             std::ofstream(gui) << "these bytes are no program\n";
             fs::permissions(gui, fs::perms::owner_all);
         },
         ENOEXEC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        fs::remove_all(Gui());
        c.make(Gui());
        std::string err;
        EXPECT_EQ(Run({}, err), 1);
        EXPECT_EQ(err, "vokrm: cannot start the companion's program " + Gui().string() + ": " +
                           std::strerror(c.nError) + "\n");
    }
}

TEST_F(LauncherTest, ItsOptionsNeedNoCompanion) {
    fs::remove(Gui());
    std::string err;
    EXPECT_EQ(Run({"--version"}, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Run({"--send", "0x06"}, err), 1);
    EXPECT_NE(err.find("no running instance"), std::string::npos) << err;
    EXPECT_EQ(Run({"--frobnicate"}, err), 2);
    EXPECT_NE(err.find("unknown option: '--frobnicate'"), std::string::npos) << err;
}

}  // namespace
