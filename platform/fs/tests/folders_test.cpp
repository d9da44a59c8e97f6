/*
 * Checks programFolder and dataFolder against controlled environment variables, with
 * ScopedEnvironment putting each variable back when a test or a table case ends. In every case
 * shown, an empty variable counts as unset, and an XDG_DATA_HOME that is not absolute falls back
 * to the folder under HOME.
 */
#include "platform/fs/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lodestack::fs {
namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        // Saves the value from before the change, or nullopt when the variable did not exist, so
        // that the destructor can unset it again.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(Folders, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
    ScopedEnvironment environment;
    environment.set("LODESTACK_PROGRAM_DIR", nullptr);
    // read_symlink of /proc/self/exe names the running test binary, the expected answer both when
    // the override is unset and when it is empty.
    EXPECT_EQ(programFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    environment.set("LODESTACK_PROGRAM_DIR", "");
    EXPECT_EQ(programFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    environment.set("LODESTACK_PROGRAM_DIR", "/opt/lodestack");
    EXPECT_EQ(programFolder(), "/opt/lodestack");
}

TEST(Folders, DataFolderFollowsTheEnvironmentInOrder) {
    struct Case {
        const char* lodestackHome;
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/lh", "/x/data", "/home/ann", "/tmp/lh"},
        {"", "/x/data", "/home/ann", "/x/data/Lodestack"},
        {nullptr, "/x/data", "/home/ann", "/x/data/Lodestack"},
        {nullptr, "", "/home/ann", "/home/ann/.local/share/Lodestack"},
        {nullptr, "relative/data", "/home/ann", "/home/ann/.local/share/Lodestack"},
        {nullptr, nullptr, "/home/ann", "/home/ann/.local/share/Lodestack"},
    };
    // A fresh ScopedEnvironment per case sets all three variables, so no case inherits the values
    // of the one before it.
    for (const auto& c : cases) {
        ScopedEnvironment environment;
        environment.set("LODESTACK_HOME", c.lodestackHome);
        environment.set("XDG_DATA_HOME", c.xdgDataHome);
        environment.set("HOME", c.home);
        // Streaming the XDG_DATA_HOME value identifies the failing row, since several rows share
        // the other two inputs.
        EXPECT_EQ(dataFolder(), c.expected) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
}

}  // namespace
}  // namespace lodestack::fs
