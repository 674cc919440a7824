// The names of the single-instance lock file and of the instance channel's socket.

#include "platform/linux/InstanceNames.h"

#include <gtest/gtest.h>

#include <string>

// Letters, digits, '-' and '_' pass through unchanged, and every other byte becomes one '_'. For
// example, "../../" turns into six underscores, and the three-byte string turns into "___". A null
// name is read as an empty one.
TEST(InstanceNames, NamesBecomeSafeFileNames) {
    const struct {
        const char* pszName;
        const char* pszFile;
    } cases[] = {
        {"VOK_RM_2002_01_21", "VOK_RM_2002_01_21"},
        {"a-b_C9", "a-b_C9"},
        {"../../etc/passwd", "______etc_passwd"},
        {"Global\\name with space", "Global_name_with_space"},
        {"\xe4\xb8\xad", "___"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(SanitizedInstanceName(c.pszName), c.pszFile);
        // Both paths are the directory, a '/', the sanitized name and a suffix, so no name can
        // reach outside the directory.
        EXPECT_EQ(InstanceLockPath("/run/user/1000", c.pszName),
                  std::string("/run/user/1000/") + c.pszFile + ".lock");
        EXPECT_EQ(InstanceSocketPath("/run/user/1000", c.pszName),
                  std::string("/run/user/1000/") + c.pszFile + ".sock");
    }
}
