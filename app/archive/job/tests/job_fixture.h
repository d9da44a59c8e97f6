#pragma once
// A whole archive job without a screen, a drive or a tool: the planner, the writer
// and traybot are played by the test through the fake launcher and the reports it
// hands the job; dialogs are answered from a script; time moves by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/archive/job/archive_job.h"
#include "app/core/log/log_writer.h"
#include "app/core/tests/support/fake_tool_launcher.h"
#include "app/core/tests/support/scripted_job_ui.h"
#include "platform/drives/drive_ops.h"

namespace lodestack::corvath::testing {

// Tray moves as "open <id>" / "close <id>".
class FakeDrives : public drives::DriveOps {
public:
    std::vector<std::string> moves;
    std::vector<drives::OpticalDrive> list() override { return {}; }
    bool isOpticalDrive(std::string_view) override { return true; }
    bool mediumPresent(std::string_view) override { return false; }
    Result<void> openTray(std::string_view id) override;
    Result<void> closeTray(std::string_view id) override;
    Result<std::unique_ptr<drives::MediumLock>> lockMedium(std::string_view) override;
};

class FakeSerials : public DiscSerialSettings {
public:
    OtherSettings settings;
    OtherSettings current() const override { return settings; }
    void storeStartValue(std::int64_t value) override { settings.startValue = value; }
};

// The test texts are "<key> %s %s %s": the unused placeholders leave blanks.
inline std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

class RecordingView : public BurnStatusView {
public:
    std::vector<std::string> counters, timeLeft;
    std::vector<bool> endButton;
    bool watching = false;
    std::vector<std::string> closedDialogs;
    void clearMemo() override {}
    void showJobInfo(const std::string&, const std::string&, const std::string&) override {}
    void showCounter(const std::string& text) override { counters.push_back(trimmed(text)); }
    void showTimeLeft(const std::string& text) override { timeLeft.push_back(trimmed(text)); }
    void enableEndButton(bool enabled) override { endButton.push_back(enabled); }
    void closeDialog(std::string_view name, DialogAnswer) override {
        closedDialogs.emplace_back(name);
    }
    void watchMediaArrival(bool on) override { watching = on; }
};

// Lets a test act while a dialog is open, as the event loop of a modal dialog would.
class HookedJobUi : public ScriptedJobUi {
public:
    std::function<void(std::string_view dialog)> whileOpen;
    DialogAnswer ask(std::string_view dialogName,
                     const std::vector<std::string>& textArguments = {}) override {
        if (whileOpen) {
            whileOpen(dialogName);
        }
        return ScriptedJobUi::ask(dialogName, textArguments);
    }
};

class ArchiveJobTest : public ::testing::Test {
protected:
    ArchiveJobTest();
    ~ArchiveJobTest() override;

    // A manual drive ("sim:dvd1") or an autoloader ("ROBOT1" with drive "sim:bay1").
    ArchiveJobRequest request(bool autoloader, int copies = 1, int files = 2);
    void startJob(ArchiveJobRequest job);

    // The planner: a source file per name (names ending in ".001", ".end"... are
    // segments), `discs` disc lists, then "End".
    void plan(int discs, const std::vector<std::string>& fileNames = {"a.txt", "b.txt"});
    void plannerSays(const std::string& item, const std::string& value,
                     const std::string& value2 = "");
    // The writer's reports for the running kilnwrite.
    void writerSays(const std::string& item, const std::string& value = "",
                    const std::string& key = "", const std::string& value2 = "");
    void writeOk();
    // A traybot answer, delivered as the window routes it: echo = the given command.
    void traybotSays(const std::string& status, const std::string& echo = "");
    void traybotDone() {
        traybotSays("OK");
        traybotSays("DONE");
    }

    // The launches of one tool, their parameter texts in order.
    std::vector<std::string> launched(Tool tool) const;
    // The traybot actions sent, "use", "load", "unload" ...
    std::vector<std::string> traybotActions() const;
    std::size_t lastCallOf(Tool tool) const;
    std::vector<std::string> memoKeys() const;  // memo lines without time, as keys
    bool memoHas(const std::string& line) const;
    std::string logText() const;

    std::vector<std::vector<std::string>> keptRows(const std::string& query) const;
    std::string jobId() const { return stamp + "-Backup"; }
    std::filesystem::path work() const { return temp / jobId(); }  // the job's own folder

    std::filesystem::path root, temp, database, log, sources;
    FakeToolLauncher launcher;
    ManualJobClock clock;
    FakeDrives drives;
    FakeSerials serials;
    RecordingView view;
    HookedJobUi ui;
    AutoloaderCommands commands;
    std::vector<ArchiveOutcome> ended;
    LogWriter logWriter;
    ArchiveJob job;
    std::string stamp;  // the job time stamp of the started job
};

}  // namespace lodestack::corvath::testing
