#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/bus/bus.h"

namespace lodestack::bus {
namespace {

TEST(BusRuntimeFolder, OnlyAPrivateFolderIsAccepted) {
    const auto base = std::filesystem::path(std::getenv("LODESTACK_RUNTIME_DIR"));
    struct Case {
        const char* name;
        std::optional<mode_t> existingMode;  // nullopt: the folder does not exist yet
        bool accepted;
    };
    const Case cases[] = {
        {"missing", std::nullopt, true},     {"private", 0700, true},
        {"readable by others", 0744, true},  // nobody else can enter it
        {"enterable by group", 0710, false}, {"enterable by all", 0755, false},
    };
    for (const auto& c : cases) {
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
        if (!c.existingMode) {
            EXPECT_EQ(std::filesystem::status(folder).permissions(),
                      std::filesystem::perms::owner_all);
        }
    }
    ::setenv("LODESTACK_RUNTIME_DIR", base.c_str(), 1);
}

TEST(BusRuntimeFolder, AFileInItsPlaceIsRefused) {
    const auto file = std::filesystem::path(std::getenv("LODESTACK_RUNTIME_DIR")) / "file";
    std::ofstream(file) << "x";
    ::setenv("LODESTACK_RUNTIME_DIR", file.c_str(), 1);
    EXPECT_FALSE(runtimeFolder().ok());
    EXPECT_EQ(findWindow("anything"), std::nullopt);
}

}  // namespace
}  // namespace lodestack::bus
