#pragma once
// Runs the real kilnwrite on a virtual drive with a window that collects its
// reports, from a disc list written the way the planner writes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/virtual/virtual_drive.h"
#include "tests/support/report_window.h"

namespace lodestack::kilnwrite::testing {

struct Report {
    std::string key, item, value;
    std::string value2 = {};
    bool operator==(const Report&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Report& report);

struct RunResult {
    int exitCode = -1;
    std::string console;
    std::vector<Report> reports;

    // The reports without the progress ones between start and 100, to compare
    // sequences.
    std::vector<Report> milestones() const;
    const Report& last() const { return reports.back(); }
};

class KilnwriteTest : public ::testing::Test {
protected:
    static constexpr const char* kCaller = "Archive - Lodestack";

    void SetUp() override;

    // A source tree of a few files and folders under `m_sources`.
    void makeSources();
    // Writes a UTF-16LE disc list: the given lines, then one Data line per source.
    std::filesystem::path writeDiscList(const std::vector<std::string>& lines,
                                        bool withData = true);
    simdev::VirtualDrive& driveWithBlank(int discType);

    RunResult run(const std::vector<std::string>& arguments);
    // The usual call of the main program on the given list and drive.
    RunResult runOn(const std::filesystem::path& discList, const std::string& extra = "");

    std::filesystem::path m_sources;
    std::filesystem::path m_work;
    std::unique_ptr<simdev::VirtualDrive> m_drive;
    std::unique_ptr<test_support::ReportWindow> m_window;
};

}  // namespace lodestack::kilnwrite::testing
