// Linked into the recorder, simdrive and kilnwrite suites: every test starts with
// an empty data folder (no drives, no logs), also when a whole suite runs in one
// process rather than one process per test.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/folders.h"

namespace {

class FreshDataFolder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ignored;
        for (const auto& entry :
             std::filesystem::directory_iterator(lodestack::fs::dataFolder(), ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataFolder);
    return true;
}();

}  // namespace
