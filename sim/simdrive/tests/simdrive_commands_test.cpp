/*
 * Runs simdrive command lines in this process through run, capturing exit status and both output
 * streams, then checks statuses, status text and error messages. Drives live on disk, so later
 * commands and direct VirtualDrive::open calls see what earlier commands did. Within each test the
 * order matters: create must come before status, insert, fault, clear and take on the same drive.
 * The last test starts the built program to check its exit codes.
 */
#include "sim/simdrive/simdrive_commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/virtual/virtual_drive.h"
#include "tests/support/program_run.h"

namespace lodestack::simdrive {
namespace {

// Holds the status together with everything run wrote to each stream, so one call can check both
// the code and the text.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The words start with the command itself, with no program name in front.
Outcome simdrive(std::vector<std::string> words) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run(words, out, err);
    return {status, out.str(), err.str()};
}

TEST(Simdrive, StatusFollowsTheDiscThroughInsertAndTake) {
    ASSERT_EQ(simdrive({"create", "dvd1", "--vendor", "ACME"}).status, kExitOk);
    // A freshly created drive reports an open tray with no disc, type 14 named Empty, and zero
    // used and zero capacity.
    EXPECT_EQ(simdrive({"status", "dvd1"}).out,
              "device=sim:dvd1\ntray=open\npresent=no\ntype=14\ntypename=Empty\nblank=no\n"
              "used=0\ncapacity=0\n");
    // No --capacity is given, so the capacity comes from the type; type 13 shows as DVD+R with
    // 4700372992 bytes, and inserting closes the tray.
    ASSERT_EQ(simdrive({"insert", "dvd1", "--blank", "13"}).status, kExitOk);
    EXPECT_EQ(simdrive({"status", "dvd1"}).out,
              "device=sim:dvd1\ntray=closed\npresent=yes\ntype=13\ntypename=DVD+R\nblank=yes\n"
              "used=0\ncapacity=4700372992\n");

    const auto saved = fs::dataFolder() / "disc.iso";
    // take writes the disc out to the given path and leaves the tray open and empty.
    ASSERT_EQ(simdrive({"take", "dvd1", saved.string()}).status, kExitOk);
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_NE(simdrive({"status", "dvd1"}).out.find("tray=open\npresent=no\n"), std::string::npos);

    // The saved file is overwritten with 4096 bytes, so inserting it as a type 18 image reports
    // BD-R, not blank, with used equal to the file size of 4096.
    ASSERT_TRUE(fs::writeFileAtomically(saved, std::string(4096, 'a')));
    ASSERT_EQ(simdrive({"insert", "dvd1", "--image", saved.string(), "--type", "18"}).status,
              kExitOk);
    EXPECT_NE(
        simdrive({"status", "dvd1"}).out.find("type=18\ntypename=BD-R\nblank=no\nused=4096\n"),
        std::string::npos);
}

TEST(Simdrive, FaultsAreSetAndClearedInDriveIni) {
    ASSERT_EQ(simdrive({"create", "d"}).status, kExitOk);
    // Faults are KEY=VALUE words; ranges such as unreadable take OFFSET:LENGTH, here offset 0 and
    // length 2048.
    ASSERT_EQ(
        simdrive({"fault", "d", "write-fail-at=37", "unreadable=0:2048", "type-flaps=yes"}).status,
        kExitOk);
    // The faults are read back from the drive's stored state rather than through status, which
    // shows they persist on disk.
    auto state = simdev::VirtualDrive::open("d")->load();
    EXPECT_EQ(state->faults.writeFailAtPercent, 37);
    EXPECT_TRUE(state->faults.typeFlaps);
    ASSERT_EQ(simdrive({"clear", "d"}).status, kExitOk);
    state = simdev::VirtualDrive::open("d")->load();
    // EXPECT_FALSE on the percentage means clear set it back to zero.
    EXPECT_FALSE(state->faults.writeFailAtPercent);
    EXPECT_FALSE(state->faults.typeFlaps);
}

// Holds one rejected command line, the status it must return, and a fragment its error text must
// contain.
struct BadCase {
    std::vector<std::string> words;
    int status;
    const char* says;
};

TEST(Simdrive, BadCommandLinesSayWhatIsWrong) {
    ASSERT_EQ(simdrive({"create", "d"}).status, kExitOk);
    // Drive "d" already exists, so create d fails as a failed action. Syntax problems return
    // kExitUsage, while well-formed commands that cannot be carried out return kExitFailed.
    const BadCase cases[] = {
        {{}, kExitUsage, "usage"},
        {{"burn", "d"}, kExitUsage, "unknown command \"burn\""},
        {{"create"}, kExitUsage, "usage: simdrive create"},
        {{"create", "d"}, kExitFailed, "already exists"},
        {{"create", "a/b"}, kExitFailed, "not a drive name"},
        {{"create", "x", "--colour", "red"}, kExitUsage, "unknown option --colour"},
        {{"insert", "d"}, kExitUsage, "either --blank TYPE or --image FILE"},
        {{"insert", "d", "--blank"}, kExitUsage, "--blank needs a value"},
        {{"insert", "d", "--blank", "dvd"}, kExitUsage, "disc type \"dvd\""},
        {{"insert", "d", "--blank", "14"}, kExitFailed, "not a disc"},
        {{"insert", "d", "--blank", "5", "--capacity", "12x"}, kExitUsage, "capacity \"12x\""},
        {{"insert", "d", "--blank", "5", "--type", "5"}, kExitUsage, "--capacity goes with"},
        {{"insert", "d", "--image", "/no/such.iso"}, kExitFailed, "/no/such.iso"},
        {{"insert", "nodrive", "--blank", "5"}, kExitFailed, "no virtual drive named nodrive"},
        {{"fault", "d", "verify"}, kExitUsage, "not KEY=VALUE"},
        {{"fault", "d", "laser=off"}, kExitFailed, "unknown fault \"laser\""},
        {{"fault", "d", "stall=12"}, kExitFailed, "OFFSET:LENGTH"},
        {{"take", "d", "/tmp/x.iso"}, kExitFailed, "holds no disc"},
        {{"speed", "d", "warp"}, kExitUsage, "\"emulate\" or \"fast\""},
    };
    for (const BadCase& c : cases) {
        const Outcome outcome = simdrive(c.words);
        // All cases share one test, so the words are printed to show which case failed.
        EXPECT_EQ(outcome.status, c.status) << ::testing::PrintToString(c.words);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos)
            << ::testing::PrintToString(c.words) << " said: " << outcome.err;
    }
}

TEST(Simdrive, ProgramExitsWithTheCommandsStatus) {
    using test_support::runProgram;
    // The program maps outcomes to exit codes: 0 for success, 1 for a command on a drive that does
    // not exist, and 2 when there are no arguments.
    EXPECT_EQ(runProgram("simdrive", {"create", "p"}).exitCode, 0);
    EXPECT_EQ(runProgram("simdrive", {"open", "nothere"}).exitCode, 1);
    EXPECT_EQ(runProgram("simdrive", {}).exitCode, 2);
}

}  // namespace
}  // namespace lodestack::simdrive
