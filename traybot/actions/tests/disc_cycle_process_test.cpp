// The real programs: a running traybot takes a running simrobot unit through ten
// unattended disc cycles, as the main program would command them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/bus/bus.h"
#include "platform/fs/file_io.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simrobot/unit_process.h"
#include "sim/simrobot/unit_state.h"
#include "traybot/tests/report_catcher.h"
#include "traybot/tests/running_traybot.h"

namespace lodestack::traybot {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRobotId = "20240229120000";
// Sets the number of discs in the unit's input bin and also the number of load cycles, so the loop
// empties the bin exactly.
constexpr int kDiscs = 10;

std::string statusFileText() {
    return testing::statusFileText(kRobotId);
}

// Polls the status file every 100 ms. It returns false once the deadline passes without the line
// appearing.
bool waitForStatusLine(const std::string& line, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (statusFileText().find(line) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// What a disc writer leaves on the disc in the unit's drive.
void writeDisc() {
    auto drive = simdev::VirtualDrive::open(simrobot::driveName("unit", 1));
    ASSERT_TRUE(drive);
    // The image is 32 sectors of 2048 bytes, 65536 bytes in all, and the drive state is marked the
    // same way: used, not blank, session closed. This is why the first disc in the output bin
    // reads as written.
    ASSERT_TRUE(fs::writeFileAtomically(drive->imageFile(), std::string(32 * 2048, 'x')));
    ASSERT_TRUE(drive->update([](simdev::DriveState& state) -> Result<void> {
        state.blank = false;
        state.used = 32 * 2048;
        state.sessionClosed = true;
        return {};
    }));
}

class DiscCycles : public ::testing::Test {
protected:
    // The unit's input bin is filled with kDiscs discs.
    void SetUp() override {
        window = testing::startTraybotWithUnit(kRobotId, {"--input", std::to_string(kDiscs)});
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // Sends --close only while the traybot window can still be found. The simulated unit is
        // stopped either way.
        if (window && bus::findWindow("TRAYBOT:")) {
            command("--close");
        }
        (void)simrobot::stopUnit("unit");
    }

    // The command's two answers: "OK" once read, then its result.
    std::vector<std::string> command(const std::string& rest) {
        // Every command is sent from the same holder handle, so use, the moves and release all
        // come from one caller.
        const std::string text = "TRAYBOT --caller " + m_holder.handleText() + " " + rest;
        bus::send(*window, bus::copyData({text}));
        std::vector<std::string> answers;
        // Media arrivals of the unit's drive reach the holder's window too.
        while (answers.size() < 2) {
            // Waits up to 30 s for at least one message beyond those already read. When nothing
            // new arrives, the loop ends with fewer than two answers, which makes the caller's
            // comparison fail.
            const auto caught = m_holder.waitFor(m_caught + 1, 30s);
            if (caught.size() == m_caught) {
                break;
            }
            for (; m_caught < caught.size(); ++m_caught) {
                // Only messages with exactly two texts are answers, and the second text is the
                // result. Other messages, such as media arrivals, are skipped but still counted in
                // m_caught, so no later command reads them again.
                if (caught[m_caught].texts.size() == 2) {
                    answers.push_back(caught[m_caught].texts[1]);
                }
            }
        }
        return answers;
    }
    std::vector<std::string> unitCommand(const std::string& action) {
        return command(std::string("--autoloader ") + kRobotId + " --action " + action);
    }

    std::optional<bus::Handle> window;

private:
    // The holder's window stays the same for the whole cycle, as the main program's does.
    testing::ReportCatcher m_holder{"Cycle holder"};
    std::size_t m_caught = 0;
};

TEST_F(DiscCycles, TenDiscsAreLoadedWrittenAndSortedUnattended) {
    ASSERT_TRUE(waitForStatusLine("Status=READY")) << statusFileText();
    const std::vector<std::string> done{"OK", "DONE"};
    ASSERT_EQ(unitCommand("use"), done);
    for (int disc = 0; disc < kDiscs; ++disc) {
        ASSERT_EQ(unitCommand("load --from IN1 --to CD1"), done) << disc;
        writeDisc();
        // Even discs 0, 2, 4, 6 and 8 go to the output bin and odd discs to the reject bin, which
        // gives 5 in each.
        const bool good = disc % 2 == 0;
        ASSERT_EQ(unitCommand(good ? "unload --from CD1 --to OK1" : "reject --from CD1 --to NG1"),
                  done)
            << disc;
    }
    // After ten loads the input bin is empty, so an eleventh load answers NODISC.
    EXPECT_EQ(unitCommand("load --from IN1 --to CD1"), (std::vector<std::string>{"OK", "NODISC"}));
    ASSERT_EQ(unitCommand("release"), done);

    const auto unit = simrobot::loadUnit("unit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->output.size(), 5u);
    EXPECT_EQ(unit->reject.size(), 5u);
    EXPECT_TRUE(unit->input.empty());
    EXPECT_FALSE(unit->output.front().blank);
    // Release does not overwrite the published status, so the status file still shows NODISC from
    // the last failure.
    EXPECT_NE(statusFileText().find("Status=NODISC"), std::string::npos) << statusFileText();
}

}  // namespace
}  // namespace lodestack::traybot
