#pragma once
// A fresh folder per test inside the test process's own data folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/folders.h"

namespace lodestack::catalogue::testing {

inline std::filesystem::path freshFolder(const std::string& name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto folder = lodestack::fs::dataFolder() / "catalogue-tests" / test->test_suite_name() /
                  (std::string(test->name()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace lodestack::catalogue::testing
