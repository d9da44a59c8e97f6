// Finding windows by title and handle, and cleaning up after dead programs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "platform/bus/endpoint_files.h"
#include "platform/bus/socket_io.h"
#include "tests/support/report_window.h"

namespace lodestack::bus {
namespace {

// An endpoint nobody serves; null when it cannot be opened.
std::unique_ptr<Endpoint> openEndpoint(std::string_view title) {
    auto endpoint = Endpoint::open(title);
    // On failure the caller gets null, which the tests check with ASSERT_NE or simply use.
    return endpoint ? std::move(*endpoint) : nullptr;
}

TEST(BusLookup, TitleChangeIsSeenByTheNextLookup) {
    auto endpoint = openEndpoint("Lodestack - Job A");
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(findWindow("Lodestack - Job A"), endpoint->handle());
    EXPECT_EQ(findWindow("Lodestack - Job"), std::nullopt);  // exact match only

    // The title runs over 5000 characters and contains a newline, so titles are neither short nor
    // line-based; the rename also replaces what windowTitle returns.
    const std::string longTitle = "Lodestack - " + std::string(5000, 'B') + "\nsecond line";
    ASSERT_TRUE(endpoint->setTitle(longTitle));
    EXPECT_EQ(findWindow("Lodestack - Job A"), std::nullopt);
    EXPECT_EQ(findWindow(longTitle), endpoint->handle());
    EXPECT_EQ(windowTitle(endpoint->handle()), longTitle);
    EXPECT_TRUE(windowExists(endpoint->handle()));
}

// The window a sender used last is tried first, but only while it still holds the title.
TEST(BusLookup, TheWindowTriedFirstMustStillHoldTheTitleAndLive) {
    auto first = openEndpoint("Lodestack - Report target");
    ASSERT_NE(first, nullptr);
    const Handle tried = first->handle();
    // The second argument is the handle to try first; it still holds this title, so it is the
    // answer.
    EXPECT_EQ(findWindow("Lodestack - Report target", tried), tried);

    ASSERT_TRUE(first->setTitle("Lodestack - Renamed"));
    auto second = openEndpoint("Lodestack - Report target");
    ASSERT_NE(second, nullptr);
    // After the rename the tried handle no longer matches, so the lookup goes on and finds the
    // second window.
    EXPECT_EQ(findWindow("Lodestack - Report target", tried), second->handle());

    const Handle gone = second->handle();
    second.reset();
    // A destroyed endpoint is not returned, even when it is given as the one to try first.
    EXPECT_EQ(findWindow("Lodestack - Report target", gone), std::nullopt);
}

TEST(BusLookup, ClosedEndpointLeavesNothingBehind) {
    auto endpoint = openEndpoint("Short-lived");
    const Handle handle = endpoint->handle();
    endpoint.reset();
    EXPECT_FALSE(windowExists(handle));
    // The runtime folder must be empty: closing the only endpoint removed both its socket and its
    // title file.
    EXPECT_TRUE(std::filesystem::is_empty(*runtimeFolder()));
}

// The files of a program that died: a socket nobody listens on and its title.
Handle plantStaleWindow(const std::string& title) {
    // The socket is bound but never listened on, so connecting to it fails just as it does for a
    // program that died.
    constexpr Handle kStale = 0x0000DEAD;
    const auto folder = *runtimeFolder();
    auto address = detail::SocketAddress::forPath(detail::socketPath(folder, kStale));
    detail::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    EXPECT_EQ(::bind(fd.get(), address->get(), address->size()), 0);
    std::ofstream(detail::titlePath(folder, kStale)) << title;
    return kStale;
}

TEST(BusLookup, EveryLookupRemovesAStaleWindow) {
    // Each lookup function, and the broadcast, must remove a stale socket and title it comes
    // across, not only findWindow.
    const std::vector<std::pair<const char*, std::function<void(Handle)>>> lookups = {
        {"findWindow", [](Handle) { EXPECT_EQ(findWindow("Ghost"), std::nullopt); }},
        {"windowExists", [](Handle handle) { EXPECT_FALSE(windowExists(handle)); }},
        {"windowTitle", [](Handle handle) { EXPECT_EQ(windowTitle(handle), std::nullopt); }},
        {"broadcast", [](Handle) { broadcastDeviceChange("sim:dvd1"); }},
    };
    const auto folder = *runtimeFolder();
    for (const auto& [name, lookup] : lookups) {
        // A new stale window is planted for each lookup, because the previous lookup removed the
        // last one.
        const Handle stale = plantStaleWindow("Ghost");
        lookup(stale);
        EXPECT_FALSE(std::filesystem::exists(detail::socketPath(folder, stale))) << name;
        EXPECT_FALSE(std::filesystem::exists(detail::titlePath(folder, stale))) << name;
    }
}

// Only a regular file is a title: a FIFO in its place would hold every lookup that
// opened it, a link could lend another file's text.
TEST(BusLookup, ATitleThatIsNoRegularFileIsNoTitle) {
    const auto folder = *runtimeFolder();
    const std::filesystem::path linked =
        std::filesystem::path(std::getenv("LODESTACK_HOME")) / "title";
    std::ofstream(linked) << "Borrowed";
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>>
        plants = {
            {"fifo",
             [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
            {"symlink",
             [&](const std::filesystem::path& at) { std::filesystem::create_symlink(linked, at); }},
        };
    for (const auto& [name, plant] : plants) {
        test_support::ReportWindow receiver("Planted " + std::string(name),
                                            test_support::answering(1));
        // The live window's real title file is replaced, so the window exists but has no readable
        // title.
        const auto title = detail::titlePath(folder, receiver.handle());
        std::filesystem::remove(title);
        plant(title);
        // Neither the linked file's text nor any other title may be read through the planted file,
        // and a FIFO must not block these lookups.
        EXPECT_EQ(findWindow("Borrowed"), std::nullopt) << name;
        EXPECT_EQ(findWindow("Nobody has this"), std::nullopt) << name;
        EXPECT_EQ(windowTitle(receiver.handle()), std::nullopt) << name;
        // The window itself still counts; only its title is refused.
        EXPECT_TRUE(windowExists(receiver.handle())) << name;
    }
}

TEST(BusLookup, LiveWindowIsFoundPastAStaleOneWithTheSameTitle) {
    plantStaleWindow("Twin");
    auto endpoint = openEndpoint("Twin");
    // Must return the live endpoint, not the stale 0x0000DEAD that has the same title.
    EXPECT_EQ(findWindow("Twin"), endpoint->handle());
}

TEST(BusLookup, DeepRuntimeFolderStillWorks) {
    // Socket names are limited to 107 bytes; the folder path alone exceeds that.
    const auto deep = *runtimeFolder() / std::string(150, 'd');
    // Later runtimeFolder calls in this process see the deep path, and both the lookup and the
    // send must still reach a socket under it.
    ASSERT_EQ(::setenv("LODESTACK_RUNTIME_DIR", deep.c_str(), 1), 0);
    test_support::ReportWindow receiver("Deep", test_support::answering(9));
    EXPECT_EQ(findWindow("Deep"), receiver.handle());
    EXPECT_EQ(send(receiver.handle(), copyData({"x"})), 9);
}

}  // namespace
}  // namespace lodestack::bus
