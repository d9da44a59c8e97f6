// Jobs that run at the same time, share a name, die, cannot keep their record or
// cannot use their folders: each ends with the right result and exit status, nothing
// of another job is touched, and the temporary folder is empty once the jobs are over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <future>
#include <sstream>

#include "platform/fs/folders.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace lodestack::console {
namespace {

namespace stdfs = std::filesystem;
using test_support::readTree;
using test_support::runProgram;
using test_support::writeFile;

std::vector<QJsonObject> events(const std::string& console) {
    std::vector<QJsonObject> parsed;
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            parsed.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        }
    }
    return parsed;
}

QJsonObject endEvent(const std::string& console) {
    const auto all = events(console);
    return all.empty() ? QJsonObject() : all.back();
}

// The result of every job the catalogue lists, by job id.
std::map<std::string, std::string> jobResults() {
    std::map<std::string, std::string> results;
    for (const auto& event : events(runProgram("lodestack", {"jobs", "--json"}).console)) {
        if (event["event"] == "job") {
            results[event["job"].toString().toStdString()] =
                event["result"].toString().toStdString();
        }
    }
    return results;
}

class LodestackJobsApart : public ::testing::Test {
protected:
    void SetUp() override { home = fs::dataFolder(); }

    stdfs::path sourceTree(const std::string& name, const std::string& content) {
        const stdfs::path root = home / "Sources" / name;
        writeFile(root / "notes.txt", content);
        writeFile(root / "sub/data.bin", content + content);
        return root;
    }
    test_support::ProgramRun archive(const stdfs::path& images, const stdfs::path& source,
                                     const std::string& name = "Same") {
        stdfs::create_directories(images);
        return runProgram("lodestack",
                          {"archive", "--json", "--device", "images:" + images.string(), "--name",
                           name, source.string()});
    }
    test_support::ProgramRun restore(const stdfs::path& images, const stdfs::path& target) {
        stdfs::create_directories(target);
        return runProgram("lodestack", {"restore", "--json", "--device",
                                        "images:" + images.string(), "--to", target.string()});
    }
    bool tempIsEmpty() const {
        std::error_code error;
        return stdfs::is_empty(home / "Temp", error) || !stdfs::exists(home / "Temp");
    }

    stdfs::path home;
};

// Two jobs of one name started at once (the same second, most rounds): each gets an
// id of its own, each disc holds its own job's files, and two restores at once into
// different folders each restore their own discs.
TEST_F(LodestackJobsApart, SameNameJobsStartedTogetherStayApart) {
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string tag = std::to_string(round);
        const stdfs::path sourceA = sourceTree("A" + tag, "job A " + tag);
        const stdfs::path sourceB = sourceTree("B" + tag, "job B " + tag);
        const stdfs::path imagesA = home / ("imagesA" + tag), imagesB = home / ("imagesB" + tag);

        auto archiveB = std::async(std::launch::async, [&] { return archive(imagesB, sourceB); });
        const auto archivedA = archive(imagesA, sourceA);
        const auto archivedB = archiveB.get();
        ASSERT_EQ(archivedA.exitCode, 0) << archivedA.console;
        ASSERT_EQ(archivedB.exitCode, 0) << archivedB.console;
        const auto jobA = endEvent(archivedA.console)["job"].toString().toStdString();
        const auto jobB = endEvent(archivedB.console)["job"].toString().toStdString();
        EXPECT_NE(jobA, jobB);
        EXPECT_TRUE(tempIsEmpty());

        const stdfs::path targetA = home / ("targetA" + tag), targetB = home / ("targetB" + tag);
        auto restoreB = std::async(std::launch::async, [&] { return restore(imagesB, targetB); });
        const auto restoredA = restore(imagesA, targetA);
        const auto restoredB = restoreB.get();
        EXPECT_EQ(restoredA.exitCode, 0) << restoredA.console;
        EXPECT_EQ(restoredB.exitCode, 0) << restoredB.console;
        EXPECT_EQ(readTree(targetA / sourceA.relative_path()), readTree(sourceA));
        EXPECT_EQ(readTree(targetB / sourceB.relative_path()), readTree(sourceB));
        EXPECT_TRUE(tempIsEmpty());

        const auto results = jobResults();
        EXPECT_EQ(results.count(jobA) ? results.at(jobA) : "", "S");
        EXPECT_EQ(results.count(jobB) ? results.at(jobB) : "", "S");
    }
}

// One after the other into one images folder: the second never takes the first
// one's record or discs.
TEST_F(LodestackJobsApart, SameNameJobsOneAfterTheOtherKeepBothRecords) {
    const stdfs::path images = home / "images";
    const auto first = archive(images, sourceTree("first", "first"));
    const auto second = archive(images, sourceTree("second", "second"));
    ASSERT_EQ(first.exitCode, 0) << first.console;
    ASSERT_EQ(second.exitCode, 0) << second.console;
    const auto results = jobResults();
    for (const auto* run : {&first, &second}) {
        const auto job = endEvent(run->console)["job"].toString().toStdString();
        EXPECT_EQ(results.count(job) ? results.at(job) : "", "S") << job;
    }
    EXPECT_EQ(results.size(), 2u);
}

// A job killed while it waits for a disc stays no blank in the catalogue: the next
// job records it as failed and takes its working folder away.
TEST_F(LodestackJobsApart, KilledJobIsRecordedFailedByTheNextJob) {
    ASSERT_EQ(runProgram("simdrive", {"create", "dvd1"}).exitCode, 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::string program = std::string(std::getenv("LODESTACK_PROGRAM_DIR")) + "/lodestack";
    const std::string source = sourceTree("killed", "killed").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::execl(program.c_str(), program.c_str(), "archive", "--json", "--device", "sim:dvd1",
                "--name", "Killed", source.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Up to the disc prompt: planned, the job row kept, nothing written yet.
    FILE* output = ::fdopen(pipeFds[0], "r");
    char line[4096];
    bool prompted = false;
    while (!prompted && std::fgets(line, sizeof line, output)) {
        prompted = std::string(line).find("TfrmWarnInsertDisc") != std::string::npos;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::fclose(output);
    ASSERT_TRUE(prompted);
    auto before = jobResults();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before.begin()->second, "");
    EXPECT_FALSE(tempIsEmpty());

    const auto next = archive(home / "images", sourceTree("next", "next"), "Next");
    EXPECT_EQ(next.exitCode, 0) << next.console;
    const auto after = jobResults();
    EXPECT_EQ(after.at(before.begin()->first), "F");
    EXPECT_TRUE(tempIsEmpty());
}

// A database folder that cannot take the job's record ends the job before its first
// disc, as failed, with the reason shown.
TEST_F(LodestackJobsApart, UnusableDatabaseFolderFailsBeforeTheFirstDisc) {
    writeFile(home / "Setting.ini", "[System]\nDatabasePath=/proc/self/Database\n");
    const stdfs::path images = home / "images";
    const auto run = archive(images, sourceTree("src", "data"));
    EXPECT_EQ(run.exitCode, 1) << run.console;
    EXPECT_EQ(endEvent(run.console)["result"], "F");
    EXPECT_NE(run.console.find("/proc/self/Database"), std::string::npos) << run.console;
    EXPECT_TRUE(stdfs::is_empty(images));
    EXPECT_TRUE(tempIsEmpty());
}

// A temporary folder a restore cannot use fails the job (exit 1): it is no bad usage.
TEST_F(LodestackJobsApart, UnusableTemporaryFolderFailsTheRestore) {
    const stdfs::path images = home / "images";
    const auto archived = archive(images, sourceTree("src", "data"));
    ASSERT_EQ(archived.exitCode, 0) << archived.console;
    writeFile(home / "Setting.ini", "[System]\nTempPath=/proc/self/Temp\n");
    const auto run = restore(images, home / "target");
    EXPECT_EQ(run.exitCode, 1) << run.console;
    EXPECT_NE(run.console.find("/proc/self/Temp"), std::string::npos) << run.console;
}

}  // namespace
}  // namespace lodestack::console
