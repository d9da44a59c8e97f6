/*
 * Checks when the folder named by LODESTACK_RUNTIME_DIR is accepted. A missing folder is created
 * private, while an existing one is refused when others can enter it, when a plain file stands in
 * its place, or when it belongs to another user. Each test points the variable at its own paths
 * and restores it afterwards, because runtimeFolder, Endpoint::open and the lookups read it.
 * BusCheckedFolder first lets a sender reach a window in a fresh folder, then replaces that
 * folder, to show whether the replacement is used or refused.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/bus/bus.h"
#include "platform/bus/endpoint_files.h"
#include "platform/bus/socket_io.h"
#include "tests/support/report_window.h"

namespace lodestack::bus {
namespace {

TEST(BusRuntimeFolder, OnlyAPrivateFolderIsAccepted) {
    const auto base = std::filesystem::path(std::getenv("LODESTACK_RUNTIME_DIR"));
    struct Case {
        const char* name;
        std::optional<mode_t> existingMode;  // nullopt: the folder does not exist yet
        bool accepted;
    };
    // Only the execute bits for group and others decide: 0744 passes because reading a folder does
    // not let anyone enter it, while 0710 and 0755 give group or everyone execute.
    const Case cases[] = {
        {"missing", std::nullopt, true},     {"private", 0700, true},
        {"readable by others", 0744, true},  // nobody else can enter it
        {"enterable by group", 0710, false}, {"enterable by all", 0755, false},
    };
    for (const auto& c : cases) {
        // Each case has its own parent under the base, so a folder made by an earlier case cannot
        // affect a later one.
        const auto folder = base / c.name / "run";
        std::filesystem::create_directories(folder.parent_path());
        if (c.existingMode) {
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), *c.existingMode);
        }
        ::setenv("LODESTACK_RUNTIME_DIR", folder.c_str(), 1);
        const auto result = runtimeFolder();
        EXPECT_EQ(result.ok(), c.accepted) << c.name;
        EXPECT_EQ(Endpoint::open("Window").ok(), c.accepted) << c.name;
        // A folder that runtimeFolder creates itself must come out as 0700.
        if (!c.existingMode) {
            EXPECT_EQ(std::filesystem::status(folder).permissions(),
                      std::filesystem::perms::owner_all);
        }
    }
    ::setenv("LODESTACK_RUNTIME_DIR", base.c_str(), 1);
}

TEST(BusRuntimeFolder, AFileInItsPlaceIsRefused) {
    const auto base = std::filesystem::path(std::getenv("LODESTACK_RUNTIME_DIR"));
    const auto file = base / "file";
    std::ofstream(file) << "x";
    ::setenv("LODESTACK_RUNTIME_DIR", file.c_str(), 1);
    // A regular file at the path is not a folder: runtimeFolder fails, and findWindow finds
    // nothing.
    EXPECT_FALSE(runtimeFolder().ok());
    EXPECT_EQ(findWindow("anything"), std::nullopt);
    ::setenv("LODESTACK_RUNTIME_DIR", base.c_str(), 1);
    std::filesystem::remove(file);
}

// A sender keeps the folder it checked; these take that folder away under it.
class BusCheckedFolder : public testing::Test {
protected:
    void SetUp() override {
        // The original value is kept so TearDown can restore it for the tests that follow.
        m_base = std::getenv("LODESTACK_RUNTIME_DIR");
        m_folder = m_base / "replaced";
        ::setenv("LODESTACK_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_folder);
        ::setenv("LODESTACK_RUNTIME_DIR", m_base.c_str(), 1);
    }

    // A window in a fresh folder reached once: that folder is now the sender's.
    void reachAWindow() {
        // Removing the folder first lets the ReportWindow create it afresh.
        std::filesystem::remove_all(m_folder);
        test_support::ReportWindow first("First", test_support::answering(1));
        ASSERT_EQ(send(first.handle(), copyData({"hello"})), 1);
        // Both a send and a lookup with a handle tried first have now gone through this folder.
        ASSERT_EQ(findWindow("First", first.handle()), first.handle());
    }

    std::filesystem::path m_base;
    std::filesystem::path m_folder;
};

TEST_F(BusCheckedFolder, AFolderMadeAgainIsFoundAndUsed) {
    reachAWindow();
    // The folder the sender checked is gone; the second window makes a new one at the same path,
    // which must be accepted and used.
    std::filesystem::remove_all(m_folder);
    test_support::ReportWindow second("Second", test_support::answering(5));
    ASSERT_TRUE(second.isOpen());
    EXPECT_EQ(findWindow("Second"), second.handle());
    EXPECT_EQ(send(second.handle(), copyData({"after"})), 5);
    EXPECT_EQ(windowTitle(second.handle()), "Second");
}

// Someone else's folder, or one others can enter, in the place of the checked one:
// nothing in it is found, probed or sent to.
TEST_F(BusCheckedFolder, AnUnsafeFolderInItsPlaceIsRefused) {
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
    };
    const Case cases[] = {
        {"enterable by all", 0755, ::geteuid()},
        {"another user's", 0700, ::geteuid() + 1},
    };
    constexpr Handle kPlanted = 0x00C0FFEE;
    const std::vector<std::pair<const char*, std::function<void()>>> lookups = {
        {"windowExists", [] { EXPECT_FALSE(windowExists(kPlanted)); }},
        {"findWindow", [] { EXPECT_EQ(findWindow("First"), std::nullopt); }},
        {"send", [] { EXPECT_EQ(send(kPlanted, copyData({"secret"})), 0); }},
    };
    for (const Case& c : cases) {
        // Giving the folder to uid + 1 needs chown as root, so for an ordinary user the other-user
        // case is skipped.
        if (c.owner != ::geteuid() && ::geteuid() != 0) {
            continue;  // only root can give a folder away
        }
        for (const auto& [name, lookup] : lookups) {
            reachAWindow();
            // The checked folder is replaced by a new one with the case's mode, holding a
            // listening socket and the title "First" for kPlanted.
            std::filesystem::remove_all(m_folder);
            ASSERT_TRUE(std::filesystem::create_directory(m_folder));
            ASSERT_EQ(::chmod(m_folder.c_str(), c.mode), 0);
            auto address = detail::SocketAddress::forPath(detail::socketPath(m_folder, kPlanted));
            // Non-blocking, so the accept below returns at once when no connection is pending.
            detail::UniqueFd planted(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
            ASSERT_EQ(::bind(planted.get(), address->get(), address->size()), 0);
            ASSERT_EQ(::listen(planted.get(), 8), 0);
            std::ofstream(detail::titlePath(m_folder, kPlanted)) << "First";
            // A gid of -1 leaves the group unchanged; only the owner is set by the case.
            ASSERT_EQ(::chown(m_folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);

            SCOPED_TRACE(std::string(c.name) + ", " + name);
            lookup();
            // A failing accept on the non-blocking socket means no lookup or send connected to the
            // planted socket.
            EXPECT_LT(::accept(planted.get(), nullptr, nullptr), 0);  // nobody came
        }
    }
}

}  // namespace
}  // namespace lodestack::bus
