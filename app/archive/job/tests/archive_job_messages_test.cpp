// What the operator is told when a job cannot go on: what the planner refused and
// why, a setting outside its range, and the recorder's own cause of a failed write.
#include <gmock/gmock.h>

#include "app/archive/job/tests/job_fixture.h"

namespace lodestack::corvath::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct RefusalCase {
    const char* name;
    std::string what;  // the file, folder, setting or output file the planner names
    std::string why;
};

class PlannerRefusal : public ArchiveJobTest, public ::testing::WithParamInterface<RefusalCase> {};

// The planner reports one file, then an error naming what and why, then End. The job must stop
// there without asking about the file count, launching a write or keeping a database.
TEST_P(PlannerRefusal, IsNamedInTheMemoAndEndsTheJobWithoutTheCountDialog) {
    const auto& c = GetParam();
    startJob(request(false));
    plannerSays("File", (sources / "a.txt").string());
    plannerSays("Error", c.what, c.why);
    plannerSays("End", "");

    // The memo and the log both carry what and why exactly as the planner gave them.
    EXPECT_TRUE(memoHas("Archive.stPlanRefused " + c.what + " " + c.why));
    EXPECT_THAT(logText(), HasSubstr("The job cannot be planned: " + c.what + ": " + c.why));
    EXPECT_TRUE(ui.asked().empty()) << "the file count is not what went wrong";
    EXPECT_TRUE(launched(Tool::Kilnwrite).empty());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_THAT(logText(), Not(HasSubstr(".db is builded")));
    EXPECT_THAT(logText(), Not(HasSubstr(".db created")));
    EXPECT_FALSE(std::filesystem::exists(database / (jobId() + ".db")))
        << "no disc carries the job: its claim goes";
}

// what and why pass through unchanged, even a name of 255 'n' characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlannerRefusal,
    ::testing::Values(
        RefusalCase{"NameLongerThanADiscHolds", "/data/" + std::string(255, 'n'),
                    "name \"" + std::string(255, 'n') +
                        "\" longer than a disc can hold (254 Latin-1 or 127 other characters)"},
        RefusalCase{"DataFolderFull", "/home/ann/Lodestack/Temp/job/job001.txt",
                    "cannot write: No space left on device"},
        RefusalCase{"FolderPathOverTheLimit", "/data/deep", "path longer than 4095 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    DiscType discType;
    std::int64_t discSizeMb;
    bool split;
    std::int64_t thresholdsMb;  // FileLess and DiscSpace
    std::string logged;  // empty: the job plans
    std::string memo;
};

class SettingRange : public ArchiveJobTest, public ::testing::WithParamInterface<RangeCase> {};

// A setting outside its range stops the job before tallyman runs. The memo gets the setting, its
// value and the range's lower bound, and the log gets the full range.
TEST_P(SettingRange, OutsideItsRangeTheSettingIsNamedAndNothingIsPlanned) {
    const auto& c = GetParam();
    auto job = request(false);
    job.discType = c.discType;
    job.discSizeMb = c.discSizeMb;
    job.splitFunction = c.split;
    // Both thresholds take the same value, so one case covers either.
    job.fileLessMb = job.discSpaceMb = c.thresholdsMb;
    startJob(job);
    // Within range the job plans, which one tallyman launch shows, and the test ends there.
    if (c.logged.empty()) {
        EXPECT_EQ(launched(Tool::Tallyman).size(), 1u);
        return;
    }
    EXPECT_TRUE(launched(Tool::Tallyman).empty());
    EXPECT_TRUE(memoHas(c.memo));
    EXPECT_THAT(logText(), HasSubstr("The job cannot start: " + c.logged));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].succeeded);
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "no job description is written";
}

// The ranges checked are CD 1 to 700, DVD 1 to 4482 and BD 1 to 23866. With splitting, FileLess
// runs from 0 to the capacity, so a CD capacity of 2 puts a FileLess of 3 out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingRange,
    ::testing::Values(
        RangeCase{"NegativeCapacity", DiscType::CD, -5, false, 10,
                  "[Burn] CDSpace = -5 is outside 1 to 700.",
                  "Archive.stSettingOutOfRange [Burn] CDSpace -5 1"},
        RangeCase{"CapacityAboveTheMedium", DiscType::DVD, 4483, false, 10,
                  "[Burn] DVDSpace = 4483 is outside 1 to 4482.",
                  "Archive.stSettingOutOfRange [Burn] DVDSpace 4483 1"},
        RangeCase{"HugeCapacity", DiscType::BD, 9'000'000'000'000, false, 10,
                  "[Burn] BDSpace = 9000000000000 is outside 1 to 23866.",
                  "Archive.stSettingOutOfRange [Burn] BDSpace 9000000000000 1"},
        RangeCase{"SplitThresholdAboveTheCapacity", DiscType::CD, 2, true, 3,
                  "[Burn] FileLess = 3 is outside 0 to 2.",
                  "Archive.stSettingOutOfRange [Burn] FileLess 3 0"},
        // A small image or test disc, split at any size; a threshold unused without splitting.
        RangeCase{"SmallestCapacityAndThresholds", DiscType::CD, 1, true, 0, "", ""},
        RangeCase{"LargestCapacity", DiscType::CD, 700, false, -1, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct CauseCase {
    const char* name;
    const char* word;
    std::string cause;
};

class WriterCause : public ArchiveJobTest, public ::testing::WithParamInterface<CauseCase> {};

// The write starts and then fails with the recorder's word, an empty field and its cause. The memo
// and the log must show that cause verbatim.
TEST_P(WriterCause, FailedWriteShowsTheRecordersCause) {
    const auto& c = GetParam();
    startJob(request(false));
    plan(1);
    writerSays("Start", "label", "Burning");
    writerSays("Error", c.word, "", c.cause);
    EXPECT_TRUE(memoHas("Archive.stWriterCause " + c.cause));
    EXPECT_THAT(logText(), HasSubstr("The recorder says: " + c.cause));
}

// Each cause is free text from the recorder and must reach the operator unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterCause,
    ::testing::Values(
        CauseCase{"DiskFull", "System", "cannot write /images/disc.img: No space left on device"},
        CauseCase{"SourceChangedSize", "System",
                  "source file \"/data/a.txt\" changed size since the image was planned (3 -> 5)"},
        CauseCase{"ImageAlreadyThere", "Not blank",
                  "stdio:/images/disc.img holds an image already; it is never overwritten"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodestack::corvath::testing
